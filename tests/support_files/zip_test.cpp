// Tests of the zip component, read back through libzip: what an item list packs, the status
// events and cancelling, masked passwords, the options, and the status texts of the builder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <map>

#include "support/ZIPFunctions.h"
#include "support/ZipComponent.h"
#include "support/ZipItems.h"
#include "support/frmZipStatus.h"
#include "tests/support/testsupport.h"
#include "tests/support_files/zipread.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

using test::ReadZipEntries;

// The path must be absolute: "/tmp/a" gives "tmp/a", while an empty path would make substr throw.
std::string Stored(const std::string& path) {
    return path.substr(1);  // entries keep their folders, without the leading "/"
}

class Recorder : public ZipComponentEvents {
  public:
    void ZipMajorStatus(const std::string& text, int32_t percent, int32_t& cancel) override {
        log.push_back("major " + text + " " + std::to_string(percent));
        // The count is raised before it is compared, so events are numbered from 1 and the default
        // of -1 never matches, which means no cancel.
        if (++majors == cancelAtMajor) {
            cancel = 1;
        }
    }
    // Only the file name is logged, because the full path holds the temporary folder and could not
    // be compared with a fixed text.
    void ZipMinorStatus(const std::string& text, int32_t& percent, int32_t& cancel) override {
        log.push_back("minor " + fs::path(text).filename().string() + " " +
                      std::to_string(percent));
        // Minor events never ask for a cancel, so in these tests a run is stopped only by the
        // major count.
        cancel = 0;
    }
    std::vector<std::string> log;
    int majors = 0;
    int cancelAtMajor = -1;
};

class ZipTest : public ::testing::Test {
  protected:
    // The files cover the cases the patterns must tell apart: a name starting with a dot, a file
    // in a subfolder, and a link that a wildcard matches but that must not be packed. The zip file
    // lies outside log, so no pattern over that folder can pick up the output itself.
    void SetUp() override {
        fs::create_directories(dir.file("log/DATA"));
        WriteFile(dir.file("log/Corvane.ini"), "[LogSettings]\r\nSegmentsPerHour=4\r\n");
        WriteFile(dir.file("log/.hidden"), "h");
        WriteFile(dir.file("log/B.WAV"), std::string(70000, 'w'));
        WriteFile(dir.file("log/DATA/3652610AA.LOG"), "log line\r\n");
        fs::create_symlink(dir.file("log/B.WAV"), dir.file("log/link.WAV"));
        zipPath = dir.file("out.zip");
    }
    // The reset has to come first because it sets Flags back to 0. Tests that need other options
    // do the reset and call RunZip themselves.
    int16_t Run(const std::string& items, ZipComponent& zip) {
        ResetZipOptions(zip);
        zip.Flags = zipflag::ReplaceArchive | zipflag::FolderNames;
        return RunZip(zipPath, items, zip);
    }

    TempDir dir;
    std::string zipPath;
};

TEST_F(ZipTest, PacksEveryExistingFileTheItemsNameOnceWithItsFolders) {
    std::string items;
    AppendItem(items, dir.file("log/*.*"));
    // Names match without regard to case, so this item finds B.WAV again, and the file must still
    // be packed only once.
    AppendItem(items, dir.file("log/b.wav"));  // the same file again, other case
    AppendItem(items, dir.file("log/AUDIO/36526/3652610AA.WAV"));  // matches nothing
    // The question mark stands for the second A of 3652610AA.LOG. An item that matches nothing,
    // like the one above, is no error as long as others find files.
    AppendItem(items, dir.file("log/DATA/3652610A?.*"));
    ZipComponent zip;
    ASSERT_EQ(Run(items, zip), 0) << zip.ErrorText();
    const auto entries = ReadZipEntries(zipPath);
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         Stored(dir.file("log/.hidden")), Stored(dir.file("log/B.WAV")),
                         Stored(dir.file("log/Corvane.ini")),
                         Stored(dir.file("log/DATA/3652610AA.LOG"))}));  // no link, no folder
    EXPECT_EQ(entries.at(Stored(dir.file("log/B.WAV"))).data, std::string(70000, 'w'));
    EXPECT_EQ(entries.at(Stored(dir.file("log/B.WAV"))).method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries.at(Stored(dir.file("log/DATA/3652610AA.LOG"))).data, "log line\r\n");
}

TEST_F(ZipTest, StatusEventsAnnounceEachItemAndItsProgress) {
    std::string items;
    AppendItem(items, dir.file("log/Corvane.ini"));
    AppendItem(items, dir.file("log/B.WAV"));
    Recorder events;
    ZipComponent zip;
    zip.setListener(&events);
    ASSERT_EQ(Run(items, zip), 0);
    // The number of minor events for the larger file is left open, so the list is checked for a
    // minimum length and its end is read with back().
    ASSERT_GE(events.log.size(), 6u);
    EXPECT_EQ(events.log[0], "major Item 1 of 2 0");
    EXPECT_EQ(events.log[1], "minor Corvane.ini 0");
    EXPECT_EQ(events.log[2], "minor Corvane.ini 100");
    // The percentage counts finished items: one of two is done when the second starts, which gives
    // 50.
    EXPECT_EQ(events.log[3], "major Item 2 of 2 50");
    EXPECT_EQ(events.log[4], "minor B.WAV 0");
    EXPECT_EQ(events.log.back(), "minor B.WAV 100");
    int16_t item = 0;
    int16_t count = 0;
    // The text sent by the component has to stay readable for this function, so a change of its
    // wording must be made in both places.
    EXPECT_TRUE(ReadMajorStatusText("Item 2 of 2", item, count));
    EXPECT_EQ(item, 2);
}

// The single pattern matches several files and a second major event still arrives, so major events
// count the files found and not the items of the list. After the cancel no third one follows, and
// the earlier zip file keeps its contents, so a new archive may replace it only once the run has
// succeeded.
TEST_F(ZipTest, ACancelStopsTheRunAndLeavesTheZipFileAsItWas) {
    WriteFile(zipPath, "earlier contents");
    std::string items;
    AppendItem(items, dir.file("log/*.*"));
    Recorder events;
    events.cancelAtMajor = 2;
    ZipComponent zip;
    zip.setListener(&events);
    EXPECT_EQ(Run(items, zip), ziperror::Cancelled);
    EXPECT_EQ(ReadFile(zipPath), "earlier contents");
    EXPECT_EQ(events.majors, 2);
}

TEST_F(ZipTest, EmptyListsFilesThatMatchNothingAndUnreadableFilesAreErrors) {
    WriteFile(zipPath, "earlier contents");
    ZipComponent zip;
    EXPECT_EQ(Run("", zip), -1);
    // RunZip returns -1 for an empty list by itself; the component's own errors have ziperror
    // codes.
    EXPECT_EQ(zip.Action(), zipaction::None);  // the component was not run
    EXPECT_EQ(Run("\"" + dir.file("log/nothing*.x") + "\"", zip), ziperror::NothingToZip);
    EXPECT_EQ(ReadFile(zipPath), "earlier contents");
    // Root can read a file whatever its mode, so the check would not fail as expected there and is
    // left out.
    if (::geteuid() != 0) {
        WriteFile(dir.file("log/locked.ini"), "x");
        ::chmod(dir.file("log/locked.ini").c_str(), 0);
        // The pattern also matches the readable Corvane.ini, so one unreadable file fails the
        // whole run instead of being skipped.
        EXPECT_EQ(Run("\"" + dir.file("log/*.ini") + "\"", zip), ziperror::CannotReadFile);
        EXPECT_NE(zip.ErrorText().find("locked.ini"), std::string::npos);
        EXPECT_EQ(ReadFile(zipPath), "earlier contents");
    }
    ResetZipOptions(zip);
    zip.ZipFile = dir.file("no/such/folder/out.zip");
    zip.ItemList = "\"" + dir.file("log/B.WAV") + "\"";
    // Setting the action is what runs the component, so the file and the items must be in place
    // before it, and the error code can be read straight after. Missing folders of the zip path
    // are not created.
    zip.setAction(zipaction::Add);
    EXPECT_EQ(zip.ErrorCode(), ziperror::CannotWriteZip);
    EXPECT_FALSE(FileExists(dir.file("no/such/folder/out.zip")));
}

TEST_F(ZipTest, PasswordsOfSettingsFilesArePackedMasked) {
    // PassThru starts like a password key but must keep its value, and an empty password stays
    // empty. The mask has eight stars whatever the length, and it replaces everything after the
    // equals sign, the space before "pw" included.
    const std::string ini =
        "[DAB]\r\nPassThru=1\r\nPassServicePass=abc\r\nLogServicePassword=\r\n"
        "[Comments]\r\nViewPassword0 = pw\r\n";
    WriteFile(dir.file("log/Corvane.ini"), ini);
    WriteFile(dir.file("log/notes.txt"), "Password=kept as it is");
    std::string items;
    AppendItem(items, dir.file("log/Corvane.ini"));
    AppendItem(items, dir.file("log/notes.txt"));
    ZipComponent zip;
    // Flags stays 0 here, unlike in Run, so the entries are found under their plain names without
    // folders.
    ResetZipOptions(zip);
    zip.MaskPasswords = true;
    ASSERT_EQ(RunZip(zipPath, items, zip), 0);
    const auto entries = ReadZipEntries(zipPath);
    EXPECT_EQ(entries.at("Corvane.ini").data,
              "[DAB]\r\nPassThru=1\r\nPassServicePass=********\r\nLogServicePassword=\r\n"
              "[Comments]\r\nViewPassword0 =********\r\n");
    EXPECT_EQ(entries.at("notes.txt").data, "Password=kept as it is");
    EXPECT_EQ(ReadFile(dir.file("log/Corvane.ini")), ini);  // the file itself is untouched
}

TEST_F(ZipTest, WithoutFolderNamesEqualNamesAreNumberedAndStoredWhenLevelIsZero) {
    fs::create_directories(dir.file("other"));
    WriteFile(dir.file("other/Corvane.ini"), "second");
    std::string items;
    AppendItem(items, dir.file("log/Corvane.ini"));
    AppendItem(items, dir.file("other/Corvane.ini"));
    ZipComponent zip;
    ResetZipOptions(zip);
    zip.CompressionLevel = 0;
    // The text is added before the run but is numbered after the files of the list: they take
    // Corvane.ini and Corvane_2.ini, and it becomes Corvane_3.ini.
    zip.AddTextEntry("Corvane.ini", "third");
    ASSERT_EQ(RunZip(zipPath, items, zip), 0);
    const auto entries = ReadZipEntries(zipPath);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at("Corvane_2.ini").data, "second");
    EXPECT_EQ(entries.at("Corvane_3.ini").data, "third");
    EXPECT_EQ(entries.at("Corvane.ini").method, ZIP_CM_STORE);
}

TEST(ZipOptions, ResetClearsEveryOptionAndRunZipSetsItsOwn) {
    ZipComponent zip;
    // Each option first gets a value other than its default, since otherwise a reset that forgot
    // one would go unnoticed.
    zip.ZipFile = "x";
    zip.ItemList = "y";
    zip.Flags = 66;
    zip.CompressionLevel = 9;
    zip.IncludeHidden = zip.MajorStatus = zip.MinorStatus = zip.MaskPasswords = true;
    ResetZipOptions(zip);
    EXPECT_EQ(zip.Action(), zipaction::None);
    EXPECT_EQ(zip.ZipFile, "");
    EXPECT_EQ(zip.ItemList, "");
    EXPECT_EQ(zip.Flags, 0);
    EXPECT_EQ(zip.CompressionLevel, 5);
    EXPECT_FALSE(zip.IncludeHidden || zip.MajorStatus || zip.MinorStatus || zip.MaskPasswords);
}

TEST(ZipItems, QuotedItemsAreSplitAndEmptyOnesDropped) {
    // The empty pair of quotes is dropped, and so is the last item, whose closing quote is
    // missing. Spaces inside quotes belong to the item.
    EXPECT_EQ(SplitQuotedItems("\"/a b/c\" \"/d/*.*\"  \"\" \"/e"),
              (std::vector<std::string>{"/a b/c", "/d/*.*"}));
    std::string list;
    AppendItem(list, "/x");
    AppendItem(list, "/y z");
    EXPECT_EQ(list, "\"/x\" \"/y z\"");
}

TEST(ZipStatusTexts, MajorTextsGiveItemAndCount) {
    struct Case {
        const char* text;
        bool read;
        int16_t item;
        int16_t count;
    };
    // "Item " and "Zip: " are both five characters long, so the item number starts at the sixth.
    // Text without digits reads as 0, and numbers beyond 16 bits stop at 32767 instead of
    // wrapping.
    const Case cases[] = {
        {"Item 3 of 10", true, 3, 10},
        {"Zip: 12 of 40 files", true, 12, 40},
        {"Overall Progress", false, 7, 9},            // unchanged
        {"ab of 5", true, 0, 5},                      // " of " before the sixth character
        {"Item 99999 of 70000", true, 32767, 32767},  // held to 16 bits
        {"Item x of y", true, 0, 0},
    };
    for (const Case& c : cases) {
        // The starting values 7 and 9 show whether a text that cannot be read leaves both
        // variables alone.
        int16_t item = 7;
        int16_t count = 9;
        EXPECT_EQ(ReadMajorStatusText(c.text, item, count), c.read) << c.text;
        EXPECT_EQ(item, c.item) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
    }
}

TEST(ZipStatusTexts, OverallPercentCountsItemsBeforeInFullAndTheCurrentOneInShare) {
    EXPECT_EQ(OverallZipPercent(3, 10, 40), 24);
    EXPECT_EQ(OverallZipPercent(3, 4, 50), 62);
    EXPECT_EQ(OverallZipPercent(1, 1, 100), 100);
    // The formula would give -25 here, as the count of finished items is -1.
    EXPECT_EQ(OverallZipPercent(0, 4, 0), 0);  // before the first item: held to 0
    // A count of 0 has no percentage, since it would mean dividing by zero.
    EXPECT_EQ(OverallZipPercent(1, 0, 50), std::nullopt);
}

TEST(ZipStatusWindow, ProgressIsHeldToItsRangeAndCancelIsKeptUntilClosed) {
    // The window is a Qt widget, so the test program must have created its QApplication before
    // this line.
    frmZipStatus status;
    EXPECT_EQ(status.windowTitle(), "Zipping - ");
    EXPECT_TRUE(status.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(status.Cancelled);
    int16_t value = 150;
    // The value is passed by reference and comes back held to 0 to 100, so the caller sees the
    // number that is displayed.
    status.MinorProgress(value);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(status.prgMinor->value(), 100);
    value = -5;
    status.MajorProgress(value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(status.prgMajor->value(), 0);
    status.show();
    status.cmdCancel->click();
    EXPECT_TRUE(status.Cancelled);
    // Closing clears the flag, so code that wants to know about a cancel has to read it before it
    // closes the window.
    status.close();
    EXPECT_FALSE(status.Cancelled);
}

}  // namespace
}  // namespace corvane
