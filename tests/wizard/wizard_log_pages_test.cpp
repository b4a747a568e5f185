// The wizard's per-log pages: name and folder, comment location, quality and keep periods with
// the disk check, sound card and segment length.
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "common/BrowseForFolder.h"
#include "common/TextHelpers.h"
#include "platform/acmchoose.h"
#include "platform/disks.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "tests/common/modal_driver.h"
#include "tests/support/scoped_env.h"
#include "tests/wizard/wizardtest.h"

namespace corvane {
namespace {

using test::OneLogServer;
using test::WizardTest;
namespace fs = std::filesystem;

// Brings a test to a per-log page in one of two ways: a whole server set-up with typed folders, or
// one-log mode for log 4. Both walk there with Next, so the earlier pages have already been
// checked and stored when the test begins, and a page that refuses its defaults would stop the
// walk.
class WizardLogPages : public WizardTest {
  protected:
    // A server set-up with manual log folders, on the first log's page `id`.
    frmWizard& OnFirstLogPage(int16_t id, const std::string& folder = {}) {
        frmWizard& wizard = Open();
        NextUntil(page::LogLocations);
        // The manual option unlocks the log's path field, so that a test can choose the folder
        // itself.
        Option("optManualLogPath")->click();
        wizard.cmdNext_Click();
        Edit("txtLogPath")->setText(FromCp1252(folder.empty() ? dir_.file("c/log1") : folder));
        // Next from page 7 has already landed on LogInfo, with the folder typed but not yet
        // checked; the test decides when to press Next.
        if (id != page::LogInfo) {
            NextUntil(id);
        }
        return wizard;
    }
    // One-log mode for log 4 in `folder`, on page `id`.
    frmWizard& OnOneLogPage(int16_t id, clsLog& log) {
        // Only the number is set here. The folder and whatever else the page should show must be
        // in `log` before the call.
        log.setlogNum(4);
        frmWizard& wizard = Open(4, &log);
        NextUntil(id);
        return wizard;
    }
};

// ---- Name and folder -------------------------------------------------------------------------

TEST_F(WizardLogPages, FolderChecks) {
    // A plain file in the place of a parent folder makes c/file/log1 impossible to create.
    test::WriteFile(dir_.file("c/file"), "x");
    fs::create_directories(dir_.file("c/other"));
    // A Corvane.ini is what makes a folder count as a log's folder; c/other without it would raise
    // no question.
    test::WriteFile(dir_.file("c/other/Corvane.ini"), "[General]\r\nName=Other\r\n");
    frmWizard& wizard = OnFirstLogPage(page::LogInfo);

    // A folder that cannot be made.
    Edit("txtLogPath")->setText(FromCp1252(dir_.file("c/file/log1")));
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::LogInfo);
    ASSERT_EQ(Prompts(), std::vector<std::string>{"The entered log path is invalid"});
    EXPECT_EQ(boxes_.boxes()[0].style, mb::Exclamation);

    // Another log's folder: asked, No keeps the page, Yes goes on.
    boxes_.clear();
    answer_ = [](const MsgBoxRecord&) { return mb::No; };
    Edit("txtLogPath")->setText(FromCp1252(dir_.file("c/other")));
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::LogInfo);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(
        boxes_.boxes()[0].prompt,
        "There is already a log in this directory!\r\nDo you want to overwrite the settings of "
        "this log? (Audio and Log Data will NOT be lost)");
    EXPECT_EQ(boxes_.boxes()[0].style, mb::YesNo | mb::Exclamation | mb::DefaultButton2);
    answer_ = [](const MsgBoxRecord&) { return mb::Yes; };
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::AlternateComments);
    EXPECT_EQ(boxes_.boxes().size(), 2u);  // No did not make the folder the log's own
    clsLog& log = wizard.Logs(1);
    EXPECT_EQ(log.logPath(), dir_.file("c/other"));
    EXPECT_EQ(log.Stream().DirLogPath,
              ClientPathOfLogFolder(dir_.file("c/other"), GetLocalComputerName()));
    // For a folder that exists this is the folder itself; for a new one it is the nearest parent
    // that exists.
    EXPECT_EQ(wizard.LogPathExistingFolder(1), dir_.file("c/other"));
}

TEST_F(WizardLogPages, AutomaticFoldersHoldingALogAreAskedAboutUntilYes) {
    const std::string kept = "[LogSettings]\r\nDeleteAudioAfterHours=2160\r\n";
    fs::create_directories(dir_.file("d/corvane/log1"));
    test::WriteFile(dir_.file("d/corvane/log1/Corvane.ini"), kept);
    frmWizard& wizard = Open();
    NextUntil(page::LogInfo);
    EXPECT_EQ(ToCp1252(Edit("txtLogPath")->text()), dir_.file("d/corvane/log1"));
    answer_ = [](const MsgBoxRecord&) { return mb::No; };
    // The answer No is not remembered, so each Next asks again: one box after the first pass, two
    // after the second. The Yes below makes it three, and the count stays there.
    for (size_t asked = 1; asked <= 2; ++asked) {
        wizard.cmdNext_Click();
        EXPECT_EQ(Page(), page::LogInfo);
        EXPECT_EQ(boxes_.boxes().size(), asked);
    }
    // rfind with position 0 matches at the start of the text only, so this tests the beginning of
    // the prompt.
    EXPECT_EQ(Prompts()[0].rfind("There is already a log in this directory!", 0), 0u);
    answer_ = [](const MsgBoxRecord&) { return mb::Yes; };
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::AlternateComments);
    // Agreed once: going back and on again asks no more.
    wizard.cmdBack_Click();
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::AlternateComments);
    EXPECT_EQ(boxes_.boxes().size(), 3u);
    // Yes is only an agreement. The old settings stay on disk untouched while the pages are
    // walked.
    EXPECT_EQ(test::ReadFile(dir_.file("d/corvane/log1/Corvane.ini")), kept);
}

TEST_F(WizardLogPages, ANewFolderIsTestedAndRemovedAgain) {
    frmWizard& wizard = OnFirstLogPage(page::LogInfo, dir_.file("c/new/log1"));
    Edit("txtLogName")->setText(QStringLiteral("   "));  // blanks only are a name
    Find<QPlainTextEdit>(QStringLiteral("txtDescription"))->setPlainText(QStringLiteral("a\nb"));
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::AlternateComments);
    // The trial removes each folder it had to make, c/new as well as c/new/log1, which leaves c as
    // the nearest existing parent.
    EXPECT_FALSE(fs::exists(dir_.file("c/new")));
    EXPECT_EQ(wizard.LogPathExistingFolder(1), dir_.file("c"));
    EXPECT_EQ(wizard.Logs(1).Name(), "   ");
    EXPECT_EQ(wizard.Logs(1).description, "a\nb");
    EXPECT_TRUE(boxes_.boxes().empty());

    // Back stores nothing; an emptied folder field disables Next.
    wizard.cmdBack_Click();
    Edit("txtLogName")->setText(QStringLiteral("Changed"));
    Edit("txtLogPath")->clear();
    EXPECT_FALSE(Button("cmdNext")->isEnabled());
    // Next needs text in the field, not a usable path; the path is checked when Next is pressed.
    Edit("txtLogPath")->setText(QStringLiteral("x"));
    EXPECT_TRUE(Button("cmdNext")->isEnabled());
    wizard.cmdBack_Click();
    // "Changed" was dropped by Back, so the log still has the three blanks stored by the earlier
    // Next.
    EXPECT_EQ(wizard.Logs(1).Name(), "   ");
    EXPECT_EQ(Edit("txtLogName")->maxLength(), 30);
}

TEST_F(WizardLogPages, OneLogModeKeepsItsOwnFolderAndARecordingLogsFolder) {
    fs::create_directories(dir_.file("c/log4"));
    test::WriteFile(dir_.file("c/log4/Corvane.ini"), "[General]\r\nName=Four\r\n");
    clsLog log;
    log.setName("Four");
    log.Stream().setlogPath(dir_.file("c/log4"));
    frmWizard& wizard = OnOneLogPage(page::LogInfo, log);
    EXPECT_TRUE(Edit("txtLogPath")->isEnabled());
    wizard.cmdNext_Click();  // its own folder: no question
    EXPECT_EQ(Page(), page::AlternateComments);
    EXPECT_TRUE(boxes_.boxes().empty());
    // Another log's folder is asked about; back in its own folder nothing is asked.
    fs::create_directories(dir_.file("c/log5"));
    test::WriteFile(dir_.file("c/log5/Corvane.ini"), "[General]\r\nName=Five\r\n");
    answer_ = [](const MsgBoxRecord&) { return mb::Yes; };
    // c/log5 belongs to another log and raises the one question. c/log4 also holds a Corvane.ini,
    // but it is this log's own folder, so the count stays at 1.
    for (const char* folder : {"c/log5", "c/log4"}) {
        wizard.cmdBack_Click();
        Edit("txtLogPath")->setText(FromCp1252(dir_.file(folder)));
        wizard.cmdNext_Click();
        EXPECT_EQ(Page(), page::AlternateComments);
        EXPECT_EQ(boxes_.boxes().size(), 1u) << folder;
    }

    clsLog running;
    running.Stream().setlogPath(dir_.file("c/log4"));
    // A recording log is writing into its folder, so the path field and its browse button are
    // locked.
    running.Stream().Running = true;
    Open(4, &running);
    NextUntil(page::LogInfo);
    EXPECT_FALSE(Edit("txtLogPath")->isEnabled());
    EXPECT_FALSE(Button("cmdBrowse")->isEnabled());
}

TEST_F(WizardLogPages, NoTwoLogsShareAFolderNorLieOneInsideAnother) {
    fs::create_directories(dir_.file("c/log1"));
    // A second name for log 1's folder. Comparing the texts of the paths would miss it; the links
    // have to be followed.
    fs::create_directory_symlink(dir_.file("c/log1"), dir_.file("c/linked"));
    clsLog two;
    two.setName("Two");
    two.Stream().setlogPath(dir_.file("c/log2"));
    two.Stream().Running = true;
    const OneLogServer server(two);
    struct Case {
        int16_t setupLog;   // 0: the server set-up, whose log 1 is in c/log1 and named "One"
        const char* typed;  // for log 2 of the run, or for log 4 of the server
        const char* other;  // the log named in the message
    };
    // The same folder, the same with a trailing slash, a folder inside it, the folder around it,
    // and a link to it. With setupLog 0 the clash is with a log of the same run, with 4 it is with
    // a log that the server already runs.
    const Case cases[] = {
        {0, "c/log1", "log 1 (One)"},           {0, "c/log1/", "log 1 (One)"},
        {0, "c/log1/DATA/log2", "log 1 (One)"}, {0, "c", "log 1 (One)"},
        {0, "c/linked", "log 1 (One)"},         {4, "c/log2", "log 2 (Two)"},
        {4, "c/log2/AUDIO", "log 2 (Two)"},     {4, "c", "log 2 (Two)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Declared outside the branch so that it lasts as long as the wizard is used in this pass.
        clsLog four;
        four.Stream().setlogPath(dir_.file("c/log4"));
        if (c.setupLog == 0) {
            // Without a server only the logs of this run can clash; the other branch brings in the
            // running log 2.
            server_ = nullptr;
            OnFirstLogPage(page::LogInfo, dir_.file("c/log1"));
            Edit("txtLogName")->setText(QStringLiteral("One"));
            NextUntil(page::LogFinished);
            wizard_->cmdNext_Click();  // "Setup another log" is checked
            ASSERT_EQ(wizard_->CurrentLogNumber(), 2);
        } else {
            server_ = &server;
            OnOneLogPage(page::LogInfo, four);
        }
        boxes_.clear();
        // Yes would get past the overwrite question. This refusal is a plain message without a
        // choice, so the page must stay.
        answer_ = [](const MsgBoxRecord&) { return mb::Yes; };
        Edit("txtLogPath")->setText(FromCp1252(dir_.file(c.typed)));
        wizard_->cmdNext_Click();
        EXPECT_EQ(Page(), page::LogInfo);
        ASSERT_EQ(boxes_.boxes().size(), 1u);
        EXPECT_EQ(boxes_.boxes()[0].prompt, "The entered log path is the folder of " +
                                                std::string(c.other) +
                                                ", or lies inside it or around it.\r\nEach log "
                                                "needs a folder of its own.");
        EXPECT_EQ(boxes_.boxes()[0].style, mb::Exclamation);
        // A folder of its own is taken.
        Edit("txtLogPath")->setText(FromCp1252(dir_.file("c/log3")));
        wizard_->cmdNext_Click();
        EXPECT_EQ(Page(), page::AlternateComments);
        EXPECT_EQ(boxes_.boxes().size(), 1u);
    }
}

TEST_F(WizardLogPages, BrowsingForTheLogFolder) {
    frmWizard& wizard = OnFirstLogPage(page::LogInfo);
    fs::create_directories(dir_.file("c/picked"));
    // Queued before the click, because cmdBrowse_Click does not return while the folder dialog is
    // open.
    test::WhenModalOpens([&](QDialog* dialog) {
        auto* browser = dynamic_cast<FolderBrowser*>(dialog);
        ASSERT_NE(browser, nullptr);
        browser->SetSelection(dir_.file("c/picked"));
        browser->accept();
    });
    wizard.cmdBrowse_Click();
    EXPECT_EQ(ToCp1252(Edit("txtLogPath")->text()), dir_.file("c/picked"));
    // Cancel leaves the field as it was.
    test::WhenModalOpens([](QDialog* dialog) { dialog->reject(); });
    wizard.cmdBrowse_Click();
    EXPECT_EQ(ToCp1252(Edit("txtLogPath")->text()), dir_.file("c/picked"));
}

// ---- Comment location and segment length -----------------------------------------------------

TEST_F(WizardLogPages, CommentLocation) {
    frmWizard& wizard = OnFirstLogPage(page::AlternateComments);
    EXPECT_TRUE(Option("optAltCommAuto")->isChecked());
    EXPECT_FALSE(Edit("txtAltCommentLoc")->isEnabled());
    wizard.cmdNext_Click();
    // Both stay empty when the comments are kept with the log: the folder on the server and the
    // location given to clients.
    EXPECT_EQ(wizard.Logs(1).Stream().AltCommentsPath, "");
    EXPECT_EQ(wizard.Logs(1).AltCommentLoc(), "");

    wizard.cmdBack_Click();
    Option("optAltCommManual")->click();
    EXPECT_TRUE(wizard.AltCommentsManual(1));
    EXPECT_TRUE(Edit("txtAltCommentLoc")->isEnabled());
    Edit("txtAltCommentLoc")->setText(FromCp1252(dir_.file("c/comments/log1")));
    wizard.cmdNext_Click();
    EXPECT_EQ(wizard.Logs(1).Stream().AltCommentsPath, dir_.file("c/comments/log1"));
    // A local folder is stored as typed for the server, while clients get a network path made of
    // the computer's name and the last folder: c/comments/log1 becomes \\computer\log1.
    EXPECT_EQ(wizard.Logs(1).AltCommentLoc(), "\\\\" + GetLocalComputerName() + "\\log1");
    wizard.cmdBack_Click();
    EXPECT_TRUE(Option("optAltCommManual")->isChecked());
    EXPECT_EQ(ToCp1252(Edit("txtAltCommentLoc")->text()), dir_.file("c/comments/log1"));

    // A network folder is stored unchanged in both.
    Edit("txtAltCommentLoc")->setText(QStringLiteral("\\\\server\\comments\\log1"));
    // Unlike the name and folder page, this one also stores its entry when left with Back.
    wizard.cmdBack_Click();  // stored in both directions
    EXPECT_EQ(wizard.Logs(1).AltCommentLoc(), "\\\\server\\comments\\log1");
}

TEST_F(WizardLogPages, CommentsManagedInTheLogsFolderKeepNoFolderOfTheirOwn) {
    frmWizard& wizard = Open();
    NextUntil(page::AlternateComments);
    Option("optAltCommManual")->click();
    // The folder is typed before the choice goes back to automatic, so text is left in the greyed
    // field. It must not reach the log, and neither the folder nor a share for it may be made.
    Edit("txtAltCommentLoc")->setText(FromCp1252(dir_.file("c/comments")));
    Option("optAltCommAuto")->click();
    wizard.cmdNext_Click();
    EXPECT_EQ(wizard.Logs(1).Stream().AltCommentsPath, "");
    EXPECT_EQ(wizard.Logs(1).AltCommentLoc(), "");
    NextUntil(page::LogFinished);
    Check("chkAnotherLog")->setChecked(false);
    NextUntil(page::Finish);
    ASSERT_EQ(shares_.size(), 1u);
    EXPECT_EQ(shares_[0].remark, "Corvane Audio Share");
    EXPECT_FALSE(fs::exists(dir_.file("c/comments")));

    // A log that has a comments folder shows it chosen and keeps it.
    clsLog log;
    log.Stream().setlogPath(dir_.file("c/log4"));
    log.Stream().AltCommentsPath = dir_.file("c/notes");
    // One-log mode takes the choice from the log: a comments folder that is not empty selects the
    // manual option, and Next stores the same folder again.
    frmWizard& one = OnOneLogPage(page::AlternateComments, log);
    EXPECT_TRUE(Option("optAltCommManual")->isChecked());
    one.cmdNext_Click();
    EXPECT_EQ(one.Logs(4).Stream().AltCommentsPath, dir_.file("c/notes"));
}

TEST_F(WizardLogPages, SegmentLength) {
    frmWizard& wizard = OnFirstLogPage(page::SegmentLength);
    QComboBox* list = List("cboLogSegLen");
    EXPECT_EQ(list->count(), 7);
    EXPECT_EQ(list->currentText(), QStringLiteral("01:00"));
    list->setCurrentIndex(2);  // "05:00"
    wizard.cmdBack_Click();
    // 60 minutes divided by segments of 5 minutes gives 12; Back stores the choice here too.
    EXPECT_EQ(wizard.Logs(1).NumLogSegmentsPerHour(), 12);

    // A length the list does not offer is shown and kept as the log's own.
    struct Case {
        int16_t perHour;
        const char* shown;
    } cases[] = {{30, "02:00"}, {7, "08:34"}};
    for (const Case& c : cases) {
        clsLog log;
        log.Stream().setlogPath(dir_.file("c/log4"));
        log.setNumLogSegmentsPerHour(c.perHour);
        frmWizard& one = OnOneLogPage(page::SegmentLength, log);
        EXPECT_EQ(List("cboLogSegLen")->currentText(), QString::fromLatin1(c.shown));
        one.cmdNext_Click();
        EXPECT_EQ(one.Logs(4).NumLogSegmentsPerHour(), c.perHour);
        // Back on the page the list holds the seven lengths and the log's own once.
        one.cmdBack_Click();
        // Seven fixed lengths and one added. Showing the page again must not add the log's own
        // length a second time, which would give 9.
        EXPECT_EQ(List("cboLogSegLen")->count(), 8);
    }
}

// ---- Quality and keep periods ----------------------------------------------------------------

TEST_F(WizardLogPages, NewLogPeriodsAndDefaults) {
    frmWizard& wizard = OnFirstLogPage(page::RecordQuality);
    EXPECT_TRUE(Option("optRecUseDays")->isChecked());
    // The field is in days and the log stores hours: 42 days are the 1008 hours checked below.
    EXPECT_EQ(Edit("txtAudioDelete")->text(), QStringLiteral("42"));
    EXPECT_FALSE(Label("lblAudioQuality(0)")->text().isEmpty());
    NextUntil(page::ArchiveQuality);
    EXPECT_TRUE(Check("chkUseArchive")->isChecked());
    EXPECT_TRUE(Option("optArcUseDays")->isChecked());
    EXPECT_EQ(Edit("txtAudioArchive")->text(), QStringLiteral("4"));

    // The default button on the archive page sets both periods, 1008 hours to keep and 120 hours,
    // or 5 days, to the archive point, in place of the 4 days a new log starts with.
    Button("cmdAudioQualityDefault(1)")->click();
    EXPECT_EQ(wizard.Logs(1).DeleteHours(), 1008);
    EXPECT_EQ(wizard.Logs(1).ArchiveHours(), 120);
    EXPECT_EQ(Edit("txtAudioArchive")->text(), QStringLiteral("5"));
    EXPECT_TRUE(Option("optArcUseDays")->isChecked());

    // The default keep period depends on the locale: in Ireland it is 2160 hours, shown as 90
    // days. The keep field is refreshed although its page is not on show.
    test::ScopedLocale irish(QLocale(QLocale::English, QLocale::Ireland));
    Button("cmdAudioQualityDefault(1)")->click();
    EXPECT_EQ(wizard.Logs(1).DeleteHours(), 2160);
    EXPECT_EQ(Edit("txtAudioDelete")->text(), QStringLiteral("90"));
}

TEST_F(WizardLogPages, KeepPeriodEntries) {
    frmWizard& wizard = OnFirstLogPage(page::RecordQuality);
    QLineEdit* box = Edit("txtAudioDelete");
    // Typed characters: digits only; a pasted text counts by its leading number.
    box->clear();
    // The letter and the point are refused key by key, so what remains is "15" and not 1.5.
    QTest::keyClicks(box, "1a.5");
    EXPECT_EQ(box->text(), QStringLiteral("15"));
    // setText() goes past the key filter, as a paste does, so a fraction can get in: 1.5 days are
    // stored as 36 hours. The field then shows 1, because it holds whole days.
    box->setText(QStringLiteral("1.5"));  // as pasted
    wizard.cmdNext_Click();
    EXPECT_EQ(wizard.Logs(1).DeleteHours(), 36);
    EXPECT_TRUE(wizard.HighRateUseDays(1));
    wizard.cmdBack_Click();
    EXPECT_EQ(box->text(), QStringLiteral("1"));  // whole days, rounded down

    // Changing the unit converts the number and rounds down: 50 hours become 2 days, and 2 days
    // become 48 hours, so the two odd hours are lost.
    Option("optRecUseHours")->click();
    box->setText(QStringLiteral("50"));
    Option("optRecUseDays")->click();
    EXPECT_EQ(box->text(), QStringLiteral("2"));
    Option("optRecUseHours")->click();
    EXPECT_EQ(box->text(), QStringLiteral("48"));

    // The unit is hours at this point, so "0.2" is less than one whole hour and counts as zero
    // like the others.
    for (const char* bad : {"0", "", "abc", "0.2"}) {
        boxes_.clear();
        box->setText(QString::fromLatin1(bad));
        wizard.cmdNext_Click();
        EXPECT_EQ(Page(), page::RecordQuality) << bad;
        // Back is refused as well, since both directions store the entry; that is why two equal
        // prompts are expected.
        wizard.cmdBack_Click();
        EXPECT_EQ(Page(), page::RecordQuality) << bad;
        EXPECT_EQ(Prompts(),
                  std::vector<std::string>(2, "The logging period must be greater than zero!"))
            << bad;
    }
    box->setText(QStringLiteral("12abc"));
    wizard.cmdNext_Click();
    EXPECT_EQ(wizard.Logs(1).DeleteHours(), 12);
    // Beyond 16 bits of hours: refused rather than stored wrongly.
    wizard.cmdBack_Click();
    Option("optRecUseDays")->click();
    // 1400 days are 33600 hours, above the 32767 that a signed 16-bit number can hold.
    box->setText(QStringLiteral("1400"));
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::RecordQuality);
}

TEST_F(WizardLogPages, ArchivePoint) {
    frmWizard& wizard = OnFirstLogPage(page::ArchiveQuality);
    QLineEdit* box = Edit("txtAudioArchive");
    // 50 days are 1200 hours, more than the 1008 hours after which the audio is deleted.
    box->setText(QStringLiteral("50"));  // days, against 42 days of keep period
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::ArchiveQuality);
    EXPECT_EQ(Prompts(), std::vector<std::string>{
                             "You can not set the archive point to be longer than the logging "
                             "period!"});
    boxes_.clear();
    wizard.cmdBack_Click();
    // Back skips the comparison with the keep period and stores the 1200 hours as typed; the
    // comparison is made on the way forward.
    EXPECT_EQ(wizard.Logs(1).ArchiveHours(), 1200);
    EXPECT_EQ(Page(), page::SoundCard);

    // Without archiving the archive format follows the recording format.
    NextUntil(page::ArchiveQuality);
    Check("chkUseArchive")->setChecked(false);
    EXPECT_FALSE(box->isEnabled());
    // Changed behind the page's back to show where the archive point comes from: without archiving
    // it is set to the keep period, 500 hours, and not to the number in the greyed field.
    wizard.Logs(1).setDeleteHours(500);
    wizard.cmdNext_Click();
    clsLog& log = wizard.Logs(1);
    EXPECT_EQ(log.ArchiveHours(), 500);
    EXPECT_FALSE(wizard.UseArchive(1));
    EXPECT_FALSE(log.AudioSettings(1).AudioFormatDifferent(log.AudioSettings(0)));
    // The formats are equal but remain two objects, so a later change to one does not alter the
    // other.
    EXPECT_NE(&log.AudioSettings(1), &log.AudioSettings(0));
    EXPECT_EQ(wizard.LowRateUseDays(1), wizard.HighRateUseDays(1));

    // The archive box must hold a number above 0 even without archiving.
    wizard.cmdBack_Click();
    box->setText(QStringLiteral("0"));
    boxes_.clear();
    wizard.cmdNext_Click();
    EXPECT_EQ(Prompts(), std::vector<std::string>{"The archive period must be greater than zero!"});
}

TEST_F(WizardLogPages, EditingALogThroughEveryPageKeepsItsArchiveSettings) {
    // `archives` is the state expected of the archive box. The second log's archive point of 3000
    // hours lies after its deletion at 2160, so it never archives and the box is clear, but the
    // settings must still survive the walk through the pages.
    struct Case {
        const char* name;
        uint16_t archiveRate, archiveTag;
        int16_t archiveHours;
        bool archives;
    } cases[] = {
        {"archiving", 11025, 17, 200, true},
        {"not archiving, archive point after the delete point", 44100, 1, 3000, false},
    };
    for (const Case& c : cases) {
        // The archive hours give each case a folder of its own, log200 and log3000.
        const std::string folder = dir_.file("c/log" + std::to_string(c.archiveHours));
        fs::create_directories(folder);
        {
            clsLog saved;
            saved.Stream().setlogPath(folder);
            saved.AudioSettings(0).BuildFormat(44100, 2, 1);
            // 44100 goes with stereo and 11025 with mono, so the second case has the same format
            // for archive and recording.
            saved.AudioSettings(1).BuildFormat(c.archiveRate, c.archiveRate == 44100 ? 2 : 1,
                                               c.archiveTag);
            saved.setDeleteHours(2160);
            saved.setArchiveHours(c.archiveHours);
            saved.SaveToDisk(logsave::All);
        }
        const std::string ini = platform::JoinPath(folder, "Corvane.ini");
        // Reads the keys from disk at the time of the call, so one lambda serves for the values
        // before and after the wizard.
        const auto archiveKeys = [&ini] {
            std::vector<std::string> values;
            for (const char* key : {"ArchiveAudioAfterHours", "DeleteAudioAfterHours"}) {
                values.push_back(platform::GetPrivateProfileString("LogSettings", key, "", ini));
            }
            for (const char* key :
                 {"AudioSampleRate1", "AudioBits1", "AudioChannels1", "AudioFormat1"}) {
                values.push_back(platform::GetPrivateProfileString("LogTypes", key, "", ini));
            }
            return values;
        };
        // Taken from what SaveToDisk wrote, so the test compares the wizard's result with the
        // saved state and not with fixed texts.
        const std::vector<std::string> keys = archiveKeys();
        const std::string format = test::ReadFile(platform::JoinPath(folder, "Corvane1.fmt"));
        clsLog log;
        log.Stream().setlogPath(folder);
        log.LoadFromFile(folder);
        frmWizard& wizard = OnOneLogPage(page::ArchiveQuality, log);
        EXPECT_EQ(Check("chkUseArchive")->isChecked(), c.archives) << c.name;
        NextUntil(page::Finish);
        // Comparing inside EXPECT_TRUE keeps the bytes of the file out of the failure message.
        EXPECT_TRUE(test::ReadFile(platform::JoinPath(folder, "Corvane1.fmt")) == format) << c.name;
        EXPECT_EQ(archiveKeys(), keys) << c.name;
        EXPECT_FALSE(wizard.isVisible());
    }
}

TEST_F(WizardLogPages, DiskCheckWarnsButGoesOn) {
    const std::string drive = platform::MountPointOfPath(dir_.path());
    const std::string warning =
        "You do not have enough hard disk space to hold the logging periods you have "
        "specified.\r\nYou will need to either reduce the logging periods or purchase more hard "
        "disks.";
    // 120 hours at 176,400 bytes per second and the remaining 888 at 22,050 come to
    // 146,694,240,000 bytes. The second capacity is above that by 1,270,080,000 and still brings
    // the warning, so the bare sum is not enough; the first leaves ample room.
    for (const double capacity : {160000000000.0, 147964320000.0}) {
        capacities_[drive] = capacity;
        boxes_.clear();
        frmWizard& wizard = OnFirstLogPage(page::ArchiveQuality);
        clsLog& log = wizard.Logs(1);
        log.AudioSettings(0).BuildFormat(44100, 2, 1);  // 176,400 bytes per second
        log.AudioSettings(1).BuildFormat(11025, 1, 1);  // 22,050
        log.setDeleteHours(1008);
        // The unit has to be hours before the number is typed; in days, 120 would be 2880 hours
        // and lie beyond the keep period.
        Option("optArcUseHours")->click();
        Edit("txtAudioArchive")->setText(QStringLiteral("120"));
        wizard.cmdNext_Click();
        // The warning is advice: the page is left in both cases, unlike an archive point that is
        // too late.
        EXPECT_EQ(Page(), page::SegmentLength) << capacity;
        EXPECT_EQ(Prompts(), capacity > 147964320000.0 ? std::vector<std::string>{}
                                                       : std::vector<std::string>{warning});
    }
}

TEST_F(WizardLogPages, ARecordingLogLocksThePeriods) {
    clsLog log;
    log.Stream().setlogPath(dir_.file("c/log4"));
    log.Stream().Running = true;
    frmWizard& wizard = OnOneLogPage(page::RecordQuality, log);
    EXPECT_FALSE(Edit("txtAudioDelete")->isEnabled());
    EXPECT_FALSE(Button("cmdAudioQualityChoose(0)")->isEnabled());
    // The locked pages can still be passed: the first Next goes to the sound card, the second to
    // the archive page.
    wizard.cmdNext_Click();
    wizard.cmdNext_Click();
    EXPECT_EQ(Page(), page::ArchiveQuality);
    EXPECT_FALSE(Check("chkUseArchive")->isEnabled());
    EXPECT_FALSE(Edit("txtAudioArchive")->isEnabled());
    // Focus can be checked only while the window is active, which some test platforms do not
    // grant; an inactive window passes.
    EXPECT_TRUE(Button("cmdNext")->hasFocus() || !wizard.isActiveWindow());
}

TEST_F(WizardLogPages, ChoosingTheRecordingFormatSetsTheChannelList) {
    frmWizard& wizard = OnFirstLogPage(page::RecordQuality);
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        test::WhenModalOpens([channels](QDialog* dialog) {
            auto* formats = dialog->findChild<QComboBox*>(QStringLiteral("cboFormat"));
            ASSERT_NE(formats, nullptr);
            auto* chooser = static_cast<platform::acm::FormatChooser*>(dialog);
            // Picks the first format with the wanted channel count. If there is none, the last
            // format stays selected and the channel check after the dialog fails.
            for (int i = 0; i < formats->count(); ++i) {
                formats->setCurrentIndex(i);
                const auto block = chooser->Selected();
                // A wave format block has its channel count in bytes 2 and 3, low byte first, so
                // byte 2 is enough for 1 or 2. The size is tested first because the block may be
                // too short to index.
                if (block.size() >= 4 && block[2] == channels) {
                    break;
                }
            }
            dialog->accept();
        });
        wizard.cmdAudioQualityChoose_Click(0);
        EXPECT_EQ(wizard.Logs(1).AudioSettings(0).Channels(), channels);
        EXPECT_EQ(Label("lblAudioQuality(0)")->text().toStdString(),
                  wizard.Logs(1).AudioSettings(0).GetHumanFormat());
        // A mono recording has to say which channel it takes; stereo takes both, so there is
        // nothing to choose.
        EXPECT_EQ(List("cboSource")->isEnabled(), channels == 1);
    }
    // Cancel changes nothing.
    const std::string before = wizard.Logs(1).AudioSettings(0).GetHumanFormat();
    test::WhenModalOpens([](QDialog* dialog) { dialog->reject(); });
    wizard.cmdAudioQualityChoose_Click(0);
    EXPECT_EQ(wizard.Logs(1).AudioSettings(0).GetHumanFormat(), before);
}

// ---- Sound card ------------------------------------------------------------------------------

TEST_F(WizardLogPages, SoundCard) {
    frmWizard& wizard = OnFirstLogPage(page::SoundCard);
    // Devices are numbered from 1 and list entries from 0, so default device 2 is entry 1, and
    // choosing entry 0 below stores device 1.
    EXPECT_EQ(wizard.DefaultSoundCard(), 2);
    EXPECT_EQ(List("cboSoundSource")->count(), 2);
    // A new log (no device) shows the default device; stereo keeps the channel list greyed.
    EXPECT_EQ(List("cboSoundSource")->currentIndex(), 1);
    EXPECT_FALSE(List("cboSource")->isEnabled());
    EXPECT_EQ(List("cboSource")->currentText(), QStringLiteral("Both"));
    List("cboSoundSource")->setCurrentIndex(0);
    wizard.cmdNext_Click();
    EXPECT_EQ(wizard.Logs(1).Stream().SoundCardDevNum(), 1);
    EXPECT_EQ(wizard.Logs(1).Stream().ChannelMode(), 2);

    // A mono log with channel 1 shows "Right"; a device below the default shows the default.
    wizard.Logs(1).AudioSettings(0).BuildFormat(22050, 1, 17);
    wizard.Logs(1).Stream().setChannelMode(1);
    wizard.cmdBack_Click();
    EXPECT_TRUE(List("cboSource")->isEnabled());
    EXPECT_EQ(List("cboSource")->currentText(), QStringLiteral("Right"));
    EXPECT_EQ(List("cboSoundSource")->currentIndex(), 1);
}

TEST_F(WizardLogPages, NoSoundDevices) {
    // Emptied before the wizard opens, so that it starts without devices. The default is then 0,
    // the list has no current entry, and Next stores device number 0 without stopping.
    wave_.inputs.clear();
    frmWizard& wizard = OnFirstLogPage(page::SoundCard);
    EXPECT_EQ(wizard.DefaultSoundCard(), 0);
    EXPECT_FALSE(List("cboSoundSource")->isEnabled());
    EXPECT_EQ(List("cboSoundSource")->currentIndex(), -1);
    wizard.cmdNext_Click();
    EXPECT_EQ(wizard.Logs(1).Stream().SoundCardDevNum(), 0);
}

}  // namespace
}  // namespace corvane
