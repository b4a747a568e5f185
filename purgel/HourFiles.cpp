// The files of one recorded hour as the log processor sees them: event-file names and due dates,
// hour patterns and the names of the system's own forms, and the duration of a WAV file.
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

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool AllDigits(std::string_view text) {
    for (char c : text) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

constexpr size_t kHourPrefixLength = 7;
constexpr size_t kBaseNameLength = 9;
constexpr size_t kFmtReadLength = 18;
constexpr size_t kFmtMinimumLength = 16;  // a PCM "fmt " chunk without cbSize

}  // namespace

bool IsSegmentBaseName(std::string_view name) {
    if (name.size() != kBaseNameLength || !AllDigits(name.substr(0, kHourPrefixLength))) {
        return false;
    }
    const int hour = (name[5] - '0') * 10 + (name[6] - '0');
    return hour <= 23 && IsLetter(name[7]) && IsLetter(name[8]);
}

std::string EventFileEntry(std::string_view fileName) {
    const size_t dot = fileName.find('.');
    if (dot == std::string_view::npos || !EqualsIgnoringCase(fileName.substr(dot), ".INF")) {
        return {};
    }
    const std::string_view entry = fileName.substr(0, dot);
    return IsSegmentBaseName(entry) ? std::string(entry) : std::string();
}

std::string HourPattern(const std::string& entry) {
    return entry.substr(0, kHourPrefixLength) + "??";
}

bool IsHourFileName(std::string_view name, std::string_view hourPrefix) {
    if (hourPrefix.size() != kHourPrefixLength || !AllDigits(hourPrefix) ||
        name.substr(0, kHourPrefixLength) != hourPrefix) {
        return false;
    }
    size_t at = kHourPrefixLength;
    while (at < name.size() && at < kBaseNameLength && IsLetter(name[at])) {
        ++at;
    }
    if (at == name.size()) {
        return true;
    }
    if (name[at] != '.' || at + 1 == name.size()) {
        return false;
    }
    // Extensions of the system's files are plain: no wildcard, separator or control character.
    for (char c : name.substr(at + 1)) {
        if (!IsLetter(c) && !IsDigit(c) && c != '.' && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

bool IsDayFolderName(std::string_view name) {
    return name.size() == 5 && AllDigits(name);
}

std::optional<TimeRecord> DueTextToTimeRecord(const std::string& text) {
    const std::optional<clsLogInfo> due = FittingBaseNameToLogInfo(text);
    if (!due) {
        return std::nullopt;
    }
    return MakeTimeRecord(due->DaySerial, static_cast<float>(due->HourNumber) * 3600.0f);
}

bool IsDue(TimeRecord due, TimeRecord now) {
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
    if (GetFileLength(path) < 0) {
        return false;
    }
    bool ok = true;
    for (std::string_view key : keys) {
        ok = platform::WritePrivateProfileString("Actiondates", key, "-1", path) && ok;
    }
    return ok;
}

int32_t ReadWaveFileInfo(const std::string& path, platform::WaveFormatEx& format,
                         int32_t& dataSize) {
    namespace riff = platform::riff;
    format = {};
    dataSize = 0;
    if (GetFileLength(path) <= 0) {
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
    const int32_t want = static_cast<int32_t>(std::min<size_t>(fmt.cksize, kFmtReadLength));
    if (want < static_cast<int32_t>(kFmtMinimumLength) || file->Read(header, want) != want) {
        return -1;
    }
    format = platform::WaveFormatEx::Read(header);
    file->Ascend(fmt);
    file->Seek(static_cast<int64_t>(wave.dwDataOffset) + 4, riff::SeekOrigin::Begin);
    riff::ChunkInfo data;
    data.ckid = riff::FourCC("data");
    if (file->Descend(data, &wave, riff::kFindChunk) == 0) {
        dataSize = static_cast<int32_t>(std::min<uint32_t>(data.cksize, INT32_MAX));
        file->Ascend(data);
    }
    file->Close();
    return 0;
}

bool ReadWaveDuration(const std::string& path, float& seconds) {
    seconds = 0.0f;
    platform::WaveFormatEx format;
    int32_t dataSize = 0;
    if (ReadWaveFileInfo(path, format, dataSize) != 0 || format.nAvgBytesPerSec == 0) {
        return false;
    }
    seconds = static_cast<float>(static_cast<double>(dataSize) / format.nAvgBytesPerSec);
    return true;
}

float GetWaveDuration(const std::string& path) {
    float seconds = 0.0f;
    return ReadWaveDuration(path, seconds) ? seconds : 0.0f;
}

}  // namespace corvane
