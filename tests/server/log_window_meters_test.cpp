// The log window's level meters, input slider, hardware strip and silence-alarm line labels,
// driven through the real log.
#include <gtest/gtest.h>

#include <QSlider>
#include <QTest>

#include "hardware/HardwareAPI.h"
#include "platform/rounding.h"
#include "platform/syscolor.h"
#include "tests/server/logwindowtest.h"

namespace corvane {
namespace {

using test::LogWindowTest;

constexpr uint32_t kButtonFace = 0x8000000F;

platform::PictureBox* Picture(frmLogControl& window, const char* name) {
    return window.findChild<platform::PictureBox*>(QString::fromLatin1(name));
}

TEST_F(LogWindowTest, LevelReportsDrawTheBarsAndLatchTheLamps) {
    frmLogControl& window = LoadLogs();
    clsStream& stream = window.log().Stream();
    stream.setVULeftColour(0x00FF00);
    stream.setVULeftOverloadColour(0x0000FF);
    stream.setVURightColour(0x00C000);
    stream.setVURightOverloadColour(0x0000C0);
    window.log().SilenceDetect = false;
    platform::PictureBox* left = Picture(window, "picLeftLevel");
    platform::PictureBox* right = Picture(window, "picRightLevel");
    platform::PictureBox* leftLamp = Picture(window, "picLeftOverload");
    platform::PictureBox* rightLamp = Picture(window, "picRightOverload");

    // Not recording: the log reports no levels.
    window.log().AudioLevelUpdate(50, 50);
    EXPECT_TRUE(left->Boxes().empty());

    window.cmdStart_Click();
    window.log().AudioLevelUpdate(10, 100);  // log(10) / log(100) = 0.5; full scale
    const float w = left->ScaleWidth();
    const float h = left->ScaleHeight();
    ASSERT_EQ(left->Boxes().size(), 2u);
    // The third and fourth values are the right and bottom edges, not a width and a height. With w
    // = 1030 the bar runs from 15 to (1030 - 30) * 0.5 = 500, so the left margin of 15 is not
    // added to the right edge.
    EXPECT_EQ(left->Boxes()[0], (platform::PictureBox::Box{
                                    15, 15, static_cast<float>((w - 30) * 0.5), h - 30, 0x00FF00}));
    EXPECT_FLOAT_EQ(left->Boxes()[1].x1, w * 0.5f);
    ASSERT_EQ(right->Boxes().size(), 3u);  // normal zone, overload zone, marker
    EXPECT_EQ(right->Boxes()[1].colour, 0x0000C0u);
    EXPECT_EQ(leftLamp->BackColor(), kButtonFace);
    EXPECT_EQ(rightLamp->BackColor(), 0x0000C0u);

    // The lamp stays lit at lower levels, across a stop and a start, until its label is clicked.
    clock.Advance(2.0);
    // Level 5 fills log(5) / log(100), about 0.35 of the scale, well short of overload; a report
    // that lights no lamp must not put one out either.
    window.log().AudioLevelUpdate(5, 5);
    EXPECT_EQ(rightLamp->BackColor(), 0x0000C0u);
    window.log().StopLogging();
    EXPECT_TRUE(left->Boxes().empty());
    EXPECT_TRUE(right->Boxes().empty());
    EXPECT_EQ(rightLamp->BackColor(), 0x0000C0u);
    QTest::mouseClick(Child(window, "lblRightOverload"), Qt::LeftButton);
    EXPECT_EQ(rightLamp->BackColor(), kButtonFace);
    window.cmdStart_Click();
    window.log().AudioLevelUpdate(100, 1);
    EXPECT_EQ(leftLamp->BackColor(), 0x0000FFu);
    QTest::mouseClick(leftLamp, Qt::LeftButton);
    EXPECT_EQ(leftLamp->BackColor(), kButtonFace);
}

TEST_F(LogWindowTest, ThresholdMarkerFollowsSilenceDetection) {
    frmLogControl& window = LoadLogs();
    window.log().SilenceDetect = true;
    window.log().setSDThreshold(10);
    window.cmdStart_Click();
    window.log().AudioLevelUpdate(10, 10);
    for (const char* name : {"picLeftLevel", "picRightLevel"}) {
        platform::PictureBox* bar = Picture(window, name);
        ASSERT_FALSE(bar->Boxes().empty()) << name;
        const platform::PictureBox::Box& marker = bar->Boxes().back();
        EXPECT_EQ(marker.colour, 0xFF00FFu) << name;
        // A threshold of 10 lies at a tenth of the width, while level 10 fills about half of it:
        // marker and bar do not share the logarithmic scale.
        EXPECT_FLOAT_EQ(marker.x1, bar->ScaleWidth() / 10.0f) << name;
        EXPECT_EQ(marker.x1, marker.x2) << name;
    }
}

TEST_F(LogWindowTest, InputSliderSetsTheLevelAndCountsAsActivity) {
    frmLogControl& window = LoadLogs();
    MainWindow().LastActivityTime = {};
    // QSlider emits valueChanged only when the value differs, so 73 must not be the level the
    // window loads with.
    Child<QSlider>(window, "sldInputVol")->setValue(73);
    EXPECT_EQ(window.log().Stream().InputLevel(), 73);
    EXPECT_EQ(MainWindow().LastActivityTime.day, 40000);
}

TEST_F(LogWindowTest, DisplayAreasFollowDabAndFollowedLines) {
    frmLogControl& window = LoadLogs();
    platform::PictureBox* dls = Picture(window, "picDLS");
    platform::PictureBox* strip = Picture(window, "picLogicLevels");
    window.log().setDABEnabled(false);
    window.log().setHardwareLines(2, 4, false);
    EXPECT_FALSE(dls->isEnabled());
    EXPECT_FALSE(Child(window, "lblDLS")->isEnabled());
    EXPECT_EQ(dls->BackColor(), kButtonFace);
    EXPECT_FALSE(strip->isEnabled());
    EXPECT_FALSE(Child(window, "lblHardware")->isEnabled());
    EXPECT_EQ(strip->BackColor(), kButtonFace);

    window.log().setDABEnabled(true);
    EXPECT_TRUE(dls->isEnabled());
    EXPECT_TRUE(Child(window, "lblDLS")->isEnabled());
    EXPECT_EQ(dls->BackColor(), 0u);
    // DAB governs the DLS area alone; the strip waits for a followed line.
    EXPECT_FALSE(strip->isEnabled());
    window.log().setHardwareLines(2, 4, true);
    EXPECT_EQ(window.log().HWLinesChecked(), 1);
    EXPECT_TRUE(strip->isEnabled());
    EXPECT_EQ(strip->BackColor(), 0u);
}

TEST_F(LogWindowTest, StripShowsTheFollowedLinesFromTheStart) {
    frmLogControl& window = LoadLogs();
    HardwareUnits(1).Lines(3).DefaultColour = 0x0000FF;
    HardwareUnits(1).Lines(5).DefaultColour = 0x00FF00;
    HardwareUnits(1).Lines(5).State = true;
    window.log().setHardwareLines(1, 3, true);
    window.log().setHWLineSequence(1, 3, 0);
    window.log().setHardwareLines(1, 5, true);
    window.log().setHWLineSequence(1, 5, 1);
    ASSERT_EQ(window.log().HWLinesChecked(), 2);
    platform::PictureBox* strip = Picture(window, "picLogicLevels");
    // Pixels become twips at 15 each and are shared by the two lines. A strip 23 pixels wide gives
    // 345 / 2.0 = 172.5, rounded to the even 172, so the second segment ends at 344 and not 345.
    const float half = static_cast<float>(RoundHalfEven(strip->width() * 15 / 2.0));
    const float height = static_cast<float>(strip->height() * 15);

    window.cmdStart_Click();
    ASSERT_EQ(strip->Boxes().size(), 2u);
    EXPECT_EQ(strip->Boxes()[0], (platform::PictureBox::Box{0, 0, half, height, 0}));
    EXPECT_EQ(strip->Boxes()[1], (platform::PictureBox::Box{half, 0, 2 * half, height, 0x00FF00}));
    // A change of a followed line paints its segment again; the stop clears the strip.
    HardwareUnits(1).Lines(3).State = true;
    window.log().ProcessHardware(1, 3);
    ASSERT_EQ(strip->Boxes().size(), 2u);
    // The count stays at two after another paint, and the new box comes last: boxes are listed in
    // order of painting, not of position on the strip.
    EXPECT_EQ(strip->Boxes()[1], (platform::PictureBox::Box{0, 0, half, height, 0x0000FF}));
    window.log().StopLogging();
    EXPECT_TRUE(strip->Boxes().empty());
    // A log that follows no line paints nothing.
    window.log().setHWLinesChecked(0);
    // Segment 0 is painted by a direct call here; with a count of zero there are no segments to
    // share the width, so nothing may be drawn.
    window.SetLineActive(0, 0x123456, true);
    EXPECT_TRUE(strip->Boxes().empty());
}

class SilenceLinesTest : public LogWindowTest {
  protected:
    // One driver card (not opened) whose outputs are lines 17 to 32; line 18 an input when asked.
    void ConfigureCard(bool line18IsOutput) {
        HardwareUnit& unit = HardwareUnits(1);
        unit.CardType = cardtype::DriverCard;
        unit.CardBaseAddress = -1;
        for (int16_t line = 1; line <= 32; ++line) {
            // PortType 1 marks an output and 0 an input. Each line also gets its own description,
            // so a relabelled line, or one left alone, can be told by its text.
            unit.Lines(line).PortType = line >= 17 ? 1 : 0;
            unit.Lines(line).Description = "Line " + std::to_string(line);
        }
        if (!line18IsOutput) {
            unit.Lines(18).PortType = 0;
        }
    }
    static std::string Description(int16_t line) {
        return HardwareUnits(1).Lines(line).Description;
    }
};

TEST_F(SilenceLinesTest, PerChannelAlarmNamesBothLines) {
    frmLogControl& window = LoadLogs();
    ConfigureCard(true);
    // The setter itself relabels the lines: log 1 takes the card's first output, 17, for left and
    // the next line for right.
    window.log().setSDUse2Channel(true);
    EXPECT_EQ(Description(17), "SA Log 1: Left");
    EXPECT_EQ(Description(18), "SA Log 1: Right");
    EXPECT_EQ(Description(19), "Line 19");
    EXPECT_TRUE(HardwareManager().Loaded());
}

TEST_F(SilenceLinesTest, CombinedAlarmMarksTheNextOutputNotAnInput) {
    for (bool nextIsOutput : {true, false}) {
        frmLogControl& window = LoadLogs();
        ConfigureCard(nextIsOutput);
        window.log().setSDUse2Channel(true);
        window.log().setSDUse2Channel(false);
        EXPECT_EQ(Description(17), "SA Log 1: Combined") << nextIsOutput;
        // The earlier "Right" label of line 18 stays unless it is an output the run relabels.
        EXPECT_EQ(Description(18), nextIsOutput ? "SA Log 1: Not in Use" : "SA Log 1: Right");
        // The next round calls LoadLogs() again, so the windows and the changed line labels must
        // be gone first; window is not used after this.
        UnloadMainWindow();
        UnloadHardwareManager();
        ResetHardwareUnits();
    }
}

TEST_F(SilenceLinesTest, NoUnitChangesNoLineAndStillRefreshes) {
    frmLogControl& window = LoadLogs();
    // ConfigureCard() is not called, so unit 1 is not set up as a driver card and this label must
    // survive both setters.
    HardwareUnits(1).Lines(17).Description = "Line 17";
    window.log().setSilenceAlarm(false);
    window.log().setSDUse2Channel(true);
    EXPECT_EQ(Description(17), "Line 17");
    EXPECT_TRUE(HardwareManager().Loaded());
}

}  // namespace
}  // namespace corvane
