// Segment files that have not got their names yet: the note beside a temporary segment file, the
// finished files that wait for their names, and the recovery of the files an earlier run left.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

// The note beside a temporary segment file that names the segment it records: the temporary
// file's name with the extension "SEG", holding the segment's file name and CR LF, then a line
// "FORMAT " with the format block the file is written in, in hexadecimal, and CR LF.
std::string SegmentNotePath(const std::string& recordedFileName);

// What writing a segment's note came to: 0 or the errno of each step.
struct SegmentNoteResult {
    int note = 0;
    // The log's record of the day folders that may hold temporary files could not take the note's
    // day; the record is then removed where it can be, so that the next start reads every day
    // folder. `recordPath` names it.
    int record = 0;
    std::string recordPath;
};

// Writes the note for a file written in `format` (WAVEFORMATEX and its extra bytes), on the disk
// before it returns. A temporary file of a log's day folder (<log>/AUDIO/<day>/) also puts its
// day into the log's record of the day folders that may hold temporary files, so that a start
// need not read the whole archive.
SegmentNoteResult WriteSegmentNote(const std::string& recordedFileName,
                                   const std::string& audioFileName,
                                   std::span<const uint8_t> format);
// Adds to the note that its file begins a run of the encoder (the file holds the encoder's delay),
// so that a recovery counts its samples as the writer does. A note that is missing stays missing;
// a mark that does not reach the disk whole is not read as one. 0 or the errno.
int MarkSegmentNoteRunStart(const std::string& recordedFileName);
void RemoveSegmentNote(const std::string& recordedFileName);

// Moves a non-empty file at `path` aside to a name that is no segment name (<stem>.kept<n>.<ext>,
// which keeps the hour's letters and so the hour's retention); `kept` gets that name. 0 or the
// errno (EEXIST when every such name is taken). With `model` the name is made from that file
// name of the same folder instead.
int KeepAside(const std::string& path, std::string& kept);
int KeepAside(const std::string& path, const std::string& model, std::string& kept);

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
    // The name the file that held the segment name was kept under; empty when none was.
    const std::string& KeptFileName() const { return kept_; }

  private:
    void Release();

    std::string recorded_;
    std::string audio_;
    std::string kept_;
    int fd_ = -1;
};

// The server-log line that names the file kept aside for the segment's name, and where it went;
// empty when none was.
std::string KeptAudioLine(const UnnamedSegment& segment);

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

// The file in a log folder that records the day folders which may hold temporary segment files.
inline constexpr const char* kTemporaryDaysFile = "TemporaryDays.txt";

// Recovers the temporary segment files that a run that ended without closing them (a kill, a
// power cut) left in the day folders of <logPath>/AUDIO: a file with audio gets header sizes
// from the whole blocks it holds and the segment name of its note; a file whose header cannot be
// read gets the header of the format its note says it was written in when its bytes fit that
// header, and is kept aside under a name that says so when they do not or the format is not
// known; only a file no longer than a header is removed. A note is honoured only when it names a
// segment file of its own day folder; a file without a segment is kept aside. A file some program
// still writes (it holds the file's lock), a link or anything but a regular file is left alone.
// Only the day folders of the log's record (kTemporaryDaysFile) and those of yesterday, today and
// tomorrow are read; every day folder when the record is missing or bad. Gives one line for the
// server log for each file it dealt with.
std::vector<std::string> RecoverSegmentFiles(const std::string& logPath);

// A temporary segment file name of this program: its prefix (TempPrefix), four hexadecimal
// digits, ".WAV".
bool IsTemporarySegmentName(const std::string& name);
// The first line of the note beside the temporary file: the name of the file it records; "" when
// the note is missing or cannot be read.
std::string SegmentNoteText(const std::string& recordedFileName);

// The length of the shortest header a segment file is ever written with: a file no longer holds
// no audio.
size_t ShortestSegmentHeader();
// True when `start`, the first bytes of a file, can be the header the log writes for the format
// block `formatBlock` (WAVEFORMATEX and its extra bytes, or a longer block holding them): every
// byte but the four chunk sizes and the sample count is the header's own or zero.
bool FitsSegmentHeader(const std::vector<uint8_t>& start, const std::vector<uint8_t>& formatBlock);
// True when any byte of `start` at a place where that header has a byte of its own (no chunk size,
// no sample count) is that byte or zero: the file may be a segment whose header was damaged. A
// text file shares none.
bool SharesSegmentHeaderByte(const std::vector<uint8_t>& start,
                             const std::vector<uint8_t>& formatBlock);

}  // namespace corvane
