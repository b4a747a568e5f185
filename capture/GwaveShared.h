// What the capture and playback controls share: status and level enumerations, the control window,
// the multimedia error reporter, the peak scanner and the level packing.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

enum eSStatus : int32_t {
    statusTerminated = 0,
    statusPleaseTerminate = 1,
    statusRunning = 2,
    StatusProblem = 3,
    statusInitialising = 4,
};

enum enRLCE : int32_t {
    rleNoEvents = 0,
    rleOnChange = 1,
    rleAlways = 2,
};

// The control library's title on its message boxes.
inline constexpr const char* kGlidewaveTitle = "Glidewave";

// Messages on a control's window.
namespace gwmsg {
inline constexpr uint32_t WM_USER = 0x400;
inline constexpr uint32_t MM_WOM_DONE = 0x3BD;
inline constexpr uint32_t MM_WIM_DATA = 0x3C0;
inline constexpr uint32_t RecordBuffer = WM_USER + 101;  // a returned capture buffer, re-posted
inline constexpr uint32_t PlayBuffer = WM_USER + 102;    // a played buffer, re-posted
inline constexpr uint32_t LevelReport = WM_USER + 104;   // a deferred level report
}  // namespace gwmsg

// A control's own window: messages posted to it reach the control's window procedure on the
// main thread, in order; they die with the window.
class ControlWindow : public QObject {
  public:
    using Procedure =
        std::function<int32_t(intptr_t hWnd, uint32_t uMsg, uintptr_t wParam, intptr_t lParam)>;

    explicit ControlWindow(Procedure procedure);
    intptr_t Handle() const { return handle_; }
    void Post(uint32_t uMsg, uintptr_t wParam, intptr_t lParam);

  protected:
    bool event(QEvent* e) override;

  private:
    Procedure procedure_;
    intptr_t handle_;
};

// Shows a failed step's result (information icon, titled "Glidewave - <context>") when `report`
// is set and the code is not 0; returns the code unchanged.
int32_t ReportMmError(int32_t code, bool report, const std::string& context);

// The peak levels (0..100) of 16-bit audio, reading the frame at every 48th byte: offsets
// 0, 48, ... up to `byteCount` - 5. Updates `left` and `right` upwards and returns the larger.
int16_t ScanPeakLevels(const uint8_t* data, int32_t byteCount, int32_t channels, int16_t& left,
                       int16_t& right);
// The same scan up to and including offset `lastOffset`.
int16_t ScanPeakLevelsTo(const uint8_t* data, int32_t lastOffset, int32_t channels, int16_t& left,
                         int16_t& right);

// high x 65536 with the low 16 bits of `low` in the low half; UnpackLevels gives both back as
// signed 16-bit values.
int32_t PackLevels(int16_t high, int16_t low);
void UnpackLevels(int32_t packed, int16_t& high, int16_t& low);

// Whether a new level pair is to be raised by the level-event mode; stores it in any case.
bool StoreLevels(enRLCE mode, int16_t newLeft, int16_t newRight, int16_t& left, int16_t& right);

// The checks both controls make of a rate and a channel count, with their messages (when `report`).
bool CheckSampleRate(int32_t value, bool report);
bool CheckNumberChannels(int32_t value, bool report);
// The device-number check against `deviceCount` devices.
bool CheckWaveDeviceNumber(int32_t value, int32_t deviceCount, bool report);
// A message box of the control library: OK button, titled "Glidewave".
void GlidewaveBox(const std::string& text, int32_t style = 0);

// Resizes `block` to `bytes` (1 to 2^31 - 1); false when that memory cannot be had.
bool AllocateBlock(std::vector<uint8_t>& block, int64_t bytes);
// Gives a block's memory back.
void ReleaseBlock(std::vector<uint8_t>& block);

// Truth values as a property bag keeps them.
inline int32_t BagBool(bool value) {
    return value ? -1 : 0;
}

}  // namespace corvane
