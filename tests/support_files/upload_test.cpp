// Tests of the upload settings file and its checks, the HTTP fetch and the FTP upload against
// local peers, and the older builder's upload with its size limits and questions.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/TraceLog.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "support/SupportSettings.h"
#include "support/SupportUpload.h"
#include "support/UploadSettings.h"
#include "support/modWinInet.h"
#include "tests/support/testsupport.h"
#include "tests/support_files/fake_servers.h"
#include "tests/support_files/fakes.h"

namespace corvane {
namespace {

using test::FakeFtpServer;
using test::FakeHttpServer;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The pattern steps by 7, which is odd, so each run of 256 bytes holds every byte value once,
// zero, CR and LF among them (index 1 already gives 10, a line feed). A transfer that rewrote line
// ends or stopped at a zero byte would therefore not compare equal.
std::string Bytes(size_t count) {
    std::string data(count, '\0');
    for (size_t i = 0; i < count; ++i) {
        data[i] = static_cast<char>(i * 7 + 3);
    }
    return data;
}

// A key that is present without a value gives an empty string, while a key that is not found gives
// nullopt, so callers can tell the two apart. In the last case the bare line feed belongs to the
// value, which then runs to the end of the text.
TEST(UploadSettingsFile, KeysAreFoundAnywhereAndRunToTheLineEnd) {
    struct Case {
        const char* text;
        const char* key;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"Corvane3=ftp.example.com/in\r\nMaxFileSize=9\r\n", "Corvane3=", "ftp.example.com/in"},
        {"a\r\nMaxFileSize=12", "MaxFileSize=", "12"},  // last line without CR LF
        {"Corvane3=\r\nx", "Corvane3=", ""},
        {"XCorvane3=host\r\n", "Corvane3=", "host"},           // the first occurrence anywhere
        {"corvane3=host\r\n", "Corvane3=", std::nullopt},      // case-sensitive
        {"Corvane3= host \nMax", "Corvane3=", " host \nMax"},  // only CR LF ends a value
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindSettingValue(c.text, c.key), c.value) << c.text;
    }
}

// Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, and letters after the number
// are ignored. A value without digits counts as 0, but a missing key, a negative size or one
// beyond 32 bits such as 9999999999 refuses the whole text. A target with a port is refused as
// well; the port reaches the upload through UploadAccount.
TEST(UploadSettingsFile, ParsingChecksEveryField) {
    struct Case {
        const char* text;
        bool ok;
        int32_t warning;
        int32_t max;
    };
    const Case cases[] = {
        {"Corvane3=ftp.example.com\r\nWarningFileSize=500\r\nMaxFileSize=2000\r\n", true, 500,
         2000},
        {"Corvane3=h/a/b\r\nWarningFileSize=2.5\r\nMaxFileSize=3.5abc", true, 2, 4},  // to even
        {"Corvane3=h\r\nWarningFileSize=\r\nMaxFileSize=x\r\n", true, 0, 0},   // no digits: 0
        {"Corvane3=\r\nWarningFileSize=1\r\nMaxFileSize=2\r\n", false, 0, 0},  // empty target
        {"WarningFileSize=1\r\nMaxFileSize=2\r\n", false, 0, 0},
        {"Corvane3=h\r\nMaxFileSize=2\r\n", false, 0, 0},
        {"Corvane3=h\r\nWarningFileSize=1\r\n", false, 0, 0},
        {"Corvane3=h\r\nWarningFileSize=-1\r\nMaxFileSize=2\r\n", false, 0, 0},
        {"Corvane3=h\r\nWarningFileSize=1\r\nMaxFileSize=9999999999\r\n", false, 0, 0},
        {"Corvane3=bad host\r\nWarningFileSize=1\r\nMaxFileSize=2\r\n", false, 0, 0},
        {"Corvane3=h;rm -rf\r\nWarningFileSize=1\r\nMaxFileSize=2\r\n", false, 0, 0},
        {"Corvane3=user@h\r\nWarningFileSize=1\r\nMaxFileSize=2\r\n", false, 0, 0},
        {"Corvane3=h:2121/in\r\nWarningFileSize=1\r\nMaxFileSize=2\r\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        UploadSettings s;
        ASSERT_EQ(ParseUploadSettings(c.text, kUploadTargetKey, s), c.ok) << c.text;
        // Sizes are compared for accepted texts only; the zeros in the refused rows fill the
        // struct and say nothing about what a failed parse leaves in the settings.
        if (c.ok) {
            EXPECT_EQ(s.warningSize, c.warning) << c.text;
            EXPECT_EQ(s.maxSize, c.max) << c.text;
        }
    }
}

TEST(UploadSettingsFile, TargetsAndServerAddresses) {
    EXPECT_TRUE(IsValidUploadTarget("ftp.example.com"));
    EXPECT_TRUE(IsValidUploadTarget("127.0.0.1/in coming/Cv_1.ZIP"));
    EXPECT_TRUE(IsValidUploadTarget("host//absolute"));
    // A CR LF ends a command line in FTP, so whatever follows it in a path would be read by the
    // server as a command of its own.
    EXPECT_FALSE(IsValidUploadTarget("host/a\r\nDELE x"));
    EXPECT_FALSE(IsValidUploadTarget("host/a\\b"));
    EXPECT_FALSE(IsValidUploadTarget("-host.example"));
    EXPECT_FALSE(IsValidUploadTarget("host..example"));
    // One run of 254 letters is over both the 63 characters of a DNS label and the 253 of a whole
    // name.
    EXPECT_FALSE(IsValidUploadTarget(std::string(254, 'a')));
    EXPECT_TRUE(IsValidServerAddress("http://support.example.com"));
    EXPECT_TRUE(IsValidServerAddress("http://127.0.0.1:8080"));
    EXPECT_FALSE(IsValidServerAddress("https://support.example.com"));
    EXPECT_FALSE(IsValidServerAddress("file:///etc/passwd"));
    // Ports run from 1 to 65535, so this line and the next try one value below and one above the
    // range.
    EXPECT_FALSE(IsValidServerAddress("http://host:0"));
    EXPECT_FALSE(IsValidServerAddress("http://host:99999"));
    EXPECT_FALSE(IsValidServerAddress("http://host/path"));
    EXPECT_FALSE(IsValidServerAddress("http://user@host"));
}

// Two kinds of failure are kept apart: NoConnection when no server answers, and Refused when the
// address, the status or the size of the answer is not accepted.
TEST(FetchUrlText, GetsTheTextWithoutExtraHeadersAndReportsFailures) {
    FakeHttpServer server("Corvane3=h\r\n");
    std::string text;
    ASSERT_EQ(FetchUrlText(server.httpBase() + "/support/supfloc.ini", text), fetchresult::Fetched);
    EXPECT_EQ(text, "Corvane3=h\r\n");
    const std::vector<std::string> requests = server.requests();
    // This must be an ASSERT, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].starts_with("GET /support/supfloc.ini HTTP/1.1\n")) << requests[0];
    // The whole recorded request is searched, so "Cache" also covers a header such as
    // Cache-Control.
    for (const char* header : {"Cookie", "Authorization", "Cache"}) {
        EXPECT_EQ(requests[0].find(header), std::string::npos) << requests[0];
    }

    FakeHttpServer missing("gone", "404 Not Found");
    EXPECT_EQ(FetchUrlText(missing.httpBase() + "/support/supfloc.ini", text),
              fetchresult::Refused);
    // The string still held the text of the first fetch, so this shows that a failure empties it
    // and that the body of the 404 answer is not handed on.
    EXPECT_EQ(text, "");

    // One byte more than the limit is enough to be refused; the text is not cut to fit.
    FakeHttpServer huge(std::string(kMaxFetchedText + 1, 'x'));
    EXPECT_EQ(FetchUrlText(huge.httpBase() + "/x", text), fetchresult::Refused);

    const std::string nowhere = "http://127.0.0.1:" + std::to_string(test::UnusedPort()) + "/x";
    EXPECT_EQ(FetchUrlText(nowhere, text), fetchresult::NoConnection);
    EXPECT_EQ(FetchUrlText("file:///etc/hostname", text), fetchresult::Refused);
}

// Each test gets a new folder and a new FTP server, so recorded commands and uploads start empty
// and the switches set on the server do not reach the next test.
class FtpUploadTest : public ::testing::Test {
  protected:
    // Only the port is filled in; name and password keep their defaults, which log on anonymously.
    UploadAccount Account() const {
        UploadAccount a;
        a.port = server.port();
        return a;
    }
    std::string Target(const std::string& path) const { return "127.0.0.1/" + path; }

    TempDir dir;
    FakeFtpServer server;
};

TEST_F(FtpUploadTest, SendsThePackageInPiecesReportingEachPercent) {
    const std::string data = Bytes(5000);
    WriteFile(dir.file("p.zip"), data);
    std::vector<int32_t> percents;
    const FtpProgress progress = [&](int32_t p, bool&) { percents.push_back(p); };
    ASSERT_EQ(FtpUploadFile(dir.file("p.zip"), Target("Cv_A.ZIP"), progress, Account()),
              ftpresult::Sent);
    // The numbers fit pieces of 2048 bytes: 2048 of 5000 is 40.96 percent, reported as 41, 4096 is
    // 81.92, reported as 82, and the last 904 bytes complete 100.
    EXPECT_EQ(percents, (std::vector<int32_t>{41, 82, 100}));
    const auto uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].folder, "/");  // the logon folder
    EXPECT_EQ(uploads[0].name, "Cv_A.ZIP");
    EXPECT_EQ(uploads[0].data, data);
    const auto commands = server.commands();
    // Binary type is needed for a zip file, since an ASCII transfer may convert line ends.
    EXPECT_TRUE(std::find(commands.begin(), commands.end(), "TYPE I") != commands.end());
    // TLS is asked for first; a server without it is used as it is.
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(),
                            [](const std::string& c) { return c.starts_with("AUTH "); }));
    EXPECT_TRUE(std::none_of(commands.begin(), commands.end(),
                             [](const std::string& c) { return c.starts_with("CWD"); }));
}

TEST_F(FtpUploadTest, AFolderOfTheTargetIsEnteredAndOddNamesArriveIntact) {
    WriteFile(dir.file("p.zip"), "abc");
    // The empty braces pass a progress function that holds nothing, so the upload has to work
    // without calling one.
    ASSERT_EQ(FtpUploadFile(dir.file("p.zip"), Target("in coming/sub/Cv_B.ZIP"), {}, Account()),
              ftpresult::Sent);
    const auto uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].folder, "/in coming/sub");
    EXPECT_EQ(uploads[0].name, "Cv_B.ZIP");
    EXPECT_EQ(uploads[0].data, "abc");
}

TEST_F(FtpUploadTest, LogsOnWithTheAccountOrAnonymouslyAndKeepsThePasswordOutOfTheTrace) {
    server.account = "acct";
    server.password = "s3cretpw";
    WriteFile(dir.file("p.zip"), "abc");
    // The level is not part of the fixture and would stay set for later tests. The uploads up to
    // the reset use EXPECT, not ASSERT, so that a failure there cannot skip it.
    SetTraceLevel(-1);
    UploadAccount account = Account();
    account.name = "acct";
    account.password = "s3cretpw";
    EXPECT_EQ(FtpUploadFile(dir.file("p.zip"), Target("x.ZIP"), {}, account), ftpresult::Sent);
    account.password = "wrong";
    EXPECT_EQ(FtpUploadFile(dir.file("p.zip"), Target("y.ZIP"), {}, account),
              ftpresult::NoConnection);
    SetTraceLevel(0);
    const std::string trace = ReadFile(TraceFileName(platform::Now()));
    // Finding the function's name proves that the upload was traced at all; without this the
    // password check below would also pass on an empty trace.
    EXPECT_NE(trace.find("FtpUploadFile"), std::string::npos);
    EXPECT_EQ(trace.find("s3cretpw"), std::string::npos);
    // Only the first logon stored a file; the one with the wrong password left nothing on the
    // server.
    EXPECT_EQ(server.uploads().size(), 1u);

    FakeFtpServer open;
    UploadAccount anonymous;
    anonymous.port = open.port();
    EXPECT_EQ(FtpUploadFile(dir.file("p.zip"), Target("z.ZIP"), {}, anonymous), ftpresult::Sent);
    const auto commands = open.commands();
    EXPECT_TRUE(std::find(commands.begin(), commands.end(), "USER anonymous") != commands.end());
}

// The two local file problems come first because the check that the server saw no command only
// holds before any upload has reached it.
TEST_F(FtpUploadTest, FailuresGiveTheirResultCodes) {
    WriteFile(dir.file("empty.zip"), "");
    WriteFile(dir.file("p.zip"), Bytes(5000));
    EXPECT_EQ(FtpUploadFile(dir.file("empty.zip"), Target("e.ZIP"), {}, Account()),
              ftpresult::LocalFileProblem);
    EXPECT_EQ(FtpUploadFile(dir.file("missing.zip"), Target("m.ZIP"), {}, Account()),
              ftpresult::LocalFileProblem);
    EXPECT_TRUE(server.commands().empty());  // no connection was made for them

    UploadAccount nowhere;
    nowhere.port = test::UnusedPort();
    EXPECT_EQ(FtpUploadFile(dir.file("p.zip"), Target("n.ZIP"), {}, nowhere),
              ftpresult::NoConnection);

    // The logon succeeds and only the storing is refused, which has a result code of its own. The
    // switch is turned off again because the stop test below uses the same server.
    server.refuseStore = true;
    EXPECT_EQ(FtpUploadFile(dir.file("p.zip"), Target("r.ZIP"), {}, Account()),
              ftpresult::RemoteWriteFailed);
    server.refuseStore = false;

    int calls = 0;
    // The 5000 bytes would give three reports, so a count of 1 shows that the stop flag is obeyed
    // straight after the first one.
    const FtpProgress stopAtFirst = [&](int32_t, bool& stop) {
        ++calls;
        stop = true;
    };
    EXPECT_EQ(FtpUploadFile(dir.file("p.zip"), Target("s.ZIP"), stopAtFirst, Account()),
              ftpresult::Stopped);
    EXPECT_EQ(calls, 1);
}

// The older builder's upload against a settings server and an FTP server of its own.
class SupportUploadTest : public ::testing::Test {
  protected:
    // May be called again within a test. The new server is made before the old one is destroyed,
    // so its port differs and the address has to be written anew each time. The server is kept in
    // the fixture because the upload fetches its settings from it later.
    void Configure(const std::string& settings) {
        http = std::make_unique<FakeHttpServer>(settings);
        platform::WritePrivateProfileString("Upload", "Server", http->httpBase(),
                                            kSupportSettingsFile);
        // The FTP port comes from the local settings file, as the fetched target may not carry
        // one.
        platform::WritePrivateProfileString("Upload", "FtpPort", std::to_string(ftp.port()),
                                            kSupportSettingsFile);
    }
    // The package is p.zip on disk but arrives under the name the function returns, so the tests
    // look for Cv_L_1.ZIP on the server.
    bool Upload(size_t bytes) {
        WriteFile(dir.file("p.zip"), Bytes(bytes));
        return UploadSupportFile(
            dir.file("p.zip"), [] { return std::string("Cv_L_1.ZIP"); }, nullptr, progress);
    }

    test::ScopedSettingsFolder settingsFolder;
    TempDir dir;
    FakeFtpServer ftp;
    std::unique_ptr<FakeHttpServer> http;
    test::RecordingProgressWindow progress;
};

// The limits count thousands of bytes: with a maximum of 5, 5000 bytes still pass, while 5001 are
// refused in the next test. The warning limit of 6 lies above the size, so no question is asked.
TEST_F(SupportUploadTest, APackageOfTheMaximumSizeIsSentWithItsProgress) {
    Configure("Corvane3=127.0.0.1/support\r\nWarningFileSize=6\r\nMaxFileSize=5\r\n");
    MsgBoxRecorder boxes;
    ASSERT_TRUE(Upload(5000));
    EXPECT_TRUE(boxes.boxes().empty());
    ASSERT_EQ(ftp.uploads().size(), 1u);
    EXPECT_EQ(ftp.uploads()[0].folder, "/support");
    EXPECT_EQ(ftp.uploads()[0].name, "Cv_L_1.ZIP");
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"caption Sending File...", "display 41",
                                                        "display 82", "display 100", "unload"}));
    // The settings are fetched once per upload, not once for each value.
    EXPECT_EQ(http->requests().size(), 1u);
}

TEST_F(SupportUploadTest, SizeLimitsRefuseOrAskFirst) {
    Configure("Corvane3=127.0.0.1\r\nWarningFileSize=2\r\nMaxFileSize=5\r\n");
    {
        MsgBoxRecorder boxes;
        EXPECT_FALSE(Upload(5001));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].prompt,
                  "This file is too large!  It can not be sent over the Internet.");
        EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation);
        EXPECT_EQ(progress.calls, (std::vector<std::string>{"unload"}));
    }
    // The progress window belongs to the fixture and goes on recording, so its list is emptied
    // before each further upload.
    progress.calls.clear();
    {
        // 3000 bytes lie between the warning limit of 2000 and the maximum of 5000, which leads to
        // the question. The progress window is hidden while it is asked, shown again only after
        // Yes, and unloaded in either case.
        MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::No; });
        EXPECT_FALSE(Upload(3000));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].prompt,
                  "This file is very large!\r\nAre you sure you want to send it over the "
                  "Internet?");
        EXPECT_EQ(boxes.boxes()[0].style, mb::YesNo | mb::Question);
        EXPECT_EQ(progress.calls, (std::vector<std::string>{"hide", "unload"}));
    }
    EXPECT_TRUE(ftp.uploads().empty());
    progress.calls.clear();
    {
        MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::Yes; });
        EXPECT_TRUE(Upload(3000));
        // The first piece of 2048 bytes is 68.27 percent of 3000, reported as 68.
        EXPECT_EQ(progress.calls,
                  (std::vector<std::string>{"hide", "show", "caption Sending File...", "display 68",
                                            "display 100", "unload"}));
        ASSERT_EQ(ftp.uploads().size(), 1u);
        EXPECT_EQ(ftp.uploads()[0].folder, "/");
    }
}

// Unlike a file that is too large, unusable settings end the upload before the progress window is
// touched: not even "unload" is recorded. The 100 bytes are far below the limits given, so size
// cannot be the reason for the failure.
TEST_F(SupportUploadTest, WithoutUsableSettingsNothingIsSentAndNothingShown) {
    const char* bad[] = {
        "Corvane3=\r\nWarningFileSize=2\r\nMaxFileSize=5\r\n",
        "Corvane3=127.0.0.1\r\nMaxFileSize=5\r\n",
        "nothing here",
    };
    MsgBoxRecorder boxes;
    for (const char* settings : bad) {
        Configure(settings);
        EXPECT_FALSE(Upload(100)) << settings;
    }
    platform::WritePrivateProfileString("Upload", "Server", "", kSupportSettingsFile);
    EXPECT_FALSE(Upload(100));  // no support web server set
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(ftp.uploads().empty());
    EXPECT_TRUE(progress.calls.empty());
}

}  // namespace
}  // namespace corvane
