// The server-wide settings read at start-up: the sound device lists, the capture format and its
// calibration values, the I/O units, and the small setters of the server settings file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Device names numbered as the system numbers its devices: entries 1 to n, or the single empty
// entry 0 when there is no device, so that an upper bound below 1 means no device.
class DeviceNameList {
  public:
    DeviceNameList() = default;
    // Entries 1 to names.size().
    explicit DeviceNameList(std::vector<std::string> names);

    int32_t LBound() const { return names_.size() > 1 ? 1 : 0; }
    int32_t UBound() const { return static_cast<int32_t>(names_.size()) - 1; }
    // Raises Subscript out of range (9) outside LBound to UBound.
    const std::string& operator[](int32_t index) const;

  private:
    std::vector<std::string> names_{std::string()};
};

// The process-wide values; every part of the server sees this one copy.
struct ServerValues {
    DeviceNameList WaveInDeviceNames;
    DeviceNameList WaveOutDeviceNames;
    int32_t InputSampleRate = 44100;
    int16_t InputChannels = 2;
    float BufferRatio = 0.25f;  // seconds of audio per wave buffer
    int16_t BufferReturnMultiple = 4;
    int16_t GWNumBuffers = 8;            // wave buffers per hand-over
    std::optional<int16_t> PurgelStart;  // the minute stored last in this run
    bool UseSetupWizard = false;
};

ServerValues& Server();
// Back to the values of program start (tests).
void ResetServerValues();

// Defaults of the capture values.
inline constexpr int32_t kDefaultSampleRate = 44100;
inline constexpr int16_t kDefaultChannels = 2;
inline constexpr float kDefaultBufferRatio = 0.25f;
inline constexpr int16_t kDefaultBufferReturnMultiple = 4;
inline constexpr int16_t kDefaultGWNumBuffers = 8;

// Receives one line for the error window about a problem that the caller went on past.
using ProblemSink = std::function<void(const std::string&)>;

// Carries an older installation over (unless "/INIDE"), lists the wave-in and wave-out devices,
// reads the capture format, opens the I/O units and reads the calibration values. A value out of
// range (a rate or channel count the capture cannot take, a calibration value of 0 or less, a
// 16-bit value beyond its range, a buffer geometry beyond the 32-bit range) and an I/O unit that
// does not open are reported to `report` and the default (or the unit's counts as they are) is
// used, so that the load always goes on.
void LoadServerSettings(const ProblemSink& report = {});

// Minute 0 to 59 past the hour of the log processor's hourly pass: stored and written as
// [General] PurgelStart when it differs from the minute stored last in this run; else nothing.
void SetPurgelStart(int16_t minute);

bool GetUseSetupWizard();
// Stores the flag and writes [General] UseSetupWizard as "1" or "0".
void SetUseSetupWizard(bool useWizard);

// The folder of an older installation, from the registry value "OldProgramFolder" under the
// product key; "" when none is set.
std::string OldProgramFolderSetting();

}  // namespace corvane
