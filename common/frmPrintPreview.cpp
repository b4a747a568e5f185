// The text file viewer on Qt widgets; RTF through the converter, printing through Qt's print
// dialog.
#include "common/frmPrintPreview.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <algorithm>
#include <vector>

#include "common/FileHelpers.h"
#include "common/WindowHelpers.h"
#include "common/clsQVErr.h"
#include "platform/atomicfile.h"
#include "platform/cp1252.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/rtfconvert.h"
#include "platform/vbinput.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

// Shows a text or RTF file, alone or picked from a list of a folder's files, and can print it or
// save it as plain text. LoadFile fills the text box for both ways in: showEvent loads the stored
// fileName_ when the window opens, and a change of the list's row goes through listFiles_Click.
// folderMode_ decides how Arrange divides the window. Key presses in the controls pass through
// eventFilter to PassKey, which tells the owner window about those the viewer does not handle
// itself. closeEvent drops the owner, so that link lasts for one opening.
constexpr int kWidthTwips = 9000;
constexpr int kHeightTwips = 7200;
constexpr int kMarginTwips = 60;
constexpr int kListWidthTwips = 2400;
constexpr int kButtonWidthTwips = 1215;
constexpr int kButtonHeightTwips = 375;
constexpr int kTopTwips = 30;
constexpr int kPrinterError = 482;

int Px(int twips) {
    return twips / kTwipsPerPixel;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->resize(Px(kButtonWidthTwips), Px(kButtonHeightTwips));
    return button;
}

// The keys the viewer handles itself, as virtual-key codes.
bool IsViewerKey(int keyCode) {
    // 80, 83 and 79 are the letters P, S and O, the access keys of the Print, Save and OK buttons.
    static const int keys[] = {34, 33, 36, 35, 37, 38, 39, 40, 43, 13, 80, 83, 79};
    return std::find(std::begin(keys), std::end(keys), keyCode) != std::end(keys);
}

QString PlainText(std::string bytes) {
    // CR LF and lone CR line ends become the box's own.
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A CR produces the line end and swallows an LF right after it, so "a\r\nb\rc" becomes
        // "a\nb\nc" and "\r\r\n" gives two line ends. A lone LF passes through the other branch
        // unchanged.
        if (bytes[i] == '\r') {
            text.push_back('\n');
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                ++i;
            }
        } else {
            text.push_back(bytes[i]);
        }
    }
    return FromCp1252(text);
}

}  // namespace

frmPrintPreview::frmPrintPreview(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmPrintPreview"));
    resize(Px(kWidthTwips), Px(kHeightTwips));

    listFiles_ = new QListWidget(this);
    listFiles_->setObjectName(QStringLiteral("listFiles"));
    listFiles_->hide();
    rtfFile_ = new QTextEdit(this);
    rtfFile_->setObjectName(QStringLiteral("rtfFile"));
    rtfFile_->setReadOnly(true);
    rtfFile_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    cmdSave_ = MakeButton(this, "cmdSave", "&Save");
    cmdPrint_ = MakeButton(this, "cmdPrint", "&Print");
    cmdDone_ = MakeButton(this, "cmdDone", "&OK");
    setFocusProxy(rtfFile_);
    for (QWidget* w :
         std::initializer_list<QWidget*>{listFiles_, rtfFile_, cmdSave_, cmdPrint_, cmdDone_}) {
        // The filter sits on the children because key presses go to the control that has the
        // focus, not to the window first.
        w->installEventFilter(this);
    }
    connect(cmdSave_, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdPrint_, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cmdDone_, &QPushButton::clicked, this, [this] { close(); });
    connect(listFiles_, &QListWidget::currentRowChanged, this, [this] { listFiles_Click(); });

    SetFloater();
    Place();
    Arrange();
}

void frmPrintPreview::SetFloater() {
    SetTopmost(this, true);
}

void frmPrintPreview::SetNonFloater() {
    SetTopmost(this, false);
}

void frmPrintPreview::Place() {
    // Centres the window across the screen's width only; without a screen its own width stands in,
    // which gives x = 0.
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    const int screenWidth = s != nullptr ? s->geometry().width() : width();
    move((screenWidth - width()) / 2, Px(kTopTwips));
}

// Buttons along the bottom on the right; the list and the text box above them.
void frmPrintPreview::Arrange() {
    const int margin = Px(kMarginTwips);
    const int buttonTop = height() - margin - cmdDone_->height();
    int left = width() - margin;
    // Works from the right edge leftwards, so OK ends up outermost and Save innermost; hiding Save
    // in folder mode therefore leaves no gap between the others.
    for (QPushButton* b : {cmdDone_, cmdPrint_, cmdSave_}) {
        left -= b->width();
        b->move(left, buttonTop);
        left -= margin;
    }
    const int top = margin;
    // Stops at 0 when the window is too low to hold more than the buttons.
    const int boxHeight = std::max(0, buttonTop - margin - top);
    listFiles_->setGeometry(margin, top, Px(kListWidthTwips), boxHeight);
    const int listRight = listFiles_->x() + listFiles_->width();
    if (folderMode_) {
        // listRight already contains the left margin; the two further margins are the gap between
        // list and text and the one at the right edge.
        rtfFile_->setGeometry(listRight + margin, rtfFile_->y(), width() - (listRight + 2 * margin),
                              boxHeight);
    } else {
        rtfFile_->setGeometry(margin, top, width() - 2 * margin, boxHeight);
    }
}

void frmPrintPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
}

void frmPrintPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events also come when a minimised window is restored. shown_ keeps those from loading
    // the file again and losing the reader's place; closeEvent resets it for the next opening.
    if (!shown_) {
        Place();
        LoadFile(fileName_);
        shown_ = true;
    }
}

void frmPrintPreview::closeEvent(QCloseEvent* event) {
    SetNonFloater();
    ownerWindow_ = nullptr;
    shown_ = false;
    rtfFile_->clear();
    event->accept();
}

void frmPrintPreview::LoadFile(const std::string& path) {
    fileName_ = path;
    if (!path.empty()) {
        // Cleared first, so that an empty or unreadable file shows as an empty box and not as the
        // previous file.
        rtfFile_->clear();
        std::string bytes;
        if (GetFileLength(path) > 0 && platform::ReadWholeFile(path, bytes) == 0) {
            std::string html;
            // The converter reads the file itself. When it fails, the bytes already read are shown
            // as plain text, RTF codes included.
            if (platform::LooksLikeRtf(bytes) && platform::ConvertRtfToHtml(path, html)) {
                rtfFile_->setHtml(QString::fromUtf8(html));
            } else {
                rtfFile_->setPlainText(PlainText(std::move(bytes)));
            }
        }
    }
    QTextCursor cursor = rtfFile_->textCursor();
    cursor.movePosition(QTextCursor::Start);
    rtfFile_->setTextCursor(cursor);
}

void frmPrintPreview::DisplayFolder(const std::string& folder, const std::string& extension) {
    folder_ = folder;
    extension_ = extension;
    cmdSave_->hide();
    listFiles_->show();
    folderMode_ = true;
    Arrange();

    // Clearing and filling the list can change its current row, which would run listFiles_Click
    // halfway through. With signals blocked, nothing is loaded until setCurrentRow(0) below picks
    // the first entry.
    listFiles_->blockSignals(true);
    listFiles_->clear();
    std::vector<platform::FolderEntry> entries;
    platform::ListMatching(folder, "*." + extension, entries);
    for (const platform::FolderEntry& e : entries) {
        if (e.kind == platform::EntryKind::File) {
            // The entry keeps the file's own name: the extension may differ in case.
            auto* item = new QListWidgetItem(FromCp1252(GetFileTitle(e.name)), listFiles_);
            item->setData(Qt::UserRole, FromCp1252(e.name));
        }
    }
    listFiles_->blockSignals(false);
    if (listFiles_->count() > 0) {
        listFiles_->setCurrentRow(0);
    }
    setTabOrder(listFiles_, rtfFile_);
}

void frmPrintPreview::HideFolder() {
    cmdSave_->show();
    listFiles_->hide();
    folderMode_ = false;
    Arrange();
}

void frmPrintPreview::listFiles_Click() {
    const QListWidgetItem* item = listFiles_->currentItem();
    if (item == nullptr) {
        return;
    }
    LoadFile(platform::JoinPath(folder_, ToCp1252(item->data(Qt::UserRole).toString())));
}

std::unique_ptr<QTextDocument> frmPrintPreview::DocumentToPrint(bool selectionOnly) const {
    const QTextCursor cursor = rtfFile_->textCursor();
    if (selectionOnly && cursor.hasSelection()) {
        auto document = std::make_unique<QTextDocument>();
        // The fragment does not bring the default font of its document along, so that is copied
        // separately.
        document->setDefaultFont(rtfFile_->document()->defaultFont());
        QTextCursor(document.get()).insertFragment(cursor.selection());
        return document;
    }
    return std::unique_ptr<QTextDocument>(rtfFile_->document()->clone());
}

bool frmPrintPreview::PrintTo(QPrinter& printer, bool selectionOnly) {
    if (!selectionOnly) {
        // The whole text prints: the selection is collapsed.
        QTextCursor cursor = rtfFile_->textCursor();
        cursor.clearSelection();
        rtfFile_->setTextCursor(cursor);
    }
    const std::unique_ptr<QTextDocument> document = DocumentToPrint(selectionOnly);
    document->print(&printer);
    // print() returns nothing, so a failure is read from the printer's state afterwards.
    if (printer.printerState() == QPrinter::Error) {
        clsQVErr err;
        err.LoadInfo(kPrinterError, "frmPrintPreview", StandardErrorText(kPrinterError));
        ReportError("while printing.", err, false);
        return false;
    }
    return true;
}

void frmPrintPreview::cmdPrint_Click() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("Selector"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    const bool selection = rtfFile_->textCursor().hasSelection();
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
    // With text selected the dialog starts on Selection; the user can still choose the whole text,
    // which reaches PrintTo as selectionOnly false.
    if (selection) {
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    PrintTo(printer, dialog.printRange() == QAbstractPrintDialog::Selection);
}

bool frmPrintPreview::SaveCopy(const std::string& path) {
    std::string text = ToCp1252(rtfFile_->toPlainText());
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        // toPlainText separates lines with LF alone; each becomes CR LF, so "a\nb" is saved as
        // four bytes.
        if (c == '\n') {
            bytes.push_back('\r');
        }
        bytes.push_back(c);
    }
    // QSaveFile collects the data in a temporary file and puts it in place at commit(), so a
    // failed save leaves an existing file as it was. The chain stops at the first failure, and
    // commit() is not reached after a short write.
    QSaveFile file(FromCp1252(path));
    const bool saved = file.open(QIODevice::WriteOnly) &&
                       file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                           static_cast<qint64>(bytes.size()) &&
                       file.commit();
    if (!saved) {
        MsgBox("The copy could not be saved to " + path + " :\n\n" + ToCp1252(file.errorString()),
               mb::Exclamation);
    }
    return saved;
}

void frmPrintPreview::cmdSave_Click() {
    QFileDialog dialog(this, QStringLiteral("Select File to Save to"));
    dialog.setObjectName(QStringLiteral("Selector"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("All Files (*)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const std::string path = ToCp1252(dialog.selectedFiles().front());
    // A file name of nothing but spaces saves nothing and shows no message.
    if (!Trim(GetFileNameFromPath(path)).empty()) {
        SaveCopy(path);
    }
}

void frmPrintPreview::PassKey(int keyCode, int shift) {
    QObject* owner = ownerWindow_;
    if (owner == nullptr || keyCode == 0 || IsViewerKey(keyCode)) {
        return;
    }
    // Called by name: an owner without the procedure is simply not told.
    if (owner->metaObject()->indexOfMethod("Form_KeyDown(int,int)") >= 0) {
        // DirectConnection runs the owner's procedure before this call returns, and so before the
        // key reaches the watched control. The lookup above goes by the exact signature: a
        // Form_KeyDown with other argument types is not found.
        QMetaObject::invokeMethod(owner, "Form_KeyDown", Qt::DirectConnection, Q_ARG(int, keyCode),
                                  Q_ARG(int, shift));
    }
}

bool frmPrintPreview::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        PassKey(platform::VirtualKeyOf(key->key(), key->modifiers()),
                platform::ShiftMask(key->modifiers()));
    }
    // The key press is not consumed: the control still handles it after the owner was told.
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
