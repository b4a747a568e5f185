// Tests of the older support-file builder: the file list of a period, the package name, the
// build location and its free-space check, and whole Make File runs that zip, upload or move
// the package.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <filesystem>
#include <map>

#include "common/FileHelpers.h"
#include "common/RegistryHelpers.h"
#include "common/progress.h"
#include "platform/clock.h"
#include "platform/filetree.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "support/SharedProgressWindow.h"
#include "support/SupportContactDetails.h"
#include "support/SupportSettings.h"
#include "support/ZipItems.h"
#include "support/frmSupportFileOld.h"
#include "support/frmSupportPersonalDetails.h"
#include "support/frmZipStatus.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"
#include "tests/support_files/fake_servers.h"
#include "tests/support_files/fakes.h"
#include "tests/support_files/zipread.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using platform::HKEY_LOCAL_MACHINE;
using test::FileExists;
using test::TempDir;
using test::WriteFile;

std::map<std::string, std::string> ReadZip(const std::string& path) {
    return test::ReadZip(path, true);
}

// Name and email are the two details the suite depends on. Deleting the name makes the window open
// the details dialog as it is built, and deleting the email makes Make File ask for the details
// before it builds.
void SetContactDetails() {
    SaveRegString(HKEY_LOCAL_MACHINE, kSupportRegKey, "Fullname", "Ann Smith", "");
    SaveRegString(HKEY_LOCAL_MACHINE, kSupportRegKey, "Email", "ann@example.com", "");
}

// The fixture holds the clock, the settings folder, the host and the recording progress window,
// and these outlive the windows that tests create from them. Tests change log or chosenFolders
// first and then act, since both are read late: log when Window() runs, chosenFolders when the
// chooser is called.
class SupportFileOldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetContactDetails();
        // The space and brackets are there for the package name, which drops them and gives
        // Studio1FM.
        log.Name = "Studio 1 (FM)";
        log.logPath = "/logs/L1";
        // Four segments of 900 seconds fill the 3600 seconds of an hour. Tests that change one of
        // the two values must change the other with it.
        log.NumLogSegmentsPerHour = 4;
        log.LogSegmentLength = 900;
        host.logs[1] = log;
    }
    std::unique_ptr<frmSupportFileOld> Window() {
        // Copied again here because a test may have changed log since SetUp, and the window works
        // from the host's entry.
        host.logs[1] = log;
        auto w = std::make_unique<frmSupportFileOld>(host, nullptr, &progress);
        // Stands in for the folder dialog, which would block the test. Folders are handed out in
        // order, and an empty string means the user cancelled. Once the list is used up, further
        // calls count as cancelled too.
        w->chooseFolder = [this](QWidget*, const std::string& title, bool newStyle) {
            chooserCalls.push_back(title + (newStyle ? " new" : " classic"));
            if (chosenFolders.empty()) {
                return std::string();
            }
            std::string folder = chosenFolders.front();
            chosenFolders.erase(chosenFolders.begin());
            return folder;
        };
        return w;
    }
    void Period(frmSupportFileOld& w, int startDay, QTime start, int endDay, QTime end) {
        // Day 36526 is 1 January 2000, so the difference is the number of days to add: 36527 gives
        // 2 January.
        w.dtpStartDate->setDate(QDate(2000, 1, 1).addDays(startDay - 36526));
        w.dtpStartTime->setTime(start);
        w.dtpEndDate->setDate(QDate(2000, 1, 1).addDays(endDay - 36526));
        w.dtpEndTime->setTime(end);
    }
    std::vector<std::string> Items(frmSupportFileOld& w) {
        return SplitQuotedItems(w.BuildFileList());
    }

    // Noon on 1 January 2000. The fixed time is what makes the default period and names such as
    // Cv_Studio1FM_20000101_120000.ZIP predictable.
    platform::TestClock clock{36526, 12 * 3600.0};
    test::ScopedSettingsFolder settings;
    test::FakeHost host;
    test::RecordingProgressWindow progress;
    SupportLogDetails log;
    std::vector<std::string> chosenFolders;
    std::vector<std::string> chooserCalls;
};

TEST_F(SupportFileOldTest, OpensOnTheFirstLogAndNow) {
    host.logs[2] = SupportLogDetails{"Second", "/logs/L2", 1, 3600};
    auto w = Window();
    EXPECT_EQ(w->windowTitle(), "Vantrel Support File");
    ASSERT_EQ(w->cboSelectLog->count(), 2);
    EXPECT_EQ(w->cboSelectLog->currentText(), "Studio 1 (FM)");
    EXPECT_EQ(w->dtpStartDate->date(), QDate(2000, 1, 1));
    EXPECT_EQ(w->dtpEndTime->time(), QTime(12, 0));
    EXPECT_EQ(w->chkDataOnly->text(), "Send Data Only (no audio) ");
    EXPECT_TRUE(w->cmdMakeFile->isEnabled());
    host.logs.clear();
    // A second window is needed because the first one filled its list when it was built and would
    // not show the emptied host.
    frmSupportFileOld empty(host, nullptr, &progress);
    EXPECT_EQ(empty.cboSelectLog->count(), 0);
    EXPECT_FALSE(empty.cmdMakeFile->isEnabled());  // nothing to build without a log
}

TEST_F(SupportFileOldTest, IncompleteContactDetailsAreAskedForWhenTheWindowOpens) {
    DeleteRegValue(HKEY_LOCAL_MACHINE, kSupportRegKey, "Fullname");
    QWidget main;
    main.setGeometry(200, 200, 600, 400);
    host.mainWindow = &main;
    bool asked = false;
    // Queued before Window() is called, because the constructor stays inside the modal dialog's
    // own event loop until the dialog closes. The timer fires in that loop and is what ends it.
    QTimer::singleShot(0, [&] {
        auto* details = qobject_cast<frmSupportPersonalDetails*>(QApplication::activeModalWidget());
        ASSERT_NE(details, nullptr);
        asked = true;
        const QPoint offset = details->frameGeometry().center() - main.frameGeometry().center();
        // The distance is the horizontal plus the vertical offset, so 2 pixels off in both
        // directions still passes. This leaves room for rounding and window frames.
        EXPECT_LE(offset.manhattanLength(), 4);  // centred over the main window
        // Just the company is typed while the full name stays deleted, and the details count as
        // complete afterwards.
        details->txtCompany->setText("Radio One");
        details->cmdOK->click();
    });
    auto w = Window();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(ContactInfoIncomplete());
}

TEST_F(SupportFileOldTest, OneSegmentListsItsAudioAndDataFiles) {
    auto w = Window();
    // One minute inside the quarter hour from 10:00 to 10:15, which is segment AA of hour 10. In
    // 3652610AA the first five digits are the day, the next two the hour and the letters the
    // segment.
    Period(*w, 36526, QTime(10, 5), 36526, QTime(10, 6));
    const std::string d = "/logs/L1";
    EXPECT_EQ(Items(*w),
              (std::vector<std::string>{GetWindowsFolderPath() + "/halvard.ini", d + "/*.*",
                                        d + "/AUDIO/36526/3652610AA.WAV", d + "/DATA/3652610AA.*",
                                        d + "/AUDIO/3652610A.WAV", d + "/DATA/00-01-01.*",
                                        d + "/DATA/3652610A.*"}));
    // The upper bound is 0 although one segment is listed, and the display still moves on to 1.
    // The full hour in the next test gets an upper bound of 4.
    EXPECT_EQ(progress.calls,
              (std::vector<std::string>{"caption Generating file list...", "colour 1 16711680",
                                        "range 0 0", "display 0", "show", "display 1", "unload"}));
}

// Builds the same hour twice, with and without audio, and compares the two lists, so the test does
// not depend on the exact items in them.
TEST_F(SupportFileOldTest, DataOnlyLeavesOutTheAudioButNotTheDataOrTheCount) {
    auto w = Window();
    Period(*w, 36526, QTime(10, 0), 36526, QTime(11, 0));
    const std::vector<std::string> all = Items(*w);
    const std::vector<std::string> allProgress = progress.calls;
    // The recorder keeps adding to one list, so the calls of the first build must go before the
    // second is compared with them.
    progress.calls.clear();
    w->chkDataOnly->setChecked(true);
    const std::vector<std::string> data = Items(*w);
    EXPECT_EQ(progress.calls, allProgress);
    EXPECT_EQ(allProgress[2], "range 0 4");
    std::vector<std::string> withoutAudio;
    // Keeps the order of the full list, so the comparison below also fails if leaving out audio
    // reorders the remaining items.
    std::copy_if(all.begin(), all.end(), std::back_inserter(withoutAudio),
                 [](const std::string& i) { return !i.ends_with(".WAV"); });
    EXPECT_EQ(data, withoutAudio);
    // Four segments start between 10:00 and 10:45 and each brings two WAV names, one with a
    // two-letter and one with a one-letter ending. A period that ends at 11:00 sharp does not take
    // in the segment starting then, which would make 10.
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const std::string& i) { return i.ends_with(".WAV"); }),
              8);
}

TEST_F(SupportFileOldTest, PeriodsAcrossHoursAndMidnightAndBackwards) {
    struct Case {
        int16_t perHour;
        int startDay;
        QTime start;
        int endDay;
        QTime end;
        std::vector<std::string> audio;  // the two-letter audio items, folder left out
        int hourPatterns;
    };
    // Quarter hours first: 23:50 lies in the fourth one, AD, and 0:10 in AA of the next day's
    // folder. An end before the start still gives the segment of the start, 10:20 in AB. With 120
    // segments of 30 seconds, 10:59:40 is 3580 seconds into the hour, index 119, which is 4 * 26 +
    // 15 and so EP.
    const Case cases[] = {
        {4,
         36526,
         QTime(23, 50),
         36527,
         QTime(0, 10),
         {"AUDIO/36526/3652623AD.WAV", "AUDIO/36527/3652700AA.WAV"},
         2},
        {4, 36526, QTime(10, 20), 36526, QTime(10, 0), {"AUDIO/36526/3652610AB.WAV"}, 1},
        {12, 36526, QTime(10, 0), 36526, QTime(11, 0), {}, 1},
        {120,
         36526,
         QTime(10, 59, 40),
         36526,
         QTime(11, 0, 1),
         {"AUDIO/36526/3652610EP.WAV", "AUDIO/36526/3652611AA.WAV"},
         2},
    };
    for (const Case& c : cases) {
        log.NumLogSegmentsPerHour = c.perHour;
        // Keeps length and count in step: 900 seconds for 4 segments, 300 for 12 and 30 for 120.
        log.LogSegmentLength = static_cast<int16_t>(3600 / c.perHour);
        auto w = Window();
        Period(*w, c.startDay, c.start, c.endDay, c.end);
        std::vector<std::string> audio;
        int hourPatterns = 0;
        for (const std::string& item : Items(*w)) {
            // The slash count picks out the names inside a day folder.
            // /logs/L1/AUDIO/36526/3652610AA.WAV has five slashes, while the one-letter name
            // directly under AUDIO has four.
            if (item.find("/AUDIO/365") != std::string::npos &&
                item.find("/AUDIO/") + 13 < item.size() && item.ends_with(".WAV") &&
                std::count(item.begin(), item.end(), '/') == 5) {
                audio.push_back(item.substr(std::string("/logs/L1/").size()));
            }
            // Adds one for a data pattern ending in AA. Such a pattern is listed once per hour
            // touched, whatever the segment: 10:59:40 to 11:00:01 gives two, though its first
            // segment is EP.
            hourPatterns += item.ends_with("AA.*");
        }
        // The twelve names are not written out in the table. Their count and the last letter pair,
        // AL for the twelfth segment, stand for the whole run.
        if (c.perHour == 12) {
            EXPECT_EQ(audio.size(), 12u);
            EXPECT_EQ(audio.back(), "AUDIO/36526/3652610AL.WAV");
        } else {
            EXPECT_EQ(audio, c.audio) << c.perHour;
        }
        EXPECT_EQ(hourPatterns, c.hourPatterns) << c.perHour;
    }
}

TEST_F(SupportFileOldTest, PackageNamesKeepOnlyLettersAndDigitsOfTheLogName) {
    auto w = Window();
    // Set after the window was built, so the expected 130405 shows that the name takes the time of
    // the call and not of the opening.
    clock.Set(36526, 13 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(w->MakeZipName(), "Cv_Studio1FM_20000101_130405.ZIP");
}

TEST_F(SupportFileOldTest, BuildLocationIsCheckedAgainstTheFreeSpaceOfItsVolume) {
    TempDir dir;
    WriteFile(dir.file("a.bin"), std::string(1000, 'a'));
    WriteFile(dir.file("b.bin"), std::string(234, 'b'));
    std::string items;
    AppendItem(items, dir.file("*.bin"));
    // The pattern above already matches this file. The space needed is 1000 + 234 = 1234 bytes,
    // where counting it twice would give 2234.
    AppendItem(items, dir.file("a.bin"));  // counted once
    auto w = Window();
    std::vector<std::string> asked;
    w->freeBytesOf = [&](const std::string& folder) {
        asked.push_back(folder);
        // One byte too few for any folder but big, and exactly enough for big. This pins both
        // sides of the limit: 1233 is refused and 1234 is accepted.
        return folder == dir.file("big") ? 1234.0 : 1233.0;
    };
    fs::create_directories(dir.file("big"));
    // The first chooser call is cancelled, which leads to the cancel question. The answer No opens
    // the chooser again, and the second call returns the folder with enough space.
    chosenFolders = {"", dir.file("big")};
    std::vector<std::string> prompts;
    MsgBoxRecorder boxes([&](const MsgBoxRecord& r) {
        prompts.push_back(r.prompt);
        return mb::No;  // do not cancel
    });
    const std::string path = w->GetBuildLocation(items);
    EXPECT_EQ(GetFolderFromPath(path), dir.file("big"));
    EXPECT_TRUE(path.ends_with(".ZIP"));
    // The file already exists before anything is zipped, because the location is reserved by
    // creating it.
    EXPECT_TRUE(FileExists(path));
    // The package can hold contact details and settings, so the reserved file must be readable and
    // writable by its owner alone.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(prompts, (std::vector<std::string>{
                           "There is not enough disk space to build the zip file.\r\nPlease "
                           "select a location with at least 1234 bytes free",
                           "Are you sure that you want to cancel the Support File?"}));
    EXPECT_EQ(chooserCalls, (std::vector<std::string>{"Select a build location: classic",
                                                      "Select a build location: classic"}));
    // Two checks, the default folder first and then the chosen one. The cancelled chooser call
    // causes no check of its own.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], dir.file("big"));
    // Only the chosen build file is left; the refused reservation is gone.
    EXPECT_FALSE(FileExists(asked[0] + "/" + fs::path(path).filename().string()));
}

TEST_F(SupportFileOldTest, GivingUpTheBuildLocationLeavesNothingBehind) {
    TempDir temp;
    // Points the default build location at an empty folder of the test's own, so a leftover file
    // would show up in the last check.
    test::ScopedEnv tmpdir("TMPDIR", temp.path());
    auto w = Window();
    // An empty item list needs 0 bytes, which even a full disk could offer. A negative figure
    // makes the check fail all the same.
    w->freeBytesOf = [&](const std::string&) { return -1.0; };
    MsgBoxRecorder boxes([](const MsgBoxRecord& r) {
        return r.prompt.starts_with("Are you sure") ? mb::Yes : mb::OK;
    });
    EXPECT_EQ(w->GetBuildLocation(""), "");
    // One box reports the missing space. The other asks about cancelling, after the chooser, which
    // has no folders here, returns an empty string.
    EXPECT_EQ(boxes.boxes().size(), 2u);
    EXPECT_TRUE(fs::is_empty(temp.path()));
}

// Whole Make File runs on a real log folder.
class MakeFileTest : public SupportFileOldTest {
  protected:
    // The base SetUp fills log first and its path is then replaced by a real folder. Ready()
    // passes the change on, because Window() copies log into the host.
    void SetUp() override {
        SupportFileOldTest::SetUp();
        const std::string d = dir.file("log");
        fs::create_directories(d + "/AUDIO/36526");
        fs::create_directories(d + "/DATA");
        // Holds a password so that the finished package can be checked for its masked form.
        WriteFile(d + "/Corvane.ini", "[DAB]\r\nPassServicePass=abc\r\n");
        WriteFile(d + "/AUDIO/36526/3652610AA.WAV", std::string(5000, 'w'));
        WriteFile(d + "/DATA/3652610AA.LOG", "log");
        WriteFile(d + "/DATA/3652611AA.LOG", "outside the period");
        // The settings folder plays the part of the Windows folder, which is where the file list
        // looks for halvard.ini.
        WriteFile(settings.file("halvard.ini"), "[General]\r\nLogCount=1\r\n");
        log.logPath = d;
        // Must exist even in runs that save nothing, since Saved() iterates over it and the
        // directory iterator throws on a missing folder.
        fs::create_directories(dir.file("saved"));
    }
    std::unique_ptr<frmSupportFileOld> Ready() {
        auto w = Window();
        Period(*w, 36526, QTime(10, 5), 36526, QTime(10, 6));
        w->txtEngineerRef->setText("REF-7");
        // Large enough to pass the space check at the first folder, so a chooser call recorded in
        // these tests comes from saving and not from the build location.
        w->freeBytesOf = [](const std::string&) { return 1e12; };
        return w;
    }
    // Directory order is unspecified. The tests therefore compare a list of one name at most, or
    // just the number of names.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }
    std::vector<std::string> Saved() const { return Names(dir.file("saved")); }
    // What the build left in the temporary folder.
    std::vector<std::string> Left() const { return Names(temp.path()); }

    TempDir dir;
    TempDir temp;
    // Declared after temp because its initializer reads the path of that folder, and members are
    // built in order of declaration.
    test::ScopedEnv tmpdir{"TMPDIR", temp.path()};
};

TEST_F(MakeFileTest, DecliningTheUploadMovesTheZipIntoTheChosenFolder) {
    auto w = Ready();
    chosenFolders = {"", "", dir.file("saved")};  // asked again until a folder is chosen
    std::vector<std::string> prompts;
    MsgBoxRecorder boxes([&](const MsgBoxRecord& r) {
        prompts.push_back(r.prompt);
        EXPECT_EQ(r.style, mb::YesNo);
        return mb::No;
    });
    w->cmdMakeFile_Click();
    // A single box for three chooser calls: after a declined upload, an empty choice leads
    // straight back to the chooser without a cancel question.
    EXPECT_EQ(prompts, (std::vector<std::string>{
                           "The Support File is complete.\r\nWould you like to upload it to "
                           "Vantrel?"}));
    EXPECT_EQ(chooserCalls.size(), 3u);
    EXPECT_EQ(chooserCalls[0], "Select save location: new");
    EXPECT_EQ(Saved(), (std::vector<std::string>{"Cv_Studio1FM_20000101_120000.ZIP"}));
    const auto entries = ReadZip(dir.file("saved/Cv_Studio1FM_20000101_120000.ZIP"));
    EXPECT_EQ(entries.at("halvard.ini"), "[General]\r\nLogCount=1\r\n");
    // The password value is replaced by eight asterisks although the original has three
    // characters, so its length does not show either.
    EXPECT_EQ(entries.at("Corvane.ini"), "[DAB]\r\nPassServicePass=********\r\n");
    EXPECT_EQ(entries.at("3652610AA.WAV"), std::string(5000, 'w'));
    EXPECT_EQ(entries.at("3652610AA.LOG"), "log");
    EXPECT_EQ(entries.count("3652611AA.LOG"), 0u);
    // One line per detail, with an empty line for a detail that is not set. The engineer reference
    // comes last.
    EXPECT_EQ(entries.at(kContactFileName),
              "Ann Smith\r\n\r\n\r\nann@example.com\r\n\r\n\r\n\r\nSupport Engineer Reference: "
              "REF-7\r\n");
    EXPECT_TRUE(Left().empty());  // the contact file is deleted, the zip moved
    // Five entries: the two ini files, the WAV, the LOG and the contact file. The item counter
    // below ends on the total, so it counts from one.
    EXPECT_EQ(w->ZipItemCount(), static_cast<int16_t>(entries.size()));
    EXPECT_EQ(w->ZipItem(), w->ZipItemCount());
}

TEST_F(MakeFileTest, ASentPackageStaysAtTheBuildPath) {
    test::FakeFtpServer ftp;
    test::FakeHttpServer http(
        "Corvane3=127.0.0.1/in\r\nWarningFileSize=100\r\nMaxFileSize=100\r\n");
    // The upload settings must name both local servers before Make File runs. The HTTP server
    // answers with the destination, whose part after the slash becomes the FTP folder /in.
    platform::WritePrivateProfileString("Upload", "Server", http.httpBase(), kSupportSettingsFile);
    platform::WritePrivateProfileString("Upload", "FtpPort", std::to_string(ftp.port()),
                                        kSupportSettingsFile);
    auto w = Ready();
    std::vector<std::string> prompts;
    MsgBoxRecorder boxes([&](const MsgBoxRecord& r) {
        prompts.push_back(r.prompt);
        return mb::Yes;
    });
    w->cmdMakeFile_Click();
    EXPECT_EQ(prompts.back(), "Support file sent.");
    ASSERT_EQ(ftp.uploads().size(), 1u);
    EXPECT_EQ(ftp.uploads()[0].folder, "/in");
    EXPECT_EQ(ftp.uploads()[0].name, "Cv_Studio1FM_20000101_120000.ZIP");
    const std::vector<std::string> left = Left();
    // Just the zip remains, because the contact file is removed after zipping and a sent package
    // is not moved.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(ReadZip(temp.file(left[0])).size(), 5u);
    EXPECT_TRUE(chooserCalls.empty());
    EXPECT_EQ(progress.calls.back(), "unload");
    // The second to last call: the bar is filled to 100 before the progress window is unloaded.
    EXPECT_EQ(progress.calls.end()[-2], "display 100");
}

TEST_F(MakeFileTest, AFailedUploadOffersTheSaveWithTheCancelQuestion) {
    auto w = Ready();  // no support web server set: the upload fails
    std::vector<std::string> prompts;
    MsgBoxRecorder boxes([&](const MsgBoxRecord& r) {
        prompts.push_back(r.prompt);
        return mb::Yes;
    });
    w->cmdMakeFile_Click();
    // With Yes to each box, the upload is tried and fails, and the empty chooser result then
    // brings up the cancel question. That question does not appear when the user declined the
    // upload.
    EXPECT_EQ(prompts, (std::vector<std::string>{
                           "The Support File is complete.\r\nWould you like to upload it to "
                           "Vantrel?",
                           "There was a problem uploading the support file.\r\nPlease choose a "
                           "location to save to.",
                           "Are you sure you want to cancel this support file?"}));
    EXPECT_EQ(chooserCalls, (std::vector<std::string>{"Select save location: new"}));
    EXPECT_TRUE(Saved().empty());
    EXPECT_EQ(Left().size(), 1u);  // the zip file stays at the build path
}

TEST_F(MakeFileTest, CancellingTheZipEndsMakeFileWithoutAPackage) {
    auto w = Ready();
    // Queues itself again until the zip status window exists, as its time of appearance is not
    // known beforehand. The function refers to itself, so it has to stay in scope until Make File
    // has returned.
    std::function<void()> pressCancel = [&] {
        if (frmZipStatus* status = w->ZipStatusWindow()) {
            status->cmdCancel->click();
        } else {
            QTimer::singleShot(0, pressCancel);
        }
    };
    QTimer::singleShot(0, pressCancel);
    MsgBoxRecorder boxes;
    w->cmdMakeFile_Click();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(chooserCalls.empty());
    // The counter stopped short of the last item, which shows that the cancel arrived during the
    // zip and not after it.
    EXPECT_LT(w->ZipItem(), w->ZipItemCount());
    EXPECT_TRUE(Left().empty());
}

TEST_F(MakeFileTest, ClosingDuringTheZipHidesTheWindowAndDeletesItAfterMakeFile) {
    // Ownership is released because a closed window deletes itself, and a unique_ptr would delete
    // it a second time. QPointer turns null on deletion, which the checks below rely on.
    QPointer<frmSupportFileOld> w = Ready().release();
    std::function<void()> closeIt = [&] {
        if (w->ZipStatusWindow() != nullptr) {
            w->close();
            EXPECT_FALSE(w->isVisible());
            // Carries out pending deletions at once. The window must survive this, since its Make
            // File method is still running further up the stack.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_TRUE(w);
        } else {
            QTimer::singleShot(0, closeIt);
        }
    };
    w->show();
    QTimer::singleShot(0, closeIt);
    chosenFolders = {dir.file("saved")};
    MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::No; });
    w->cmdMakeFile_Click();
    EXPECT_EQ(Saved().size(), 1u);  // the run went on to its end
    // After the run the deletion has been requested, and this call performs it without an event
    // loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

TEST_F(MakeFileTest, IncompleteContactDetailsAreAskedForFirst) {
    auto w = Ready();
    // Deleted after Ready(), because a window built with incomplete details would open the dialog
    // in its constructor, before the timer below is set.
    DeleteRegValue(HKEY_LOCAL_MACHINE, kSupportRegKey, "Email");
    QTimer::singleShot(0, [] {
        auto* details = qobject_cast<frmSupportPersonalDetails*>(QApplication::activeModalWidget());
        ASSERT_NE(details, nullptr);
        details->cmdCancel->click();
    });
    MsgBoxRecorder boxes;
    w->cmdMakeFile_Click();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "You must complete the personal information form.");
    EXPECT_EQ(boxes.boxes()[0].style, mb::Information);
    EXPECT_TRUE(progress.calls.empty());  // nothing was built
}

TEST(ProgressFormWindow, LoadsOnFirstUseShowsOwnedAndGoesWhenUnloadedOrWithItsOwner) {
    ProgressFormWindow window;
    EXPECT_EQ(window.Window(), nullptr);
    window.SetCaption("Generating file list...");
    ASSERT_NE(window.Window(), nullptr);
    // Setting the caption creates the window but does not show it. That happens in Show(), which
    // also ties it to its owner.
    EXPECT_FALSE(window.Window()->isVisible());
    auto owner = std::make_unique<QWidget>();
    owner->setGeometry(100, 100, 400, 300);
    owner->show();
    window.SetRange("0", "10");
    window.SetDisplay("5");
    window.Show(owner.get());
    EXPECT_TRUE(window.Window()->isVisible());
    // A child widget would normally be drawn inside its parent. This one has the owner as parent
    // and is still a window of its own.
    EXPECT_TRUE(window.Window()->isWindow());
    EXPECT_EQ(window.Window()->parentWidget(), owner.get());
    window.Unload();
    EXPECT_EQ(window.Window(), nullptr);
    window.SetCaption("again");
    window.Show(owner.get());
    // Deleting the owner deletes its child windows as well. The holder must notice this and report
    // null instead of keeping a dangling pointer, and the Unload() that follows must cope with
    // having no window.
    owner.reset();  // the owner takes its progress window with it
    EXPECT_EQ(window.Window(), nullptr);
    window.Unload();
}

TEST_F(SupportFileOldTest, WithoutAGivenProgressWindowItsOwnIsUnloadedAfterTheList) {
    // Built directly, as Window() would pass in the recorder. The host already has its log from
    // SetUp.
    frmSupportFileOld w(host);
    w.BuildFileList();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The qualified name is needed because the fixture's member progress hides the class of
        // the same name.
        EXPECT_EQ(dynamic_cast<corvane::progress*>(top), nullptr);
    }
}

}  // namespace
}  // namespace corvane
