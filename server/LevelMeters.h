// The level meters of a log window as pure functions: the placing of the bars and overload lamps
// inside their holder, and the boxes one level report draws, from levels, sizes and time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/TimeRecord.h"

namespace corvane {

// A rectangle in twips: left, top, width, height.
struct TwipsRect {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const TwipsRect&) const = default;
};

// The holder's inner size and the fixed sizes of the lamps and their "OVR" labels.
struct MeterHolderSize {
    float scaleWidth = 0.0f;
    float scaleHeight = 0.0f;
    float leftLampWidth = 0.0f;
    float rightLampWidth = 0.0f;
    float leftLabelHeight = 0.0f;
    float rightLabelHeight = 0.0f;
};

// Where one channel's bar, lamp and lamp label go; the label's left is 0 within its lamp.
struct MeterPlacement {
    TwipsRect bar;
    TwipsRect lamp;
    float labelTop = 0.0f;
    bool operator==(const MeterPlacement&) const = default;
};

// One channel of a layout: shown or hidden, and its new place (none: it keeps the one it has).
struct MeterSide {
    bool shown = false;
    std::optional<MeterPlacement> placement;
    bool operator==(const MeterSide&) const = default;
};

struct MeterLayout {
    MeterSide left;
    MeterSide right;
    std::string channelCaption;  // "Stereo", "Left", "Right" or "Both"
    bool operator==(const MeterLayout&) const = default;
};

// Both bars, one above the other, each with its lamp to its right.
MeterLayout StereoMeterLayout(const MeterHolderSize& holder);
// One bar over the full height: channel 0 (left input) and 2 (both mixed) on the left bar, 1 on
// the right bar; nullopt for any other channel, which changes nothing.
std::optional<MeterLayout> MonoMeterLayout(const MeterHolderSize& holder, int32_t channel);

// A filled box from (x1, y1) to (x2, y2) in twips, both corners inside; equal x values make a
// vertical line one pixel wide.
struct TwipsFill {
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    int32_t colour = 0;  // 0x00BBGGRR
    bool operator==(const TwipsFill&) const = default;
};

// A held peak level and the moment it was taken.
struct PeakHold {
    float level = 0.0f;
    TimeRecord taken{};
};

inline constexpr double kMeterZone = 0.85;        // where the overload colour begins
inline constexpr double kMeterOverload = 0.9999;  // from here the lamp lights
inline constexpr double kPeakHoldSeconds = 1.0;
inline constexpr int32_t kThresholdMarkerColour = 0xFF00FF;

// What one report needs of the log and the two bar pictures.
struct LevelReport {
    double left = 0.0;   // 0 to 1
    double right = 0.0;  // 0 to 1
    int16_t recordChannels = 2;
    int16_t channelMode = 2;  // 0 left, 1 right, 2 both mixed
    int32_t leftColour = 0;
    int32_t leftOverloadColour = 0;
    int32_t rightColour = 0;
    int32_t rightOverloadColour = 0;
    bool silenceDetect = false;
    int16_t sdThreshold = 0;  // percent of the bar's width
    float leftWidth = 0.0f;   // ScaleWidth and ScaleHeight of each bar picture
    float leftHeight = 0.0f;
    float rightWidth = 0.0f;
    float rightHeight = 0.0f;
};

// The two freshly cleared bar pictures' boxes in drawing order, and the lamps that light.
struct LevelDrawing {
    std::vector<TwipsFill> left;
    std::vector<TwipsFill> right;
    std::optional<int32_t> leftLamp;  // the lamp's new colour; none: the lamp stays as it is
    std::optional<int32_t> rightLamp;
};

// One level report at time `now`: the mono mix, the lamps, the peak holds (renewed once more than
// the hold period has passed, to the level of that report) and the boxes of both bars.
LevelDrawing DrawLevelReport(const LevelReport& report, PeakHold& leftPeak, PeakHold& rightPeak,
                             TimeRecord now);

}  // namespace corvane
