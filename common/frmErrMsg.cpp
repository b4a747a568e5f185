// The error window on Qt widgets.
#include "common/frmErrMsg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cmath>

#include "common/HeartbeatLines.h"
#include "common/TraceLog.h"
#include "common/WindowHelpers.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/datefmt.h"
#include "platform/linetext.h"
#include "platform/profile.h"

namespace corvane {

namespace {

// Shows error lines in a window that is normally hidden instead of closed, and remembers across
// runs whether a client error is outstanding. The constructor reads that flag from the settings
// file; SetError sets it and cmdClearError_Click resets it, both in memory only. SaveClientError
// writes it back once, from the close that Unload starts or from the destructor. The same two
// methods also stop and restart the heartbeat through the installed HeartbeatLines.
constexpr int kWidthTwips = 7200;
constexpr int kHeightTwips = 4320;
constexpr int kButtonWidthTwips = 1695;
constexpr int kButtonHeightTwips = 375;

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(kButtonWidthTwips / kTwipsPerPixel, kButtonHeightTwips / kTwipsPerPixel);
    return button;
}

// The current date and time in the general date-and-time form.
std::string GeneralNow() {
    const platform::ClockReading now = platform::Now();
    // Cuts off the fraction, so a reading of 59.9 seconds shows as 59 and is not rounded up into
    // the next minute.
    const int32_t seconds = static_cast<int32_t>(std::floor(now.seconds));
    return platform::FormatDateTime(now.day, seconds, "c");
}

}  // namespace

frmErrMsg::frmErrMsg(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmErrMsg"));
    setWindowTitle(QStringLiteral("Error Message"));
    resize(kWidthTwips / kTwipsPerPixel, kHeightTwips / kTwipsPerPixel);

    txtMsg_ = new QPlainTextEdit(this);
    txtMsg_->setObjectName(QStringLiteral("txtMsg"));
    txtMsg_->setReadOnly(true);
    txtMsg_->setLineWrapMode(QPlainTextEdit::NoWrap);
    cmdClearError_ = MakeButton(this, "cmdClearError", "Clear Client Error");
    cmdSetClientError_ = MakeButton(this, "cmdSetClientError", "Set Client Error");
    cmdClose_ = MakeButton(this, "cmdClose", "Close");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdClearError_);
    buttons->addWidget(cmdSetClientError_);
    buttons->addStretch(1);
    buttons->addWidget(cmdClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtMsg_, 1);
    layout->addLayout(buttons);

    connect(cmdClearError_, &QPushButton::clicked, this, [this] { cmdClearError_Click(); });
    connect(cmdClose_, &QPushButton::clicked, this, [this] { hide(); });
    connect(cmdSetClientError_, &QPushButton::clicked, this, [this] { SetError("Test"); });

    // Only the exact value 1 counts as an outstanding error; a missing entry gives the default 0.
    clientErrorSet_ =
        platform::GetPrivateProfileInt("General", "ClientError", 0, kServerSettingsFile) == 1;
    cmdClearError_->setEnabled(clientErrorSet_);
    // Tracing is on for every level other than 0 (-1 traces everything).
    cmdSetClientError_->setVisible(TraceLevel() != 0);
}

frmErrMsg::~frmErrMsg() {
    SaveClientError();
}

void frmErrMsg::SetError(const std::string& text) {
    const std::string line = GeneralNow() + " " + ReplaceControlChars(text);
    // Text is inserted at the end through a cursor, which works although the box is read-only for
    // the user. Handing the cursor back moves the box's own cursor there, so that the newest line
    // can be scrolled into sight.
    QTextCursor cursor = txtMsg_->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(FromCp1252(line) + QLatin1Char('\n'));
    txtMsg_->setTextCursor(cursor);
    txtMsg_->ensureCursorVisible();

    clientErrorSet_ = true;
    cmdClearError_->setEnabled(true);

    if (stopHeartBeatOnError_) {
        HeartbeatLines& lines = InstalledHeartbeatLines();
        int16_t id = lines.HeartbeatLineId();
        lines.SetHardwareLine(id, hwline::Off);
        // A pulse timer with an interval is disabled along with the line; cmdClearError_Click
        // tests the same interval to enable it again.
        if (lines.PulseTimerInterval() != 0) {
            lines.SetPulseTimerEnabled(false);
        }
    }

    show();
    raise();
    activateWindow();
}

void frmErrMsg::cmdClearError_Click() {
    clientErrorSet_ = false;
    cmdClearError_->setEnabled(false);

    HeartbeatLines& lines = InstalledHeartbeatLines();
    if (lines.PulseTimerInterval() != 0) {
        // Without a pulse interval the line itself is switched to the heartbeat, provided its id
        // is above 0.
        lines.SetPulseTimerEnabled(true);
    } else if (int16_t id = lines.HeartbeatLineId(); id > 0) {
        lines.SetHardwareLine(id, hwline::Heartbeat);
    }
    txtMsg_->clear();
}

void frmErrMsg::Unload() {
    // Set before close(), because closeEvent reads it and would otherwise only hide the window.
    unloading_ = true;
    close();
}

void frmErrMsg::closeEvent(QCloseEvent* event) {
    if (!unloading_) {
        event->ignore();
        hide();
        return;
    }
    SaveClientError();
    event->accept();
}

// The closing window and the destructor both lead here; the first call writes, and a flag changed
// after it is not stored.
void frmErrMsg::SaveClientError() {
    if (saved_) {
        return;
    }
    saved_ = true;
    platform::WritePrivateProfileString("General", "ClientError", clientErrorSet_ ? "1" : "0",
                                        kServerSettingsFile);
}

}  // namespace corvane
