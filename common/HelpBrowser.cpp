// The help window on a QTextBrowser.
#include "common/HelpBrowser.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "common/WindowHelpers.h"
#include "platform/appinfo.h"
#include "platform/cp1252.h"

namespace corvane {

namespace {

// Shows help pages in a single window shared by all callers. Show creates it when there is none,
// loads the page if the file differs and brings the window to the front; Return in the search box
// then runs FindNext over the page. The pointer kept here turns null by itself when the window is
// deleted, so a later Show builds a new one.
QPointer<frmHelp>& Window() {
    static QPointer<frmHelp> window;
    return window;
}

}  // namespace

frmHelp::frmHelp(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmHelp"));
    // Closing destroys the window instead of hiding it, so the next one starts with no page and an
    // empty search box.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(FromCp1252(platform::App().title + " Help"));
    resize(9600 / kTwipsPerPixel, 7200 / kTwipsPerPixel);

    auto* label = new QLabel(QStringLiteral("&Search:"), this);
    txtSearch_ = new QLineEdit(this);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    label->setBuddy(txtSearch_);
    brwHelp_ = new QTextBrowser(this);
    brwHelp_->setObjectName(QStringLiteral("brwHelp"));
    brwHelp_->setOpenExternalLinks(false);

    auto* search = new QHBoxLayout;
    search->addWidget(label);
    search->addWidget(txtSearch_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(brwHelp_, 1);
    connect(txtSearch_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
}

frmHelp* frmHelp::Show(QWidget* owner, const std::string& file, bool search) {
    QPointer<frmHelp>& window = Window();
    if (window.isNull()) {
        // The owner counts only here; later calls with another owner keep the first parent while
        // the window lives.
        window = new frmHelp(owner);
    }
    // Asking for the file already shown skips the load, so the reader keeps the place in the page.
    if (file != window->file_) {
        window->LoadPage(file);
    }
    window->show();
    window->raise();
    window->activateWindow();
    if (search) {
        window->txtSearch_->setFocus();
        window->txtSearch_->selectAll();
    }
    return window;
}

frmHelp* frmHelp::Current() {
    return Window();
}

void frmHelp::CloseAll() {
    if (frmHelp* window = Window()) {
        window->close();
        // Closed windows are deleted later; the help is gone for callers at once.
        Window() = nullptr;
    }
}

void frmHelp::LoadPage(const std::string& file) {
    file_ = file;
    const QString path = FromCp1252(file);
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        // The path is escaped so that characters such as "<" or "&" show as text and are not read
        // as markup.
        brwHelp_->setHtml(QStringLiteral("<p>The help file could not be opened:</p><p>") +
                          path.toHtmlEscaped() + QStringLiteral("</p>"));
        return;
    }
    brwHelp_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool frmHelp::FindNext() {
    const QString text = txtSearch_->text();
    if (text.isEmpty()) {
        return false;
    }
    // The search starts at the cursor, which the last match moved, so pressing Return again steps
    // to the next match.
    if (brwHelp_->find(text)) {
        return true;
    }
    // No match was left below the cursor, so the search wraps to the top once; false then means
    // the text is nowhere on the page.
    brwHelp_->moveCursor(QTextCursor::Start);
    return brwHelp_->find(text);
}

}  // namespace corvane
