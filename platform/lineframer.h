// Received bytes of one connection cut into lines, with bounds on what may wait and on how much is
// handed out in one turn of the event loop.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::platform {

struct LineLimits {
    char lineEnd;
    size_t longestLine;  // a line, finished or not, longer than this overflows
    size_t mostWaiting;  // received bytes not handed out yet
    size_t perTurn;      // bytes of lines handed out between two BeginTurn calls
};

class LineFramer {
  public:
    explicit LineFramer(const LineLimits& limits) : limits_(limits) {}

    // Adds received bytes. What was handed out is dropped here, once per call, so that taking a
    // line costs only its own length.
    void Append(std::string_view data);
    // Starts a new turn's allowance.
    void BeginTurn() { turnLeft_ = limits_.perTurn; }
    // Takes the next whole line (without its line end) while the turn's allowance lasts; false
    // when no whole line waits or the allowance is spent.
    bool Next(std::string& line);
    // A whole line waits (for this turn or a later one).
    bool HasLine() const { return taken_ < unfinished_; }
    // A line longer than the limit has come, or more than the limit waits: the peer is to be
    // disconnected.
    bool Overflowed() const { return overflowed_; }
    // The bytes after the last line end, waiting for the rest of their line.
    std::string_view Unfinished() const;
    // Bytes received and not handed out.
    size_t Waiting() const { return buffer_.size() - taken_; }
    void Clear();

  private:
    LineLimits limits_;
    std::string buffer_;
    size_t taken_ = 0;       // bytes at the front already handed out
    size_t unfinished_ = 0;  // start of the text after the last line end
    size_t turnLeft_ = 0;
    bool overflowed_ = false;
};

}  // namespace corvane::platform
