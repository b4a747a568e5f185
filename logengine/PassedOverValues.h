// What a reading of settings files passed over: values that give no number their key can use and
// files that hold nothing usable, each told once as a server-log line.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class PassedOverValues {
  public:
    // A value that counts as absent: "[Section] Key" of `file`.
    void NoteValue(std::string_view file, std::string_view key);
    // Anything else passed over, as its whole line.
    void NoteLine(const std::string& line);
    bool empty() const { return lines_.empty(); }
    // The distinct lines, in the order noted.
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    std::vector<std::string> lines_;
};

// The line for a value that counts as absent; `key` is "[Section] Key".
std::string PassedOverValueLine(std::string_view file, std::string_view key);

// Lines to be written once for as long as their holder lives, not at every reading.
class LinesOnce {
  public:
    // True the first time a line is given, false every later time.
    bool FirstTime(const std::string& line) { return written_.insert(line).second; }

  private:
    std::set<std::string> written_;
};

// The numbers of one file's values: a value that gives no number its key can use counts as
// absent for that key alone (the caller keeps its default) and is noted once.
class FileNumbers {
  public:
    FileNumbers(std::string file, PassedOverValues& notes)
        : file_(std::move(file)), notes_(notes) {}

    const std::string& File() const { return file_; }

    // The number, or nothing with the key noted.
    template <typename T>
    std::optional<T> Take(std::string_view key, std::optional<T> number) const {
        if (!number) {
            notes_.NoteValue(file_, key);
        }
        return number;
    }
    // Hands the number to `use` when there is one.
    template <typename T, typename Use>
    void Apply(std::string_view key, std::optional<T> number, Use&& use) const {
        if (Take(key, number)) {
            use(*number);
        }
    }

  private:
    std::string file_;
    PassedOverValues& notes_;
};

}  // namespace corvane
