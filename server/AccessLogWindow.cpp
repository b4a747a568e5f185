// Day files and the window of the access logs.
#include "server/AccessLogWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>
#include <utility>

#include "common/WindowHelpers.h"
#include "platform/cp1252.h"
#include "platform/datefmt.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/linetext.h"

namespace corvane {

namespace {

// Keeps a log's recent text in memory, shows it in a read-only box and appends new entries to a
// day file. text_ is the reference and the box follows it: AppendText notes in unshown_ and cut_
// what the box lacks, and ShowText brings it up to date and resets both. WriteEntry sends the same
// bytes to the box and to the file, and ReadDayFile splits such a file into lines again.
constexpr int kWidthTwips = 7200;
constexpr int kHeightTwips = 4800;
constexpr int kButtonWidthTwips = 1215;
constexpr int kButtonHeightTwips = 375;

// The text as the box shows it: CR LF and lone CR as one line break.
QString ShownText(std::string_view text) {
    QString shown = FromCp1252(text);
    // CR LF must go first; replacing lone CRs before it would turn each pair into two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

}  // namespace

std::string AccessLogDayName(int32_t day) {
    return platform::FormatDateTime(day, 0, "yyyy-mm-dd");
}

std::string AccessLogEntry(const platform::ClockReading& at, std::string_view text) {
    // Cut down to the whole second, so an entry at 59.9 s is stamped 59 and not with a second
    // still to come.
    const int32_t seconds = static_cast<int32_t>(std::floor(at.seconds));
    return platform::FormatDateTime(at.day, seconds, "hh:nn:ss") + "   " +
           ReplaceControlChars(text) + "\r\n";
}

// Qt::Window makes this a window of its own even when it has a parent. The box and the button are
// children of the window, which deletes them.
AccessLogWindow::AccessLogWindow(const char* objectName, const char* caption, std::string folder,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window), folder_(std::move(folder)) {
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(QString::fromLatin1(caption));
    resize(kWidthTwips / kTwipsPerPixel, kHeightTwips / kTwipsPerPixel);

    txtLog_ = new QPlainTextEdit(this);
    txtLog_->setObjectName(QStringLiteral("txtLog"));
    txtLog_->setReadOnly(true);
    txtLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    cmdClose_ = new QPushButton(QStringLiteral("Close"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    cmdClose_->setFixedSize(kButtonWidthTwips / kTwipsPerPixel,
                            kButtonHeightTwips / kTwipsPerPixel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtLog_, 1);
    layout->addLayout(buttons);
    connect(cmdClose_, &QPushButton::clicked, this, [this] { hide(); });
}

std::string AccessLogWindow::DayFilePath(const std::string& dayName) const {
    return platform::JoinPath(folder_, dayName + ".log");
}

void AccessLogWindow::AddText(std::string_view text) {
    AppendText(text);
    ShowText();
}

void AccessLogWindow::AddLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        AppendText(line + "\r\n");
    }
    // Shown once after the loop, so loading many lines updates the box a single time.
    ShowText();
}

void AccessLogWindow::AppendText(std::string_view text) {
    text_.append(text);
    if (text_.size() > kTextLimit) {
        // Cutting well below the limit leaves room for 10000 more characters before the next cut.
        // For example, 31990 + 50 = 32040 drops the first 10040. The cut ignores line ends, so the
        // first line may be partial.
        text_.erase(0, text_.size() - kTextKept);
        cut_ = true;
    } else if (!cut_) {
        unshown_.append(text);
    }
}

void AccessLogWindow::ShowText() {
    if (cut_) {
        txtLog_->setPlainText(ShownText(text_));
    } else if (!unshown_.empty()) {
        // textCursor() returns a copy, so the insertion at the end does not depend on where the
        // user left the cursor in the box.
        QTextCursor cursor = txtLog_->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(ShownText(unshown_));
    }
    cut_ = false;
    unshown_.clear();
    txtLog_->moveCursor(QTextCursor::End);
    txtLog_->verticalScrollBar()->setValue(txtLog_->verticalScrollBar()->maximum());
}

// The time stamp is read here but the day name comes from the caller, who therefore decides which
// file an entry around midnight goes to.
void AccessLogWindow::WriteEntry(const std::string& dayName, std::string_view text,
                                 bool blankLine) {
    std::string entry = blankLine ? "\r\n" : "";
    entry += AccessLogEntry(platform::Now(), text);
    AddText(entry);
    [[maybe_unused]] const int err = platform::AppendToFile(DayFilePath(dayName), entry);
}

std::vector<std::string> AccessLogWindow::ReadDayFile(const std::string& dayName) const {
    std::vector<std::string> lines;
    // Binary mode keeps the line ends as stored; they are told apart below.
    std::ifstream in(DayFilePath(dayName), std::ios::binary);
    if (!in) {
        return lines;
    }
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, end - start));
        // CR LF is skipped as one line end, a lone CR or LF as one character: "a\r\n\r\nb" gives
        // "a", "" and "b". A line end at the very end of the file adds no empty line.
        start = end + (all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

void AccessLogWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event cancels the close, so the window lives on hidden and still takes entries.
    event->ignore();
    hide();
}

}  // namespace corvane
