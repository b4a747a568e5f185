// The disk space calculator's model: the logs of a drive, dragging and fitting on the copies, and
// the write-back into the wizard's logs or the live logs.
#include <gtest/gtest.h>

#include <map>

#include "common/ServerSettingsFile.h"
#include "logengine/clsLog.h"
#include "platform/profile.h"
#include "tests/support/testsupport.h"
#include "wizard/DiskSpaceCalcModel.h"

namespace corvane {
namespace {

// Both formats of a log with fixed byte rates: PCM at 44,100 Hz stereo (176,400 bytes per
// second) for recording, 8,000 Hz mono (16,000) for archiving.
void SetRates(clsLog& log) {
    log.AudioSettings(0).BuildFormat(44100, 2, 1);
    log.AudioSettings(1).BuildFormat(8000, 1, 1);
}

class FakeWizard : public WizardLogTable {
  public:
    int16_t NumLogs() const override { return numLogs; }
    clsLog& Logs(int16_t i) override {
        auto& slot = logs[i];
        if (!slot) {
            slot = std::make_unique<clsLog>();
        }
        return *slot;
    }
    void setLogs(int16_t i, std::unique_ptr<clsLog> log) override {
        replaced.push_back(i);
        logs[i] = std::move(log);
    }
    void setHighRateUseDays(int16_t i, bool days) override { highDays[i] = days; }
    void setLowRateUseDays(int16_t i, bool days) override { lowDays[i] = days; }

    int16_t numLogs = 0;
    std::map<int16_t, std::unique_ptr<clsLog>> logs;
    std::vector<int16_t> replaced;
    std::map<int16_t, bool> highDays, lowDays;
};

class FakeServer : public ServerLogs {
  public:
    int32_t GetLogCount() const override { return static_cast<int32_t>(logs.size()); }
    clsLog* GetLog(int16_t n) const override {
        auto it = logs.find(n);
        return it == logs.end() ? nullptr : it->second.get();
    }
    clsLog& Add(int16_t n, const std::string& folder, bool enabled) {
        auto& log = logs[n];
        log = std::make_unique<clsLog>();
        log->setlogNum(n);
        log->Stream().setlogPath(folder);
        log->Stream().setEnabled(enabled);
        SetRates(*log);
        return *log;
    }
    std::map<int16_t, std::unique_ptr<clsLog>> logs;
};

double FixedCapacity(const std::string& drive) {
    return drive == "\\\\nas\\a" ? 100000000000.0 : 0.0;
}

TEST(CalculatorModel, ServerModeListsDrivesAndCollectsEnabledLogs) {
    FakeServer server;
    server.Add(1, "\\\\nas\\a\\Corvane\\Logger1", true);
    server.Add(2, "\\\\nas\\b\\Corvane\\Logger2", true);
    server.Add(3, "\\\\nas\\a\\Corvane\\Logger3", true);
    server.Add(4, "\\\\nas\\A\\Corvane\\Logger4", false);  // another key: case counts
    DiskSpaceCalcModel model;
    model.setServer(&server);
    model.setCapacityQuery(FixedCapacity);
    model.setRunFromWizard(false);
    EXPECT_EQ(model.ServerDrives(),
              (std::vector<std::string>{"\\\\nas\\a", "\\\\nas\\b", "\\\\nas\\A"}));

    model.setsDrive("\\\\nas\\a");
    EXPECT_EQ(model.dCapacity(), 100000000000.0);
    ASSERT_EQ(model.iLogCount(), 2);
    EXPECT_EQ(model.Entries()[0].Log->logNum(), 1);
    EXPECT_EQ(model.Entries()[1].Log->logNum(), 3);
    // Copies: the live logs are not the entries.
    EXPECT_NE(model.Entries()[0].Log.get(), server.GetLog(1));
    // A drive whose only log is disabled is listed but collects nothing.
    model.setsDrive("\\\\nas\\A");
    EXPECT_EQ(model.iLogCount(), 0);
}

TEST(CalculatorModel, ServerWriteBackSetsAndSavesThePeriodsOfItsLogsOnly) {
    test::ScopedSettingsFolder settings;
    test::TempDir dir;
    FakeServer server;
    clsLog& one = server.Add(1, "\\\\nas\\a\\Logger1", true);
    clsLog& two = server.Add(2, "\\\\nas\\b\\Logger2", true);
    one.setArchiveHours(24);
    one.setDeleteHours(720);
    two.setDeleteHours(100);
    DiskSpaceCalcModel model;
    model.setServer(&server);
    model.setCapacityQuery(FixedCapacity);
    model.setRunFromWizard(false);
    model.setsDrive("\\\\nas\\a");
    model.Layout(6000, 2000, 15);
    model.MoveDeleteHandle(0, 4000, 6000);
    EXPECT_EQ(one.DeleteHours(), 720);  // only the copy changed so far
    // Give the live log a real folder so that its save can be seen.
    one.Stream().setlogPath(dir.path());
    model.WriteBack();
    EXPECT_EQ(one.ArchiveHours(), 24);
    EXPECT_EQ(one.DeleteHours(), 917);
    EXPECT_EQ(two.DeleteHours(), 100);
    EXPECT_EQ(platform::GetPrivateProfileString("LogSettings", "DeleteAudioAfterHours", "",
                                                dir.file("Corvane.ini")),
              "917");
}

TEST(CalculatorModel, LayoutDragAndFit) {
    FakeWizard wizard;
    wizard.numLogs = 2;
    for (int16_t i : {1, 2}) {
        clsLog& log = wizard.Logs(i);
        log.Stream().setlogPath("\\\\nas\\a\\log" + std::to_string(i));
        SetRates(log);
        log.setArchiveHours(24);
        log.setDeleteHours(720);
    }
    DiskSpaceCalcModel model;
    model.setWizard(&wizard);
    model.setCapacityQuery(FixedCapacity);
    model.setsDrive("\\\\nas\\a");
    ASSERT_EQ(model.iLogCount(), 2);
    model.Layout(6000, 2100, 15);
    const SliderGeometry& first = model.Entries()[0].bar;
    const SliderGeometry& second = model.Entries()[1].bar;
    EXPECT_EQ(first.lArchiveX, 914);
    EXPECT_EQ(first.lDeleteX, 3319);
    EXPECT_EQ(second.lStartX, 3319 + 15);  // one pixel right of the first bar's end
    EXPECT_EQ(second.lTopY, 1050);
    EXPECT_EQ(second.lBottomY, 2100);

    model.MoveArchiveHandle(0, 1200, 6000);
    EXPECT_EQ(model.Entries()[0].Log->ArchiveHours(), 31);
    EXPECT_EQ(model.Entries()[0].Log->DeleteHours(), 727);

    model.FitLogs(6000);
    model.Layout(6000, 2100, 15);
    // Each log now fills about half of the chart, split half and half.
    for (const auto& e : model.Entries()) {
        EXPECT_NEAR(e.bar.lArchiveX - e.bar.lStartX, 1500, 30);
        EXPECT_NEAR(e.bar.lDeleteX - e.bar.lArchiveX, 1500, 30);
    }
    EXPECT_EQ(wizard.logs[1]->ArchiveHours(), 24);  // the wizard's logs wait for the close
}

TEST(CalculatorModel, WizardWriteBackReplacesLogsAndSetsTheDayChoices) {
    FakeWizard wizard;
    wizard.numLogs = 3;
    struct Setup {
        const char* folder;
        int16_t archive, del;
        bool highDays, lowDays;
    } setups[] = {
        {"\\\\nas\\a\\log1", 36, 720, true, false},
        {"\\\\nas\\b\\log2", 48, 700, false, true},  // another drive: not shown, flags still set
        {"\\\\nas\\a\\log3", 0, 24, true, true},     // 0 hours counts as whole days
    };
    for (int16_t i = 1; i <= 3; ++i) {
        clsLog& log = wizard.Logs(i);
        log.Stream().setlogPath(setups[i - 1].folder);
        log.setArchiveHours(setups[i - 1].archive);
        log.setDeleteHours(setups[i - 1].del);
        log.DABLogServicePassword = "kept";
        log.setAltCommentLoc("\\\\SERVER\\comments");
    }
    DiskSpaceCalcModel model;
    model.setWizard(&wizard);
    model.setCapacityQuery(FixedCapacity);
    model.setsDrive("\\\\nas\\a");
    model.WriteBack();
    EXPECT_EQ(wizard.replaced, (std::vector<int16_t>{1, 3}));
    for (int16_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(wizard.highDays[i], setups[i - 1].highDays) << i;
        EXPECT_EQ(wizard.lowDays[i], setups[i - 1].lowDays) << i;
    }
    // The replaced logs lost nothing that the wizard's pages set.
    EXPECT_EQ(wizard.logs[1]->logNum(), 1);
    EXPECT_EQ(wizard.logs[1]->DABLogServicePassword, "kept");
    EXPECT_EQ(wizard.logs[1]->AltCommentLoc(), "\\\\SERVER\\comments");
    EXPECT_EQ(wizard.logs[3]->DeleteHours(), 24);
}

TEST(CalculatorModel, ADriveWithoutSizeOrRatesChangesNothing) {
    FakeWizard wizard;
    wizard.numLogs = 1;
    clsLog& log = wizard.Logs(1);
    log.Stream().setlogPath("\\\\nas\\gone\\log1");
    log.setArchiveHours(24);
    log.setDeleteHours(720);
    DiskSpaceCalcModel model;
    model.setWizard(&wizard);
    model.setCapacityQuery(FixedCapacity);
    model.setsDrive("\\\\nas\\gone");
    EXPECT_EQ(model.dCapacity(), 0);
    model.Layout(6000, 2000, 15);
    EXPECT_EQ(model.Entries()[0].bar.lDeleteX, 0);
    model.MoveDeleteHandle(0, 4000, 6000);
    model.FitLogs(6000);
    EXPECT_EQ(model.Entries()[0].Log->DeleteHours(), 720);
    EXPECT_EQ(model.Entries()[0].Log->ArchiveHours(), 24);
}

}  // namespace
}  // namespace corvane
