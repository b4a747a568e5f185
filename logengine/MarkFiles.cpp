// Marks file records and the mark writers.
#include "logengine/MarkFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "common/FileHelpers.h"
#include "common/TraceLog.h"
#include "logengine/HardwareLineTable.h"
#include "platform/lebytes.h"
#include "platform/numtext.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Keeps marks as fixed-length records in a file, each found by its mark number, counted from 1.
// Starting a mark encodes a record and writes it to its slot; ending one reads that slot back,
// replaces the end time and writes it again, so the start must reach the file first. Each
// operation opens and closes the file itself. MarkWritingLogHost passes the host's calls on to
// these functions.
constexpr const char* kSource = "MarkFiles";

// The file open for one operation; closed when it goes.
class MarkFile {
  public:
    MarkFile(const std::string& path, int flags) : path_(path) {
        // A failed open leaves fd_ negative instead of raising, so callers test IsOpen and take
        // errno before another call can change it.
        fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    }
    ~MarkFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // A copy would close the same descriptor a second time, perhaps hitting another file opened
    // under that number since.
    MarkFile(const MarkFile&) = delete;
    MarkFile& operator=(const MarkFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    [[noreturn]] void Fail(int err) const { RaiseErrno(err, kSource, path_, true); }

    // The bytes of the record read (0 when it lies beyond the end); the rest of `bytes` is zero.
    size_t Read(int32_t markNo, std::array<uint8_t, kMarkRecordLength>& bytes) const {
        bytes.fill(0);
        size_t done = 0;
        // pread may deliver fewer bytes than asked, so the loop continues where it stopped.
        // Reaching the end of the file ends it early, and a cut-off record keeps zeros in its
        // missing part.
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done,
                                      Offset(markNo) + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                Fail(errno);
            }
            if (n == 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        return done;
    }

    // Marks need not be written in order: a write beyond the end extends the file, and the records
    // skipped read as zeros.
    void Write(int32_t markNo, const std::array<uint8_t, kMarkRecordLength>& bytes) const {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                       Offset(markNo) + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                Fail(errno);
            }
            done += static_cast<size_t>(n);
        }
    }

    // Reports errors that only appear at closing, which the destructor would drop. fd_ is cleared
    // first because the destructor still runs when Fail throws, and must not close the same number
    // again.
    void Close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            Fail(errno);
        }
    }

  private:
    static off_t Offset(int32_t markNo) {
        // Mark 1 starts at byte 0 and mark 3 at two record lengths. RequireRecordNumber must have
        // run before, as mark 0 would give a negative offset.
        return static_cast<off_t>(markNo - 1) * kMarkRecordLength;
    }

    std::string path_;
    int fd_ = -1;
};

void RequireRecordNumber(int32_t markNo) {
    if (markNo < 1) {
        RaiseError(vberr::BadRecordNumber, kSource);
    }
}

std::string FitDescription(std::string_view text) {
    // Longer text is cut and shorter text padded with blanks, so EncodeMarkRecord can copy the
    // full field width.
    std::string field(text.substr(0, kMarkDescriptionLength));
    field.resize(kMarkDescriptionLength, ' ');
    return field;
}

}  // namespace

// The byte order is little-endian on every machine, and times are stored as the bits of a float:
// 1.0 becomes 00 00 80 3F. DecodeMarkRecord must keep the same offsets: code 0, start 4, end 8,
// description 12, then the reserved bytes.
std::array<uint8_t, kMarkRecordLength> EncodeMarkRecord(const MarkRecord& record) {
    std::array<uint8_t, kMarkRecordLength> bytes{};
    platform::PutLE32(&bytes[0], static_cast<uint32_t>(record.Code));
    platform::PutLE32(&bytes[4], std::bit_cast<uint32_t>(record.StartTime));
    platform::PutLE32(&bytes[8], std::bit_cast<uint32_t>(record.EndTime));
    const std::string description = FitDescription(record.Description);
    std::memcpy(&bytes[12], description.data(), kMarkDescriptionLength);
    std::memcpy(&bytes[12 + kMarkDescriptionLength], record.Reserved.data(), kMarkReservedLength);
    return bytes;
}

MarkRecord DecodeMarkRecord(std::span<const uint8_t, kMarkRecordLength> bytes) {
    MarkRecord record;
    record.Code = static_cast<int32_t>(platform::GetLE32(&bytes[0]));
    record.StartTime = std::bit_cast<float>(platform::GetLE32(&bytes[4]));
    record.EndTime = std::bit_cast<float>(platform::GetLE32(&bytes[8]));
    // The padding blanks stay in the description, so encoding the record again gives the same
    // field.
    record.Description.assign(reinterpret_cast<const char*>(&bytes[12]), kMarkDescriptionLength);
    std::memcpy(record.Reserved.data(), &bytes[12 + kMarkDescriptionLength], kMarkReservedLength);
    return record;
}

int16_t MarkRecordCount(double length) {
    // The negated test also catches a NaN length, which a plain "<= 0" would let through.
    if (!(length > 0.0)) {
        return 0;
    }
    // The cap comes before the cast, since converting a double too large for 16 bits is undefined.
    if (IsMarkFileOverfull(length)) {
        return kLastMarkNumber;
    }
    // A partial last record counts as one: one record length plus one byte gives 2.
    return static_cast<int16_t>(std::ceil(length / kMarkRecordLength));
}

bool IsMarkFileOverfull(double length) {
    return length > static_cast<double>(kLastMarkNumber) * kMarkRecordLength;
}

std::string SilenceMarkDescription(int16_t code, int16_t level, int16_t threshold) {
    std::string prefix;
    switch (code) {
        case markcode::LeftSilence:
            prefix = "Left level <";
            break;
        case markcode::RightSilence:
            prefix = "Right level <";
            break;
        case markcode::Silence:
            prefix = "level <";
            break;
        default:
            return "Error";
    }
    return prefix + std::to_string(level) + ", threshold=" + std::to_string(threshold);
}

void WriteMarkRecord(const std::string& file, int32_t markNo, const MarkRecord& record) {
    // Checked before the open, so a bad number does not leave a new empty file behind.
    RequireRecordNumber(markNo);
    // The first mark creates the file; without O_TRUNC the marks already in it survive.
    MarkFile f(file, O_RDWR | O_CREAT);
    if (!f.IsOpen()) {
        f.Fail(errno);
    }
    f.Write(markNo, EncodeMarkRecord(record));
    f.Close();
}

bool ReadMarkRecord(const std::string& file, int32_t markNo, MarkRecord& record) {
    RequireRecordNumber(markNo);
    MarkFile f(file, O_RDONLY);
    if (!f.IsOpen()) {
        const int err = errno;
        if (err == ENOENT) {
            return false;
        }
        f.Fail(err);
    }
    std::array<uint8_t, kMarkRecordLength> bytes{};
    if (f.Read(markNo, bytes) == 0) {
        return false;
    }
    record = DecodeMarkRecord(bytes);
    return true;
}

void SetMarkRecordEnd(const std::string& file, int32_t markNo, float endTime) {
    RequireRecordNumber(markNo);
    MarkFile f(file, O_RDWR);
    if (!f.IsOpen()) {
        const int err = errno;
        // With the folder there but no file, no mark is stored that could be ended. A missing
        // folder is still raised as an error.
        if (err == ENOENT && PathExists(GetFolderFromPath(file))) {
            return;
        }
        f.Fail(err);
    }
    std::array<uint8_t, kMarkRecordLength> bytes{};
    // Without this return, a mark that was never stored would become a record holding nothing but
    // an end time.
    if (f.Read(markNo, bytes) == 0) {
        return;
    }
    platform::PutLE32(&bytes[8], std::bit_cast<uint32_t>(endTime));
    f.Write(markNo, bytes);
    f.Close();
}

void WriteHardwareMark(const std::string& sLogDat, int32_t& lStartTime, int16_t& iMarkNo,
                       int16_t& iUnit, int16_t& iLine, bool bWrite) {
    if (!bWrite) {
        return;
    }
    if (iUnit < 1 || iUnit > 3 || iLine < 1 || iLine > 100) {
        RaiseError(vberr::SubscriptOutOfRange, kSource);
    }
    MarkRecord record;
    record.Code = (iUnit - 1) * 100 + iLine;
    record.StartTime = static_cast<float>(lStartTime);
    record.Description = Trim(CurrentHardwareLines().LineDescription(iUnit, iLine));
    WriteMarkRecord(sLogDat, iMarkNo, record);
}

void EndHardwareMark(const std::string& sLogDat, int32_t& lEndTime, int32_t lMarkNo, bool bWrite) {
    if (!bWrite) {
        return;
    }
    SetMarkRecordEnd(sLogDat, lMarkNo, static_cast<float>(lEndTime));
}

void MarkSilenceStart(const std::string& sLogDat, float& fStartTime, int16_t& iMarkNo,
                      int16_t& iCode, int16_t& iLevel, int16_t& iThreshold) {
    TraceLog("MarkSilenceStart: LogDat=\"" + sLogDat +
                 "\", eventtime=" + platform::SingleToText(fStartTime) +
                 ", markNo=" + std::to_string(iMarkNo) + ", LineNo=" + std::to_string(iCode) +
                 ", Level=" + std::to_string(iLevel) + ", Threshold=" + std::to_string(iThreshold),
             5);
    MarkRecord record;
    record.Code = iCode;
    record.StartTime = fStartTime;
    record.Description = SilenceMarkDescription(iCode, iLevel, iThreshold);
    // Unlike in WriteHardwareMark, a VBError from the write does not reach the caller.
    try {
        WriteMarkRecord(sLogDat, iMarkNo, record);
    } catch (const VBError&) {
        // The mark is missing from the file; its number stays used.
    }
}

void MarkSilenceEnd(const std::string& sLogDat, float& fEndTime, int16_t& iMarkNo) {
    TraceLog("MarkSilenceEnd: LogDat=\"" + sLogDat + "\", eventtime=" +
                 platform::SingleToText(fEndTime) + ", markNo = " + std::to_string(iMarkNo),
             5);
    SetMarkRecordEnd(sLogDat, iMarkNo, fEndTime);
}

void MarkWritingLogHost::WriteHardwareMark(const std::string& sLogDat, const std::string&,
                                           int32_t& lStartTime, int16_t& iMarkNo, int16_t& iUnit,
                                           int16_t& iLine, bool bWrite) {
    corvane::WriteHardwareMark(sLogDat, lStartTime, iMarkNo, iUnit, iLine, bWrite);
}

void MarkWritingLogHost::EndHardwareMark(const std::string& sLogDat, int32_t& lEndTime,
                                         int32_t lMarkNo, bool bWrite) {
    corvane::EndHardwareMark(sLogDat, lEndTime, lMarkNo, bWrite);
}

void MarkWritingLogHost::MarkSilenceStart(const std::string& sLogDat, float& fStartTime,
                                          int16_t& iMarkNo, int16_t& iCode, int16_t& iLevel,
                                          int16_t& iThreshold) {
    // The qualifier is essential: the method has the same parameters as the free function, so an
    // unqualified call would recurse without end.
    corvane::MarkSilenceStart(sLogDat, fStartTime, iMarkNo, iCode, iLevel, iThreshold);
}

void MarkWritingLogHost::MarkSilenceEnd(const std::string& sLogDat, float& fEndTime,
                                        int16_t& iMarkNo) {
    corvane::MarkSilenceEnd(sLogDat, fEndTime, iMarkNo);
}

}  // namespace corvane
