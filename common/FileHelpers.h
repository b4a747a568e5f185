// Path splitting, file and folder probes, temporary file names, whole-file reads and writes, and
// the creation of folder paths.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace corvane {

// Both "\" and "/" separate the parts of a path here.
std::string GetFileNameFromPath(const std::string& path);
std::string GetFolderFromPath(const std::string& path);
std::string RemoveExtension(const std::string& name);
std::string GetFileTitle(const std::string& path);

// True for a path in the universal naming form (\\computer\share\...).
bool IsNetworkPath(const std::string& path);

// The file's length in bytes; -1 when it is not a file that can be examined.
double GetFileLength(const std::string& path);
// True when the path names an existing folder or file (traced).
bool DirectoryExists(const std::string& path);
// True when the path names an existing folder.
bool PathExists(const std::string& path);
// True when an existing file can be opened; nothing is read.
bool CanOpenFile(const std::string& path);
// True for a path a log folder may have: absolute, and not the root of the file system however
// it is spelled or linked.
bool IsLogFolderPath(const std::string& path);
// True for a folder that a log's files may be written into: a log folder path naming an existing
// folder.
bool IsWritableLogFolder(const std::string& folder);

// The settings folder, which stands in for the Windows folder.
std::string GetWindowsFolderPath();

// A new file name in `folder` (empty: the system's temporary folder) ending in "." + extension.
// The file is created empty and exclusively and stays as the name's reservation; "" on failure.
std::string MakeTempFileName(const std::string& folder, const std::string& extension);
// The start of every name MakeTempFileName gives: the first three characters of the program's
// title, upper case, without blanks; four hexadecimal digits follow it.
std::string TempPrefix();

// Reads at most buffer.size() bytes from the start of the file: the count read, -1 when the file
// cannot be opened, -2 when reading fails.
int64_t ReadFileBytes(const std::string& path, std::span<uint8_t> buffer);

// Replaces the file with exactly these bytes in one atomic, locked rewrite (a failure leaves the
// old file whole): the count
// written, -1 when the file cannot be created, -2 when writing fails.
int64_t WriteFileBytes(const std::string& path, std::span<const uint8_t> buffer);

// Creates every missing folder of an absolute path, level by level; true when all exist
// afterwards. Unless `silent`, a failure is shown to the user. The working folder never changes.
bool CreateFullPath(const std::string& path, bool silent);
// The same, giving the runtime error number of a failure (0 on success).
bool CreateFullPath(const std::string& path, bool silent, int32_t& errorNumber);

}  // namespace corvane
