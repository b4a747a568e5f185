// The zip component of the older support-file builder: packs the files that an item list names
// into one zip file (libzip), reporting each item and its progress through two status events
// that can stop the run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvane {

// Status events; a non-zero cancel stops the run.
class ZipComponentEvents {
  public:
    virtual ~ZipComponentEvents() = default;
    // Before each item: "Item <n> of <count>" and the overall percent.
    virtual void ZipMajorStatus(const std::string& /*itemText*/, int32_t /*percent*/,
                                int32_t& /*cancel*/) {}
    // While an item is packed: its path and the percent of it done (0 first, 100 last).
    virtual void ZipMinorStatus(const std::string& /*itemText*/, int32_t& /*percent*/,
                                int32_t& /*cancel*/) {}
};

namespace zipaction {
inline constexpr int32_t None = 0;
inline constexpr int32_t Add = 4;  // builds the zip file from the listed items
}  // namespace zipaction

// Bits of the flags word.
namespace zipflag {
inline constexpr int32_t ReplaceArchive = 2;  // a new archive replaces whatever the file holds
inline constexpr int32_t FolderNames = 64;    // entries keep their folders (else names only)
}  // namespace zipflag

// Error codes of a run.
namespace ziperror {
inline constexpr int16_t None = 0;
inline constexpr int16_t NothingToZip = 1;    // no item names an existing file
inline constexpr int16_t CannotOpenZip = 2;   // the zip file cannot be opened or created
inline constexpr int16_t CannotReadFile = 3;  // a named file cannot be read
inline constexpr int16_t Cancelled = 4;       // a status event stopped the run
inline constexpr int16_t CannotWriteZip = 5;  // writing the zip file failed
inline constexpr int16_t UnknownAction = 6;
}  // namespace ziperror

class ZipComponent {
  public:
    // Text options.
    std::string ZipFile;   // the path of the zip file to build
    std::string ItemList;  // quoted full paths and wildcard patterns, separated by blanks
    // Numeric options.
    int32_t Flags = 0;             // zipflag bits
    int32_t CompressionLevel = 5;  // 0 stores, 1 to 9 deflate
    // Switches.
    bool IncludeHidden = false;  // names beginning with "." are packed too
    bool MajorStatus = false;    // raise ZipMajorStatus
    bool MinorStatus = false;    // raise ZipMinorStatus
    bool MaskPasswords = false;  // password values of ".ini" files are packed masked

    void setListener(ZipComponentEvents* listener) { listener_ = listener; }

    // Entries made from texts (name in the zip file, contents), packed after the files.
    void AddTextEntry(const std::string& name, std::string contents);
    void ClearTextEntries() { textEntries_.clear(); }

    int32_t Action() const { return action_; }
    // Performs the action at once; the call returns when it is over.
    void setAction(int32_t action);

    // Of the last action: 0 when nothing went wrong, and a text that says what did.
    int16_t ErrorCode() const { return errorCode_; }
    const std::string& ErrorText() const { return errorText_; }

  private:
    void RunAdd();
    void Fail(int16_t code, std::string text);

    ZipComponentEvents* listener_ = nullptr;
    std::vector<std::pair<std::string, std::string>> textEntries_;
    int32_t action_ = zipaction::None;
    int16_t errorCode_ = ziperror::None;
    std::string errorText_;
};

}  // namespace corvane
