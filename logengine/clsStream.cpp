// The input stream's properties, its defaults and its [Log<n>] section of the server settings.
#include "logengine/clsStream.h"

#include "common/TextHelpers.h"
#include "logengine/LogHost.h"
#include "logengine/LogIniValues.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"

namespace corvane {

namespace {

// Holds one stream's settings in memory and carries them to and from its own section of the server
// settings file. Loading first resets the fields to defaults, then sends each key's value through
// the property setters, so file values meet the same range checks as values set by a caller.
// Several setters also notify the listener, if one is set. Saving writes the stored fields by
// group, and copying or merging replays one stream's fields through the other's setters. The
// section read is chosen by the caller, but saving, deleting and the default folders use the
// stream's own number, so that number should be set first.
constexpr int32_t kButtonFace = static_cast<int32_t>(0x8000000Fu);
constexpr int32_t kGreen = 65280;
constexpr int32_t kRed = 255;
constexpr std::array<int32_t, 6> kDefaultColours = {kButtonFace, kButtonFace, kGreen,
                                                    kRed,        kGreen,      kRed};
// Keys of the six colours, in the order of the colour table.
constexpr std::array<const char*, 6> kColourKeys = {"BackColour",    "ButtonColour",
                                                    "VULeftColour",  "VULeftOverloadColour",
                                                    "VURightColour", "VURightOverloadColour"};
// Both bounds are negative as signed numbers, -2147483648 and -2147483409, so SetColour can test
// the range with ordinary signed comparisons.
constexpr int32_t kSystemColourFirst = static_cast<int32_t>(0x80000000u);
constexpr int32_t kSystemColourLast = static_cast<int32_t>(0x800000EFu);
constexpr size_t kSectionBuffer = 30000;

const char* Flag(bool value) {
    return value ? "1" : "0";
}

}  // namespace

std::string DefaultLogFolder(int32_t n) {
    return platform::JoinPath(platform::DataFolder(), "Logger" + std::to_string(n));
}

std::string DefaultDirLogFolder(int32_t n) {
    return "\\\\" + GetLocalComputerName() + "\\Corvane\\Logger" + std::to_string(n);
}

// The colours need this initializer because their array has none in the class. The log folder
// stays empty, so setlogNum moves nothing until LoadDefaults or a caller gives a path ending in
// "Logger0".
clsStream::clsStream() : colours_(kDefaultColours) {}

void clsStream::setEnabled(bool value) {
    enabled_ = value;
    if (events_ != nullptr) {
        events_->StreamEnabled(value);
    }
}

void clsStream::setlogNum(int16_t value) {
    logNum_ = value;
    const std::string suffix = "Logger0";
    if (logPath_.size() >= suffix.size() &&
        logPath_.compare(logPath_.size() - suffix.size(), suffix.size(), suffix) == 0) {
        logPath_ = DefaultLogFolder(value);
        DirLogPath = DefaultDirLogFolder(value);
        // The fields are written directly here, so the listener hears neither a folder nor a
        // device change. With 2 devices present, log 5 gets device 2 and log 1 gets device 1.
        const int32_t present = CurrentLogHost().WaveInDevicesPresent();
        soundCardDevNum_ = static_cast<int16_t>(value < present ? value : present);
    }
}

void clsStream::setAutoStart(bool value) {
    autoStart_ = value;
    if (events_ != nullptr) {
        events_->AutostartChange(value);
    }
}

void clsStream::setChannelMode(int16_t value) {
    if (value < 0 || value > 2) {
        RaiseError(vbObjectError + 1, "StreamInfo.ChannelMode",
                   "Channel Mode " + std::to_string(value) + " is not valid!");
    }
    channelMode_ = value;
    if (events_ != nullptr) {
        events_->ChannelModeChange(value);
    }
}

void clsStream::setInputLevel(int16_t value) {
    // Out-of-range levels are clamped, not refused: -5 becomes 0 and 150 becomes 100.
    inputLevel_ = value < 0 ? 0 : value > 100 ? 100 : value;
}

std::string clsStream::LogLine(int16_t index) const {
    if (index < 1 || index > kLogLines) {
        return {};
    }
    return logLines_[static_cast<size_t>(index - 1)];
}

void clsStream::setLogLine(int16_t index, const std::string& value) {
    if (index >= 1 && index <= kLogLines) {
        logLines_[static_cast<size_t>(index - 1)] = value;
    }
}

void clsStream::setSoundCardDevNum(int16_t value) {
    // The devices are counted on each write, so a number saved on a machine with more of them can
    // be dropped here. If the file says 3 and 2 are present, a load keeps the 0 set by
    // LoadDefaults.
    const int32_t present = CurrentLogHost().WaveInDevicesPresent();
    if (value < -1 || value > present) {
        return;
    }
    // Writing 0 or -1 again still notifies the listener; only a repeated device above 0 stops
    // here.
    if (value == soundCardDevNum_ && soundCardDevNum_ > 0) {
        return;
    }
    soundCardDevNum_ = value;
    if (events_ != nullptr) {
        events_->SoundCardChange(value);
    }
}

void clsStream::setlogPath(const std::string& value) {
    logPath_ = value;
    if (events_ != nullptr) {
        events_->LogPathChange(value);
    }
}

void clsStream::SetColour(size_t which, int32_t value) {
    // Zero fails both tests, so writing black leaves the previous colour in place.
    if (value > 0 || (value >= kSystemColourFirst && value <= kSystemColourLast)) {
        colours_[which] = value;
    }
}

bool clsStream::ReadFromFile(int16_t iIndex) {
    const auto lines = platform::GetPrivateProfileSection(SectionName(iIndex), kServerSettingsFile,
                                                          kSectionBuffer);
    if (lines.empty()) {
        return false;
    }
    // This runs only after the empty check, so a missing section leaves the stream as it was. The
    // default folders come from logNum_, not from iIndex.
    LoadDefaults();
    passedOver_ = PassedOverValues();
    const FileNumbers numbers(platform::ProfilePath(kServerSettingsFile), passedOver_);
    for (const std::string& line : lines) {
        // Only the first '=' splits the line, so a folder name containing '=' stays whole. Lines
        // without one are skipped.
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string key = line.substr(0, eq);
            const std::string where = "[" + SectionName(iIndex) + "] " + Trim(key);
            ApplyKey(UCase(key), line.substr(eq + 1), numbers, where);
        }
    }
    return true;
}

PassedOverValues clsStream::TakePassedOver() {
    PassedOverValues taken = std::move(passedOver_);
    // A moved-from object has no guaranteed content, so it is reset to make a second call return
    // an empty record.
    passedOver_ = PassedOverValues();
    return taken;
}

// Expects `key` in upper case. Keys that match nothing fall through to the colour loop and are
// ignored.
void clsStream::ApplyKey(const std::string& key, const std::string& value,
                         const FileNumbers& numbers, const std::string& where) {
    if (key == "LOGPATH") {
        setlogPath(Trim(value));
    } else if (key == "DIRLOGPATH") {
        DirLogPath = Trim(value);
    } else if (key == "ALTCOMMENTPATH") {
        AltCommentsPath = Trim(value);
    } else if (key == "AUTOSTART") {
        // Only a value that reads as exactly 1 turns the flag on; -1 counts as off.
        setAutoStart(Val(value) == 1.0);
    } else if (key == "INPUTLEVEL") {
        numbers.Apply(where, LeadingInt16(value), [&](int16_t n) { setInputLevel(n); });
    } else if (key == "SOUNDCARDDEVNUM") {
        numbers.Apply(where, LeadingInt16(value), [&](int16_t n) { setSoundCardDevNum(n); });
    } else if (key == "ENABLED") {
        setEnabled(Val(value) == 1.0);
    } else if (key == "CHANNELMODE") {
        // A mode outside 0-2 would fail the setter: it counts as absent, as one beyond 16 bits.
        const std::optional<int16_t> mode = LeadingInt16(value);
        numbers.Apply(where, mode && *mode >= 0 && *mode <= 2 ? mode : std::nullopt,
                      [&](int16_t n) { setChannelMode(n); });
    } else {
        // The index found in the key table is also the colour's slot, so both tables must keep the
        // same order.
        for (size_t i = 0; i < kColourKeys.size(); ++i) {
            if (key == UCase(kColourKeys[i])) {
                numbers.Apply(where, LeadingInt32(value), [&](int32_t n) { SetColour(i, n); });
            }
        }
    }
}

void clsStream::SaveToDisk(int32_t eSaveFlags) {
    const std::string section = SectionName(logNum_);
    const auto write = [&](const char* key, const std::string& value) {
        platform::WritePrivateProfileString(section, key, value, kServerSettingsFile);
    };
    // Each group is tested by its own bit, so 6 writes Input and Colours, while -1 has every bit
    // set and passes all the tests. Keys of groups not chosen keep their values in the file.
    if (eSaveFlags & streamsave::Autostart) {
        write("Autostart", Flag(autoStart_));
    }
    if (eSaveFlags & streamsave::Enabled) {
        write("Enabled", Flag(enabled_));
    }
    if (eSaveFlags & streamsave::LogPath) {
        write("LogPath", logPath_);
    }
    if (eSaveFlags & streamsave::Folders) {
        write("DirLogPath", DirLogPath);
        write("AltCommentPath", AltCommentsPath);
    }
    if (eSaveFlags & streamsave::Input) {
        write("ChannelMode", std::to_string(channelMode_));
        write("inputlevel", std::to_string(inputLevel_));
        write("SoundCardDevNum", std::to_string(soundCardDevNum_));
    }
    if (eSaveFlags & streamsave::Colours) {
        for (size_t i = 0; i < kColourKeys.size(); ++i) {
            // Colours are written as signed decimals, so the default button face is stored as
            // -2147483633.
            write(kColourKeys[i], std::to_string(colours_[i]));
        }
    }
}

void clsStream::DeleteFromDisk() {
    platform::WritePrivateProfileSection(SectionName(logNum_), {}, kServerSettingsFile);
}

void clsStream::SaveDefaultsToDisk(int16_t index, const std::string& /*Path*/) {
    // These values repeat those in LoadDefaults and must change together with them. The stream's
    // own fields are not touched.
    std::vector<std::string> lines = {
        "autostart=1", "ChannelMode=2", "inputlevel=50", "SoundCardDevNum=0",
        "Enabled=0",   "LogPath=",      "DirLogPath=",   "AltCommentPath="};
    for (size_t i = 0; i < kColourKeys.size(); ++i) {
        lines.push_back(std::string(kColourKeys[i]) + "=" + std::to_string(kDefaultColours[i]));
    }
    platform::WritePrivateProfileSection(SectionName(index), lines, kServerSettingsFile);
}

// Apart from Enabled, the fields are set without telling the listener. The log lines, Running and
// the log number are left alone.
void clsStream::LoadDefaults() {
    autoStart_ = true;
    channelMode_ = 2;
    inputLevel_ = 50;
    soundCardDevNum_ = 0;
    setEnabled(false);
    logPath_ = DefaultLogFolder(logNum_);
    DirLogPath = DefaultDirLogFolder(logNum_);
    AltCommentsPath.clear();
    colours_ = kDefaultColours;
}

void clsStream::TransferTo(clsStream& to) const {
    to.setAutoStart(autoStart_);
    to.setChannelMode(channelMode_);
    to.setInputLevel(inputLevel_);
    for (int16_t i = 1; i <= kLogLines; ++i) {
        to.setLogLine(i, LogLine(i));
    }
    // The target checks the device against those present now and keeps its own if the number is
    // too high.
    to.setSoundCardDevNum(soundCardDevNum_);
    to.setEnabled(enabled_);
    to.setlogPath(logPath_);
    to.DirLogPath = DirLogPath;
    to.AltCommentsPath = AltCommentsPath;
    to.Running = Running;
    for (size_t i = 0; i < colours_.size(); ++i) {
        to.SetColour(i, colours_[i]);
    }
}

std::unique_ptr<clsStream> clsStream::Copy() const {
    auto copy = std::make_unique<clsStream>();
    // The new stream has no listener yet, so these setters notify nobody.
    TransferTo(*copy);
    return copy;
}

void clsStream::Merge(const clsStream& oFrom) {
    oFrom.TransferTo(*this);
}

}  // namespace corvane
