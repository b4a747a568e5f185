// Tests of the about box: its texts, the registry value reader and starting the system
// information program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "common/frmAbout.h"
#include "platform/appinfo.h"
#include "platform/msgbox.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "tests/support/scoped_app.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using platform::HKEY_LOCAL_MACHINE;
using platform::RegValue;
using test::FileExists;
using test::ScopedSettingsFolder;
using test::TempDir;
using test::WriteFile;

// The PATH value under this key holds the full path of the program, while the MSINFO value under
// the next key holds only the folder it lies in.
const char* kMsInfo = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
const char* kLocation = "SOFTWARE\\Microsoft\\Shared Tools Location";
const char* kUnavailable = "System Information Is Unavailable At This Time";

// The ASSERT macros return from this helper only, so the calling test records the failure but runs
// on.
void SetValue(const char* key, const char* name, const RegValue& value) {
    platform::RegKey k;
    ASSERT_EQ(platform::RegCreateKey(HKEY_LOCAL_MACHINE, key, k), 0);
    ASSERT_EQ(platform::RegSetValue(k, name, value), 0);
}

// A program that leaves a file behind when it runs.
std::string MarkerProgram(const TempDir& dir, const std::string& name, const std::string& marker) {
    const std::string path = dir.file(name);
    // The quotes keep a marker path with spaces, such as "ran by path", as one argument of touch.
    WriteFile(path, "#!/bin/sh\ntouch '" + marker + "'\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(AboutBox, ShowsTitleVersionAndFixedTexts) {
    platform::AppInfo info;
    info.title = "Halvard";
    info.major = 2;
    info.minor = 1;
    info.revision = 5;
    // The title and version are set before the dialog is built: "Halvard" shows up in the caption,
    // and 2, 1 and 5 become "2.1.5". The label lblTitle must not follow the title; it keeps its
    // fixed text.
    test::ScopedApp app(info);
    frmAbout about;
    EXPECT_EQ(about.objectName(), "frmAbout");
    EXPECT_EQ(about.windowTitle(), "About Halvard");
    auto text = [&](const char* name) { return about.findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text("lblVersion"), "Version 2.1.5");
    EXPECT_EQ(text("lblTitle"), "Corvane Directory Manager");
    EXPECT_EQ(text("lblDescription"),
              "Allows creation, maintenence and deletion of Corvane v3 client access "
              "directories.");
    EXPECT_FALSE(about.findChild<QLabel*>("picIcon")->pixmap().isNull());
    EXPECT_EQ(about.findChild<QPushButton*>("cmdOK")->text(), "OK");
    EXPECT_EQ(about.findChild<QPushButton*>("cmdSysInfo")->text(), "&System Info...");

    // Shown first, because a dialog that was never visible would pass the isVisible check below
    // without the click closing it.
    about.show();
    about.findChild<QPushButton*>("cmdOK")->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST(AboutBox, GetKeyValueReadsTextsAndNumbers) {
    ScopedSettingsFolder settings;
    const char* key = "SOFTWARE\\Test";
    // The length 5 keeps the terminating zero in the stored data. GetKeyValue has to drop it,
    // since the expected text has 4 characters and std::string would count the zero in the
    // comparison.
    SetValue(key, "Text", platform::RegStringValue(std::string("C:\\x\0", 5)));
    SetValue(key, "Plain", platform::RegStringValue("abc"));
    SetValue(key, "Number", platform::RegDWordValue(42));
    // Checks the byte order: 0x12345678 is 305419896, while the same bytes reversed would read
    // 2018915346.
    SetValue(key, "Big", platform::RegDWordValue(0x12345678));
    // The number is read as signed, so this gives "-1" and not 4294967295.
    SetValue(key, "Negative", platform::RegDWordValue(-1));
    SetValue(key, "Bytes", RegValue{platform::REG_BINARY, "\x01\x02"});
    struct Case {
        const char* key;
        const char* name;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {key, "Text", true, "C:\\x"},  {key, "Plain", true, "abc"},
        {key, "Number", true, "42"},   {key, "Big", true, "305419896"},
        {key, "Negative", true, "-1"}, {key, "Bytes", true, "before"},  // left as it was
        {key, "Missing", false, ""},   {"SOFTWARE\\Nothing", "Text", false, ""},
    };
    for (const Case& c : cases) {
        // A start text that is not empty separates the outcomes: a value of another type returns
        // true and leaves "before", while a missing value or key returns false and empties the
        // text.
        std::string text = "before";
        EXPECT_EQ(frmAbout::GetKeyValue(HKEY_LOCAL_MACHINE, c.key, c.name, text), c.ok) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(AboutBox, SystemInfoUnavailableWithoutAUsableRegistryEntry) {
    TempDir dir;
    struct Case {
        const char* what;
        std::function<void()> setup;
    };
    // The cases differ in what the registry offers: nothing, a folder that lacks the program, a
    // name without a folder, and a full path to a file that does not exist. Each must end in the
    // same message.
    const Case cases[] = {
        {"no values", [] {}},
        {"folder without the program",
         [&] { SetValue(kLocation, "MSINFO", platform::RegStringValue(dir.path())); }},
        {"relative path", [] { SetValue(kMsInfo, "PATH", platform::RegStringValue("msinfo")); }},
        {"missing program",
         [&] { SetValue(kMsInfo, "PATH", platform::RegStringValue(dir.file("none"))); }},
    };
    for (const Case& c : cases) {
        ScopedSettingsFolder settings;
        c.setup();
        frmAbout about;
        MsgBoxRecorder boxes;
        about.findChild<QPushButton*>("cmdSysInfo")->click();
        // Must be an ASSERT, because the checks below read element 0.
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.what;
        EXPECT_EQ(boxes.boxes()[0].prompt, kUnavailable);
        EXPECT_EQ(boxes.boxes()[0].style, mb::OKOnly);
    }
}

TEST(AboutBox, SystemInfoStartsTheProgramTheRegistryNames) {
    TempDir dir;
    {
        ScopedSettingsFolder settings;
        const std::string marker = dir.file("ran by path");
        // The space in the program name checks that the path is started as a whole and not split
        // into a command and an argument.
        SetValue(kMsInfo, "PATH", platform::RegStringValue(MarkerProgram(dir, "sys info", marker)));
        // The PATH value wins over the folder value.
        SetValue(kLocation, "MSINFO", platform::RegStringValue("/nowhere"));
        frmAbout about;
        MsgBoxRecorder boxes;
        const pid_t pid = about.StartSysInfo();
        ASSERT_NE(pid, 0);
        // The program runs as a separate process, so its marker file can be expected only after it
        // has ended.
        ASSERT_TRUE(platform::WaitForChild(pid, -1));
        EXPECT_TRUE(FileExists(marker));
        EXPECT_TRUE(boxes.boxes().empty());
    }
    {
        // Needs registry values of its own: a PATH value left from the block above would win and
        // the folder would not be used.
        ScopedSettingsFolder settings;
        const std::string folder = dir.file("tools");
        std::filesystem::create_directory(folder);
        const std::string marker = dir.file("ran by folder");
        MarkerProgram(dir, "tools/MSINFO32.EXE", marker);
        SetValue(kLocation, "MSINFO", platform::RegStringValue(folder));
        // The registry gives just the folder; SysInfoPath appends the file name, which is why the
        // program above is written under exactly that name.
        EXPECT_EQ(frmAbout::SysInfoPath(), folder + "/MSINFO32.EXE");
        frmAbout about;
        const pid_t pid = about.StartSysInfo();
        ASSERT_NE(pid, 0);
        ASSERT_TRUE(platform::WaitForChild(pid, -1));
        EXPECT_TRUE(FileExists(marker));
    }
}

}  // namespace
}  // namespace corvane
