// Tests of the support-file builder window against a recording generator: the checks, the
// order of a build, the overall progress, the upload and save rules, stopping, closing and the
// fields.
#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <deque>

#include "common/FileHelpers.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/syscolor.h"
#include "support/SupportDates.h"
#include "support/frmSupportFile.h"
#include "tests/support/testsupport.h"
#include "tests/support_files/fakes.h"

namespace corvane {
namespace {

// Takes the next prepared answer off the queue, or gives the fallback once the queue is empty. A
// test therefore lists just the answers that differ from the usual outcome.
template <typename T>
T Next(std::deque<T>& answers, T otherwise) {
    if (answers.empty()) {
        return otherwise;
    }
    T value = answers.front();
    answers.pop_front();
    return value;
}

// Plays the contact details dialog. Without a prepared answer it returns false, as if the user had
// refused, so a loop that asks again cannot run forever.
class FakeDetails : public SupportPersonalDetails {
  public:
    bool EditDetails(bool modal, uint32_t backColour) override {
        // A bool becomes 1 or 0 here, so a modal call is recorded as 1 followed by the colour
        // number.
        calls.push_back(std::to_string(modal) + " " + std::to_string(backColour));
        return Next(answers, false);
    }
    std::vector<std::string> calls;
    std::deque<bool> answers;
};

// Records every call as a line and gives the results it is told.
class FakeGenerator : public ISupportFileGenerator {
  public:
    void setListener(SupportFileGeneratorEvents* l) override { listener = l; }
    void setLineBreak(const std::string& b) override { calls.push_back("LineBreak " + Shown(b)); }
    void NewPackage() override { calls.push_back("NewPackage"); }
    void PreparePackage() override { calls.push_back("PreparePackage"); }
    void setSupportTag(const std::string& t) override { calls.push_back("SupportTag " + t); }
    void setTitle(const std::string& t) override { calls.push_back("Title " + t); }
    void setReason(const std::string& r) override { calls.push_back("Reason " + Shown(r)); }
    void AddFile(const std::string& f) override { calls.push_back("AddFile " + f); }
    void AddRegistryKey(uint32_t root, const std::string& k) override {
        // The root is recorded as 1 if it is the local machine key and 0 otherwise, which keeps
        // the handle's value out of the expected lines.
        calls.push_back("AddRegistryKey " + std::to_string(root == platform::HKEY_LOCAL_MACHINE) +
                        " " + k);
    }
    int32_t Create(bool compress) override {
        calls.push_back("Create " + std::to_string(compress));
        // Runs while the window is waiting inside Create, so a test can raise events, press Stop
        // or close the window in the middle of a build.
        if (duringCreate) {
            duringCreate(*listener);
        }
        return Next(createResults, createresult::Ready);
    }
    SupportPersonalDetails& PersonalDetails() override { return details; }
    void SaveToDisk() override { calls.push_back("SaveToDisk"); }
    // A recognisable word that must come back unchanged as the first argument of Upload.
    std::string UploadInfo() const override { return "info"; }
    int32_t Upload(const std::string& info, const std::string& id,
                   const std::string& log) override {
        calls.push_back("Upload " + info + " " + id + " " + log);
        return Next(uploadResults, uploadresult::Sent);
    }
    void Finish() override { calls.push_back("Finish"); }

    // Makes line breaks visible in the recorded calls: "Line one\r\nLine two" becomes "Line
    // one|Line two". A lone \n is left as it is, so a reason with unconverted breaks would fail
    // the comparison.
    static std::string Shown(std::string text) {
        for (size_t at; (at = text.find("\r\n")) != std::string::npos;) {
            text.replace(at, 2, "|");
        }
        return text;
    }

    // Set by the window through setListener. Create dereferences it when duringCreate is set, so
    // the window must have registered itself by then.
    SupportFileGeneratorEvents* listener = nullptr;
    std::vector<std::string> calls;
    std::deque<int32_t> createResults;
    std::deque<int32_t> uploadResults;
    std::function<void(SupportFileGeneratorEvents&)> duringCreate;
    FakeDetails details;
};

const uint32_t kButtonFace = platform::SysColorRef(platform::syscolor::BtnFace);

class SupportFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto fake = std::make_unique<FakeGenerator>();
        // The window takes over the generator in the next statement, so this plain pointer is kept
        // to inspect it. It is valid for as long as the window exists.
        gen = fake.get();
        // Created with new because the window deletes itself after a close. The QPointer then
        // turns null, and the delete in TearDown does nothing.
        window = new frmSupportFile(host, nullptr, std::move(fake));
        window->setProduct(0);
        window->show();
    }
    void TearDown() override { delete window.data(); }
    // The defaults pass the checks of Make File, so a test names just the field it is about.
    void Fill(const char* id = "AB12", const char* supportId = "123", const char* reason = "Why") {
        window->txtVantrid->setText(id);
        window->txtSupportID->setText(supportId);
        window->txtReason->setPlainText(reason);
    }
    void AddLogs(int count) {
        for (int n = 1; n <= count; ++n) {
            window->AddLog("Log " + std::to_string(n), "/logs/L" + std::to_string(n), n);
        }
    }
    // The calls after the fixed start of a build.
    std::vector<std::string> CallsAfterStart() const {
        // The registry key is the last fixed step before the log files. If no build got that far
        // the result is empty, and the test on end() avoids stepping past it.
        const auto it = std::find_if(gen->calls.begin(), gen->calls.end(),
                                     [](const auto& c) { return c.starts_with("AddRegistryKey"); });
        return std::vector<std::string>(it == gen->calls.end() ? it : it + 1, gen->calls.end());
    }

    platform::TestClock clock{36526, 12 * 3600.0};
    test::ScopedSettingsFolder settings;
    test::FakeHost host;
    FakeGenerator* gen = nullptr;
    QPointer<frmSupportFile> window;
};

TEST_F(SupportFileTest, OpensWithThePeriodJustBeforeNowAndAllLogs) {
    EXPECT_EQ(window->windowTitle(), "Create Vantrel Support File");
    EXPECT_EQ(window->cboLogs->count(), 1);
    EXPECT_EQ(window->cboLogs->currentText(), "All Logs");
    EXPECT_EQ(window->dtpStartDate->date(), QDate(2000, 1, 1));
    EXPECT_EQ(window->dtpEndDate->date(), QDate(2000, 1, 1));
    // Five minutes before the clock's noon, with the start one minute earlier. The default period
    // is thus one minute long and passes the check that the end lies after the start.
    EXPECT_EQ(window->dtpEndTime->dateTime(), QDateTime(QDate(2000, 1, 1), QTime(11, 55), Qt::UTC));
    EXPECT_EQ(window->dtpStartTime->dateTime(),
              QDateTime(QDate(2000, 1, 1), QTime(11, 54), Qt::UTC));
    EXPECT_FALSE(window->chkDataOnly->isChecked());
    EXPECT_FALSE(window->pnlStatus->isVisible());
    EXPECT_TRUE(window->txtVantrid->text().isEmpty());
}

TEST_F(SupportFileTest, TheSupportIdCaptionsAccessKeyLeadsToItsField) {
    QLabel* caption = nullptr;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        // Keeps the label found so far unless this one has the wanted text. The search goes by
        // text because the caption is not a member of the window.
        caption = label->text() == "Vantrel Support &ID:" ? label : caption;
    }
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->buddy(), window->txtSupportID);  // "&I" an access key, not a "&" shown
    window->activateWindow();
    // Access keys and hasFocus() depend on the window being active, which the window system may
    // grant with a delay.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Puts the focus on another field first, so that the access key has to move it.
    window->txtVantrid->setFocus();
    QTest::keyClick(window, Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(window->txtSupportID->hasFocus());
}

TEST_F(SupportFileTest, JustAfterMidnightTheEndTimeLiesOnThePreviousDay) {
    clock.Set(36527, 120.0);
    // The fixture's window was built at noon, so a new one is needed to pick up the changed clock.
    frmSupportFile w(host);
    EXPECT_EQ(w.dtpEndDate->date(), QDate(2000, 1, 2));
    // Two minutes past midnight less five minutes is 23:57 on 1 January. The time field carries
    // that date itself, while the date field above shows 2 January.
    EXPECT_EQ(w.dtpEndTime->dateTime(), QDateTime(QDate(2000, 1, 1), QTime(23, 57), Qt::UTC));
    EXPECT_EQ(w.dtpStartTime->dateTime(), QDateTime(QDate(2000, 1, 1), QTime(23, 56), Qt::UTC));
}

TEST_F(SupportFileTest, LogsFillTheTableAndTheListAndProductOneChoosesTheFirst) {
    AddLogs(2);
    // Number 5 leaves a gap after 2. The table is indexed by log number and grows to 6 entries, 0
    // to 5, with blank ones in between.
    window->AddLog("Late", "/logs/L5", 5);
    ASSERT_EQ(window->LogTable().size(), 6u);
    EXPECT_EQ(window->LogTable()[2].sName, "Log 2");
    EXPECT_EQ(window->LogTable()[5].sPath, "/logs/L5");
    EXPECT_EQ(window->LogTable()[0].sName, "");
    EXPECT_EQ(window->cboLogs->count(), 4);
    // The list has no gaps: "All Logs" and three logs make four entries. The log number is stored
    // as item data because position 3 no longer matches number 5.
    EXPECT_EQ(window->cboLogs->itemData(3).toInt(), 5);
    EXPECT_EQ(window->cboLogs->currentIndex(), 0);
    window->setProduct(1);
    EXPECT_FALSE(window->cboLogs->isVisible());
    EXPECT_EQ(window->cboLogs->currentIndex(), 1);
    window->AddLog("Another", "/logs/L6", 6);
    // With product 1 a newly added log becomes the chosen one. Index 4 is its place after "All
    // Logs" and the three earlier logs.
    EXPECT_EQ(window->cboLogs->currentIndex(), 4);
}

TEST_F(SupportFileTest, TheChecksRefuseTheFirstFaultyEntry) {
    struct Case {
        const char* id;
        const char* reason;
        QTime end;
        const char* message;
    };
    // Entries of blanks count as empty. The start is 11:54, so the third case has an end equal to
    // the start, which is refused just like an earlier one.
    const Case cases[] = {
        {"   ", "Why", QTime(11, 55), "You enter your Vantrel Unique ID (VANTRID)"},
        {"AB", "  ", QTime(11, 55), "You must give a reason for sending this Support File"},
        {"AB", "Why", QTime(11, 54),
         "You must select an End Date/Time that is later than the Start Date/Time"},
        {"AB", "Why", QTime(11, 0),
         "You must select an End Date/Time that is later than the Start Date/Time"},
    };
    for (const Case& c : cases) {
        Fill(c.id, "1", c.reason);
        window->dtpEndTime->setDateTime(QDateTime(QDate(2000, 1, 1), c.end, Qt::UTC));
        MsgBoxRecorder boxes;
        window->cmdMakeFile_Click();
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.message;
        EXPECT_EQ(boxes.boxes()[0].prompt, c.message);
        EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation);
    }
    // The checks come before anything reaches the generator, so a refused entry does not begin a
    // package.
    EXPECT_TRUE(gen->calls.empty());
}

TEST_F(SupportFileTest, WithoutASupportIdTheUserIsAskedAndYesBuildsWithAnEmptyTag) {
    // The address in the question is read from this setting.
    platform::WritePrivateProfileString("Support", "Email", "desk@example.com", "support.ini");
    Fill("AB", "  ", "Why");
    {
        // Kept in a block of its own so that this recorder is gone before the next one, with other
        // answers, is installed.
        MsgBoxRecorder boxes;  // the default button: No
        window->cmdMakeFile_Click();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].prompt,
                  "You should enter a Support ID from Vantrel Technical Support before you "
                  "create this Support File.\nIf you do not have one, you should email "
                  "desk@example.com and you will recieve a code by automated reply.\n\nDo you "
                  "want to continue?");
        EXPECT_EQ(boxes.boxes()[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);
        EXPECT_TRUE(gen->calls.empty());
    }
    // Yes to the missing ID, and No to the upload question that follows the build.
    MsgBoxRecorder boxes([](const MsgBoxRecord& r) {
        return r.prompt.starts_with("You should") ? mb::Yes : mb::No;
    });
    window->cmdMakeFile_Click();
    // The tag is cleared once at the start of a build. Without an ID no bracketed tag follows, so
    // the cleared one stands.
    EXPECT_EQ(std::count(gen->calls.begin(), gen->calls.end(), "SupportTag "), 1);
    EXPECT_EQ(std::count_if(gen->calls.begin(), gen->calls.end(),
                            [](const auto& c) { return c.starts_with("SupportTag ["); }),
              0);
}

TEST_F(SupportFileTest, ABuildHandsOverEverythingInOrderAndEndsIdle) {
    platform::AppInfo app;
    app.productName = "Corvane Server";
    app.major = 3;
    app.minor = 1;
    app.revision = 27;
    platform::SetApp(app);
    AddLogs(1);
    host.files = [](const std::string& folder, IProgress*) {
        // The list uses NUL as separator, and the two in a row form an empty entry that must not
        // become an AddFile call. The characters are added as strings of length one because a NUL
        // inside a plain literal would end it.
        return folder + "/*.*" + std::string(1, '\0') + std::string(1, '\0') + folder +
               "/DATA/x.*" + std::string(1, '\0');
    };
    // Leading zeros of the ID must survive into [VNT0042], so it is handled as text and not as a
    // number. The line break in the reason reaches the generator as \r\n.
    Fill("ab12", "0042", "Line one\nLine two");
    MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::No; });  // save, not upload
    window->cmdMakeFile_Click();
    // The application details are global, so they are put back before the checks, where a failing
    // assertion could leave the test early.
    platform::SetApp(platform::AppInfo{});
    EXPECT_EQ(gen->calls,
              (std::vector<std::string>{
                  "LineBreak |", "NewPackage", "PreparePackage", "SupportTag ",
                  "SupportTag [VNT0042]", "Title Corvane Server v3.1.27 Support File",
                  "Reason Line one|Line two", "AddFile " + GetWindowsFolderPath() + "/halvard.ini",
                  "AddRegistryKey 1 SOFTWARE\\Vantrel", "AddFile /logs/L1/*.*",
                  "AddFile /logs/L1/DATA/x.*", "Create 1", "SaveToDisk", "Finish"}));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "Do you want to automatically upload this Support File to Vantrel?\n\nNote that "
              "you must be connected to the internet before clicking OK");
    EXPECT_EQ(boxes.boxes()[0].style, mb::YesNo | mb::Question);
    ASSERT_EQ(host.filesCalls.size(), 1u);
    EXPECT_TRUE(host.filesCalls[0].audio);
    // Times are days with a fraction: 11:54 is minute 714 of 1440, about 0.496 of a day.
    EXPECT_DOUBLE_EQ(host.filesCalls[0].start, 36526 + (11 * 60 + 54) / 1440.0);
    EXPECT_DOUBLE_EQ(host.filesCalls[0].end, 36526 + (11 * 60 + 55) / 1440.0);
    EXPECT_FALSE(window->Busy());
    EXPECT_TRUE(window->cmdMakeFile->isEnabled());
    EXPECT_TRUE(window->cmdEditPerson->isEnabled());
    EXPECT_FALSE(window->pnlStatus->isVisible());
    // With the status panel hidden the window ends 2 pixels above the panel's place, so no empty
    // strip is left.
    EXPECT_EQ(window->height(), window->pnlStatus->y() - 2);
}

TEST_F(SupportFileTest, NoLogsGatherNothingAndDataOnlyAsksForNoAudio) {
    Fill();
    MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::No; });
    window->cmdMakeFile_Click();
    EXPECT_TRUE(host.filesCalls.empty());
    // Checked before the second build, since calls of both builds go into the same list.
    EXPECT_EQ(CallsAfterStart(), (std::vector<std::string>{"Create 1", "SaveToDisk", "Finish"}));
    AddLogs(3);
    window->chkDataOnly->setChecked(true);
    window->cboLogs->setCurrentIndex(2);
    window->cmdMakeFile_Click();
    ASSERT_EQ(host.filesCalls.size(), 1u);
    // Position 2 is the second log, as "All Logs" takes position 0. A chosen log is searched
    // alone, although three exist.
    EXPECT_EQ(host.filesCalls[0].folder, "/logs/L2");
    EXPECT_FALSE(host.filesCalls[0].audio);
}

TEST_F(SupportFileTest, OverallProgressStepsThroughTheLogs) {
    struct Case {
        int logs;
        int position;
        std::vector<int> bars;
    };
    // Three logs get a whole share of 100 / 3 = 33 each. Halfway through them the sums are 16.5,
    // 49.5 and 82.5, and rounding halves to the even number gives 16, 50 and 82. The last log ends
    // at 99 for the same reason. A single chosen log has the full 0 to 100.
    const Case cases[] = {
        {3, 0, {0, 16, 33, 33, 50, 66, 66, 82, 99}},
        {1, 1, {0, 50, 100}},
    };
    for (const Case& c : cases) {
        // Replaces the window and its generator, because logs added in the previous round would
        // stay in the list and change the shares.
        TearDown();
        SetUp();
        AddLogs(c.logs);
        window->cboLogs->setCurrentIndex(c.position);
        std::vector<int> bars;
        host.files = [&](const std::string&, IProgress* progress) {
            // The search sees a range of its own from 0 to 100 for its log, and reads back the
            // value it set. The conversion to the overall bar happens behind this interface.
            EXPECT_EQ(progress->Min(), 0);
            EXPECT_EQ(progress->Max(), 100);
            for (int v : {0, 50, 100}) {
                progress->setValue(v);
                EXPECT_EQ(progress->Value(), v);
                bars.push_back(window->prgProgress->value());
            }
            return std::string();
        };
        Fill();
        MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::No; });
        window->cmdMakeFile_Click();
        EXPECT_EQ(bars, c.bars) << c.logs;
    }
}

TEST_F(SupportFileTest, StatusPanelShowsWhileBuildingAndStopCancelsCreation) {
    AddLogs(1);
    int heightWhileSearching = 0;
    host.files = [&](const std::string&, IProgress*) {
        EXPECT_TRUE(window->pnlStatus->isVisible());
        EXPECT_EQ(window->lblStatus->text(), "Searching...");
        EXPECT_FALSE(window->cmdMakeFile->isEnabled());
        EXPECT_FALSE(window->cmdEditPerson->isEnabled());
        heightWhileSearching = window->height();
        // Pressed during the search, before creation has begun. The press is remembered: the files
        // found are still added and Create is still called, and the first progress event then
        // reports the cancel.
        window->cmdStop->click();
        EXPECT_EQ(window->lblStatus->text(), "Stopping...");
        EXPECT_FALSE(window->cmdStop->isEnabled());
        return std::string("/logs/L1/*.*") + '\0';
    };
    bool cancelled = false;
    gen->duringCreate = [&](SupportFileGeneratorEvents& events) {
        events.CreateStarted();
        EXPECT_EQ(window->lblStatus->text(), "Creating...");
        // The button is enabled again for the new stage, although the earlier press still counts.
        EXPECT_TRUE(window->cmdStop->isEnabled());
        // The generator learns of the stop through this reference, which the window sets to true.
        events.CreateProgress(10, cancelled);
        EXPECT_EQ(window->prgProgress->value(), 10);
        events.CreateFailed(3, "The Support File was cancelled");
    };
    gen->createResults = {createresult::Cancelled};
    Fill();
    MsgBoxRecorder boxes;
    window->cmdMakeFile_Click();
    // While the panel is visible the window reaches 4 pixels below it.
    EXPECT_EQ(heightWhileSearching, window->pnlStatus->y() + window->pnlStatus->height() + 4);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(window->StopPressed());
    ASSERT_EQ(boxes.boxes().size(), 1u);  // no upload question after a failed creation
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "There was a problem creating the Support File - The Support File was cancelled");
    EXPECT_EQ(CallsAfterStart(),
              (std::vector<std::string>{"AddFile /logs/L1/*.*", "Create 1", "Finish"}));
}

TEST_F(SupportFileTest, MissingContactDetailsAreAskedForUntilGivenOrRefused) {
    Fill();
    // The first dialog is accepted, so Create is tried again. The details are still missing, and
    // the second dialog is refused, which ends the build without a message, a save or an upload
    // question.
    gen->createResults = {createresult::DetailsMissing, createresult::DetailsMissing};
    gen->details.answers = {true, false};
    MsgBoxRecorder boxes;
    window->cmdMakeFile_Click();
    EXPECT_EQ(gen->details.calls, (std::vector<std::string>{"1 " + std::to_string(kButtonFace),
                                                            "1 " + std::to_string(kButtonFace)}));
    EXPECT_EQ(CallsAfterStart(), (std::vector<std::string>{"Create 1", "Create 1", "Finish"}));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(SupportFileTest, UploadResultsDecideBetweenAskingAgainSavingAndStopping) {
    struct Case {
        std::deque<int32_t> uploads;
        std::deque<bool> details;
        std::vector<std::string> messages;
        std::vector<std::string> calls;
    };
    const std::string more =
        "\n\nFor more information, please contact Vantrel Technical Support\n\nYou will now be "
        "able to save the file to your local system";
    // With "All Logs" chosen, the upload gets the fixed word ALLLOGS in place of a log name.
    const std::string up = "Upload info AB12 ALLLOGS";
    // Results 0 and 5 finish without a message or a save. Result 9 asks for the details and
    // repeats the upload if they are given, otherwise it saves. The remaining results save to
    // disk, and 4 does so without a message from the window.
    const Case cases[] = {
        {{0}, {}, {}, {up, "Finish"}},
        {{5}, {}, {}, {up, "Finish"}},
        {{9, 0},
         {true},
         {"You must enter a valid email address to send the support file to Vantrel"},
         {up, up, "Finish"}},
        {{9},
         {false},
         {"You must enter a valid email address to send the support file to Vantrel"},
         {up, "SaveToDisk", "Finish"}},
        {{13},
         {false},
         {"You can not upload a support file because your email address has been blocked." + more},
         {up, "SaveToDisk", "Finish"}},
        {{1},
         {},
         {"You can not upload a support file because a connection to the Internet could not be "
          "found." +
          more},
         {up, "SaveToDisk", "Finish"}},
        {{6},
         {},
         {"You can not upload a support file because the information could not be read to "
          "determine where to upload the Support File to." +
          more},
         {up, "SaveToDisk", "Finish"}},
        {{14},
         {},
         {"You can not upload a support file because your VANTRID has been blocked." + more},
         {up, "SaveToDisk", "Finish"}},
        {{4}, {}, {}, {up, "SaveToDisk", "Finish"}},
    };
    for (const Case& c : cases) {
        // One window serves the whole table, so recorded calls and prepared answers of the
        // previous case must be replaced.
        gen->calls.clear();
        gen->uploadResults = c.uploads;
        gen->details.answers = c.details;
        Fill();
        std::vector<std::string> messages;
        MsgBoxRecorder boxes([&](const MsgBoxRecord& r) {
            if (r.prompt.starts_with("Do you want to automatically")) {
                // The upload question is answered but not recorded, which leaves the messages
                // caused by the result.
                return mb::Yes;
            }
            messages.push_back(r.prompt);
            EXPECT_EQ(r.style, mb::Exclamation);
            return mb::OK;
        });
        window->cmdMakeFile_Click();
        EXPECT_EQ(messages, c.messages) << c.uploads.front();
        // Compares just the tail of the calls, as the steps of the build come before it and are
        // covered by another test.
        EXPECT_EQ(std::vector<std::string>(gen->calls.end() - c.calls.size(), gen->calls.end()),
                  c.calls)
            << c.uploads.front();
    }
}

TEST_F(SupportFileTest, TheUploadNamesTheChosenLog) {
    AddLogs(2);
    window->cboLogs->setCurrentIndex(2);
    Fill("XY");
    MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::Yes; });
    window->cmdMakeFile_Click();
    // A single chosen log is named by its list text, "Log 2", and not by its number or folder.
    EXPECT_NE(std::find(gen->calls.begin(), gen->calls.end(), "Upload info XY Log 2"),
              gen->calls.end());
}

TEST_F(SupportFileTest, EventsBecomeMessages) {
    struct Case {
        std::function<void(SupportFileGeneratorEvents&)> raise;
        std::string prompt;
        int32_t style;
    };
    const Case cases[] = {
        {[](auto& e) { e.SendFinished(); },
         "Your Support File has been successfully sent to Vantrel", mb::Information},
        {[](auto& e) { e.SendFailed(7, "no route"); },
         "There was a problem uploading the Support File - no route", mb::Exclamation},
        {[](auto& e) { e.SaveFinished("/home/a/x.zip"); },
         "Your Support File has been successfully saved to /home/a/x.zip", mb::Information},
        {[](auto& e) { e.SaveFailed("/home/a/x.zip", "Disk full"); },
         "There was a problem saving the Support File to /home/a/x.zip and the Description of "
         "the error was:\n\nDisk full",
         mb::Information},
    };
    for (const Case& c : cases) {
        MsgBoxRecorder boxes;
        // The window is itself the listener, so the events can be raised on it directly without a
        // build.
        c.raise(*window);
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.prompt;
        EXPECT_EQ(boxes.boxes()[0].prompt, c.prompt);
        EXPECT_EQ(boxes.boxes()[0].style, c.style);
    }
    MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::No; });
    bool cancel = false;
    // A warning with another number shows no box and leaves the cancel flag as it was.
    window->Warning(12, cancel);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(cancel);
    // The size warning asks the user, and No sets the flag that tells the generator to stop.
    window->Warning(kLargePackageWarning, cancel);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "Caution - this Support File is quite large and may take some time to send.\n\n"
              "Are you sure you want to continue?");
    EXPECT_TRUE(cancel);
}

// A close as the close box asks for it.
void CloseBox(QWidget* window) {
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    QApplication::instance()->notify(window, &close);
}

// Objects passed to deleteLater() normally go when control returns to the event loop. This deletes
// them at once, so a test can check whether a deletion was pending.
void RunDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SupportFileTest, TheUsersCloseIsRefusedWhileBuildingAndAllowedAfter) {
    const std::string refusal =
        "You cannot close this window while a support file is being generated/uploaded";
    gen->duringCreate = [&](SupportFileGeneratorEvents&) {
        // Escape and the close box are two ways for the user to close the window, and both are
        // refused here, hence the two refusal messages counted below.
        QTest::keyClick(window->txtReason, Qt::Key_Escape);
        CloseBox(window);
        EXPECT_TRUE(window->isVisible());
    };
    Fill();
    std::vector<std::string> prompts;
    MsgBoxRecorder boxes([&](const MsgBoxRecord& r) {
        prompts.push_back(r.prompt);
        return mb::No;
    });
    window->cmdMakeFile_Click();
    EXPECT_EQ(std::count(prompts.begin(), prompts.end(), refusal), 2);
    RunDeferredDeletes();
    // A refused close must not leave a deletion behind that would take effect after the build.
    ASSERT_TRUE(window);
    QTest::keyClick(window->txtVantrid, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    RunDeferredDeletes();
    EXPECT_FALSE(window);  // a closed window deletes itself
}

TEST_F(SupportFileTest, TheOwnersCloseDuringABuildHidesTheWindowAndDeletesItAfterTheBuild) {
    gen->duringCreate = [&](SupportFileGeneratorEvents&) {
        // A close from code is accepted even during a build. The window hides, but it must stay
        // alive until the build that is still using it has returned.
        window->close();
        EXPECT_FALSE(window->isVisible());
        RunDeferredDeletes();
        EXPECT_TRUE(window);
    };
    Fill();
    MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::No; });
    window->cmdMakeFile_Click();
    // Read before the deferred deletion runs, because the window owns the generator and takes it
    // along.
    EXPECT_EQ(gen->calls.back(), "Finish");
    RunDeferredDeletes();
    EXPECT_FALSE(window);
}

TEST_F(SupportFileTest, TypedKeysAreFilteredAndThePeriodKeepsItsTimes) {
    // Letters are turned to upper case and the hyphen is accepted. It counts towards the limit of
    // 8, so the final w is dropped.
    QTest::keyClicks(window->txtVantrid, "ab1c-xyzw");
    EXPECT_EQ(window->txtVantrid->text(), "AB1C-XYZ");  // upper case, at most 8
    QTest::keyClicks(window->txtSupportID, "12a.3-4b5678");
    EXPECT_EQ(window->txtSupportID->text(), "12345678");
    // Backspace has to pass the digit filter, or a wrong digit could not be removed.
    QTest::keyClick(window->txtSupportID, Qt::Key_Backspace);
    EXPECT_EQ(window->txtSupportID->text(), "1234567");

    window->dtpEndTime->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(18, 0), Qt::UTC));
    window->dtpEndDate->setDate(QDate(2000, 1, 5));
    // Changing the date field moves the time field to the same day and keeps its 18:00. Both parts
    // must agree, since the time field holds a full date and time.
    EXPECT_EQ(window->dtpEndTime->dateTime(), QDateTime(QDate(2000, 1, 5), QTime(18, 0), Qt::UTC));
    window->dtpStartDate->setDate(QDate(1999, 12, 31));
    EXPECT_EQ(window->dtpStartTime->dateTime(),
              QDateTime(QDate(1999, 12, 31), QTime(11, 54), Qt::UTC));
}

TEST_F(SupportFileTest, EditPersonalDetailsShowsTheGeneratorsDialog) {
    window->cmdEditPerson->click();
    // The dialog is opened as modal and gets the button face colour as its background, just as
    // when a build finds details missing.
    EXPECT_EQ(gen->details.calls, (std::vector<std::string>{"1 " + std::to_string(kButtonFace)}));
}

}  // namespace
}  // namespace corvane
