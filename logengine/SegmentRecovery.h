// Segment files that have not got their names yet: the note beside a temporary segment file, the
// finished files that wait for their names, and the recovery of the files an earlier run left.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane {

// The note beside a temporary segment file that names the segment it records: the temporary
// file's name with the extension "SEG", holding the segment's file name and CR LF.
std::string SegmentNotePath(const std::string& recordedFileName);
// Writes the note, on the disk before it returns; 0 or the errno.
int WriteSegmentNote(const std::string& recordedFileName, const std::string& audioFileName);
void RemoveSegmentNote(const std::string& recordedFileName);

// Moves a non-empty file at `path` aside to a name that is no segment name (<stem>.kept<n>.<ext>,
// which keeps the hour's letters and so the hour's retention); `kept` gets that name. 0 or the
// errno (EEXIST when every such name is taken).
int KeepAside(const std::string& path, std::string& kept);

// How a finished segment file got its name.
enum class SegmentNaming { Renamed, LinkedBack };

// Gives the finished temporary file `recorded`, open on `fd` (-1 when it is closed), the segment
// name `audio`: a rename; when the temporary file or its folder is gone, the folder is made again
// and the open file linked under the segment name. Its note goes once it has the name. Nothing
// of that name is replaced. 0 or the errno; `how` tells which way it went.
int NameSegmentFile(int fd, const std::string& recorded, const std::string& audio,
                    SegmentNaming& how);

// A finished segment file still under its temporary name, with the file kept open (a duplicate
// descriptor, owned here) for as long as its folder may be gone.
class UnnamedSegment {
  public:
    UnnamedSegment() = default;
    UnnamedSegment(std::string recorded, std::string audio, int fd);
    ~UnnamedSegment();
    UnnamedSegment(UnnamedSegment&& other) noexcept;
    UnnamedSegment& operator=(UnnamedSegment&& other) noexcept;
    UnnamedSegment(const UnnamedSegment&) = delete;
    UnnamedSegment& operator=(const UnnamedSegment&) = delete;

    const std::string& RecordedFileName() const { return recorded_; }
    const std::string& AudioFileName() const { return audio_; }
    bool empty() const { return recorded_.empty(); }

    // One more attempt: a non-empty file that took the segment name meanwhile is kept aside
    // first. 0 once the file has its name (the descriptor is then closed), else the errno.
    int TryName();

  private:
    void Release();

    std::string recorded_;
    std::string audio_;
    int fd_ = -1;
};

// The finished segment files of one log that wait for their names.
class UnnamedSegments {
  public:
    void Add(UnnamedSegment segment);
    // One attempt for each; `named` hears each file that got its name, which then leaves the list.
    void Retry(const std::function<void(const UnnamedSegment&)>& named);
    size_t size() const { return segments_.size(); }

  private:
    std::vector<UnnamedSegment> segments_;
};

// Recovers the temporary segment files that a run that ended without closing them (a kill, a
// power cut) left in the day folders of <logPath>/AUDIO: a file with audio gets header sizes
// from the whole blocks it holds and the segment name of its note; a file without audio is
// removed; a file some program still writes (it holds the file's lock) is left alone. Gives one
// line for the server log for each file recovered.
std::vector<std::string> RecoverSegmentFiles(const std::string& logPath);

}  // namespace corvane
