// The files of one recorded hour as the log processor sees them: due dates and event files, and
// the duration of a WAV file.
#include "purgel/HourFiles.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "common/Corvane_API.h"
#include "common/FileHelpers.h"
#include "platform/profile.h"
#include "platform/riff.h"

namespace corvane {

namespace {

// Reads an hour's due dates, marks them done in the event file, and measures WAV files by their
// chunk headers. A due text becomes a TimeRecord, which IsDue compares with the current time; a
// text without a fitting date becomes an empty record. The WAV functions all end in ReadWaveData,
// which gives the declared and the held size of the data chunk, and the two duration readers
// differ only in which of these they divide by the byte rate.
constexpr size_t kFmtReadLength = 18;
constexpr size_t kFmtMinimumLength = 16;  // a PCM "fmt " chunk without cbSize

}  // namespace

std::optional<TimeRecord> DueTextToTimeRecord(const std::string& text) {
    const std::optional<clsLogInfo> due = FittingBaseNameToLogInfo(text);
    if (!due) {
        return std::nullopt;
    }
    // The hour becomes seconds of the day: hour 13 gives 13 * 3600 = 46800.
    return MakeTimeRecord(due->DaySerial, static_cast<float>(due->HourNumber) * 3600.0f);
}

bool IsDue(TimeRecord due, TimeRecord now) {
    // The day is tested first because an empty record lies before any real date and would
    // otherwise pass as long overdue.
    return due.Day > 0 && CompareTimeRecordsVar(now, due);
}

EventFileDates ReadEventFile(const std::string& path, int32_t defaultSegs) {
    constexpr size_t kDueBuffer = 255;
    EventFileDates dates;
    const auto due = [&](const char* key) {
        const std::optional<TimeRecord> date = DueTextToTimeRecord(
            platform::GetPrivateProfileString("Actiondates", key, "", path, kDueBuffer));
        if (!date) {
            dates.passedOver.emplace_back(key);
        }
        return date.value_or(TimeRecord{});
    };
    dates.deleteAudioAt = due("DeleteAudioAt");
    dates.archiveAudioAt = due("ArchiveAudioAt");
    dates.deleteDataAt = due("DeleteDataAt");
    dates.numSegs = platform::GetPrivateProfileInt("Segments", "numSegs", defaultSegs, path);
    return dates;
}

bool MarkEventFileDone(const std::string& path, std::initializer_list<std::string_view> keys) {
    // Writing a profile key creates a missing file, so the length is asked first; an existing file
    // of 0 bytes passes.
    if (GetFileLength(path) < 0) {
        return false;
    }
    bool ok = true;
    for (std::string_view key : keys) {
        // The write stands before the && so that the remaining keys are still written after one
        // has failed.
        ok = platform::WritePrivateProfileString("Actiondates", key, "-1", path) && ok;
    }
    return ok;
}

namespace {

// ReadWaveFileInfo, and `heldSize`: the bytes of the data chunk that the file holds (its size, or
// less when the file ends before the chunk does).
int32_t ReadWaveData(const std::string& path, platform::WaveFormatEx& format, int32_t& dataSize,
                     int32_t& heldSize) {
    namespace riff = platform::riff;
    // Cleared before the first return, so that a failed call leaves no values of an earlier file
    // in the caller's variables.
    format = {};
    dataSize = 0;
    heldSize = 0;
    const double length = GetFileLength(path);
    if (length <= 0) {
        return -1;
    }
    std::unique_ptr<riff::RiffFile> file;
    if (riff::RiffFile::Open(path, riff::OpenMode::Read, file) != 0) {
        return -1;
    }
    riff::ChunkInfo wave;
    wave.fccType = riff::FourCC("WAVE");
    if (const int32_t rc = file->Descend(wave, nullptr, riff::kFindRiff)) {
        return rc;
    }
    riff::ChunkInfo fmt;
    fmt.ckid = riff::FourCC("fmt ");
    if (const int32_t rc = file->Descend(fmt, &wave, riff::kFindChunk)) {
        return rc;
    }
    uint8_t header[kFmtReadLength] = {};
    // A "fmt " chunk of 40 bytes is read for its first 18; one of 16 leaves the last two bytes of
    // the zeroed header at 0.
    const int32_t want = static_cast<int32_t>(std::min<size_t>(fmt.cksize, kFmtReadLength));
    if (want < static_cast<int32_t>(kFmtMinimumLength) || file->Read(header, want) != want) {
        return -1;
    }
    format = platform::WaveFormatEx::Read(header);
    file->Ascend(fmt);
    // Back to the first chunk: the data of the RIFF chunk begins with the four bytes of "WAVE", so
    // with an offset of 8 the search starts at 12. This also finds a data chunk that stands before
    // "fmt ".
    file->Seek(static_cast<int64_t>(wave.dwDataOffset) + 4, riff::SeekOrigin::Begin);
    riff::ChunkInfo data;
    data.ckid = riff::FourCC("data");
    if (file->Descend(data, &wave, riff::kFindChunk) == 0) {
        // The chunk size is unsigned: 3000000000 would turn negative as an int32_t and is held at
        // 2147483647.
        dataSize = static_cast<int32_t>(std::min<uint32_t>(data.cksize, INT32_MAX));
        // With a file of 1000044 bytes, data at 44 and a declared size of 2000000, 1000000 bytes
        // are held.
        const double there = std::max(length - data.dwDataOffset, 0.0);
        heldSize = static_cast<int32_t>(std::min<double>(dataSize, there));
        file->Ascend(data);
    }
    file->Close();
    return 0;
}

// The seconds of the data chunk's size, or with `heldOnly` of the bytes of it the file holds.
bool ReadDuration(const std::string& path, bool heldOnly, float& seconds) {
    platform::WaveFormatEx format;
    int32_t dataSize = 0;
    int32_t held = 0;
    seconds = 0.0f;
    if (ReadWaveData(path, format, dataSize, held) != 0 || format.nAvgBytesPerSec == 0) {
        return false;
    }
    const int32_t bytes = heldOnly ? held : dataSize;
    seconds = static_cast<float>(static_cast<double>(bytes) / format.nAvgBytesPerSec);
    return true;
}

}  // namespace

int32_t ReadWaveFileInfo(const std::string& path, platform::WaveFormatEx& format,
                         int32_t& dataSize) {
    int32_t held = 0;
    return ReadWaveData(path, format, dataSize, held);
}

bool ReadWaveDuration(const std::string& path, float& seconds) {
    return ReadDuration(path, false, seconds);
}

bool ReadHeldWaveDuration(const std::string& path, float& seconds) {
    return ReadDuration(path, true, seconds);
}

float GetWaveDuration(const std::string& path) {
    float seconds = 0.0f;
    return ReadWaveDuration(path, seconds) ? seconds : 0.0f;
}

}  // namespace corvane
