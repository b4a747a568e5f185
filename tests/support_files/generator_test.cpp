// Tests of the support-file generator: what a package holds (read back through libzip), its
// events, cancelling, saving, and the upload against local peers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <map>

#include "common/RegistryHelpers.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/syscolor.h"
#include "support/SupportContactDetails.h"
#include "support/SupportFileGenerator.h"
#include "support/SupportSettings.h"
#include "support/frmSupportPersonalDetails.h"
#include "tests/support/testsupport.h"
#include "tests/support_files/fake_servers.h"
#include "tests/support_files/zipread.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using platform::HKEY_LOCAL_MACHINE;
using test::FileExists;
using test::ReadZip;
using test::TempDir;
using test::WriteFile;

// Records the events as lines and answers the questions.
class Events : public SupportFileGeneratorEvents {
  public:
    void CreateStarted() override { log.push_back("CreateStarted"); }
    // Percentages go into their own list, so the tests can compare log exactly without knowing how
    // many progress reports there are. The answer is set again on each report.
    void CreateProgress(int32_t percent, bool& cancel) override {
        percents.push_back(percent);
        cancel = cancelCreate;
    }
    void CreateFinished(const std::string&) override { log.push_back("CreateFinished"); }
    void CreateFailed(int32_t, const std::string& d) override {
        log.push_back("CreateFailed " + d);
    }
    void SendStarted() override { log.push_back("SendStarted"); }
    void SendProgress(int32_t percent, bool& cancel) override {
        sendPercents.push_back(percent);
        cancel = cancelSend;
    }
    void SendFinished() override { log.push_back("SendFinished"); }
    void SendFailed(int32_t, const std::string& d) override { log.push_back("SendFailed " + d); }
    void Warning(int32_t code, bool& cancel) override {
        // The comparison is logged as a number: "Warning 1" for the large package code, "Warning
        // 0" for another one.
        log.push_back("Warning " + std::to_string(code == kLargePackageWarning));
        cancel = declineWarning;
    }
    void SaveFinished(const std::string& p) override { log.push_back("SaveFinished " + p); }
    void SaveFailed(const std::string& p, const std::string& d) override {
        log.push_back("SaveFailed " + p + ": " + d);
    }

    std::vector<std::string> log;
    std::vector<int32_t> percents;
    std::vector<int32_t> sendPercents;
    bool cancelCreate = false;
    bool cancelSend = false;
    bool declineWarning = false;
};

// Gives each test a small log folder, a settings file and a registry value to pack, two of them
// holding passwords that must come out masked. Contact details are left unset, so a test that
// needs a package calls SetContact before Create.
class GeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        generator.setListener(&events);
        // The folder isn't created here; the saving test makes it itself.
        generator.SaveFolder = dir.file("saved");
        fs::create_directories(dir.file("log/DATA"));
        WriteFile(dir.file("log/Corvane.ini"), "[DAB]\r\nPassServicePass=abc\r\n");
        WriteFile(dir.file("log/DATA/3652610AA.LOG"), "text");
        WriteFile(settings.file("halvard.ini"), "[General]\r\nLogCount=1\r\n");
        SaveRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vantrel\\Corvane v3", "LockPass", "h", "");
    }
    // A name and an e-mail are the least that counts as complete. Another address can be passed to
    // replace the e-mail.
    void SetContact(const char* email = "ann@example.com") {
        SaveRegString(HKEY_LOCAL_MACHINE, kSupportRegKey, "Fullname", "Ann Smith", "");
        SaveRegString(HKEY_LOCAL_MACHINE, kSupportRegKey, "Email", email, "");
    }
    // NewPackage and PreparePackage come before the texts and files, since a new package starts
    // empty. Nothing is built until Create.
    void Prepare() {
        generator.NewPackage();
        generator.PreparePackage();
        generator.setSupportTag("[VNT123]");
        generator.setTitle("Corvane Server v3.0.0 Support File");
        generator.setReason("It stopped\r\nat noon");
        generator.AddFile(settings.file("halvard.ini"));
        generator.AddRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vantrel");
        // This pattern covers the files directly in log, here Corvane.ini. The DATA folder below
        // it needs the pattern of its own that follows, where ? stands for the last letter of
        // 3652610AA.
        generator.AddFile(dir.file("log/*.*"));
        generator.AddFile(dir.file("log/DATA/3652610A?.*"));
    }

    test::ScopedSettingsFolder settings;
    // The time is in seconds: 3723 = 3600 + 120 + 3. Being fixed, it makes the creation time and
    // the file names predictable.
    platform::TestClock clock{36526, 3723.0};  // 1 January 2000 01:02:03
    TempDir dir;
    // Declared before the generator, so it is destroyed after it and the listener pointer stays
    // valid for the generator's whole life.
    Events events;
    SupportFileGenerator generator;
};

TEST_F(GeneratorTest, WithoutContactDetailsNothingIsBuilt) {
    Prepare();
    EXPECT_EQ(generator.Create(true), createresult::DetailsMissing);
    // The refusal comes before CreateStarted, so the listener hears nothing and the return value
    // alone tells the caller.
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(generator.PackagePath(), "");
}

TEST_F(GeneratorTest, PersonalDetailsAreEditedInTheContactDetailsWindow) {
    // Cancel has to come first: once the confirmed round has stored the details, they would no
    // longer be incomplete in a cancelled one.
    for (bool confirm : {false, true}) {
        // EditDetails blocks until its window closes, so the clicks are queued beforehand. The
        // zero timer fires when the window's own event loop runs, and by then it is the active
        // modal widget.
        QTimer::singleShot(0, [confirm] {
            auto* details =
                qobject_cast<frmSupportPersonalDetails*>(QApplication::activeModalWidget());
            ASSERT_NE(details, nullptr);
            // The colour passed to EditDetails must arrive as the window's background.
            EXPECT_EQ(details->palette().color(QPalette::Window),
                      platform::ToQColor(platform::RGBColour(1, 2, 3)));
            details->txtContactName->setText("Ann Smith");
            details->txtEmail->setText("ann@example.com");
            (confirm ? details->cmdOK : details->cmdCancel)->click();
        });
        EXPECT_EQ(generator.PersonalDetails().EditDetails(true, platform::RGBColour(1, 2, 3)),
                  confirm);
        EXPECT_EQ(ContactInfoIncomplete(), !confirm);
    }
}

TEST_F(GeneratorTest, APackageHoldsTheFilesTheRegistryBranchAndTheDescription) {
    SetContact();
    Prepare();
    // ASSERT, because without a package the rest of the test has nothing to read.
    ASSERT_EQ(generator.Create(true), createresult::Ready);
    EXPECT_EQ(events.log, (std::vector<std::string>{"CreateStarted", "CreateFinished"}));
    ASSERT_FALSE(events.percents.empty());
    EXPECT_EQ(events.percents.back(), 100);
    // Progress may repeat a value but must not go backwards, even across the different parts of
    // the package.
    EXPECT_TRUE(std::is_sorted(events.percents.begin(), events.percents.end()));
    const auto entries = ReadZip(generator.PackagePath());
    // Three files, namely halvard.ini, Corvane.ini and the LOG file, plus Registry.reg and
    // SupportInfo.txt.
    EXPECT_EQ(entries.size(), 5u);
    // Entries carry the full path without its leading slash, so /tmp/x/halvard.ini would be stored
    // as tmp/x/halvard.ini. substr(1) makes the same name.
    EXPECT_EQ(entries.at(settings.file("halvard.ini").substr(1)), "[General]\r\nLogCount=1\r\n");
    EXPECT_EQ(entries.at(dir.file("log/Corvane.ini").substr(1)),
              "[DAB]\r\nPassServicePass=********\r\n");
    EXPECT_EQ(entries.at(dir.file("log/DATA/3652610AA.LOG").substr(1)), "text");
    const std::string& reg = entries.at("Registry.reg");
    // The branch was added as SOFTWARE\Vantrel, so the key below it has to be exported as well,
    // with LockPass masked and ordinary values readable.
    EXPECT_NE(reg.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\Corvane v3]"), std::string::npos);
    EXPECT_NE(reg.find("\"LockPass\"=\"********\""), std::string::npos);
    EXPECT_NE(reg.find("\"Fullname\"=\"Ann Smith\""), std::string::npos);
    const std::string& info = entries.at("SupportInfo.txt");
    for (const char* part :
         {"Corvane Server v3.0.0 Support File\r\n", "Support Tag: [VNT123]\r\n",
          "Created: 2000-01-01 01:02:03\r\n", "Fullname: Ann Smith\r\n",
          "Email: ann@example.com\r\n", "Reason:\r\nIt stopped\r\nat noon\r\n"}) {
        // The whole text is streamed with the missing part, so a failure shows what was written
        // instead.
        EXPECT_NE(info.find(part), std::string::npos) << part << " in " << info;
    }
}

TEST_F(GeneratorTest, EachBuildStartsEmptyAndFinishRemovesTheWorkingCopy) {
    SetContact();
    Prepare();
    ASSERT_EQ(generator.Create(false), createresult::Ready);
    const std::string first = generator.PackagePath();
    // Starting a new package deletes the previous working copy and also forgets the files and keys
    // added for it, which the entry count below proves.
    generator.NewPackage();
    EXPECT_FALSE(FileExists(first));
    generator.PreparePackage();
    ASSERT_EQ(generator.Create(true), createresult::Ready);
    const auto entries = ReadZip(generator.PackagePath());
    EXPECT_EQ(entries.size(), 1u);  // only the description: no files, no registry keys
    EXPECT_EQ(entries.count("SupportInfo.txt"), 1u);
    const std::string second = generator.PackagePath();
    // Finish deletes the working copy and clears the path, so no caller is left holding the name
    // of a deleted file.
    generator.Finish();
    EXPECT_FALSE(FileExists(second));
    EXPECT_EQ(generator.PackagePath(), "");
}

TEST_F(GeneratorTest, ACancelledCreateReportsItAndLeavesNoPackage) {
    SetContact();
    Prepare();
    // The listener says yes to cancelling at each progress report, so the build stops at the first
    // one. It ends in CreateFailed, not CreateFinished, and the path stays empty.
    events.cancelCreate = true;
    EXPECT_EQ(generator.Create(true), createresult::Cancelled);
    EXPECT_EQ(events.log, (std::vector<std::string>{
                              "CreateStarted", "CreateFailed The Support File was cancelled"}));
    EXPECT_EQ(events.percents.size(), 1u);  // cancelled at its first progress report
    EXPECT_EQ(generator.PackagePath(), "");
}

TEST_F(GeneratorTest, SavingMovesThePackageUnderAFreeName) {
    SetContact();
    Prepare();
    ASSERT_EQ(generator.Create(true), createresult::Ready);
    const std::string work = generator.PackagePath();
    fs::create_directories(dir.file("saved"));
    // Takes the very name that the fixed clock gives, so saving has to choose the next one, ending
    // in _2, and leave this file untouched.
    WriteFile(dir.file("saved/CorvaneSupport_20000101_010203.zip"), "an earlier one");
    generator.SaveToDisk();
    const std::string target = dir.file("saved/CorvaneSupport_20000101_010203_2.zip");
    EXPECT_EQ(events.log.back(), "SaveFinished " + target);
    EXPECT_EQ(ReadZip(target).count("SupportInfo.txt"), 1u);
    EXPECT_EQ(test::ReadFile(dir.file("saved/CorvaneSupport_20000101_010203.zip")),
              "an earlier one");
    // Saving moves the file, so the working copy is gone and the generator has no package left.
    EXPECT_FALSE(FileExists(work));
    generator.SaveToDisk();
    // With no package there is no target path either, hence the empty place before the colon.
    EXPECT_EQ(events.log.back(), "SaveFailed : No Support File has been created");
}

// Adds local peers: the HTTP server hands out the upload settings and the FTP server takes the
// package. Tests call Build first, then Serve with the settings text they need.
class GeneratorUploadTest : public GeneratorTest {
  protected:
    // Each call puts up a new HTTP server on a new port and writes its address to the settings, so
    // a test can change the answer midway. FtpPort is written because the FTP server's port isn't
    // the standard one.
    void Serve(const std::string& settingsText) {
        http = std::make_unique<test::FakeHttpServer>(settingsText);
        platform::WritePrivateProfileString("Upload", "Server", http->httpBase(),
                                            kSupportSettingsFile);
        platform::WritePrivateProfileString("Upload", "FtpPort", std::to_string(ftp.port()),
                                            kSupportSettingsFile);
    }
    // UploadInfo is asked anew each time, so an address written by Serve just before is used.
    int32_t Upload() { return generator.Upload(generator.UploadInfo(), "ab/C1 ", "Studio 1 (FM)"); }
    void Build() {
        SetContact();
        Prepare();
        ASSERT_EQ(generator.Create(true), createresult::Ready);
        // Drops the events of the build, so the tests compare those of the upload alone.
        events.log.clear();
    }

    test::FakeFtpServer ftp;
    std::unique_ptr<test::FakeHttpServer> http;
};

TEST_F(GeneratorUploadTest, SendsThePackageToTheTargetOfItsOwnKey) {
    Build();
    // Both keys are offered with different folders, so using the wrong one would show up as /old.
    Serve(
        "Corvane3=127.0.0.1/old\r\nCorvanev3=127.0.0.1/new\r\nWarningFileSize=900\r\n"
        "MaxFileSize=1000\r\n");
    EXPECT_EQ(generator.UploadInfo(), http->httpBase() + "/support/supfloc.ini");
    ASSERT_EQ(Upload(), uploadresult::Sent);
    EXPECT_EQ(events.log, (std::vector<std::string>{"SendStarted", "SendFinished"}));
    ASSERT_FALSE(events.sendPercents.empty());
    EXPECT_EQ(events.sendPercents.back(), 100);
    const auto uploads = ftp.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].folder, "/new");
    // Characters that don't suit a file name are dropped from the two texts: "ab/C1 " becomes abC1
    // and "Studio 1 (FM)" becomes Studio1FM.
    EXPECT_EQ(uploads[0].name, "Cv3_abC1_Studio1FM_20000101_010203.zip");
    // Comparing with PackagePath also shows that the working copy survives a successful upload.
    EXPECT_EQ(uploads[0].data, test::ReadFile(generator.PackagePath()));
}

// The steps go in the order of the checks: each one removes the cause of the previous result, so
// that the next check is reached.
TEST_F(GeneratorUploadTest, ResultsForMissingDetailsSettingsAndConnection) {
    Build();
    // Broken after the build, so the refusal comes from Upload and not from Create.
    SaveRegString(HKEY_LOCAL_MACHINE, kSupportRegKey, "Email", "not an address", "");
    EXPECT_EQ(Upload(), uploadresult::EmailInvalid);
    SetContact();
    EXPECT_EQ(generator.UploadInfo(), "");  // no support web server set
    EXPECT_EQ(Upload(), uploadresult::LocationUnreadable);
    Serve("Corvane3=127.0.0.1\r\nWarningFileSize=1\r\nMaxFileSize=1\r\n");  // not its key
    EXPECT_EQ(Upload(), uploadresult::LocationUnreadable);
    // Nothing listens on this port, so the connection is refused. That must be told apart from a
    // server that answers without a usable location.
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(test::UnusedPort());
    platform::WritePrivateProfileString("Upload", "Server", nowhere, kSupportSettingsFile);
    EXPECT_EQ(Upload(), uploadresult::NoInternet);
    // These results are reported by the return value alone; no event is raised before sending
    // begins.
    EXPECT_TRUE(events.log.empty());
    EXPECT_TRUE(ftp.uploads().empty());
}

TEST_F(GeneratorUploadTest, LargePackagesAreRefusedOrWarnedAboutAndStoppingEndsTheSend) {
    Build();
    // Both limits are exceeded here, and the maximum wins: the package is refused without asking
    // the warning question first.
    Serve("Corvanev3=127.0.0.1\r\nWarningFileSize=0\r\nMaxFileSize=0\r\n");
    EXPECT_EQ(Upload(), uploadresult::NotSent);
    EXPECT_EQ(events.log, (std::vector<std::string>{
                              "SendFailed The Support File is too large to be sent over the "
                              "Internet"}));
    events.log.clear();
    // Raising the maximum alone leaves the package above the warning size, so now the question is
    // asked.
    Serve("Corvanev3=127.0.0.1\r\nWarningFileSize=0\r\nMaxFileSize=1000\r\n");
    events.declineWarning = true;
    EXPECT_EQ(Upload(), uploadresult::NotSent);
    // Declining the warning ends the upload quietly, without SendStarted or SendFailed.
    EXPECT_EQ(events.log, (std::vector<std::string>{"Warning 1"}));
    events.log.clear();
    events.declineWarning = false;
    events.cancelSend = true;
    EXPECT_EQ(Upload(), uploadresult::NotSent);
    EXPECT_EQ(events.log, (std::vector<std::string>{"Warning 1", "SendStarted",
                                                    "SendFailed The upload was stopped"}));
    // The server records what arrived before the data connection closed, and does so on its own
    // thread. There may be no upload yet or a short one, so both are accepted.
    EXPECT_TRUE(ftp.uploads().empty() || ftp.uploads()[0].data.size() <= 2048);
}

}  // namespace
}  // namespace corvane
