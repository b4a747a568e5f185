// The level meters' layouts and the boxes of one level report.
#include "server/LevelMeters.h"

namespace corvane {

namespace {

// Works out in twips where a holder's bars, lamps and labels go, and turns a level report into
// boxes; nothing here paints. The two layout functions build each shown channel through
// PlaceBeside and Shown. DrawLevelReport settles the levels first, then renews the peaks and
// builds both bars from them. The only state that outlives a call is the two PeakHold records,
// which the caller keeps and passes in again.
constexpr float kMargin = 15.0f;
constexpr float kInset = 30.0f;

// A bar with its lamp to its right and the lamp's label centred on the bar's height.
MeterPlacement PlaceBeside(TwipsRect bar, float lampWidth, float labelHeight) {
    MeterPlacement p;
    p.bar = bar;
    // Callers leave kInset out of the bar's width, so the lamp ends flush with the holder: in a
    // holder 2000 wide with a lamp of 300, the bar spans 15 to 1685 and the lamp 1700 to 2000.
    p.lamp = {bar.left + bar.width + kMargin, bar.top, lampWidth, bar.height};
    p.labelTop = (bar.height - labelHeight) / 2.0f;
    return p;
}

MeterSide Shown(MeterPlacement placement) {
    return {true, placement};
}

// One bar's boxes: the normal zone, the overload zone above it, then the peak marker.
std::vector<TwipsFill> BarFills(double level, float peak, float w, float h, int32_t colour,
                                int32_t overloadColour) {
    std::vector<TwipsFill> fills;
    const auto x = [&](double fraction) { return static_cast<float>((w - kInset) * fraction); };
    // A level of exactly 0.85 still gives a single box. At a width of 1030, a level of 0.9 gives
    // 15 to 850 in the normal colour and 850 to 900 in the overload colour.
    if (level > kMeterZone) {
        fills.push_back({kMargin, kMargin, x(kMeterZone), h - kInset, colour});
        fills.push_back({x(kMeterZone), kMargin, x(level), h - kInset, overloadColour});
    } else {
        fills.push_back({kMargin, kMargin, x(level), h - kInset, colour});
    }
    // The marker stands at W x peak, not at (W - 30) x peak as the bar's end does.
    const float markerX = w * peak;
    fills.push_back(
        {markerX, kMargin, markerX, h - kInset, peak > kMeterZone ? overloadColour : colour});
    return fills;
}

// The held value is a sample, not a running maximum: with 0.4 taken at second 0, a 0.9 at 0.5 s
// leaves it alone, and a 0.3 at 1.2 s replaces it.
void RenewPeak(PeakHold& peak, double level, TimeRecord now) {
    if (SecondsBetweenTimeRecords(now, peak.taken) > kPeakHoldSeconds) {
        peak.level = static_cast<float>(level);
        peak.taken = now;
    }
}

TwipsFill ThresholdMarker(int16_t threshold, float w, float h) {
    const float x = static_cast<float>(threshold) / 100.0f * w;
    return {x, kMargin, x, h - kInset, kThresholdMarkerColour};
}

}  // namespace

MeterLayout StereoMeterLayout(const MeterHolderSize& holder) {
    const float barHeight = (holder.scaleHeight - kInset) / 2.0f;
    const TwipsRect leftBar{kMargin, kMargin, holder.scaleWidth - holder.leftLampWidth - kInset,
                            barHeight};
    const TwipsRect rightBar{kMargin, leftBar.top + leftBar.height + kMargin,
                             holder.scaleWidth - holder.rightLampWidth - kInset, barHeight};
    MeterLayout layout;
    layout.left = Shown(PlaceBeside(leftBar, holder.leftLampWidth, holder.leftLabelHeight));
    layout.right = Shown(PlaceBeside(rightBar, holder.rightLampWidth, holder.rightLabelHeight));
    layout.channelCaption = "Stereo";
    return layout;
}

std::optional<MeterLayout> MonoMeterLayout(const MeterHolderSize& holder, int32_t channel) {
    const float fullHeight = holder.scaleHeight - kInset;
    MeterLayout layout;
    switch (channel) {
        case 0:
        case 2: {
            const TwipsRect bar{kMargin, kMargin, holder.scaleWidth - holder.leftLampWidth - kInset,
                                fullHeight};
            // The other side keeps its defaults, so it is hidden and stays where it was.
            layout.left = Shown(PlaceBeside(bar, holder.leftLampWidth, holder.leftLabelHeight));
            layout.channelCaption = channel == 0 ? "Left" : "Both";
            return layout;
        }
        case 1: {
            const TwipsRect bar{kMargin, kMargin,
                                holder.scaleWidth - holder.rightLampWidth - kInset, fullHeight};
            layout.right = Shown(PlaceBeside(bar, holder.rightLampWidth, holder.rightLabelHeight));
            layout.channelCaption = "Right";
            return layout;
        }
        default:
            return std::nullopt;
    }
}

LevelDrawing DrawLevelReport(const LevelReport& report, PeakHold& leftPeak, PeakHold& rightPeak,
                             TimeRecord now) {
    double left = report.left;
    const double right = report.right;
    // The mix has to come before the lamp test: 1.0 and 0.6 become 0.8, which does not light the
    // left lamp. The right bar keeps its own level.
    if (report.recordChannels == 1 && report.channelMode == 2) {
        left = (left + right) / 2.0;
    }

    LevelDrawing drawing;
    if (left >= kMeterOverload) {
        drawing.leftLamp = report.leftOverloadColour;
    }
    if (right >= kMeterOverload) {
        drawing.rightLamp = report.rightOverloadColour;
    }

    // Renewed before the bars are built, so that a new peak already shows in this report.
    RenewPeak(leftPeak, left, now);
    RenewPeak(rightPeak, right, now);

    drawing.left = BarFills(left, leftPeak.level, report.leftWidth, report.leftHeight,
                            report.leftColour, report.leftOverloadColour);
    drawing.right = BarFills(right, rightPeak.level, report.rightWidth, report.rightHeight,
                             report.rightColour, report.rightOverloadColour);
    // Added last, so the threshold line is drawn over the level and the peak marker.
    if (report.silenceDetect) {
        drawing.left.push_back(
            ThresholdMarker(report.sdThreshold, report.leftWidth, report.leftHeight));
        drawing.right.push_back(
            ThresholdMarker(report.sdThreshold, report.rightWidth, report.rightHeight));
    }
    return drawing;
}

}  // namespace corvane
