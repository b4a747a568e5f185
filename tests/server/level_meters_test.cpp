// Level meters: the layouts of the bars and lamps, and the boxes of level reports over time.
#include <gtest/gtest.h>

#include "server/LevelMeters.h"

namespace corvane {
namespace {

constexpr int32_t kL = 0x00FF00;   // left colour
constexpr int32_t kLO = 0x0000FF;  // left overload colour
constexpr int32_t kR = 0x00C000;
constexpr int32_t kRO = 0x0000C0;

MeterHolderSize Holder(float w, float h) {
    return {w, h, 225.0f, 240.0f, 120.0f, 90.0f};
}

TEST(MeterLayoutTest, StereoStacksTheBarsWithTheirLampsBeside) {
    const MeterLayout layout = StereoMeterLayout(Holder(2955.0f, 1000.0f));
    ASSERT_TRUE(layout.left.placement && layout.right.placement);
    const MeterPlacement& l = *layout.left.placement;
    const MeterPlacement& r = *layout.right.placement;
    EXPECT_EQ(l.bar, (TwipsRect{15.0f, 15.0f, 2955.0f - 225.0f - 30.0f, 485.0f}));
    EXPECT_EQ(r.bar, (TwipsRect{15.0f, 515.0f, 2955.0f - 240.0f - 30.0f, 485.0f}));
    EXPECT_EQ(l.lamp, (TwipsRect{15.0f + l.bar.width + 15.0f, 15.0f, 225.0f, 485.0f}));
    EXPECT_EQ(r.lamp, (TwipsRect{15.0f + r.bar.width + 15.0f, 515.0f, 240.0f, 485.0f}));
    EXPECT_FLOAT_EQ(l.labelTop, (485.0f - 120.0f) / 2.0f);
    EXPECT_FLOAT_EQ(r.labelTop, (485.0f - 90.0f) / 2.0f);
    EXPECT_TRUE(layout.left.shown && layout.right.shown);
    EXPECT_EQ(layout.channelCaption, "Stereo");
}

TEST(MeterLayoutTest, MonoShowsOneFullHeightBarByChannel) {
    struct Case {
        int32_t channel;
        bool left;
        const char* caption;
    };
    for (const Case c : {Case{0, true, "Left"}, Case{1, false, "Right"}, Case{2, true, "Both"}}) {
        const std::optional<MeterLayout> layout =
            MonoMeterLayout(Holder(2955.0f, 375.0f), c.channel);
        ASSERT_TRUE(layout) << c.channel;
        const MeterSide& shown = c.left ? layout->left : layout->right;
        const MeterSide& hidden = c.left ? layout->right : layout->left;
        ASSERT_TRUE(shown.shown && shown.placement) << c.channel;
        const float lampWidth = c.left ? 225.0f : 240.0f;
        EXPECT_EQ(shown.placement->bar,
                  (TwipsRect{15.0f, 15.0f, 2955.0f - lampWidth - 30.0f, 345.0f}));
        EXPECT_EQ(shown.placement->lamp.top, 15.0f);
        EXPECT_EQ(shown.placement->lamp.height, 345.0f);
        // The hidden bar keeps wherever it was.
        EXPECT_FALSE(hidden.shown);
        EXPECT_FALSE(hidden.placement);
        EXPECT_EQ(layout->channelCaption, c.caption);
    }
    for (int32_t other : {-1, 3, 99}) {
        EXPECT_FALSE(MonoMeterLayout(Holder(2955.0f, 375.0f), other)) << other;
    }
}

// A report of a stereo log on 1000 x 300 twip bars with no silence marker.
LevelReport Report(double left, double right) {
    LevelReport r;
    r.left = left;
    r.right = right;
    r.leftColour = kL;
    r.leftOverloadColour = kLO;
    r.rightColour = kR;
    r.rightOverloadColour = kRO;
    r.leftWidth = r.rightWidth = 1000.0f;
    r.leftHeight = r.rightHeight = 300.0f;
    return r;
}

TimeRecord At(float seconds) {
    return MakeTimeRecord(40000, seconds);
}

TEST(LevelReportTest, BarZonesAndPeakMarker) {
    struct Case {
        double level;
        std::vector<TwipsFill> bar;  // without the marker
    };
    const float end = 970.0f;  // W - 30
    const std::vector<Case> cases = {
        {0.5, {{15, 15, end * 0.5f, 270, kL}}},
        {0.85, {{15, 15, static_cast<float>(end * 0.85), 270, kL}}},
        {0.9,
         {{15, 15, static_cast<float>(end * 0.85), 270, kL},
          {static_cast<float>(end * 0.85), 15, static_cast<float>(end * 0.9), 270, kLO}}},
    };
    for (const Case& c : cases) {
        PeakHold lp, rp;
        const LevelDrawing d = DrawLevelReport(Report(c.level, 0.0), lp, rp, At(100.0f));
        ASSERT_EQ(d.left.size(), c.bar.size() + 1) << c.level;
        for (size_t i = 0; i < c.bar.size(); ++i) {
            EXPECT_EQ(d.left[i], c.bar[i]) << c.level << " box " << i;
        }
        // The first report finds the hold long past: the marker is at W x level.
        const float x = 1000.0f * static_cast<float>(c.level);
        // The held peak is a 32-bit float: 0.85 held reads just above 0.85.
        const int32_t markerColour = c.level >= 0.85 ? kLO : kL;
        EXPECT_EQ(d.left.back(), (TwipsFill{x, 15, x, 270, markerColour})) << c.level;
        EXPECT_FALSE(d.leftLamp) << c.level;
    }
}

TEST(LevelReportTest, LampsLightFromTheOverloadLevelOnly) {
    struct Case {
        double left, right;
        std::optional<int32_t> leftLamp, rightLamp;
    };
    for (const Case& c : {Case{0.9998, 0.5, {}, {}}, Case{0.9999, 0.2, kLO, {}},
                          Case{0.1, 1.0, {}, kRO}, Case{1.0, 0.99995, kLO, kRO}}) {
        PeakHold lp, rp;
        const LevelDrawing d = DrawLevelReport(Report(c.left, c.right), lp, rp, At(0));
        EXPECT_EQ(d.leftLamp, c.leftLamp) << c.left;
        EXPECT_EQ(d.rightLamp, c.rightLamp) << c.right;
    }
}

TEST(LevelReportTest, PeakHoldsTheFirstLevelOfEachPeriod) {
    PeakHold lp, rp;
    // (time, level, marker expected after the report)
    struct Step {
        float t;
        double level;
        float held;
    };
    const std::vector<Step> steps = {
        {100.0f, 0.3, 0.3f},   // first report: taken
        {100.5f, 0.9, 0.3f},   // within the hold, even though higher
        {101.0f, 0.6, 0.3f},   // exactly one second is not more than one
        {101.25f, 0.2, 0.2f},  // more than a second since 100.0: the level of this report
        {101.5f, 0.7, 0.2f},
    };
    for (const Step& s : steps) {
        const LevelDrawing d = DrawLevelReport(Report(s.level, s.level), lp, rp, At(s.t));
        EXPECT_FLOAT_EQ(lp.level, s.held) << s.t;
        EXPECT_FLOAT_EQ(rp.level, s.held) << s.t;
        EXPECT_FLOAT_EQ(d.left.back().x1, 1000.0f * s.held) << s.t;
        EXPECT_FLOAT_EQ(d.right.back().x1, 1000.0f * s.held) << s.t;
    }
    // Across midnight the hold is measured in days and seconds.
    PeakHold late{0.4f, MakeTimeRecord(40000, 86399.5f)};
    PeakHold other;
    DrawLevelReport(Report(0.8, 0.0), late, other, MakeTimeRecord(40001, 0.2f));
    EXPECT_FLOAT_EQ(late.level, 0.4f);
    DrawLevelReport(Report(0.8, 0.0), late, other, MakeTimeRecord(40001, 0.6f));
    EXPECT_FLOAT_EQ(late.level, 0.8f);
}

TEST(LevelReportTest, MonoMixShowsTheMeanOnTheLeftBar) {
    LevelReport r = Report(0.2, 0.6);
    r.recordChannels = 1;
    r.channelMode = 2;
    PeakHold lp, rp;
    const LevelDrawing d = DrawLevelReport(r, lp, rp, At(0));
    EXPECT_FLOAT_EQ(d.left.front().x2, static_cast<float>(970.0 * 0.4));
    // The right level is still drawn into the hidden right bar.
    EXPECT_FLOAT_EQ(d.right.front().x2, static_cast<float>(970.0 * 0.6));
    // Other channel modes and stereo logs are not mixed.
    for (auto [channels, mode] : {std::pair<int16_t, int16_t>{1, 0}, {1, 1}, {2, 2}}) {
        r.recordChannels = channels;
        r.channelMode = mode;
        PeakHold a, b;
        EXPECT_FLOAT_EQ(DrawLevelReport(r, a, b, At(0)).left.front().x2,
                        static_cast<float>(970.0 * 0.2));
    }
}

TEST(LevelReportTest, ThresholdMarkerOnEachBarOnlyWithSilenceDetection) {
    LevelReport r = Report(0.5, 0.5);
    r.rightWidth = 600.0f;
    r.rightHeight = 200.0f;
    r.sdThreshold = 10;
    PeakHold lp, rp;
    r.silenceDetect = false;
    LevelDrawing d = DrawLevelReport(r, lp, rp, At(0));
    EXPECT_EQ(d.left.size(), 2u);
    EXPECT_EQ(d.right.size(), 2u);
    r.silenceDetect = true;
    d = DrawLevelReport(r, lp, rp, At(0));
    EXPECT_EQ(d.left.back(), (TwipsFill{100.0f, 15, 100.0f, 270, kThresholdMarkerColour}));
    EXPECT_EQ(d.right.back(), (TwipsFill{60.0f, 15, 60.0f, 170, kThresholdMarkerColour}));
}

}  // namespace
}  // namespace corvane
