// Tests of the directory file editor on real directory files, with its file dialogs and its
// wizard replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QLabel>
#include <QTableWidget>
#include <filesystem>

#include "common/DirectoryFile.h"
#include "common/ServerSettingsFile.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "settings/DirectoryTables.h"
#include "settings/frmDirectoryManagement.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;
using test::FileExists;
using test::ReadFile;
using test::WriteFile;

// Asked with Yes, No and Cancel before unsaved entries would be lost.
constexpr const char* kSaveQuestion = "Do you want to save the current directory?";

// The encoded bytes of one directory record. A directory file is such records end to end with
// nothing between them, so the tests build files, and the contents they expect, by joining the
// results.
std::string Record(const std::string& name, const std::string& location) {
    const auto bytes = DirectoryRecord::Make(name, location).Encode();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

struct EditorFixture {
    test::ScopedSettingsFolder settings;
    test::TempDir dir;
    std::string openAnswer;  // what the open dialog gives ("" = cancelled)
    std::string saveAnswer;
    int openAsked = 0;
    int saveAsked = 0;
    // Until a test sets a result the wizard counts as cancelled, so an AddLogEntry() adds nothing.
    DirectoryRecord wizardResult = DirectoryRecord::Make(kDirWizardCancelled, "");

    // Builds an editor on the present settings. The constructor already opens the file named by
    // LastDir, so SetLastDir() has to come before this call.
    std::unique_ptr<frmDirectoryManagement> Load() {
        // The entry buffer is shared and lives outside the editor; clearing it keeps an entry of
        // an earlier editor from reaching this one.
        ClearDirEntryBuffer();
        return std::make_unique<frmDirectoryManagement>(
            nullptr,
            [this](QWidget*, const std::string&) {
                ++openAsked;
                return openAnswer;
            },
            [this](QWidget*, const std::string&) {
                ++saveAsked;
                return saveAnswer;
            },
            [this](QWidget*) { DirEntryBuffer() = wizardResult; });
    }
    void SetLastDir(const std::string& path) {
        platform::WritePrivateProfileString("DirManage", "LastDir", path, kServerSettingsFile);
    }
    std::string LastDir() const {
        return platform::GetPrivateProfileString("DirManage", "LastDir", "<none>",
                                                 kServerSettingsFile);
    }
    // Finds an action by its object name; menu entries and the "REMOVE" action are both reached
    // this way.
    static QAction* Entry(frmDirectoryManagement& editor, const char* name) {
        return editor.findChild<QAction*>(QString::fromLatin1(name));
    }
    // The status text: the path of the current file, or "New Directory" when there is none.
    static std::string Panel(frmDirectoryManagement& editor) {
        return editor.findChild<QLabel*>("Panel2")->text().toStdString();
    }
};

TEST(DirectoryManagement, OpensTheLastFileSkippingBlankLocationsAndShowingNulsAsBlanks) {
    EditorFixture f;
    const std::string file = f.dir.file("default.dir");
    std::string withNul = Record("Two", "\\\\SRV\\Log2");
    // Position 5 of the location is the backslash between SRV and Log2, so the NUL replaces it and
    // the entry is expected as "\\SRV Log2".
    withNul[kDirectoryNameLength + 5] = '\0';
    // Four records, of which the third has a name but no location. Only the location decides
    // whether a record is listed, so three entries remain.
    WriteFile(file, Record(" One ", " \\\\SRV\\Log1 ") + withNul + Record("Blank", "") +
                        Record("Four", "\\\\SRV\\Log4"));
    f.SetLastDir(file);
    auto editor = f.Load();
    EXPECT_EQ(editor->windowTitle(), "Directory Management");
    EXPECT_EQ(editor->sCurrentFile(), file);
    EXPECT_TRUE(editor->bSaved());
    EXPECT_EQ(
        editor->Entries(),
        (Entries{{"One", "\\\\SRV\\Log1"}, {"Two", "\\\\SRV Log2"}, {"Four", "\\\\SRV\\Log4"}}));
    EXPECT_EQ(f.Panel(*editor), file);
    EXPECT_TRUE(f.Entry(*editor, "mnuLogsRemove")->isEnabled());
    EXPECT_TRUE(f.Entry(*editor, "REMOVE")->isEnabled());
    EXPECT_EQ(f.Entry(*editor, "REMOVE")->toolTip(), "Remove Log");
    EXPECT_TRUE(f.Entry(*editor, "mnuLogsOpenLast")->isChecked());  // AutoOpenLastDir missing: 1
    EXPECT_FALSE(f.Entry(*editor, "mnuHelpCHM")->isEnabled());

    // Saving writes the listed entries only: the blank record is gone.
    editor->SaveDirectory(false);
    // The blank shown for the NUL is now in the file too: the save encodes the rows as listed, not
    // the bytes that were read.
    EXPECT_EQ(ReadFile(file), Record("One", "\\\\SRV\\Log1") + Record("Two", "\\\\SRV Log2") +
                                  Record("Four", "\\\\SRV\\Log4"));
}

TEST(DirectoryManagement, ALastFileThatWasDeletedIsCreatedEmptyAndTheCheckMarkIsOnlyShown) {
    EditorFixture f;
    const std::string file = f.dir.file("gone.dir");
    f.SetLastDir(file);
    platform::WritePrivateProfileString("DirManage", "AutoOpenLastDir", "0", kServerSettingsFile);
    auto editor = f.Load();
    EXPECT_FALSE(f.Entry(*editor, "mnuLogsOpenLast")->isChecked());
    EXPECT_EQ(editor->sCurrentFile(), file);  // opened all the same
    EXPECT_TRUE(FileExists(file));
    // The missing file was created by the opening itself, with no record in it; nothing has been
    // saved yet.
    EXPECT_EQ(ReadFile(file), "");
    EXPECT_TRUE(editor->Entries().empty());
    EXPECT_FALSE(f.Entry(*editor, "mnuLogsRemove")->isEnabled());

    // Flips the mark and writes the setting at once, without waiting for a save or for the window
    // to close.
    editor->ToggleOpenLast();
    EXPECT_TRUE(f.Entry(*editor, "mnuLogsOpenLast")->isChecked());
    EXPECT_EQ(
        platform::GetPrivateProfileString("DirManage", "AutoOpenLastDir", "", kServerSettingsFile),
        "1");
}

TEST(DirectoryManagement, AddingRefusesADuplicateLocationAndBlanksTheBuffer) {
    EditorFixture f;
    auto editor = f.Load();
    EXPECT_TRUE(editor->sCurrentFile().empty());
    f.wizardResult = DirectoryRecord::Make("Morning", "\\\\SRV\\Log1");
    editor->AddLogEntry();
    EXPECT_EQ(editor->Entries(), (Entries{{"Morning", "\\\\SRV\\Log1"}}));
    EXPECT_FALSE(editor->bSaved());
    EXPECT_TRUE(f.Entry(*editor, "REMOVE")->isEnabled());
    // After an entry is taken over, both fields hold blanks to their full width, not empty
    // strings.
    EXPECT_EQ(DirEntryBuffer().name, std::string(kDirectoryNameLength, ' '));
    EXPECT_EQ(DirEntryBuffer().path, std::string(kDirectoryPathLength, ' '));

    MsgBoxRecorder boxes;
    // Locations are compared without regard to case or surrounding blanks, so this equals
    // "\\SRV\Log1" although the name differs.
    f.wizardResult = DirectoryRecord::Make("Other name", "  \\\\srv\\LOG1 ");
    editor->AddLogEntry();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "This log is already in the directory");
    EXPECT_EQ(boxes.boxes()[0].style, mb::OKOnly);
    f.wizardResult = DirectoryRecord::Make("Morning", "\\\\SRV\\Log2");  // same name elsewhere
    editor->AddLogEntry();
    // The cancel mark travels in the name field; the location beside it is ignored, and the list
    // below stays at two entries.
    f.wizardResult = DirectoryRecord::Make(kDirWizardCancelled, "\\\\SRV\\Log3");
    editor->AddLogEntry();
    EXPECT_EQ(editor->Entries(),
              (Entries{{"Morning", "\\\\SRV\\Log1"}, {"Morning", "\\\\SRV\\Log2"}}));
}

TEST(DirectoryManagement, MovesAndRemovalsKeepTheSavedStateAsTheRulesSay) {
    EditorFixture f;
    const std::string file = f.dir.file("list.dir");
    WriteFile(file, Record("A", "/a") + Record("B", "/b") + Record("C", "/c"));
    f.SetLastDir(file);
    auto editor = f.Load();

    // Rows count from 1. The first cannot go up and the third, here the last, cannot go down;
    // neither call may mark the directory as changed.
    editor->MoveEntryUp(1);
    editor->MoveEntryDown(3);
    EXPECT_TRUE(editor->bSaved());  // outside the entries: nothing happens
    // A, B, C becomes B, A, C, and the selection follows the moved entry to row 2.
    editor->MoveEntryDown(1);
    EXPECT_FALSE(editor->bSaved());
    EXPECT_EQ(editor->Entries(), (Entries{{"B", "/b"}, {"A", "/a"}, {"C", "/c"}}));
    EXPECT_EQ(editor->SelectedRow(), 2);
    auto* grid = editor->findChild<QTableWidget*>("grdLogs");
    // One item for each of the two columns, name and location.
    EXPECT_EQ(grid->selectedItems().size(), 2);  // the whole row
    editor->MoveEntryUp(3);
    EXPECT_EQ(editor->Entries(), (Entries{{"B", "/b"}, {"C", "/c"}, {"A", "/a"}}));

    // Brings the state back to saved, so that the change seen after the refused removal can only
    // come from that removal.
    editor->SaveDirectory(false);
    EXPECT_TRUE(editor->bSaved());
    {
        MsgBoxRecorder no([](const MsgBoxRecord&) { return mb::No; });
        editor->RemoveLogEntry(1);  // answered No: the list stays, but counts as changed
        ASSERT_EQ(no.boxes().size(), 1u);
        EXPECT_EQ(no.boxes()[0].prompt,
                  "Are you sure that you want to remove this log from the directory?");
        EXPECT_EQ(no.boxes()[0].style, mb::YesNo | mb::Question | mb::DefaultButton2);
        EXPECT_EQ(editor->Entries().size(), 3u);
        EXPECT_FALSE(editor->bSaved());
    }
    MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
    editor->RemoveLogEntry(1);
    EXPECT_EQ(editor->Entries(), (Entries{{"C", "/c"}, {"A", "/a"}}));
    // The last row goes first; removing row 1 first would leave a single entry, and row 2 would no
    // longer exist.
    editor->RemoveLogEntry(2);
    editor->RemoveLogEntry(1);
    EXPECT_TRUE(editor->Entries().empty());
    EXPECT_FALSE(f.Entry(*editor, "mnuLogsRemove")->isEnabled());
    EXPECT_FALSE(f.Entry(*editor, "REMOVE")->isEnabled());
}

TEST(DirectoryManagement, UnsavedChangesAreOfferedForSavingBeforeOpenAndNew) {
    EditorFixture f;
    const std::string chosen = f.dir.file("chosen.dir");
    WriteFile(chosen, Record("X", "/x"));
    auto editor = f.Load();
    // No last file is set, so this entry belongs to a directory without a file name. That is why a
    // Yes further down has to go through the save dialog.
    f.wizardResult = DirectoryRecord::Make("New", "/new");
    editor->AddLogEntry();

    {
        MsgBoxRecorder cancel([](const MsgBoxRecord&) { return mb::Cancel; });
        f.openAnswer = chosen;
        editor->OpenDirectory("");
        EXPECT_EQ(cancel.boxes()[0].prompt, kSaveQuestion);
        EXPECT_EQ(cancel.boxes()[0].style, mb::YesNoCancel | mb::Question);
        // Cancel ends the command before the open dialog is asked for, although a file was ready
        // to be chosen.
        EXPECT_EQ(f.openAsked, 0);
        EXPECT_EQ(editor->Entries().size(), 1u);
    }
    {
        // Yes for a new directory, the save dialog cancelled: the chosen file opens all the same.
        MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
        // An empty answer stands for a cancelled dialog. The entry "New" is then lost, because the
        // opening goes on without it.
        f.saveAnswer.clear();
        editor->OpenDirectory("");
        EXPECT_EQ(f.saveAsked, 1);
        EXPECT_EQ(editor->sCurrentFile(), chosen);
        EXPECT_EQ(editor->Entries(), (Entries{{"X", "/x"}}));
        EXPECT_TRUE(editor->bSaved());
    }
    f.wizardResult = DirectoryRecord::Make("Y", "/y");
    editor->AddLogEntry();
    {
        MsgBoxRecorder no([](const MsgBoxRecord&) { return mb::No; });
        editor->NewDirectory();  // No drops the change
        EXPECT_EQ(no.boxes().size(), 1u);
        EXPECT_TRUE(editor->Entries().empty());
        EXPECT_TRUE(editor->sCurrentFile().empty());
        EXPECT_EQ(f.Panel(*editor), "New Directory");
        // The dropped entry "Y" had only been in the editor; the file still holds the single
        // record it was opened with.
        EXPECT_EQ(ReadFile(chosen), Record("X", "/x"));
    }
    // An open dialog that is cancelled changes nothing.
    f.openAnswer.clear();
    editor->OpenDirectory("");
    EXPECT_TRUE(editor->sCurrentFile().empty());
}

TEST(DirectoryManagement, SavingCutsLongFieldsAndAFailedSaveKeepsTheOldFile) {
    EditorFixture f;
    auto editor = f.Load();
    // Both texts are longer than their fields: 120 characters for the name and 301, with the
    // slash, for the location. The comparisons below rely on this, since a shorter text would not
    // fill its field.
    const std::string longName(120, 'n');
    const std::string longPath = "/" + std::string(300, 'p');
    f.wizardResult = DirectoryRecord::Make(longName, longPath);
    // The wizard's buffer already cuts; the editor's rows are cut again on saving.
    editor->AddLogEntry();
    f.saveAnswer = f.dir.file("new.dir");
    // With false the save dialog is asked only because there is no current file; a directory that
    // has one is written straight to it.
    editor->SaveDirectory(false);
    EXPECT_EQ(f.saveAsked, 1);
    EXPECT_EQ(editor->sCurrentFile(), f.saveAnswer);
    EXPECT_TRUE(editor->bSaved());
    const std::string saved = ReadFile(f.saveAnswer);
    // Exactly one record, so the cut text has not run into a following field or lengthened the
    // file.
    ASSERT_EQ(saved.size(), kDirectoryRecordLength);
    EXPECT_EQ(saved.substr(0, kDirectoryNameLength), longName.substr(0, kDirectoryNameLength));
    EXPECT_EQ(saved.substr(kDirectoryNameLength), longPath.substr(0, kDirectoryPathLength));

    // A file that cannot be written: the message, not saved, and the status shows the path.
    WriteFile(f.dir.file("plain"), "x");
    {
        MsgBoxRecorder boxes;
        // "plain" is an ordinary file, so no path below it can be created.
        f.saveAnswer = f.dir.file("plain/inside.dir");
        // With true the name is asked for even though new.dir is the current file.
        editor->SaveDirectory(true);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].prompt, "Could not save the Directory information!");
        EXPECT_EQ(boxes.boxes()[0].style, mb::Critical | mb::OKOnly);
        EXPECT_FALSE(editor->bSaved());
        EXPECT_EQ(f.Panel(*editor), f.saveAnswer);
    }

    // A folder that refuses the new file keeps the old file whole.
    const std::string locked = f.dir.file("locked");
    std::filesystem::create_directories(locked);
    WriteFile(locked + "/old.dir", Record("Old", "/old"));
    ::chmod(locked.c_str(), 0500);
    // Tries the folder instead of looking at the user: where the probe gets written the
    // permissions have no effect, and the save below would succeed and replace the old record.
    WriteFile(locked + "/probe", "x");
    if (!FileExists(locked + "/probe")) {  // skipped for a user that ignores permissions
        MsgBoxRecorder boxes;
        f.saveAnswer = locked + "/old.dir";
        // old.dir itself may still be written; only its folder refuses new files. One message and
        // unchanged bytes show that a save does not overwrite the old file in place, which could
        // leave it half written.
        editor->SaveDirectory(true);
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(ReadFile(locked + "/old.dir"), Record("Old", "/old"));
    }
    ::chmod(locked.c_str(), 0700);
}

TEST(DirectoryManagement, TheUpgradeFlagFileFollowsItsEntriesAndTheOpening) {
    EditorFixture f;
    const std::string file = f.dir.file("default.dir");
    // The flag file lies beside the directory file, so the editor needs a current file to know
    // where it belongs.
    const std::string flag = f.dir.file("corvane.upg");
    WriteFile(file, Record("A", "/a"));
    {
        auto editor = f.Load();  // no current file: the entries only move the check mark
        editor->UpgradeAutomatically();
        EXPECT_TRUE(f.Entry(*editor, "mnuFileClientUpgAlways")->isChecked());
        EXPECT_FALSE(f.Entry(*editor, "mnuFileClientUpgPrompt")->isChecked());
        EXPECT_FALSE(FileExists(flag));

        // A path given here opens without the dialog. The check mark now follows the folder, so
        // the "Always" chosen before is lost again.
        editor->OpenDirectory(file);  // no flag file: ask the users
        EXPECT_TRUE(f.Entry(*editor, "mnuFileClientUpgPrompt")->isChecked());
        editor->UpgradeAutomatically();
        EXPECT_EQ(ReadFile(flag),
                  "This file forces Corvane Clients to automatically upgrade themselves.\r\n");
        // Asking the users is expressed by the absence of the flag file, so this choice deletes
        // it.
        editor->AskUsersForUpgrade();
        EXPECT_FALSE(FileExists(flag));
    }
    WriteFile(flag, "");  // an empty flag file disappears at the opening
    {
        auto editor = f.Load();
        editor->OpenDirectory(file);
        EXPECT_FALSE(FileExists(flag));
        EXPECT_TRUE(f.Entry(*editor, "mnuFileClientUpgPrompt")->isChecked());
    }
    // One character is enough to count as a flag. The opening keeps the choice and replaces the
    // "x" with the full text.
    WriteFile(flag, "x");
    {
        auto editor = f.Load();
        editor->OpenDirectory(file);
        EXPECT_TRUE(f.Entry(*editor, "mnuFileClientUpgAlways")->isChecked());
        EXPECT_EQ(ReadFile(flag),
                  "This file forces Corvane Clients to automatically upgrade themselves.\r\n");
        editor->SaveDirectory(false);  // saving leaves the flag file alone
        EXPECT_TRUE(FileExists(flag));
    }
}

TEST(DirectoryManagement, ClosingStoresTheLastFileFirstAndAsksForUnsavedChanges) {
    EditorFixture f;
    const std::string file = f.dir.file("default.dir");
    WriteFile(file, Record("A", "/a"));
    {
        auto editor = f.Load();
        editor->OpenDirectory(file);
        editor->show();
        f.wizardResult = DirectoryRecord::Make("B", "/b");
        editor->AddLogEntry();
        MsgBoxRecorder cancel([](const MsgBoxRecord&) { return mb::Cancel; });
        editor->close();
        EXPECT_EQ(cancel.boxes().size(), 1u);
        EXPECT_TRUE(editor->isVisible());  // Cancel keeps the window
        EXPECT_EQ(f.LastDir(), file);      // written before the question
    }
    {
        auto editor = f.Load();
        // The load above reopened default.dir as the last file; a new directory gives the editor
        // no path to store when it closes.
        editor->NewDirectory();
        editor->show();
        f.wizardResult = DirectoryRecord::Make("C", "/c");
        editor->AddLogEntry();
        MsgBoxRecorder yes([](const MsgBoxRecord&) { return mb::Yes; });
        f.saveAnswer.clear();
        editor->close();  // Yes, then the save dialog cancelled: the window stays
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(f.LastDir(), file);  // a new directory writes no last file

        f.saveAnswer = f.dir.file("saved.dir");
        // The entry is still unsaved after the cancelled attempt, so the question comes again;
        // this time the save has a name and the window may close.
        editor->close();
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(ReadFile(f.saveAnswer), Record("C", "/c"));
    }
    {
        auto editor = f.Load();
        editor->show();
        f.wizardResult = DirectoryRecord::Make("D", "/d");
        editor->AddLogEntry();
        MsgBoxRecorder no([](const MsgBoxRecord&) { return mb::No; });
        f.Entry(*editor, "mnuFileExit")->trigger();  // No closes and drops the change
        EXPECT_FALSE(editor->isVisible());
        // The file written by the block before is untouched; "D" was dropped with the window.
        EXPECT_EQ(ReadFile(f.dir.file("saved.dir")), Record("C", "/c"));
    }
}

}  // namespace
}  // namespace corvane
