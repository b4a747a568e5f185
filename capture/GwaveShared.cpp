// The shared pieces of the capture and playback controls.
#include "capture/GwaveShared.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/wave.h"

namespace corvane {

namespace {

// Carries messages from a control's window through Qt's event queue to that control's procedure,
// and supplies the error box, peak scan, level packing, memory blocks and value checks around it.
// Post wraps three numbers in an event, and the event loop later hands them to
// ControlWindow::event, which calls the procedure. The level functions work on values the caller
// owns: a scan raises them, StoreLevels replaces them and decides whether to raise an event.
// Window handles come from one process-wide counter, which starts above 0 so that a handle differs
// from the "no handle" value 0.
std::atomic<intptr_t> g_nextWindow{0x1000};

// Registered once at start-up, so this type number cannot collide with Qt's own events or another
// registered type.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

struct MessageEvent : QEvent {
    MessageEvent(uint32_t m, uintptr_t w, intptr_t l)
        : QEvent(kMessageEvent), msg(m), wParam(w), lParam(l) {}
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
};

constexpr size_t kMaxErrorText = 128;

// Raises `level` to this sample's percentage of full scale and never lowers it. Widening to 32
// bits before abs matters for -32768, which has no positive 16-bit counterpart: it gives 32768 and
// so 100, while 16384 gives 50. The memcpy allows an address that isn't aligned for int16_t.
void UpdateLevel(const uint8_t* at, int16_t& level) {
    int16_t sample = 0;
    std::memcpy(&sample, at, 2);
    const double value = std::abs(static_cast<int32_t>(sample)) / 32768.0 * 100.0;
    if (value > level) {
        level = CInt(value);
    }
}

}  // namespace

ControlWindow::ControlWindow(Procedure procedure)
    : procedure_(std::move(procedure)), handle_(g_nextWindow.fetch_add(1)) {}

// Returns before the procedure runs. The event must come from new, because postEvent takes
// ownership and Qt deletes it after delivery.
void ControlWindow::Post(uint32_t uMsg, uintptr_t wParam, intptr_t lParam) {
    QCoreApplication::postEvent(this, new MessageEvent(uMsg, wParam, lParam));
}

bool ControlWindow::event(QEvent* e) {
    if (e->type() != kMessageEvent) {
        return QObject::event(e);
    }
    const auto* m = static_cast<MessageEvent*>(e);
    // An entry from the event loop: a host handler's error must not end the program.
    try {
        procedure_(handle_, m->msg, m->wParam, m->lParam);
    } catch (const VBError& err) {
        std::fprintf(stderr, "%s: error %d in an event handler: %s\n", kGlidewaveTitle, err.Number,
                     err.Description.c_str());
    } catch (const std::exception& err) {
        std::fprintf(stderr, "%s: error in an event handler: %s\n", kGlidewaveTitle, err.what());
    }
    // The message counts as handled even when the procedure threw, so it isn't passed on or
    // retried.
    return true;
}

int32_t ReportMmError(int32_t code, bool report, const std::string& context) {
    if (code == 0 || !report) {
        return code;
    }
    std::string text = platform::WaveErrorText(code).substr(0, kMaxErrorText);
    if (text.empty()) {
        text =
            "The Windows(TM) Multimedia Sub-System has returned with an unknown error, the code "
            "was: " +
            std::to_string(code);
    }
    const std::string title =
        context.empty() ? kGlidewaveTitle : std::string(kGlidewaveTitle) + " - " + context;
    MsgBox(text, mb::Information, title);
    return code;
}

// `left` and `right` carry over from the caller, so several buffers can be scanned into one peak;
// reset them for a fresh one. A negative `lastOffset` scans nothing and returns the larger value
// passed in. Stereo reads four bytes at an offset, so the data must reach `lastOffset` + 3; mono
// copies left to right.
int16_t ScanPeakLevelsTo(const uint8_t* data, int32_t lastOffset, int32_t channels, int16_t& left,
                         int16_t& right) {
    for (int32_t offset = 0; offset <= lastOffset; offset += 48) {
        UpdateLevel(data + offset, left);
        if (channels < 2) {
            right = left;
        } else {
            UpdateLevel(data + offset + 2, right);
        }
    }
    return left > right ? left : right;
}

// With 100 bytes the last offset is 95, so frames at 0 and 48 are read. Below 5 bytes the bound is
// negative and the levels stay as they were.
int16_t ScanPeakLevels(const uint8_t* data, int32_t byteCount, int32_t channels, int16_t& left,
                       int16_t& right) {
    return ScanPeakLevelsTo(data, byteCount - 5, channels, left, right);
}

// Each half goes through uint16_t first; otherwise a negative `low` would sign-extend and
// overwrite the high half. Levels 50 and 100 pack to 50 x 65536 + 100 = 3276900.
int32_t PackLevels(int16_t high, int16_t low) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16 |
                                static_cast<uint16_t>(low));
}

void UnpackLevels(int32_t packed, int16_t& high, int16_t& low) {
    high = static_cast<int16_t>(static_cast<uint32_t>(packed) >> 16);
    low = static_cast<int16_t>(static_cast<uint32_t>(packed) & 0xFFFF);
}

// The size is 64-bit so that a caller's product can be range-checked before it is narrowed. When
// false is returned the block keeps its earlier size and contents.
bool AllocateBlock(std::vector<uint8_t>& block, int64_t bytes) {
    if (bytes <= 0 || bytes > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    try {
        block.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ReleaseBlock(std::vector<uint8_t>& block) {
    // Swapping with an empty temporary frees the storage; clear() alone would keep the capacity.
    std::vector<uint8_t>().swap(block);
}

void GlidewaveBox(const std::string& text, int32_t style) {
    MsgBox(text, mb::OKOnly | style, kGlidewaveTitle);
}

bool CheckSampleRate(int32_t value, bool report) {
    for (int32_t rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000}) {
        if (value == rate) {
            return true;
        }
    }
    if (report) {
        GlidewaveBox(
            "Invalid SampleRate Specified, must be 8000, 11025, 16000, 22050, 32000, 44100, 48000");
    }
    return false;
}

bool CheckNumberChannels(int32_t value, bool report) {
    if (value == 1 || value == 2) {
        return true;
    }
    if (report) {
        GlidewaveBox("Invalid NumberChannels Specified : \nMax = 2");
    }
    return false;
}

bool CheckWaveDeviceNumber(int32_t value, int32_t deviceCount, bool report) {
    // Both ends are included, matching the Max shown in the message: with a count of 2, the values
    // 0, 1 and 2 pass.
    if (value >= 0 && value <= deviceCount) {
        return true;
    }
    if (report) {
        GlidewaveBox("Invalid WaveDeviceNumber Specified : " + std::to_string(value) +
                     "\nMax = " + std::to_string(deviceCount));
    }
    return false;
}

bool StoreLevels(enRLCE mode, int16_t newLeft, int16_t newRight, int16_t& left, int16_t& right) {
    // Compared before the new pair is stored, since afterwards the two would always be equal.
    const bool changed = newLeft != left || newRight != right;
    left = newLeft;
    right = newRight;
    switch (mode) {
        case rleOnChange:
            return changed;
        case rleAlways:
            return true;
        default:
            return false;
    }
}

}  // namespace corvane
