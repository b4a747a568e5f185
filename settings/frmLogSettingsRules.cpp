// The log settings window's field rules, switches and buttons: change flags and operator
// activity, the period checks, key filters, the example file name, the storage figures, the
// group switches, the line boxes, the format chooser and the password buttons.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

#include "common/MultimediaAPI.h"
#include "logengine/clsLog.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/datefmt.h"
#include "platform/msgbox.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"
#include "platform/waitshown.h"
#include "settings/FieldColours.h"
#include "settings/LogSettingsHost.h"
#include "settings/StorageFigures.h"
#include "settings/frmChangePassword.h"
#include "settings/frmLogSettings.h"

namespace corvane {

namespace {

// Wires the widgets to their handlers and keeps dependent fields in step with the switches that
// govern them. ConnectRules joins the signals and then puts the window's event filter on its
// children, so keys and focus changes pass through PreviewKey and the period checks first. Edits
// raise flags, Noted reports activity to the host, and edits that affect storage end in
// ReCalcTotal, which derives the labels from the two format headers and the hour fields.
// ConnectRules needs the widgets built beforehand, because it connects to them and searches for
// children once.
constexpr int kDescriptionLength = 150;

std::string Text(const QLineEdit* box) {
    return ToCp1252(box->text());
}

bool Checked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

// Selects the start of a field's text, at most `length` characters, once it has the focus.
class SelectOnFocus : public QObject {
  public:
    // The filter is a child of the box, so the two are destroyed together and the plain new in
    // ConnectRules needs no matching delete.
    SelectOnFocus(QLineEdit* box, int length) : QObject(box), box_(box), length_(length) {
        box->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            // The selection waits for a zero timer because the filter sees FocusIn before the box
            // does; the box's own focus and mouse handling would otherwise replace the selection.
            // With box_ as the timer's context, the call is dropped if the box is destroyed first.
            // A field holding "24" with length 10 selects 2 characters.
            QTimer::singleShot(0, box_, [box = box_, length = length_] {
                box->setSelection(0, std::min<int>(length, static_cast<int>(box->text().size())));
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QLineEdit* box_;
    int length_;
};

}  // namespace

void frmLogSettings::Noted() {
    host_.NoteOperatorActivity();
}

void frmLogSettings::ConnectRules() {
    // textChanged also fires when code calls setText, so filling a field raises its flag just as
    // typing does; code that loads the fields has to clear the flags afterwards. A null flag means
    // that the field only reports activity.
    auto flagAndNote = [this](QLineEdit* box, bool* flag, bool note) {
        connect(box, &QLineEdit::textChanged, this, [this, flag, note] {
            if (flag != nullptr) {
                *flag = true;
            }
            if (note) {
                Noted();
            }
        });
    };
    flagAndNote(txtLogName_, &bNameChanged, true);
    flagAndNote(txtLogPath_, &bFolderChanged, true);
    flagAndNote(txtNetworkPath_, &bDirPathChanged, true);
    flagAndNote(txtAltCommentLoc_, &bCommentLocChanged, false);
    for (QLineEdit* box : {txtMaxAllowed_, txtPeriod_, txtServiceName_, txtServicePass_}) {
        flagAndNote(box, nullptr, true);
    }
    for (QLineEdit* box : txtUserComName_) {
        flagAndNote(box, nullptr, true);
        new SelectOnFocus(box, 100);
    }
    for (QLineEdit* box : {txtNormalHoursCount_, txtArchiveHoursCount_}) {
        connect(box, &QLineEdit::textChanged, this, [this] {
            ReCalcTotal();
            bPeriodsChanged = true;
            Noted();
        });
        new SelectOnFocus(box, 10);
    }
    connect(txtLogDescription_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = txtLogDescription_->toPlainText();
        // Cutting the text calls setPlainText, which fires textChanged again inside this handler;
        // the nested call finds exactly 150 characters and cuts nothing. Of 180 pasted characters
        // the first 150 stay, and the cursor is moved to the end because setPlainText puts it at
        // the start.
        if (text.size() > kDescriptionLength) {
            txtLogDescription_->setPlainText(text.left(kDescriptionLength));
            txtLogDescription_->moveCursor(QTextCursor::End);
        }
        Noted();
    });
    // Unlike textChanged, the signals activated and clicked are not sent by setCurrentIndex or
    // setChecked. Code that sets these widgets has to call the matching handler itself to refresh
    // the figures and dependent fields.
    connect(cboSegmentCount_, &QComboBox::activated, this, [this] {
        ReCalcTotal();
        Noted();
    });
    connect(txtSchedulerFName_, &QLineEdit::textChanged, this, [this] {
        UpdateExample();
        Noted();
    });
    // The pattern also matches empty text, so the field can be emptied. The validator restrains
    // what is typed or pasted; setText from code bypasses it.
    txtLegalMin_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), txtLegalMin_));

    connect(chkAllowRemote_, &QCheckBox::clicked, this, [this] {
        chkAllowRemote_Click();
        Noted();
    });
    connect(chkUseSD_, &QCheckBox::clicked, this, &frmLogSettings::chkUseSD_Click);
    connect(chkSilenceAlarm_, &QCheckBox::clicked, this, &frmLogSettings::chkSilenceAlarm_Click);
    connect(chkSilAlarmHW_, &QCheckBox::clicked, this, &frmLogSettings::chkSilAlarmHW_Click);
    connect(chkUseEmail_, &QCheckBox::clicked, this, &frmLogSettings::chkUseEmail_Click);
    connect(chkDABEnable_, &QCheckBox::clicked, this, [this] {
        chkDABEnable_Click();
        Noted();
    });
    connect(chkPassThru_, &QCheckBox::clicked, this, [this] {
        chkPassThru_Click();
        Noted();
    });
    connect(cboCardNo_, &QComboBox::activated, this, [this] {
        cboCardNo_Click();
        Noted();
    });
    for (QCheckBox* box : chkLine_) {
        connect(box, &QCheckBox::released, this, &frmLogSettings::Noted);
    }
    for (int i = 0; i < 2; ++i) {
        connect(cmdChoose_[i], &QPushButton::clicked, this, [this, i] { cmdChoose_Click(i); });
    }
    connect(cmdChangeDABPass_, &QPushButton::clicked, this,
            &frmLogSettings::cmdChangeDABPass_Click);
    connect(cmdOK_, &QPushButton::clicked, this, &frmLogSettings::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmLogSettings::cmdCancel_Click);
    connect(cmdApply_, &QPushButton::clicked, this, &frmLogSettings::cmdApply_Click);
    // Key events go to the focused child, so the dialog has to filter its children to see them
    // first. findChildren lists the widgets that exist now; one created later needs its own
    // installEventFilter call.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

// Returns true when the key was used up here, and eventFilter then keeps it from the focused
// widget. Escape counts only without modifiers and Tab only with Ctrl, so a plain Tab still moves
// the focus.
bool frmLogSettings::PreviewKey(const QKeyEvent* event) {
    Noted();
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel_Click();  // the cancel button's key
        return true;
    }
    if (event->key() != Qt::Key_Tab && event->key() != Qt::Key_Backtab) {
        return false;
    }
    if (!(event->modifiers() & Qt::ControlModifier)) {
        return false;
    }
    // Shift with Tab usually arrives as Key_Backtab, so either form means backwards. Going back
    // adds count - 1 instead of subtracting 1, which keeps the remainder from turning negative:
    // with 5 tabs, back from tab 0 gives (0 + 4) % 5 = 4, and forward from tab 4 gives 5 % 5 = 0.
    const bool back = (event->modifiers() & Qt::ShiftModifier) || event->key() == Qt::Key_Backtab;
    const int count = tbsOptions_->count();
    tbsOptions_->setCurrentIndex((tbsOptions_->currentIndex() + (back ? count - 1 : 1)) % count);
    return true;
}

bool frmLogSettings::eventFilter(QObject* watched, QEvent* event) {
    // The window test leaves out widgets that sit in a window of their own, such as a combo box's
    // open list, where Escape must close the list and not the settings.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        if (watched == chkAllowRemote_) {
            chkAllowRemote_Click();
        }
        if (PreviewKey(static_cast<QKeyEvent*>(event))) {
            return true;
        }
    } else if (event->type() == QEvent::FocusOut &&
               (watched == txtPeriod_ || watched == txtHWLinePeriod_)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a move to another control counts as leaving the field. Switching to another window
        // or opening a popup menu gives a different reason, so the warning box does not set off a
        // second check of the same field.
        const bool toAnotherControl =
            reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason || reason == Qt::OtherFocusReason;
        // Leaving through Cancel runs no check.
        if (toAnotherControl && isVisible() && QApplication::focusWidget() != cmdCancel_) {
            auto* box = static_cast<QLineEdit*>(watched);
            if (!(box == txtPeriod_ ? txtPeriod_Validate() : txtHWLinePeriod_Validate())) {
                box->setFocus();
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The range is open at 0 and closed at 60. A false result makes eventFilter put the focus back in
// the field.
bool frmLogSettings::txtPeriod_Validate() {
    const double value = Val(Text(txtPeriod_));
    if (value > 0 && value <= 60) {
        return true;
    }
    MsgBox("You must enter a number between 0.1 and 60", mb::Information);
    return false;
}

bool frmLogSettings::txtHWLinePeriod_Validate() {
    const double value = Val(Text(txtHWLinePeriod_));
    if (value > 0 && value <= 3600) {
        return true;
    }
    MsgBox("You must enter a number of seconds above 0 and not above 3600", mb::Information);
    return false;
}

// A pattern of blanks clears the example. Day and seconds come from one clock reading, so the date
// and time parts cannot fall on different sides of midnight.
void frmLogSettings::UpdateExample() {
    const std::string pattern = Text(txtSchedulerFName_);
    if (Trim(pattern).empty()) {
        lblExampleLogFileName_->clear();
        return;
    }
    const platform::ClockReading now = platform::Now();
    lblExampleLogFileName_->setText(
        FromCp1252(platform::FormatDateTime(now.day, static_cast<int32_t>(now.seconds), pattern)));
}

// Reads the widgets and headers afresh on each call, so it can run after any change. Header 0 goes
// with the normal hours and header 1 with the archive hours; with no segment entry chosen the
// count passed on is 0.
void frmLogSettings::ReCalcTotal() {
    const int segments =
        cboSegmentCount_->currentIndex() >= 0 ? cboSegmentCount_->currentData().toInt() : 0;
    const StorageFigures figures =
        ComputeStorageFigures(formatHeaders_[0], formatHeaders_[1], segments,
                              Val(Text(txtNormalHoursCount_)), Val(Text(txtArchiveHoursCount_)));
    lblRecordSpace_->setText(QString::fromStdString(figures.record));
    lblNormalSpace_->setText(QString::fromStdString(figures.normal));
    lblArchiveSpace_->setText(QString::fromStdString(figures.archive));
    lblTotalSpcMB_->setText(QString::fromStdString(figures.totalMB));
    lblTotalSpcGB_->setText(QString::fromStdString(figures.totalGB));
}

// ---- Switches ----

void frmLogSettings::chkAllowRemote_Click() {
    const bool on = Checked(chkAllowRemote_);
    SetLabelState(Label32_, on);
    SetLabelState(Label33_, on);
    SetFieldState(txtLegalMin_, on);
    SetFieldState(txtMaxAllowed_, on);
}

void frmLogSettings::chkUseSD_Click() {
    const Qt::CheckState state = chkUseSD_->checkState();
    // The partial state changes nothing: the dependent fields keep the state they had.
    if (state == Qt::PartiallyChecked) {
        return;
    }
    const bool on = state == Qt::Checked;
    fraSilenceDetection_->setEnabled(on);
    if (on) {
        SetLabelState(fraSilenceDetection_, true);
        SetLabelState(Label31_, true);
    }
    SetLabelState(Label28_, on);
    SetLabelState(Label29_, on);
    sldVolThreshold_->setEnabled(on);
    SetFieldState(txtPeriod_, on);
    chkUse2Channel_->setEnabled(on);
    chkSilenceAlarm_->setEnabled(on);
    fraSilenceAlarm_->setEnabled(on);
}

void frmLogSettings::chkSilenceAlarm_Click() {
    const Qt::CheckState state = chkSilenceAlarm_->checkState();
    chkSilenceAlarm_->setEnabled(state != Qt::PartiallyChecked);
    if (state == Qt::Checked) {
        chkSilAlarmHW_->setEnabled(true);
        // The line period needs both boxes ticked. With the inner box unticked nothing is done
        // here, because unticking either box already disables the period field.
        if (Checked(chkSilAlarmHW_)) {
            SetFieldState(txtHWLinePeriod_, true);
            SetLabelState(Label34_, true);
        }
        return;
    }
    chkSilAlarmHW_->setEnabled(false);
    SetFieldState(txtHWLinePeriod_, false);
    SetLabelState(Label34_, false);
}

void frmLogSettings::chkSilAlarmHW_Click() {
    const bool on = Checked(chkSilAlarmHW_);
    SetFieldState(txtHWLinePeriod_, on);
    SetLabelState(Label34_, on);
}

void frmLogSettings::chkUseEmail_Click() {
    const Qt::CheckState state = chkUseEmail_->checkState();
    chkUseEmail_->setEnabled(state != Qt::PartiallyChecked);
    SetLabelState(chkUseEmail_, state != Qt::PartiallyChecked);
    const bool on = state == Qt::Checked;
    txtEmailAddress_->setEnabled(on);
    SetFieldBackground(txtEmailAddress_, on);
    for (QRadioButton* option : {optMailPerSilence_, optMailDailyReport_}) {
        option->setEnabled(on);
        SetLabelState(option, on);
    }
}

void frmLogSettings::chkDABEnable_Click() {
    const bool on = Checked(chkDABEnable_);
    fraCvService_->setEnabled(on);
    SetLabelState(fraCvService_, on);
    cmdChangeDABPass_->setEnabled(on);
    fraDABExt_->setEnabled(on);
    // Only the box itself is switched here; the fields behind it take their state from
    // chkPassThru_Click.
    chkPassThru_->setEnabled(on);
}

void frmLogSettings::chkPassThru_Click() {
    const bool on = Checked(chkPassThru_);
    for (QLabel* label : {Label9_, Label13_, Label27_}) {
        SetLabelState(label, on);
    }
    for (QLineEdit* box : {txtIPAddr_, txtServiceName_, txtServicePass_}) {
        SetFieldState(box, on);
    }
}

// ---- Lines ----

void frmLogSettings::cboCardNo_Click() {
    const int entry = cboCardNo_->currentIndex();
    if (entry < 0 || entry > 2) {
        return;
    }
    // A negative shownUnit_ means that no frame has been shown yet. unitOfEntry_ turns the list
    // position into a frame index, so the list need not follow the order of the frames.
    if (shownUnit_ >= 0) {
        fraChkLines_[shownUnit_]->hide();
    }
    shownUnit_ = unitOfEntry_[entry];
    fraChkLines_[shownUnit_]->show();
    fraChkLines_[shownUnit_]->raise();
}

void frmLogSettings::cmdSetAllLines_Click(int unit, bool set) {
    for (int position = 0; position < 16; ++position) {
        // The boxes of all units share one array, 16 to a unit: unit 1, position 3 is box 19.
        // setChecked does not send released, so these changes do not reach Noted.
        chkLine_[unit * 16 + position]->setChecked(set);
    }
}

// ---- Formats ----

void frmLogSettings::cmdChoose_Click(int index) {
    if (index < 0 || index > 1 || formatBuffers_[index].empty() || !formatChooser_) {
        return;
    }
    // The archive of a mono recording can only be mono.
    const uint16_t channels = index == 1 && formatHeaders_[0].nChannels == 1 ? 1 : 0;
    // The chooser works on a copy, so any result other than 0 leaves the buffer, header and label
    // as they were.
    std::vector<uint8_t> chosen = formatBuffers_[index];
    if (formatChooser_(this, chosen, channels) != 0) {
        return;
    }
    formatBuffers_[index] = std::move(chosen);
    // ReCalcTotal reads the headers and not the buffers, so the header has to be read again before
    // the figures are refreshed.
    formatHeaders_[index] = platform::WaveFormatEx::Read(formatBuffers_[index]);
    lblHumanFormat_[index]->setText(FromCp1252(GetFormatDescription(formatBuffers_[index])));
    if (index == 0) {
        UpdateSourceState();
    }
    ReCalcTotal();
}

// ---- Passwords ----

void frmLogSettings::cmdChangePass_Click(bool view, int channel) {
    // The reference points into this window, which is also the dialog's parent. If the window is
    // destroyed during the wait, the QPointer turns null and the method returns before touching
    // tag. The "*" set beforehand marks an unanswered dialog, so an empty answer still counts and
    // empties the stored text.
    std::string& tag = (view ? viewPass_ : editPass_)[channel];
    QPointer<frmChangePassword> dialog = new frmChangePassword(this);
    dialog->setOriginalPassword(tag);
    dialog->setTag("*");
    dialog->show();
    platform::WaitWhileShown(dialog);
    if (dialog.isNull()) {
        return;
    }
    const std::string answer = dialog->Tag();
    delete dialog.data();
    if (answer != "*") {
        tag = Trim(answer);
        Noted();
    }
}

void frmLogSettings::cmdChangeDABPass_Click() {
    clsLog* log = host_.GetLog(logNum_);
    if (log == nullptr) {
        return;
    }
    // The log keeps the password in clear, so the old one is typed as it was set.
    QPointer<frmChangePassword> dialog = new frmChangePassword(this);
    dialog->setOriginalPassword(log->DABLogServicePassword);
    dialog->bKeepCase = true;
    dialog->setTag("*");
    dialog->show();
    platform::WaitWhileShown(dialog);
    if (dialog.isNull()) {
        return;
    }
    // Here the tag only tells whether the dialog was answered; the text itself is read from its
    // field, before the dialog is deleted, and is passed on untrimmed.
    if (dialog->Tag() != "*") {
        const std::string typed =
            ToCp1252(dialog->findChild<QLineEdit*>(QStringLiteral("txtNewPassword"))->text());
        // The log is looked up again because it may have gone while the dialog was open, and the
        // pointer from before the wait would then dangle.
        if (clsLog* now = host_.GetLog(logNum_)) {
            now->DABChangeServicePassword(typed);
        }
    }
    delete dialog.data();
}

}  // namespace corvane
