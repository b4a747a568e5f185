// The main window's live monitor over recording logs of the fake wave back-end.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "logengine/clsLog.h"
#include "logengine/clsStream.h"
#include "server/frmHalvard.h"
#include "startuptest.h"

namespace corvane::test {
namespace {

// Works the monitor through the main window's own check box, list and timer handlers, calling the
// handlers directly so that no test waits for a timer. Each test writes the settings before
// LoadMain, which builds the window from them. UpdateMonitorList then brings the list and the
// monitored log in line with the streams' Running flags, so it has to be called again after a flag
// changes.
class MonitorTest : public StartupTest {};

TEST_F(MonitorTest, TheListHoldsTheRecordingLogsAndFollowsTheirStops) {
    WriteIni("[General]\r\nLogCount=3\r\nMonitorDevNum=1\r\n" + LogSection(1, 1, true, true) +
             LogSection(2, 1, true, false) + LogSection(3, 1, true, true));
    frmHalvard& main = LoadMain();
    main.UpdateMonitorList();
    // Log 2 is not recording and is left out, so index 1 stands for log 3: the item data, not the
    // index, holds the log number.
    ASSERT_EQ(main.cboStream()->count(), 2);
    EXPECT_EQ(main.cboStream()->itemData(0).toInt(), 1);
    EXPECT_EQ(main.cboStream()->itemData(1).toInt(), 3);
    main.cboStream()->setCurrentIndex(1);
    EXPECT_EQ(main.MonitoredLogNumber(), 3);

    main.chkMonitoring()->setChecked(true);
    EXPECT_TRUE(main.Monitoring);
    EXPECT_TRUE(main.tmrPlayFlash.isActive());
    // One tick shows the name and the next blanks it, which makes the text flash.
    main.tmrPlayFlash_Timer();
    EXPECT_EQ(main.picCurrMonitor()->text(), QString::fromStdString(main.GetLog(3)->Name()));
    main.tmrPlayFlash_Timer();
    EXPECT_TRUE(main.picCurrMonitor()->text().isEmpty());

    // Auto-scan steps through the list and wraps.
    main.tmrAutoScan_Timer();
    EXPECT_EQ(main.MonitoredLogNumber(), 1);
    main.tmrAutoScan_Timer();
    EXPECT_EQ(main.MonitoredLogNumber(), 3);

    // The monitored log stops: the first remaining log is taken; no log left: monitor off.
    main.GetLog(3)->Stream().Running = false;
    main.UpdateMonitorList();
    EXPECT_EQ(main.MonitoredLogNumber(), 1);
    EXPECT_TRUE(main.Monitoring);
    main.GetLog(1)->Stream().Running = false;
    main.UpdateMonitorList();
    EXPECT_FALSE(main.chkMonitoring()->isChecked());
    EXPECT_FALSE(main.Monitoring);
    EXPECT_FALSE(main.tmrPlayFlash.isActive());
    // The flags alone were cleared above, without StopLogging, so they are put back before the
    // test ends.
    main.GetLog(1)->Stream().Running = true;
    main.GetLog(3)->Stream().Running = true;
}

TEST_F(MonitorTest, MonitoringWithoutARecordingLogIsRefused) {
    WriteIni("[General]\r\nLogCount=1\r\nMonitorDevNum=1\r\n" + LogSection(1, 1, true, false));
    frmHalvard& main = LoadMain();
    // With a device set the box can be ticked; the refusal comes on ticking, which unticks it
    // again and shows one message.
    ASSERT_TRUE(main.chkMonitoring()->isEnabled());
    main.chkMonitoring()->setChecked(true);
    EXPECT_FALSE(main.chkMonitoring()->isChecked());
    EXPECT_FALSE(main.Monitoring);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "There are no active loggers to monitor");
}

TEST_F(MonitorTest, NoMonitorDeviceLeavesTheCheckBoxDisabled) {
    WriteIni("[General]\r\nLogCount=1\r\nMonitorDevNum=0\r\n" + LogSection(1, 1, true, true));
    frmHalvard& main = LoadMain();
    EXPECT_FALSE(main.chkMonitoring()->isEnabled());
}

}  // namespace
}  // namespace corvane::test
