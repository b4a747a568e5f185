// The input stream of a log: its wave-in device, channels, input level, folder, start flags and
// window colours, kept in section [Log<n>] of the server settings file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/ServerSettingsFile.h"
#include "logengine/PassedOverValues.h"

namespace corvane {

class clsStreamEvents {
  public:
    virtual ~clsStreamEvents() = default;
    virtual void SoundCardChange(int16_t /*devNum*/) {}
    virtual void StreamEnabled(bool /*bEnabled*/) {}
    virtual void AutostartChange(bool /*bAutoStart*/) {}
    virtual void LogPathChange(const std::string& /*sNewPath*/) {}
    virtual void ChannelModeChange(int16_t /*iMode*/) {}
};

// The groups of SaveToDisk, one bit each; -1 saves all.
namespace streamsave {
inline constexpr int32_t LogPath = 1;
inline constexpr int32_t Input = 2;  // ChannelMode, inputlevel, SoundCardDevNum
inline constexpr int32_t Colours = 4;
inline constexpr int32_t Enabled = 8;
inline constexpr int32_t Autostart = 16;
inline constexpr int32_t Folders = 32;  // DirLogPath, AltCommentPath
inline constexpr int32_t All = -1;
}  // namespace streamsave

// Property writes check and normalise; only ChannelMode raises an error for a bad value.
class clsStream {
  public:
    // The log's alternate comments folder; empty = none.
    std::string AltCommentsPath;
    // The folder of the directory file that lists the log for client programs (Windows form).
    std::string DirLogPath;
    // The log is recording; set by the log when it starts and stops.
    bool Running = false;

    static constexpr int16_t kLogLines = 6;

    // Holds the default values of LoadDefaults, with empty folders; raises nothing.
    clsStream();
    clsStream(const clsStream&) = delete;
    clsStream& operator=(const clsStream&) = delete;

    // The owner that hears the events (none by default); the caller keeps ownership.
    void SetEvents(clsStreamEvents* events) { events_ = events; }

    bool Enabled() const { return enabled_; }
    void setEnabled(bool value);
    int16_t logNum() const { return logNum_; }
    // A stream still on its default folder (ending in "Logger0") moves to the default folders of
    // the new number and takes that device number (or the highest present).
    void setlogNum(int16_t value);
    bool AutoStart() const { return autoStart_; }
    void setAutoStart(bool value);

    // Reads section [Log<iIndex>] of the server settings file; false, with nothing changed, when
    // the section is missing or empty. A value that gives no number its key can use (beyond 16
    // or 32 bits, or a ChannelMode outside 0-2) counts as absent, keeping the default, and is
    // noted for TakePassedOver; every other key is read as usual.
    bool ReadFromFile(int16_t iIndex);
    // What the last ReadFromFile passed over; taken once (the log's load reports it).
    PassedOverValues TakePassedOver();

    // 0 left only, 1 right only, 2 both; other values raise 0x80040001 and are not stored.
    int16_t ChannelMode() const { return channelMode_; }
    void setChannelMode(int16_t value);
    // Limited to 0-100.
    int16_t InputLevel() const { return inputLevel_; }
    void setInputLevel(int16_t value);
    // Entries 1 to numLogLines, kept in memory only; others read "" and are not written.
    std::string LogLine(int16_t index) const;
    void setLogLine(int16_t index, const std::string& value);
    int16_t numLogLines() const { return kLogLines; }
    // 1 to the number of wave-in devices present, 0 = none (and -1 is accepted); others are
    // ignored. SoundCardChange follows a stored value unless the same device above 0 was written.
    int16_t SoundCardDevNum() const { return soundCardDevNum_; }
    void setSoundCardDevNum(int16_t value);
    const std::string& logPath() const { return logPath_; }
    void setlogPath(const std::string& value);

    // An RGB value above 0 or a system colour 0x80000000 to 0x800000EF is stored; any other value
    // keeps the old colour.
    int32_t BackColour() const { return colours_[0]; }
    void setBackColour(int32_t value) { SetColour(0, value); }
    int32_t ButtonColour() const { return colours_[1]; }
    void setButtonColour(int32_t value) { SetColour(1, value); }
    int32_t VULeftColour() const { return colours_[2]; }
    void setVULeftColour(int32_t value) { SetColour(2, value); }
    int32_t VULeftOverloadColour() const { return colours_[3]; }
    void setVULeftOverloadColour(int32_t value) { SetColour(3, value); }
    int32_t VURightColour() const { return colours_[4]; }
    void setVURightColour(int32_t value) { SetColour(4, value); }
    int32_t VURightOverloadColour() const { return colours_[5]; }
    void setVURightOverloadColour(int32_t value) { SetColour(5, value); }

    // Empties section [Log<logNum>].
    void DeleteFromDisk();
    // Replaces section [Log<index>] with the built-in default lines; `Path` is not used.
    void SaveDefaultsToDisk(int16_t index, const std::string& Path);
    // Writes the keys of the chosen groups (streamsave) into [Log<logNum>], key by key.
    void SaveToDisk(int32_t eSaveFlags);
    // The built-in settings for the current log number; Enabled goes through its property.
    void LoadDefaults();
    // A new stream with every setting but logNum, set through its properties; its number is 0.
    std::unique_ptr<clsStream> Copy() const;
    // Takes every setting but logNum from `oFrom` through this stream's properties.
    void Merge(const clsStream& oFrom);

  private:
    void SetColour(size_t which, int32_t value);
    void ApplyKey(const std::string& key, const std::string& value, const FileNumbers& numbers,
                  const std::string& where);
    void TransferTo(clsStream& to) const;
    std::string SectionName(int32_t n) const { return "Log" + std::to_string(n); }

    clsStreamEvents* events_ = nullptr;
    PassedOverValues passedOver_;
    bool enabled_ = false;
    int16_t logNum_ = 0;
    bool autoStart_ = true;
    int16_t channelMode_ = 2;
    int16_t inputLevel_ = 50;
    std::array<std::string, kLogLines> logLines_;
    int16_t soundCardDevNum_ = 0;
    std::string logPath_;
    std::array<int32_t, 6> colours_;
};

// The default log folder of log n: "Logger<n>" in the data folder (platform::DataFolder), and its
// name for client programs "\\<computer>\Corvane\Logger<n>".
std::string DefaultLogFolder(int32_t n);
std::string DefaultDirLogFolder(int32_t n);

}  // namespace corvane
