// Tests of the text file viewer: RTF and plain files, folder mode and its layout, key passing,
// printing what is selected, saving a copy and closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <filesystem>

#include "common/frmPrintPreview.h"
#include "platform/msgbox.h"
#include "tests/common/modal_driver.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WhenModalOpens;
using test::WriteFile;

// Works the viewer the way a user would, by loading files, clicking buttons and sending keys, and
// reads the outcome from child widgets found by object name. Files hold Windows-1252 bytes while
// the box is read as UTF-8, so one letter is \xE9 on disk and \xC3\xA9 on screen. WhenModalOpens
// and MsgBoxRecorder must be set up before the call that opens a dialog or box, because that call
// does not return until it has been answered. KeyOwner takes the place of the window a viewer
// belongs to and notes the keys passed to it.
const char* kRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello \\b bold\\b0  world "
    "\\'e9t\\'e9\\par Second line <&> \\u8364?\\par}";

QTextEdit* Box(const frmPrintPreview& v) {
    // findChild returns null when no child has this name, and the tests use the result unchecked,
    // so renaming a control in the viewer crashes them.
    return v.findChild<QTextEdit*>("rtfFile");
}
QListWidget* List(const frmPrintPreview& v) {
    return v.findChild<QListWidget*>("listFiles");
}
QPushButton* Button(const frmPrintPreview& v, const char* name) {
    return v.findChild<QPushButton*>(name);
}
std::string Text(const frmPrintPreview& v) {
    return Box(v)->toPlainText().toStdString();
}

// Records the keys a viewer passes on.
class KeyOwner : public QObject {
    Q_OBJECT

  public:
    // Q_INVOKABLE enters the method in the meta-object, so it can be found by name on a plain
    // QObject pointer. Because the class with Q_OBJECT stands in a .cpp file, the generated .moc
    // has to be included at the end.
    Q_INVOKABLE void Form_KeyDown(int keyCode, int shift) {
        keys.push_back(std::to_string(keyCode) + "/" + std::to_string(shift));
    }
    std::vector<std::string> keys;
};

void Press(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers);
    // sendEvent delivers at once and returns when the key has been handled, so neither keyboard
    // focus nor a running event loop is needed. It does not take ownership, so the event can live
    // on the stack.
    QApplication::sendEvent(w, &e);
}

TEST(TextViewer, LoadsWithItsControlsFloatingAtTheTopCentre) {
    frmPrintPreview v;
    EXPECT_EQ(v.objectName(), "frmPrintPreview");
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(Button(v, "cmdSave")->text(), "&Save");
    EXPECT_EQ(Button(v, "cmdPrint")->text(), "&Print");
    EXPECT_EQ(Button(v, "cmdDone")->text(), "&OK");
    // isHidden and not isVisible: the children of a viewer that has not been shown are all
    // invisible, but only one hidden on purpose reports isHidden.
    EXPECT_TRUE(List(v)->isHidden());
    EXPECT_TRUE(Box(v)->isReadOnly());
    EXPECT_TRUE(v.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(v.y(), 30 / 15);
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    EXPECT_EQ(v.x(), (screenWidth - v.width()) / 2);
    v.SetNonFloater();
    EXPECT_FALSE(v.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(TextViewer, ShowsRichTextAndPlainTextAndNothingForEmptyOrMissingFiles) {
    TempDir dir;
    WriteFile(dir.file("notes.rtf"), kRtf);
    WriteFile(dir.file("plain.txt"), "caf\xE9 line one\r\nline two\rline three\n");
    // Has the extension and contains the RTF mark, but not at its start, so neither of the two is
    // enough to treat a file as rich text.
    WriteFile(dir.file("fake.rtf"), "not rich {\\rtf at all");
    WriteFile(dir.file("empty.txt"), "");
    frmPrintPreview v;

    v.LoadFile(dir.file("notes.rtf"));
    EXPECT_EQ(v.FileName(), dir.file("notes.rtf"));
    EXPECT_EQ(Text(v), "Hello bold world \xC3\xA9t\xC3\xA9\nSecond line <&> \xE2\x82\xAC\n");
    // Rich text keeps its formatting: "bold" is bold, "Hello" is not.
    QTextCursor at(Box(v)->document());
    // A cursor reports the format of the character before it. Position 8 looks at the "o" of
    // "bold", position 2 at the "e" of "Hello".
    at.setPosition(8);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    at.setPosition(2);
    EXPECT_NE(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(Box(v)->textCursor().position(), 0);
    EXPECT_FALSE(Box(v)->textCursor().hasSelection());

    v.LoadFile(dir.file("plain.txt"));
    // "\r\n", a lone "\r" and a lone "\n" each count as one line end.
    EXPECT_EQ(Text(v), "caf\xC3\xA9 line one\nline two\nline three\n");
    v.LoadFile(dir.file("fake.rtf"));  // not rich text: shown as it is
    EXPECT_EQ(Text(v), "not rich {\\rtf at all");

    for (const char* name : {"empty.txt", "missing.txt"}) {
        // Fills the box again first, so the empty text below proves that loading cleared it.
        v.LoadFile(dir.file("plain.txt"));
        v.LoadFile(dir.file(name));
        EXPECT_EQ(Text(v), "") << name;
        EXPECT_EQ(v.FileName(), dir.file(name));
    }
    v.LoadFile("");  // an empty path changes nothing but the name
    EXPECT_EQ(v.FileName(), "");
}

TEST(TextViewer, FirstShowingLoadsTheFileAndClosingEmptiesTheBox) {
    TempDir dir;
    WriteFile(dir.file("updates.txt"), "What's new");
    frmPrintPreview v;
    KeyOwner owner;
    v.setOwnerWindow(&owner);
    v.setFileName(dir.file("updates.txt"));
    v.show();
    EXPECT_EQ(Text(v), "What's new");
    Button(v, "cmdDone")->click();
    EXPECT_FALSE(v.isVisible());
    EXPECT_EQ(Text(v), "");
    // Closing also drops the owner and the stay-on-top flag, so both have to be set again before
    // the next showing if they are wanted. The file name is kept, and the second show relies on
    // it.
    EXPECT_EQ(v.OwnerWindow(), nullptr);
    EXPECT_FALSE(v.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Shown again: the file is loaded again.
    WriteFile(dir.file("updates.txt"), "Newer");
    v.show();
    // The file was rewritten in between, so this text can only come from reading it again.
    EXPECT_EQ(Text(v), "Newer");
}

TEST(TextViewer, FolderModeListsTheTitlesAndShowsThePickedFile) {
    TempDir dir;
    WriteFile(dir.file("b.log"), "second");
    WriteFile(dir.file("a.log"), "first");
    WriteFile(dir.file("C.LOG"), "third");
    WriteFile(dir.file("d.txt"), "other");
    // A folder whose name fits the extension; the count of 3 below shows that it is not listed.
    std::filesystem::create_directory(dir.file("folder.log"));
    frmPrintPreview v;
    v.show();
    // Kept to compare with at the end, when HideFolder has to restore exactly this layout.
    const QRect plain = Box(v)->geometry();
    EXPECT_EQ(plain.left(), 60 / 15);
    // 4 units are left free on either side: 60 / 15 = 4 at the left, 120 / 15 = 8 in all.
    EXPECT_EQ(plain.width(), v.width() - 120 / 15);

    v.DisplayFolder(dir.path(), "log");
    ASSERT_EQ(List(v)->count(), 3);
    // Titles come without the extension and in byte order, so "C" stands before "a" and "b".
    EXPECT_EQ(List(v)->item(0)->text(), "C");
    EXPECT_EQ(List(v)->item(1)->text(), "a");
    EXPECT_EQ(List(v)->item(2)->text(), "b");
    EXPECT_EQ(List(v)->currentRow(), 0);
    EXPECT_EQ(Text(v), "third");  // the first is shown, whatever the case of its extension
    EXPECT_FALSE(List(v)->isHidden());
    EXPECT_TRUE(Button(v, "cmdSave")->isHidden());
    const QRect list = List(v)->geometry();
    const QRect beside = Box(v)->geometry();
    EXPECT_EQ(beside.left(), list.left() + list.width() + 60 / 15);
    // The box takes the rest of the width: the 8 units are the gap of 4 beside the list and the
    // margin of 4 at the right.
    EXPECT_EQ(beside.width(), v.width() - (list.left() + list.width() + 120 / 15));
    EXPECT_EQ(beside.top(), plain.top());

    // Changing the current row in code is enough to load the file; no click is needed.
    List(v)->setCurrentRow(2);
    EXPECT_EQ(Text(v), "second");
    EXPECT_EQ(v.FileName(), dir.file("b.log"));

    // No matching files: an empty list, the text as it was.
    v.DisplayFolder(dir.path(), "wav");
    EXPECT_EQ(List(v)->count(), 0);
    EXPECT_EQ(Text(v), "second");

    v.HideFolder();
    EXPECT_TRUE(List(v)->isHidden());
    EXPECT_FALSE(Button(v, "cmdSave")->isHidden());
    EXPECT_EQ(Box(v)->geometry(), plain);
}

TEST(TextViewer, PassesKeysItDoesNotUseToItsOwner) {
    frmPrintPreview v;
    KeyOwner owner;
    v.setOwnerWindow(&owner);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::string passed;  // empty: not passed
    };
    // Keys are passed on as Windows virtual key codes, not Qt's own values: F5 is 116, Escape 27,
    // Delete 46. Shift counts 1, Ctrl 2 and Alt 4. The viewer keeps P, S and O, the marked letters
    // of its buttons, with or without Alt, as well as Return, Enter and the keys that move through
    // the text.
    const Case cases[] = {
        {Qt::Key_F5, Qt::NoModifier, "116/0"},     {Qt::Key_A, Qt::ShiftModifier, "65/1"},
        {Qt::Key_C, Qt::ControlModifier, "67/2"},  {Qt::Key_Escape, Qt::NoModifier, "27/0"},
        {Qt::Key_Delete, Qt::AltModifier, "46/4"}, {Qt::Key_P, Qt::NoModifier, ""},
        {Qt::Key_S, Qt::AltModifier, ""},          {Qt::Key_O, Qt::NoModifier, ""},
        {Qt::Key_PageDown, Qt::NoModifier, ""},    {Qt::Key_PageUp, Qt::NoModifier, ""},
        {Qt::Key_Home, Qt::NoModifier, ""},        {Qt::Key_End, Qt::NoModifier, ""},
        {Qt::Key_Left, Qt::NoModifier, ""},        {Qt::Key_Down, Qt::ShiftModifier, ""},
        {Qt::Key_Return, Qt::NoModifier, ""},      {Qt::Key_Enter, Qt::KeypadModifier, ""},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty list, so a key that is not passed shows as an empty list
        // and not as the one before.
        owner.keys.clear();
        Press(Box(v), c.key, c.modifiers);
        EXPECT_EQ(owner.keys, c.passed.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{c.passed})
            << c.key;
    }
    // Keys on the buttons and the list count too.
    owner.keys.clear();
    Press(Button(v, "cmdDone"), Qt::Key_F1);
    Press(List(v), Qt::Key_F2);
    EXPECT_EQ(owner.keys, (std::vector<std::string>{"112/0", "113/0"}));

    // An owner without the procedure, or none at all, is simply not told.
    QObject plainOwner;
    v.setOwnerWindow(&plainOwner);
    Press(Box(v), Qt::Key_F5);
    v.setOwnerWindow(nullptr);
    Press(Box(v), Qt::Key_F5);
    // The count is still that of the two keys sent from the button and the list.
    EXPECT_EQ(owner.keys.size(), 2u);
}

TEST(TextViewer, PrintsTheSelectionOrEverything) {
    TempDir dir;
    WriteFile(dir.file("t.txt"), "alpha beta gamma");
    frmPrintPreview v;
    v.LoadFile(dir.file("t.txt"));
    QTextCursor cursor = Box(v)->textCursor();
    cursor.setPosition(6);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    // textCursor() returned a copy, so the selection from 6 to 10, the word "beta", reaches the
    // box only with this call.
    Box(v)->setTextCursor(cursor);
    EXPECT_EQ(v.DocumentToPrint(true)->toPlainText(), "beta");
    EXPECT_EQ(v.DocumentToPrint(false)->toPlainText(), "alpha beta gamma");

    QPrinter printer;
    // Printing into a PDF file needs no printer on the machine.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("out.pdf")));
    MsgBoxRecorder boxes;
    EXPECT_TRUE(v.PrintTo(printer, true));
    EXPECT_EQ(ReadFile(dir.file("out.pdf")).substr(0, 4), "%PDF");
    // Printing the selection leaves it in place, so it could be printed again.
    EXPECT_TRUE(Box(v)->textCursor().hasSelection());
    // Printing everything collapses the selection.
    EXPECT_TRUE(v.PrintTo(printer, false));
    EXPECT_FALSE(Box(v)->textCursor().hasSelection());
    EXPECT_TRUE(boxes.boxes().empty());

    QPrinter broken;
    broken.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so printing cannot start and PrintTo has to return false.
    broken.setOutputFileName(QString::fromStdString(dir.file("no such folder/out.pdf")));
    EXPECT_FALSE(v.PrintTo(broken, false));
    // No box was recorded before this point, so the single one belongs to the failed print.
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "There was a problem while printing. and the error's description was reported as "
              ": \n\n\"Printer error\" (482)");
}

TEST(TextViewer, CancelledPrintDialogPrintsNothing) {
    frmPrintPreview v;
    MsgBoxRecorder boxes;
    bool opened = false;
    WhenModalOpens([&](QDialog* d) {
        // Stays false if no dialog opens or if it is a different one, so the check after the click
        // covers both.
        opened = d->objectName() == "Selector";
        d->reject();
    });
    Button(v, "cmdPrint")->click();
    EXPECT_TRUE(opened);
    // Cancelling is not a failure and must not be reported as one.
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(TextViewer, SavesAPlainTextCopyAndReportsAFailedSave) {
    TempDir dir;
    WriteFile(dir.file("notes.rtf"), kRtf);
    frmPrintPreview v;
    v.LoadFile(dir.file("notes.rtf"));
    WhenModalOpens([&](QDialog* d) {
        EXPECT_EQ(d->objectName(), "Selector");
        EXPECT_EQ(d->windowTitle(), "Select File to Save to");
        qobject_cast<QFileDialog*>(d)->selectFile(QString::fromStdString(dir.file("copy")));
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // class is virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(d)->accept();
    });
    Button(v, "cmdSave")->click();
    // The copy is plain text in Windows-1252 with "\r\n" line ends: the accented letters go back
    // to \xE9 and the euro sign becomes \x80. The name "copy" is used as given, without an added
    // extension.
    EXPECT_EQ(ReadFile(dir.file("copy")), "Hello bold world \xE9t\xE9\r\nSecond line <&> \x80\r\n");

    WhenModalOpens([](QDialog* d) { d->reject(); });
    Button(v, "cmdSave")->click();  // cancelled: nothing happens

    MsgBoxRecorder boxes;
    EXPECT_FALSE(v.SaveCopy(dir.file("missing/copy.txt")));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    // Only the beginning is compared, since the reason for the failure follows the colon.
    EXPECT_EQ(boxes.boxes()[0].prompt.rfind(
                  "The copy could not be saved to " + dir.file("missing/copy.txt") + " :", 0),
              0u);
    EXPECT_EQ(boxes.boxes()[0].style, mb::Exclamation);
}

}  // namespace
}  // namespace corvane

#include "viewer_test.moc"
