// Directory files: headerless lists of fixed 354-byte records (log name, log folder) for client
// programs, and the procedures that find, add and remove one entry.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvane {

inline constexpr size_t kDirectoryRecordLength = 354;
inline constexpr size_t kDirectoryNameLength = 100;
inline constexpr size_t kDirectoryPathLength = 254;

// One record's two fields as stored: 8-bit text, space-padded to their widths.
struct DirectoryRecord {
    std::string name;  // 100 bytes
    std::string path;  // 254 bytes

    // The record of a name and path, each cut to its width and padded with spaces.
    static DirectoryRecord Make(const std::string& name, const std::string& path);
    std::array<uint8_t, kDirectoryRecordLength> Encode() const;
    static DirectoryRecord Decode(const std::array<uint8_t, kDirectoryRecordLength>& bytes);
};

// A directory file open for reading and writing of 354-byte records, numbered from 1.
class DirectoryFile {
  public:
    DirectoryFile() = default;
    ~DirectoryFile();
    DirectoryFile(const DirectoryFile&) = delete;
    DirectoryFile& operator=(const DirectoryFile&) = delete;

    // Opens the file, creating it when missing; raises the runtime error of the failure.
    void Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // The number of whole records (file length / 354).
    int32_t RecordCount() const;
    // Record 1..RecordCount(); another number raises Bad record number (63).
    DirectoryRecord ReadRecord(int32_t number) const;
    // Writes record `number` (from 1; RecordCount() + 1 appends after the last whole record).
    void WriteRecord(int32_t number, const DirectoryRecord& record);
    // Closes the file; raises when the system reports a failure of the close.
    void Close();

  private:
    int fd_ = -1;
    std::string path_;
};

// The number (from 1) of the first record whose path, upper-cased and trimmed of spaces, equals
// `path` upper-cased and trimmed; 0 when none does; -1 when no file is open.
int32_t FindDirectoryEntry(const DirectoryFile* file, const std::string& path);

// Stores the entry in the directory file (created when missing): over the record that
// FindDirectoryEntry finds for the path, else after the last whole record. A failure is shown
// in a critical message box naming the file.
void AddDirectoryEntry(const std::string& path, const std::string& name,
                       const std::string& directoryFile);

// Rewrites the directory file without the records whose path, trimmed of spaces, equals `path`
// exactly, and without records whose path field holds a NUL. The new contents go to a unique
// temporary file in the same folder that is renamed over the original (under the folder's write
// lock), so a failure leaves the original as it was. A missing file becomes an empty one.
// Failures other than File not found are shown in an exclamation message box naming the file.
void RemoveDirectoryEntry(const std::string& path, const std::string& directoryFile);

}  // namespace corvane
