// The wizard's base folder, directory locations and disk space review pages, and the calculator
// window: its chart, dragging, menu and closing.
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "common/BrowseForFolder.h"
#include "common/DiskHelpers.h"
#include "platform/disks.h"
#include "platform/rounding.h"
#include "platform/syscolor.h"
#include "tests/common/modal_driver.h"
#include "tests/support/scoped_env.h"
#include "tests/wizard/wizardtest.h"
#include "wizard/WizardService.h"
#include "wizard/frmDiskSpaceCalc.h"

namespace corvane {
namespace {

using test::WizardTest;
namespace fs = std::filesystem;

// Adds nothing to WizardTest; it gives these tests a suite name of their own.
class WizardReview : public WizardTest {};

// Chooses another base folder, leaves the page and returns. The default must not replace the
// choice, and the log paths must follow it.
TEST_F(WizardReview, BaseFolderKeepsTheOperatorsChoice) {
    frmWizard& wizard = Open();
    NextUntil(page::LogLocations);
    EXPECT_EQ(ToCp1252(Label("lblBaseLogPath")->text()), dir_.file("d/corvane"));
    fs::create_directories(dir_.file("c/logs"));
    // Capturing by reference is fine here: the handler runs while the browse command below is
    // still waiting for the dialog.
    test::WhenModalOpens([&](QDialog* dialog) {
        auto* browser = static_cast<FolderBrowser*>(dialog);
        // The browser has to start on the folder the page shows, not at some fixed place.
        EXPECT_EQ(browser->SelectedPath(), dir_.file("d/corvane"));
        browser->SetSelection(dir_.file("c/logs"));
        browser->accept();
    });
    // The default folder is only a proposal so far, so it is made on disk before the browser is
    // asked to start there.
    fs::create_directories(dir_.file("d/corvane"));
    wizard.cmdBasePathBrowse_Click();
    // Entering the page again is the point at which a freshly worked out default could overwrite
    // the operator's folder.
    wizard.cmdBack_Click();
    wizard.cmdNext_Click();
    EXPECT_EQ(ToCp1252(Label("lblBaseLogPath")->text()), dir_.file("c/logs"));
    wizard.cmdNext_Click();
    EXPECT_EQ(wizard.Logs(2).logPath(), dir_.file("c/logs/log2"));
}

TEST_F(WizardReview, TheBaseFolderIsTheUsersDataFolderWhateverTheDrives) {
    // Not the drive with the most free space ("d"), nor a folder at the top of a drive.
    test::ScopedEnv data("CORVANE_DATA_DIR", dir_.file("c/home/station/.local/share/corvane"));
    // The variable is set before the wizard is opened, since the default folder is worked out from
    // it.
    frmWizard& wizard = Open();
    NextUntil(page::LogLocations);
    EXPECT_EQ(ToCp1252(Label("lblBaseLogPath")->text()),
              dir_.file("c/home/station/.local/share/corvane"));
    wizard.cmdNext_Click();
    EXPECT_EQ(wizard.Logs(1).logPath(), dir_.file("c/home/station/.local/share/corvane/log1"));
    // The fixture's usual default must not be created as a side effect of passing the page.
    EXPECT_FALSE(fs::exists(dir_.file("d/corvane")));
}

// Takes the manual route, where no base folder can supply a directory file, and tries bad, browsed
// and good paths in turn.
TEST_F(WizardReview, DirectoryLocationsPage) {
    frmWizard& wizard = Open();
    NextUntil(page::LogLocations);
    Option("optManualLogPath")->click();
    wizard.cmdNext_Click();
    Edit("txtLogPath")->setText(FromCp1252(dir_.file("c/log1")));
    NextUntil(page::LogFinished);
    Check("chkAnotherLog")->setChecked(false);
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::DirectoryLocations);
    EXPECT_EQ(Edit("txtDirPath")->text(), QString());  // manual paths leave it empty

    // Three ways to be invalid: nothing entered, a folder that exists instead of a file, and a
    // file in a folder that does not exist.
    for (const std::string& bad : {std::string(), dir_.file("c"), dir_.file("none/x.dir")}) {
        boxes_.clear();
        Edit("txtDirPath")->setText(FromCp1252(bad));
        wizard.cmdNext_Click();
        EXPECT_EQ(Page(), page::DirectoryLocations) << bad;
        // Stops the test on a mismatch, because the next check reads the first box and there might
        // be none.
        ASSERT_EQ(Prompts(), std::vector<std::string>{"That filename is invalid"}) << bad;
        EXPECT_EQ(boxes_.boxes()[0].style, mb::OKOnly);
    }
    // A folder chosen by browsing has no file name yet; cancelling the dialog empties the path.
    test::WhenModalOpens([&](QDialog* dialog) {
        static_cast<FolderBrowser*>(dialog)->SetSelection(dir_.file("c"));
        dialog->accept();
    });
    wizard.cmdBrowseDir_Click();
    EXPECT_EQ(ToCp1252(Edit("txtDirPath")->text()), dir_.file("c"));
    // The path still holds the folder from the first browse, so the empty result below comes from
    // the cancelled dialog.
    test::WhenModalOpens([](QDialog* dialog) { dialog->reject(); });
    wizard.cmdBrowseDir_Click();
    EXPECT_EQ(Edit("txtDirPath")->text(), QString());

    // The folder exists and the file does not. That is valid, and Next creates the file.
    Edit("txtDirPath")->setText(FromCp1252(dir_.file("c/list.dir")));
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::DiskSpaceReview);
    EXPECT_TRUE(fs::exists(dir_.file("c/list.dir")));
}

// Follows the periods of two logs through the review page, the calculator and back into the
// wizard. Each drive in the list has its own logs, and closing the calculator has to bring its
// changes home.
TEST_F(WizardReview, DiskSpaceReviewAndTheCalculatorWriteBack) {
    // The folders "c" and "d" both lie in the test's temporary folder, so a path in either is
    // looked up under this one mount point.
    const std::string mount = platform::MountPointOfPath(dir_.path());
    capacities_[mount] = 80026361856.0;
    capacities_["\\\\nas\\share"] = 1e11;
    frmWizard& wizard = Open();
    NextUntil(page::LogLocations);
    Option("optManualLogPath")->click();
    wizard.cmdNext_Click();
    Edit("txtLogPath")->setText(FromCp1252(dir_.file("c/log1")));
    NextUntil(page::LogFinished);
    wizard.cmdNext_Click();
    Edit("txtLogPath")->setText(FromCp1252(dir_.file("d/log2")));
    NextUntil(page::LogFinished);
    Check("chkAnotherLog")->setChecked(false);
    wizard.cmdNext_Click();
    Edit("txtDirPath")->setText(FromCp1252(dir_.file("c/list.dir")));
    // A third log on a share, set straight into the working copy.
    wizard.Logs(2).Stream().setlogPath("\\\\nas\\share\\Corvane\\Logger2");
    // The sizes are shown with the locale's decimal sign, so the locale is fixed before the review
    // page fills its label.
    test::ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedKingdom));
    wizard.cmdNext_Click();
    ASSERT_EQ(Page(), page::DiskSpaceReview);

    QComboBox* drives = List("cboDrive");
    ASSERT_EQ(drives->count(), 2);
    EXPECT_EQ(ToCp1252(drives->itemText(0)), mount);
    EXPECT_EQ(drives->itemText(1), QStringLiteral("\\\\nas\\share"));
    // Gigabytes are counted as 1024 cubed: 80026361856 / 1073741824 = 74.53. The share's 1e11
    // bytes give 93.13 in the same way.
    EXPECT_EQ(Label("lblDiskSpace")->text(), QStringLiteral("74.53 GB"));
    // The drive choice loads the calculator without showing it.
    ASSERT_NE(wizard.DiskSpaceCalc(), nullptr);
    EXPECT_TRUE(wizard.DiskSpaceCalc()->Loaded());
    EXPECT_EQ(wizard.DiskSpaceCalc()->Model().iLogCount(), 1);

    // The calculator on the share: its delete handle dragged, then closed with Escape.
    drives->setCurrentIndex(1);
    EXPECT_EQ(Label("lblDiskSpace")->text(), QStringLiteral("93.13 GB"));
    // Kept for its address, which is compared after the calculator has closed. The object may be
    // gone by then, so it must not be read through this reference later.
    clsLog& second = wizard.Logs(2);
    // Known starting periods, one day and two days, set before the calculator opens so that it
    // works from them.
    second.setArchiveHours(24);
    second.setDeleteHours(48);
    test::WhenModalOpens([&wizard](QDialog* dialog) {
        auto* calculator = static_cast<frmDiskSpaceCalc*>(dialog);
        EXPECT_EQ(calculator->windowTitle(), QStringLiteral("Disk Space Calculator"));
        // Opened over the wizard, not at the screen's corner.
        const QPoint offset = calculator->geometry().center() - wizard.geometry().center();
        // Two pixels of slack cover the rounding when the centre of an odd width or height is
        // taken.
        EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
        ASSERT_EQ(calculator->Model().iLogCount(), 1);
        // The wizard page has already chosen the drive, so the calculator hides its own list.
        // Opened from the main window it shows one instead.
        EXPECT_TRUE(calculator->findChild<QComboBox*>(QStringLiteral("cboDrive"))->isHidden());
        auto& entry = calculator->Model().Entries()[0];
        // Changes the calculator's entry directly, in place of a drag with the mouse.
        entry.Log->setDeleteHours(720);
        // Escape closes the window but does not discard the change: the wizard reads 720 hours
        // afterwards.
        QTest::keyClick(calculator, Qt::Key_Escape);
    });
    wizard.cmdCalculate_Click();
    EXPECT_EQ(wizard.Logs(2).DeleteHours(), 720);
    EXPECT_NE(&wizard.Logs(2), &second);  // replaced by a copy
    // 24 hours are one day and 720 hours are thirty, so both periods can be shown in days.
    EXPECT_TRUE(wizard.HighRateUseDays(2));
    EXPECT_TRUE(wizard.LowRateUseDays(2));

    // Leaving the page unloads the calculator; the next log view shows the new period in days.
    wizard.Logs(1).setDeleteHours(30);
    // Changing the drive loads the calculator again, this time with log 1, so Back has a loaded
    // window to remove.
    drives->setCurrentIndex(0);
    wizard.cmdBack_Click();
    EXPECT_EQ(wizard.DiskSpaceCalc(), nullptr);
    EXPECT_FALSE(wizard.HighRateUseDays(1));  // 30 hours is no whole number of days
    // Page ids repeat for each log, so the log number is checked as well.
    while (!(Page() == page::RecordQuality && wizard.CurrentLogNumber() == 2)) {
        wizard.cmdBack_Click();
    }
    EXPECT_TRUE(Option("optRecUseDays")->isChecked());
    // These are days: 720 / 24 = 30. The 30 hours set above belong to log 1.
    EXPECT_EQ(Edit("txtAudioDelete")->text(), QStringLiteral("30"));
}

// ---- The calculator window
// -----------------------------------------------------------------------

class FakeServer : public ServerLogs {
  public:
    int32_t GetLogCount() const override { return static_cast<int32_t>(logs.size()); }
    clsLog* GetLog(int16_t n) const override {
        // Log numbers start at 1 and the vector at 0. A number outside 1 to the count gives null
        // instead of reading past the end.
        return n >= 1 && n <= GetLogCount() ? logs[n - 1].get() : nullptr;
    }
    std::vector<std::unique_ptr<clsLog>> logs;
};

// Three logs on two shares: logs 1 and 3 on "a", log 2 on "b". The calculator shows one drive at a
// time, so log 2 serves as the log that must stay untouched.
class CalculatorWindow : public ::testing::Test {
  protected:
    CalculatorWindow() {
        for (int n = 1; n <= 3; ++n) {
            auto log = std::make_unique<clsLog>();
            log->setlogNum(static_cast<int16_t>(n));
            log->setName("Log " + std::to_string(n));
            log->Stream().setlogPath(n == 2 ? "\\\\nas\\b\\log2"
                                            : "\\\\nas\\a\\log" + std::to_string(n));
            log->Stream().setEnabled(true);
            log->AudioSettings(0).BuildFormat(44100, 2, 1);
            log->AudioSettings(1).BuildFormat(8000, 1, 1);
            log->setArchiveHours(24);
            log->setDeleteHours(720);
            server_.logs.push_back(std::move(log));
        }
        WizardServices services;
        // The service gets a plain pointer. server_ is declared before service_ and so is
        // destroyed after it.
        services.server = &server_;
        // Capacities come from this function, so no real share is asked. "a" holds 1e11 bytes, the
        // figure behind the bar positions tested below.
        services.capacity = [](const std::string& drive) {
            return drive == "\\\\nas\\a" ? 1e11 : 5e10;
        };
        service_ = std::make_unique<WizardService>(services);
    }
    // The calculator shown by the main window's menu entry, driven by `drive` while it is open.
    void Show(std::function<void(frmDiskSpaceCalc&)> drive) {
        test::WhenModalOpens([drive](QDialog* dialog) {
            auto* calculator = static_cast<frmDiskSpaceCalc*>(dialog);
            // A fixed size makes the chart's width, and with it the handle positions, independent
            // of the screen.
            calculator->resize(431, 206);
            QApplication::processEvents();
            drive(*calculator);
            // Closing ends the modal call in Show and writes the periods back, so a test checks
            // the live logs after Show has returned.
            calculator->close();
        });
        service_->ShowDiskSpaceCalculator(nullptr);
    }

    test::ScopedSettingsFolder settings_;
    FakeServer server_;
    std::unique_ptr<WizardService> service_;
};

// Checks the layout first, then drags the delete and the archive handle of the first bar with
// direct mouse calls. Coordinates count 15 to the pixel.
TEST_F(CalculatorWindow, ServerModeDrivesAndDragging) {
    Show([](frmDiskSpaceCalc& calc) {
        auto* drives = calc.findChild<QComboBox*>(QStringLiteral("cboDrive"));
        ASSERT_NE(drives, nullptr);
        EXPECT_FALSE(drives->isHidden());
        ASSERT_EQ(drives->count(), 2);
        EXPECT_EQ(drives->currentText(), QStringLiteral("\\\\nas\\a"));
        ASSERT_EQ(calc.Model().iLogCount(), 2);
        // A reference, so later reads see the model as the drags change it.
        const auto& entries = calc.Model().Entries();
        const double w = calc.ChartWidth();
        // A copy, so the starting positions stay fixed while the real bar moves.
        const SliderGeometry first = entries[0].bar;
        // Rows split the chart; the second bar starts one pixel behind the first.
        EXPECT_EQ(entries[1].bar.lTopY, first.lBottomY);
        EXPECT_EQ(entries[1].bar.lStartX, first.lDeleteX + 15);
        // Log 1 records 176400 bytes a second (44100 samples, two channels, two bytes). Over 24
        // hours that is 15240.96 million bytes of the drive's 100000, so the archive handle stands
        // at about 15 percent of the chart.
        EXPECT_EQ(first.lArchiveX, static_cast<int32_t>(RoundHalfEven(15240.96 / 100000 * w)));

        // A press on the delete handle starts a drag; moves of less than two pixels do nothing.
        const double y = (first.lTopY + first.lBottomY) / 2.0;
        calc.picSliders_MouseMove(0, first.lDeleteX, y);
        EXPECT_TRUE(calc.SizingPointer());
        // The press is 10 units off the handle, less than a pixel, and must still catch it. Later
        // moves are measured from this point.
        calc.picSliders_MouseDown(1, first.lDeleteX + 10, y);
        EXPECT_TRUE(calc.bDragDelete());
        EXPECT_EQ(calc.iDragLog(), 1);
        const int16_t before = entries[0].Log->DeleteHours();
        // From +10 to +20 is 10 units, below the 30 that make two pixels. The next move goes 590
        // units, about 39 pixels, and takes effect.
        calc.picSliders_MouseMove(1, first.lDeleteX + 20, y);
        EXPECT_EQ(entries[0].Log->DeleteHours(), before);
        calc.picSliders_MouseMove(1, first.lDeleteX + 600, y);
        EXPECT_GT(entries[0].Log->DeleteHours(), before);
        // Left of the archive handle nothing changes.
        const int16_t dragged = entries[0].Log->DeleteHours();
        // The delete period may not become shorter than the archive period, so a position 20
        // pixels left of that handle is ignored.
        calc.picSliders_MouseMove(1, first.lArchiveX - 300, y);
        EXPECT_EQ(entries[0].Log->DeleteHours(), dragged);
        calc.picSliders_MouseUp(1, 0, 0);
        EXPECT_FALSE(calc.bDragDelete());

        // The archive handle keeps the length of the archive-format part.
        const SliderGeometry now = entries[0].bar;
        // The hours between the two handles, 696 at first and more after the drag. Moving the
        // archive handle has to shift both periods by the same amount.
        const int16_t lowPart = entries[0].Log->DeleteHours() - entries[0].Log->ArchiveHours();
        calc.picSliders_MouseDown(1, now.lArchiveX, y);
        EXPECT_TRUE(calc.bDragArchive());
        calc.picSliders_MouseMove(1, now.lArchiveX + 300, y);
        calc.picSliders_MouseUp(1, 0, 0);
        EXPECT_GT(entries[0].Log->ArchiveHours(), 24);
        EXPECT_EQ(entries[0].Log->DeleteHours() - entries[0].Log->ArchiveHours(), lowPart);
    });
    // Closing wrote the periods of logs 1 and 3 into the live logs; log 2 is untouched.
    EXPECT_NE(server_.logs[0]->DeleteHours(), 720);
    EXPECT_GT(server_.logs[0]->ArchiveHours(), 24);
    // Log 2 lies on the other share and was not in the calculator's list.
    EXPECT_EQ(server_.logs[1]->DeleteHours(), 720);
    EXPECT_EQ(server_.logs[2]->DeleteHours(), 720);
}

// Opens the dialog without Show, whose resize would hide a chart that is laid out wrongly at the
// first showing.
TEST_F(CalculatorWindow, TheChartFillsTheWindowAsItOpens) {
    test::WhenModalOpens([](QDialog* dialog) {
        QApplication::processEvents();
        auto* chart = dialog->findChild<QWidget*>(QStringLiteral("picSliders"));
        auto* scale = dialog->findChild<QWidget*>(QStringLiteral("picDSRScale"));
        for (QWidget* view : {chart, scale}) {
            // The left margin is added on both sides, so the sum equals the window's width just
            // when the right margin is the same.
            EXPECT_EQ(view->x() + view->width() + view->x(), dialog->width())
                << view->objectName().toStdString();
        }
        dialog->close();
    });
    service_->ShowDiskSpaceCalculator(nullptr);
}

TEST_F(CalculatorWindow, WarningMenuAndFit) {
    // Set before the window opens, since the calculator takes its periods from the server's logs
    // at that point.
    server_.logs[0]->setDeleteHours(9000);  // far beyond the drive
    Show([](frmDiskSpaceCalc& calc) {
        const QColor red(255, 0, 0);
        EXPECT_EQ(calc.Warning()->palette().color(QPalette::Window), red);
        // The menu: the view entries and the fit command.
        QMenu* menu = calc.PopupMenu();
        // Four actions, with the separator counted: two view entries, the separator and the fit
        // command.
        ASSERT_EQ(menu->actions().size(), 4);
        EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("View &Days"));
        EXPECT_TRUE(menu->actions()[2]->isSeparator());
        calc.picSliders_MouseDown(2, 5, 5);  // a right click anywhere opens it
        EXPECT_TRUE(menu->isVisible());
        menu->hide();
        calc.mnuDSRViewDays_Click();
        EXPECT_TRUE(calc.Model().bViewDays());
        // Fitting shortens periods rather than only changing the scale, which is why log 1 ends
        // below 9000 hours.
        calc.mnuDSRBringAllInView_Click();
        const auto& entries = calc.Model().Entries();
        // The bars follow one another, so the last one reaches furthest right. Two pixels, 30
        // units, are allowed for rounding.
        EXPECT_LE(entries.back().bar.lDeleteX, calc.ChartWidth() + 30);
        EXPECT_NE(calc.Warning()->palette().color(QPalette::Window), red);
        calc.mnuDSRViewHours_Click();
        EXPECT_FALSE(calc.Model().bViewDays());
    });
    // The fitted period was written back on closing, as a dragged one would be.
    EXPECT_LT(server_.logs[0]->DeleteHours(), 9000);
    // The window object keeps its view between showings.
    Show([](frmDiskSpaceCalc& calc) { EXPECT_FALSE(calc.Model().bViewDays()); });
}

}  // namespace
}  // namespace corvane
