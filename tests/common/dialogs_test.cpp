// Tests of the common dialogs (filter index, filter form, return forms, cancel) and the help.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTextBrowser>

#include "common/CommonDialog.h"
#include "common/HelpBrowser.h"
#include "tests/common/modal_driver.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using test::TempDir;
using test::WhenModalOpens;
using test::WriteFile;

// Drives the save, open and colour dialogs and the help window as a user would, and checks what
// their callers get back. The dialog functions block until the dialog closes, so each test first
// hands WhenModalOpens the steps that inspect, fill and close it, and then makes the call. Filters
// are lists of description and pattern pairs with a NUL after each item, which this helper builds
// because a plain C string would end at the first NUL. Titles start as "stale" to show that
// cancelling clears them. The help window is not modal and is examined directly through
// frmHelp::Current.
std::string Nul(std::initializer_list<const char*> items) {
    std::string text;
    for (const char* item : items) {
        text += item;
        text += '\0';
    }
    return text;
}

const std::string kDirFilter = Nul({"*.dir (Directory files)", "*.dir", "*.* (All Files)", "*.*"});

TEST(SaveFilterIndex, PreselectsThePairThatFirstNamesTheExtension) {
    struct Case {
        std::string filter;
        const char* ext;
        int32_t index;
    };
    const Case cases[] = {
        {kDirFilter, "dir", 1},
        {kDirFilter, "DIR", 3},  // exact comparison: not found, beyond the two pairs
        {kDirFilter, "*", 2},    // ".*" first occurs before the third NUL
        {Nul({"Text", "*.txt", "Logs", "*.log", "All", "*.*"}), "log", 2},
        {Nul({"Text", "*.txt", "Logs (*.log)", "*.log"}), "log", 2},  // found in the description
        {Nul({"Text", "*.txt"}), "wav", 2},
        {"", "dir", 1},
        {std::string("Only\0*.dir", 10), "dir", 1},  // no NUL before it: one past the count
        {std::string("Only\0*.wav", 10), "dir", 1},
    };
    // The index counts pairs from 1. The expected values equal the NULs before the first "." +
    // ext, halved and rounded down, plus one: in the Text/Logs/All filter ".log" follows three
    // NULs, so 3 / 2 + 1 = 2. An extension that is not found gives the number of pairs plus one,
    // which callers must be ready for.
    for (const Case& c : cases) {
        EXPECT_EQ(SaveFilterIndex(c.filter, c.ext), c.index) << c.ext;
    }
}

TEST(QtNameFilters, PairsBecomeQtFiltersWithTheirPatterns) {
    EXPECT_EQ(QtNameFilters(kDirFilter),
              (QStringList{"*.dir (Directory files) (*.dir)", "*.* (All Files) (*.*)"}));
    // Semicolons become the spaces Qt expects between patterns, and the description "Half", which
    // has no pattern, is dropped. The description's own "(*.wav;*.mp3)" is not in Qt's form, so
    // the pattern is still appended; "(*.txt)" in the next case already is, and is not doubled.
    EXPECT_EQ(QtNameFilters(Nul({"Audio (*.wav;*.mp3)", "*.wav;*.mp3", "Half"})),
              QStringList{"Audio (*.wav;*.mp3) (*.wav *.mp3)"});
    EXPECT_EQ(QtNameFilters(Nul({"Text files (*.txt)", "*.txt"})),
              QStringList{"Text files (*.txt)"});
}

TEST(SaveFileDialog, ReturnsThePathAndTitleWithTheRightFilterPreselected) {
    TempDir dir;
    for (const auto& [ext, expectedFilter] : std::vector<std::pair<const char*, int>>{
             {"dir", 0}, {"DIR", 0}}) {  // index 3 lies beyond the pairs: the first is shown
        QString seenFilter, seenTitle, seenFolder;
        WhenModalOpens([&](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            seenFilter = dialog->selectedNameFilter();
            seenTitle = dialog->windowTitle();
            seenFolder = dialog->directory().absolutePath();
            dialog->selectFile(QString::fromStdString(dir.file("newlog")));
            // QFileDialog makes accept() protected, so the call goes through the public one of
            // QDialog. It is virtual, so the file dialog's own handling still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        std::string title = "stale";
        const std::string path =
            ShowSaveFileDialog(nullptr, title, dir.path(), kDirFilter, 0, "", ext, "Save File");
        EXPECT_EQ(seenFilter, QtNameFilters(kDirFilter)[expectedFilter]) << ext;
        EXPECT_EQ(seenTitle, "Save File");
        EXPECT_EQ(seenFolder.toStdString(), dir.path());
        // The default extension is added to a name without one.
        EXPECT_EQ(path, dir.file(std::string("newlog.") + ext)) << ext;
        EXPECT_EQ(title, std::string("newlog.") + ext);
    }
}

TEST(SaveFileDialog, CancelGivesEmptyPathAndTitle) {
    WhenModalOpens([](QDialog* d) { d->reject(); });
    std::string title = "stale";
    EXPECT_EQ(ShowSaveFileDialog(nullptr, title, "", kDirFilter, 0, std::string("a.dir\0", 6),
                                 "DIR", "Save File"),
              "");
    EXPECT_EQ(title, "");
}

TEST(OpenFileDialog, EmptyFilterOffersAllFilesAndCancelGivesNothing) {
    QStringList filters;
    WhenModalOpens([&](QDialog* d) {
        filters = qobject_cast<QFileDialog*>(d)->nameFilters();
        d->reject();
    });
    std::string title = "stale";
    EXPECT_EQ(ShowOpenFileDialog(nullptr, title, "", "", "", "", 0, "Open File"), "");
    // Qt needs at least one pattern to list files by, so an empty filter is replaced by one that
    // shows everything.
    EXPECT_EQ(filters, QStringList{"(*.*) All Files (*.*)"});
    EXPECT_EQ(title, "");
}

TEST(OpenFileDialog, OneFileComesBackAsItsPathSeveralAsFolderAndNames) {
    TempDir dir;
    WriteFile(dir.file("a.dir"), "x");
    WriteFile(dir.file("b.dir"), "y");
    std::string title;
    bool hooked = false;
    WhenModalOpens([&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->selectFile(QString::fromStdString(dir.file("a.dir")));
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(
        ShowOpenFileDialog(nullptr, title, dir.path(), kDirFilter, "", "DIR", ofn::FileMustExist,
                           "Open File", [&](QFileDialog&) { hooked = true; }),
        dir.file("a.dir"));
    EXPECT_EQ(title, "a.dir");
    EXPECT_TRUE(hooked);

    WhenModalOpens([&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        // Typing quoted names into the file name field is how Qt's own dialog takes several files
        // at once. The object name "fileNameEdit" belongs to Qt's widget dialog, so this step
        // depends on that dialog being used instead of a native one.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"a.dir\" \"b.dir\"");
        static_cast<QDialog*>(dialog)->accept();
    });
    const std::string several = ShowOpenFileDialog(nullptr, title, dir.path(), kDirFilter, "",
                                                   "DIR", ofn::AllowMultiSelect, "Open File");
    // The folder comes first, then the bare names, with a NUL between the parts and none at the
    // end. A single file comes back as one full path without a NUL, so a caller can tell the two
    // forms apart by looking for one. The title holds just the first name.
    EXPECT_EQ(several, dir.path() + std::string(1, '\0') + "a.dir" + '\0' + "b.dir");
    EXPECT_EQ(title, "a.dir");
}

TEST(ColorDialog, ReturnsTheColourOrMinusOneAndKeepsTheCustomColours) {
    WhenModalOpens([](QDialog* d) { d->reject(); });
    EXPECT_EQ(ShowColorDialog(nullptr, 0, nullptr, -1), -1);

    // The initial colour is preselected; confirming returns it as a colour value.
    QColor shown;
    WhenModalOpens([&](QDialog* d) {
        shown = qobject_cast<QColorDialog*>(d)->currentColor();
        d->accept();
    });
    EXPECT_EQ(ShowColorDialog(nullptr, 0, nullptr, 0x00336699), 0x00336699);
    // Colour values hold red in the lowest byte: 0x00336699 is red 0x99, green 0x66 and blue 0x33.
    EXPECT_EQ(shown, QColor(0x99, 0x66, 0x33));

    // Custom colours: the caller's 64 bytes go in; what the user changed comes back.
    std::string custom(64, '\0');
    // The 64 bytes are 16 colours of four bytes each, in the order red, green, blue, zero. Offset
    // 4 is therefore colour 1, and colour 2, changed in the dialog below, comes back at offset 8.
    custom[4] = '\x11';
    custom[5] = '\x22';
    custom[6] = '\x33';
    QColor second;
    WhenModalOpens([&](QDialog* d) {
        second = QColorDialog::customColor(1);
        QColorDialog::setCustomColor(2, QColor(1, 2, 3));
        d->accept();
    });
    ShowColorDialog(nullptr, 0, &custom, 0);
    EXPECT_EQ(second, QColor(0x11, 0x22, 0x33));
    ASSERT_EQ(custom.size(), 64u);
    EXPECT_EQ(custom.substr(4, 4), std::string("\x11\x22\x33\0", 4));
    EXPECT_EQ(custom.substr(8, 4), std::string("\x01\x02\x03\0", 4));
    // Colour 0 was not touched, so its bytes must return as they went in.
    EXPECT_EQ(custom.substr(0, 4), std::string(4, '\0'));

    // An empty text means 16 black custom colours.
    std::string none;
    QColor first;
    // Qt keeps custom colours for the whole process, so slot 0 is made white first; otherwise
    // black could simply be left over from the call above.
    QColorDialog::setCustomColor(0, Qt::white);
    WhenModalOpens([&](QDialog* d) {
        first = QColorDialog::customColor(0);
        d->reject();
    });
    EXPECT_EQ(ShowColorDialog(nullptr, 0, &none, -1), -1);
    EXPECT_EQ(first, QColor(Qt::black));
    EXPECT_EQ(none, "");  // cancelled: nothing given back
}

TEST(Help, ShowsPagesSearchesAndClosesAll) {
    TempDir dir;
    WriteFile(dir.file("help.html"),
              "<html><body><h1>Logging</h1><p>Start a log.</p></body></html>");
    // No file: nothing happens, except for closing.
    EXPECT_FALSE(ShowHelp("", nullptr, helpcmd::DisplayTopic, 0, true));
    EXPECT_EQ(frmHelp::Current(), nullptr);

    EXPECT_TRUE(ShowHelp(dir.file("help.html"), nullptr, helpcmd::DisplayTopic, 0, true));
    frmHelp* window = frmHelp::Current();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    auto* browser = window->findChild<QTextBrowser*>("brwHelp");
    EXPECT_TRUE(browser->toPlainText().contains("Start a log."));

    EXPECT_TRUE(ShowHelp(dir.file("help.html"), nullptr, helpcmd::DisplaySearch, 0, true));
    // The window is reused from topic to search, which is why `browser`, looked up once, can still
    // be read after the later calls.
    EXPECT_EQ(frmHelp::Current(), window);  // one help window
    window->findChild<QLineEdit*>("txtSearch")->setText("log");
    EXPECT_TRUE(window->FindNext());
    // The search ignores case: the page also has "Logging" and "log", so the selected text is
    // lowered before it is compared.
    EXPECT_EQ(browser->textCursor().selectedText().toLower(), "log");
    window->findChild<QLineEdit*>("txtSearch")->setText("absent");
    EXPECT_FALSE(window->FindNext());

    // A missing file is said in the window.
    EXPECT_TRUE(ShowHelp(dir.file("gone.html"), nullptr, helpcmd::DisplayTopic, 0, true));
    EXPECT_TRUE(browser->toPlainText().contains("could not be opened"));

    // Closing ends the window's life as the current one, so `window` and `browser` are not used
    // from here on.
    EXPECT_TRUE(ShowHelp("", nullptr, helpcmd::CloseAll, 0, true));
    EXPECT_EQ(frmHelp::Current(), nullptr);
    EXPECT_TRUE(ShowHelp(dir.file("help.html"), nullptr, 1, 0, false));
    // With false as the last argument, ClassicQuit does the closing, and it too must leave no
    // current window.
    EXPECT_TRUE(ShowHelp(dir.file("help.html"), nullptr, helpcmd::ClassicQuit, 0, false));
    EXPECT_EQ(frmHelp::Current(), nullptr);
}

}  // namespace
}  // namespace corvane
