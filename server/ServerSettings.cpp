// The server settings loader and the small setters of the server settings file.
#include "server/ServerSettings.h"

#include <cmath>
#include <limits>

#include "capture/GwaveShared.h"
#include "common/RegistryHelpers.h"
#include "common/ServerSettingsFile.h"
#include "common/TraceLog.h"
#include "hardware/HardwareAPI.h"
#include "platform/profile.h"
#include "platform/vberr.h"
#include "platform/vbval.h"
#include "platform/wave.h"
#include "server/CaptureGeometry.h"
#include "server/IniMigration.h"
#include "server/StartupValues.h"
#include "server/frmSplash.h"

namespace corvane {

namespace {

constexpr size_t kTextBuffer = 256;
constexpr int16_t kFollowedLinesPerUnit = 16;

void Report(const ProblemSink& report, const std::string& text) {
    // Traced in any case, so a problem leaves a record even when the caller passed no sink.
    TraceLog(text, 5);
    if (report) {
        report(text);
    }
}

std::string OutOfRange(const std::string& section, const std::string& key, const std::string& value,
                       const std::string& used) {
    return "The setting [" + section + "] " + key + " of " + kServerSettingsFile + " holds " +
           value + ", which is out of range; " + used + " is used instead.";
}

// A 16-bit value of the server settings file; beyond the range of `low` to `high` it is reported
// and the default is used.
int16_t ReadInt16(const std::string& section, const std::string& key, int16_t defaultValue,
                  const ProblemSink& report, int32_t low = std::numeric_limits<int16_t>::min(),
                  int32_t high = std::numeric_limits<int16_t>::max()) {
    // Read as 32 bits and checked before the cast, so that 70000 is reported instead of wrapping
    // to 4464. A missing key yields the default, which must itself lie within the limits or it
    // would be reported as well.
    const int32_t value =
        platform::GetPrivateProfileInt(section, key, defaultValue, kServerSettingsFile);
    if (value < low || value > high) {
        Report(report,
               OutOfRange(section, key, std::to_string(value), std::to_string(defaultValue)));
        return defaultValue;
    }
    return static_cast<int16_t>(value);
}

DeviceNameList ListDevices(platform::WaveDirection direction, bool withIdentifiers) {
    std::vector<std::string> names;
    for (const platform::WaveDeviceInfo& device : platform::WaveDevices(direction)) {
        // The identifier replaces the name but not the position, so a device has the same number
        // with either text.
        names.push_back(withIdentifiers ? "PID = " + device.pcm + " : MID = 0" : device.name);
    }
    return DeviceNameList(std::move(names));
}

void SetSplashFloating(bool floating) {
    // The splash window may be closed already or never shown; there is nothing to change then.
    if (frmSplash* splash = frmSplash::Loaded()) {
        splash->setFloating(floating);
    }
}

// Sets the sample rate and channel count, both of which end up valid: a refused value is reported
// and replaced by its default. ReadCalibration calculates with them, so this has to run first.
void ReadCaptureFormat(ServerValues& values, const ProblemSink& report) {
    const int32_t rate = platform::GetPrivateProfileInt("StreamInputSettings", "SampleRate",
                                                        kDefaultSampleRate, kServerSettingsFile);
    if (CheckSampleRate(rate, false)) {
        values.InputSampleRate = rate;
    } else {
        Report(report, OutOfRange("StreamInputSettings", "SampleRate", std::to_string(rate),
                                  std::to_string(kDefaultSampleRate)));
        values.InputSampleRate = kDefaultSampleRate;
    }
    values.InputChannels =
        ReadInt16("StreamInputSettings", "Channels", kDefaultChannels, report, 1, 2);
}

// Fills unit n from its own section, "Hardware1" for unit 1, and opens its card on the way. A card
// that does not open is reported but does not end the start-up: its lines are still read, and the
// next unit follows.
void ReadUnit(int16_t n, const ProblemSink& report) {
    const std::string section = "Hardware" + std::to_string(n);
    HardwareUnit& unit = HardwareUnits(n);
    unit.CardType = platform::GetPrivateProfileInt(section, "CardType", 0, kServerSettingsFile);
    unit.CardBaseAddress = ReadInt16(section, "CardBaseAddress", 0, report);
    unit.ComPortNo = ReadInt16(section, "ComPortNo", 2, report);
    bool opened = false;
    // A raised error and a plain false end the same way, with `opened` false and one report below.
    // The error's own text goes to the trace log only.
    try {
        opened = OpenHardwareCard(unit.CardType, unit.CardBaseAddress, unit.NumLines,
                                  unit.NumInputs, unit.NumOutputs);
    } catch (const VBError& e) {
        TraceLog("OpenHardwareCard: " + e.Description, 5);
    }
    if (!opened) {
        Report(report, "I/O unit " + std::to_string(n) + " (card type " +
                           std::to_string(unit.CardType) +
                           ") could not be opened; its lines may not work.");
    }
    for (int16_t i = 1; i <= kFollowedLinesPerUnit; ++i) {
        const std::string number = std::to_string(i);
        HardwareLine& line = unit.Lines(i);
        line.PortType =
            platform::GetPrivateProfileInt(section, "PortType" + number, 0, kServerSettingsFile);
        line.PortActiveLow = ReadInt16(section, "PortActiveLow" + number, 1, report);
        line.Description = platform::GetPrivateProfileString(
            section, "Description" + number, "Line " + number, kServerSettingsFile, kTextBuffer);
    }
    // These lines have no keys in the file, so their port type is set here and the other line
    // values stay as they are.
    if (unit.CardType == cardtype::DriverCard) {
        for (int16_t i = 17; i <= 32; ++i) {
            unit.Lines(i).PortType = 1;
        }
    }
    if (unit.CardType == cardtype::SerialBox) {
        // After the loop on purpose: the heartbeat line's port type must win over whatever
        // PortType8 holds in the file.
        unit.Lines(8).PortType = 1;
        // Units are read in ascending order, so when several have a heartbeat line, the one with
        // the highest number makes the last call.
        SetHeartbeatLine(HeartbeatLineOfUnit(n, unit.CardType));
    } else if (unit.CardType == cardtype::DriverCard) {
        unit.Lines(32).PortType = 1;
        SetHeartbeatLine(HeartbeatLineOfUnit(n, unit.CardType));
    }
}

void ReadCalibration(ServerValues& values, const ProblemSink& report) {
    const std::string ratioText = platform::GetPrivateProfileString(
        "Calibration", "BufferRatio", "0.25", kServerSettingsFile, kTextBuffer);
    // Val gives 0 for text that does not begin with a number, so such text fails the test below
    // and is reported like a zero or negative ratio.
    const double ratio = Val(ratioText);
    // The upper limit keeps the cast to float within its range. The report quotes the text as it
    // stands in the file, not the number made of it.
    if (ratio > 0 && ratio <= std::numeric_limits<float>::max()) {
        values.BufferRatio = static_cast<float>(ratio);
    } else {
        Report(report, OutOfRange("Calibration", "BufferRatio", "\"" + ratioText + "\"", "0.25"));
        values.BufferRatio = kDefaultBufferRatio;
    }
    // The lower limit of 1 refuses zero and negative counts. The upper limit is that of int16_t.
    values.BufferReturnMultiple =
        ReadInt16("Calibration", "BufferReturnMultiple", kDefaultBufferReturnMultiple, report, 1);
    values.GWNumBuffers = ReadInt16("Calibration", "GWNumBuffers", kDefaultGWNumBuffers, report, 1);

    // Two bytes for each sample of each channel: stereo gives 4 bytes a frame, and at 44100 frames
    // a second 176400 bytes a second.
    const int32_t blockAlign = values.InputChannels * 2;
    const int32_t byteRate = values.InputSampleRate * blockAlign;
    // Values that are acceptable singly can still give impossible buffers together, so the
    // combination is tested too. Either may be the cause, so both go back to their defaults;
    // BufferReturnMultiple plays no part in it and is kept.
    if (!IsCaptureGeometryValid(values.BufferRatio, byteRate, blockAlign, values.GWNumBuffers)) {
        Report(report, "The calibration values BufferRatio " + ratioText + " and GWNumBuffers " +
                           std::to_string(values.GWNumBuffers) + " of " + kServerSettingsFile +
                           " give capture buffers of less than one frame or beyond 2 GB; 0.25 "
                           "and 8 are used instead.");
        values.BufferRatio = kDefaultBufferRatio;
        values.GWNumBuffers = kDefaultGWNumBuffers;
    }
}

}  // namespace

DeviceNameList::DeviceNameList(std::vector<std::string> names) {
    // Added behind what names_ holds already, so the empty entry 0 stays in front and the first
    // device becomes number 1. The names are moved, not copied.
    names_.insert(names_.end(), std::make_move_iterator(names.begin()),
                  std::make_move_iterator(names.end()));
}

const std::string& DeviceNameList::operator[](int32_t index) const {
    // Tested while the index is still signed; after the cast to size_t a negative one would be a
    // huge number. Entry 0 may be read and is empty.
    if (index < LBound() || index > UBound()) {
        RaiseError(vberr::SubscriptOutOfRange, "DeviceNameList");
    }
    return names_[static_cast<size_t>(index)];
}

ServerValues& Server() {
    // Created on the first call and then shared by every caller, so a change made through the
    // reference is seen everywhere.
    static ServerValues values;
    return values;
}

void ResetServerValues() {
    // Assigned in place, so references obtained from Server() earlier stay valid and show the
    // default values.
    Server() = ServerValues{};
}

std::string OldProgramFolderSetting() {
    return GetRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey, "OldProgramFolder", "");
}

void LoadServerSettings(const ProblemSink& report) {
    TraceLogEx("Start LoadServerSettings", 5, trace::Indent);
    ServerValues& values = Server();
    const std::string programFolder = ServerProgramFolder();
    // Runs ahead of every read of the settings file below, so the values loaded are those it
    // leaves there.
    MigrateOldInstallation(FindOldFolder(OldProgramFolderSetting(), programFolder), programFolder,
                           Startup().SkipIniMigration);

    // With tracing on, the input list shows identifiers in place of names. The output list keeps
    // its names at any trace level.
    values.WaveInDeviceNames = ListDevices(platform::WaveDirection::Input, TraceLevel() != 0);
    values.WaveOutDeviceNames = ListDevices(platform::WaveDirection::Output, false);
    ReadCaptureFormat(values, report);

    // Message boxes of the card driver must not be hidden behind the splash window.
    SetSplashFloating(false);
    for (int16_t n = 1; n <= kHardwareUnitCount; ++n) {
        ReadUnit(n, report);
    }
    // Floating again once the last card has been opened, unless the start-up values ask for a
    // splash window that does not float.
    SetSplashFloating(!Startup().UnfloatSplash);

    ReadCalibration(values, report);
    TraceLogEx("End LoadServerSettings", 5, trace::Outdent);
}

void SetPurgelStart(int16_t minute) {
    ServerValues& values = Server();
    // A minute outside 0 to 59 is ignored without a report, and an unchanged one does not cause a
    // write to the file.
    if (minute < 0 || minute > 59 || values.PurgelStart == minute) {
        return;
    }
    values.PurgelStart = minute;
    platform::WritePrivateProfileString("General", "PurgelStart", std::to_string(minute),
                                        kServerSettingsFile);
}

bool GetUseSetupWizard() {
    return Server().UseSetupWizard;
}

void SetUseSetupWizard(bool useWizard) {
    // Memory and file are changed together, so GetUseSetupWizard gives the new value at once and
    // the next start reads it too.
    Server().UseSetupWizard = useWizard;
    platform::WritePrivateProfileString("General", "UseSetupWizard", useWizard ? "1" : "0",
                                        kServerSettingsFile);
}

}  // namespace corvane
