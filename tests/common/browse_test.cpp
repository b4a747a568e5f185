// Tests of the folder dialog: the start folder, the status text, the OK rule of the log folder
// browser, the returned path and cancelling.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "common/BrowseForFolder.h"
#include "tests/common/modal_driver.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using test::TempDir;
using test::WhenModalOpens;
using test::WriteFile;

QPushButton* OK(const QDialog* d) {
    return d->findChild<QPushButton*>("cmdOK");
}

QString Status(const QDialog* d) {
    return d->findChild<QLabel*>("lblStatus")->text();
}

// A folder tree: a log folder, folders with an empty and a misnamed settings file, a folder
// whose settings "file" is a folder, and a plain folder.
struct LogFolders {
    LogFolders() {
        for (const char* f : {"log1", "empty", "other", "plain", "folderini/Corvane.ini"}) {
            std::filesystem::create_directories(dir.file(f));
        }
        WriteFile(dir.file("log1/Corvane.ini"), "[General]\r\nName=Log 1\r\n");
        WriteFile(dir.file("empty/Corvane.ini"), "");
        WriteFile(dir.file("other/Halvard.ini"), "[General]\r\n");
    }
    TempDir dir;
};

TEST(BrowseForDirectory, OKOnlyForFoldersWithANonEmptySettingsFile) {
    LogFolders folders;
    FolderBrowser browser(nullptr, "Pick a log", 0, LogFolderBrowserCallback, "");
    browser.show();
    EXPECT_FALSE(OK(&browser)->isEnabled());  // nothing selected yet
    struct Case {
        std::string folder;
        bool ok;
    };
    const Case cases[] = {
        {folders.dir.file("log1"), true},       {folders.dir.file("empty"), false},
        {folders.dir.file("other"), false},     {folders.dir.file("plain"), false},
        {folders.dir.file("folderini"), false}, {folders.dir.file("log1"), true},
    };
    for (const Case& c : cases) {
        browser.SetSelection(c.folder);
        ASSERT_EQ(browser.SelectedPath(), c.folder);
        EXPECT_EQ(OK(&browser)->isEnabled(), c.ok) << c.folder;
        EXPECT_EQ(Status(&browser).toStdString(), c.folder);
    }
    // Accepting is refused while OK is disabled.
    browser.SetSelection(folders.dir.file("plain"));
    browser.accept();
    EXPECT_TRUE(browser.isVisible());
}

TEST(BrowseForDirectory, StartsAtTheStartFolderAndReturnsTheChosenLogFolder) {
    LogFolders folders;
    bool okAtStart = false;
    WhenModalOpens([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), "BrowseForDirectory");
        EXPECT_EQ(d->findChild<QLabel*>("lblPrompt")->text(), "Choose the log folder");
        okAtStart = OK(d)->isEnabled();
        OK(d)->click();
    });
    EXPECT_EQ(BrowseForDirectory(nullptr, "Choose the log folder", folders.dir.file("log1"), true),
              folders.dir.file("log1"));
    EXPECT_TRUE(okAtStart);

    // A start folder that is no log folder leaves OK disabled; cancel gives nothing.
    WhenModalOpens([&](QDialog* d) {
        okAtStart = OK(d)->isEnabled();
        OK(d)->click();  // disabled: does nothing
        EXPECT_TRUE(d->isVisible());
        d->findChild<QPushButton*>("cmdCancel")->click();
    });
    EXPECT_EQ(BrowseForDirectory(nullptr, "Choose", folders.dir.file("plain"), false), "");
    EXPECT_FALSE(okAtStart);
}

TEST(BrowseForFolder, SelectsTheStartFolderAndFollowsTheSelection) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("a/b"));
    std::string chosen;
    WhenModalOpens([&](QDialog* d) {
        auto* browser = dynamic_cast<FolderBrowser*>(d);
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->objectName(), "BrowseForFolder");
        EXPECT_EQ(browser->Flags(), BIF_RETURNONLYFSDIRS);
        EXPECT_EQ(browser->minimumSize(), browser->maximumSize());  // the old style is fixed
        EXPECT_EQ(browser->SelectedPath(), dir.file("a"));
        EXPECT_TRUE(OK(d)->isEnabled());
        browser->SetSelection(dir.file("a/b"));
        EXPECT_EQ(Status(d).toStdString(), dir.file("a/b"));
        OK(d)->click();
    });
    EXPECT_EQ(BrowseForFolder(nullptr, "Folder", dir.file("a"), false), dir.file("a/b"));

    WhenModalOpens([&](QDialog* d) {
        auto* browser = dynamic_cast<FolderBrowser*>(d);
        EXPECT_EQ(browser->Flags(), BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE);
        EXPECT_NE(browser->minimumSize(), browser->maximumSize());
        EXPECT_EQ(browser->SelectedPath(), "");  // no start folder: nothing selected
        EXPECT_FALSE(OK(d)->isEnabled());
        d->reject();
    });
    EXPECT_EQ(BrowseForFolder(nullptr, "Folder", "", true), "");
}

TEST(BrowseForFolder, ACallerCallbackGetsTheStartFolderAndEveryChange) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("x"));
    std::vector<std::string> seen;
    WhenModalOpens([&](QDialog* d) {
        dynamic_cast<FolderBrowser*>(d)->SetSelection(dir.file("x"));
        OK(d)->click();
    });
    const std::string result =
        BrowseForFolder(nullptr, "Folder", dir.path(), false,
                        [&](FolderBrowser&, int32_t message, const std::string& path) {
                            seen.push_back(std::to_string(message) + " " + path);
                        });
    EXPECT_EQ(result, dir.file("x"));
    // The caller's callback replaces the built-in one: the start folder is not selected for it.
    EXPECT_EQ(seen, (std::vector<std::string>{"1 " + dir.path(), "2 " + dir.file("x")}));
}

TEST(BrowsedPath, DriveRootsLoseTheirBackslash) {
    EXPECT_EQ(BrowsedPath("D:\\"), "D:");
    EXPECT_EQ(BrowsedPath("D:\\logs"), "D:\\logs");
    EXPECT_EQ(BrowsedPath("/"), "/");
    EXPECT_EQ(BrowsedPath("/srv/logs"), "/srv/logs");
}

}  // namespace
}  // namespace corvane
