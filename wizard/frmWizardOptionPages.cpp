// The wizard's silence detection and alarm pages, DAB text pages and comments page.
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "common/TextHelpers.h"
#include "common/TimeRecord.h"
#include "controls/hover/HoverCommand.h"
#include "logengine/clsLog.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "platform/vbstr.h"
#include "settings/FieldColours.h"
#include "settings/frmChangePassword.h"
#include "wizard/frmWizard.h"

namespace corvane {

namespace {

// Loads one log's optional settings into five wizard pages and writes them back when the operator
// moves on. BuildOptionPages creates the widgets once and must run first, since the other methods
// use its pointers unchecked. After that a page's Show method copies values from CurrentLog() into
// the widgets, its click handlers grey out what a tick box rules, and its Leave method stores the
// result. Leaving the silence detection or DLS logging page also adds or removes the dependent
// page right behind it through SetOptionalPage. Comment passwords wait in the "Tag" property of
// their buttons until LeaveLogComments stores them.
constexpr int kPeriodLength = 4;
constexpr int kCommentNameLength = 50;
// Seconds for which the test holds one channel's line. Two channels make a full run about ten
// seconds long, and the progress bar divides by this value, so it must stay above zero.
constexpr double kAlarmPhaseSeconds = 5.0;

// The silence period box as a number: a decimal number with a point, nothing else around it
// but blanks; false when the text is not such a number.
bool PeriodValue(const QString& text, double& value) {
    const std::string s = Trim(ToCp1252(text));
    if (s.empty()) {
        return false;
    }
    size_t used = 0;
    // stod throws both for text without a number, such as "-", and for a number out of range.
    // Either case becomes an ordinary false.
    try {
        value = std::stod(s, &used);
    } catch (const std::exception&) {
        return false;
    }
    // stod stops quietly at the first character it can't use, so "2.5s" gives 2.5 with 3 of 4
    // characters used and is refused here. The character list also bars forms that stod reads in
    // full, such as "1e1" or "0x9".
    return used == s.size() && std::isfinite(value) &&
           s.find_first_not_of("0123456789.+-") == std::string::npos;
}

// Shows the change-password dialog modally over `owner` with the current password.
int32_t ShowPasswordDialog(frmChangePassword& dialog, const std::string& current) {
    // The old password must be in place before exec, which doesn't return until the dialog is
    // closed. Both callers ignore the result code and judge the outcome by the dialog's Tag().
    dialog.setOriginalPassword(current);
    return dialog.exec();
}

}  // namespace

// Creates the pages in a fixed sequence: each block makes its widgets first, then connects their
// signals, because the handlers reach the widgets through the member pointers. Widgets have their
// page's group box as parent, so Qt deletes them along with it.
void frmWizard::BuildOptionPages() {
    QGroupBox* silence = AddPage(page::SilenceDetection, "Silence Detection", true);
    AddText(silence,
            "Corvane Server contains software silence detection.  This can be turned on or off "
            "for each log.",
            "Label49");
    chkSilenceDetect_ =
        new QCheckBox(QStringLiteral("Activate Silence Detection for this log"), silence);
    chkSilenceDetect_->setObjectName(QStringLiteral("chkSilenceDetect"));
    silence->layout()->addWidget(chkSilenceDetect_);
    Label52_ = AddText(silence,
                       "A silence is marked if the audio level falls below a defined percentage "
                       "for a defined period of time.  You can also choose whether to mark left "
                       "and right silences separately.",
                       "Label52");
    Label53_ = AddText(silence, "Level Threshold below which to mark silence", "Label53");
    auto* grid = new QGridLayout;
    sldSilenceThreshold_ = new QSlider(Qt::Horizontal, silence);
    sldSilenceThreshold_->setObjectName(QStringLiteral("sldSilenceThreshold"));
    // The scale is the percentage itself, so LeaveSilenceDetection hands the slider value to the
    // log without converting it.
    sldSilenceThreshold_->setRange(0, 100);
    sldSilenceThreshold_->setSingleStep(1);
    sldSilenceThreshold_->setPageStep(5);
    sldSilenceThreshold_->setTickInterval(10);
    sldSilenceThreshold_->setTickPosition(QSlider::TicksBelow);
    lblSDThresMeter_ = new QLabel(silence);
    lblSDThresMeter_->setObjectName(QStringLiteral("lblSDThresMeter"));
    Label54_ = new QLabel(QStringLiteral("Begin marking silence after"), silence);
    Label54_->setObjectName(QStringLiteral("Label54"));
    txtSilencePeriod_ = new QLineEdit(silence);
    txtSilencePeriod_->setObjectName(QStringLiteral("txtSilencePeriod"));
    // Four characters are enough for "59.9" or "60.0", the longest entries that make sense at a
    // resolution of a tenth of a second.
    txtSilencePeriod_->setMaxLength(kPeriodLength);
    Label55_ = new QLabel(QStringLiteral("seconds"), silence);
    Label55_->setObjectName(QStringLiteral("Label55"));
    grid->addWidget(sldSilenceThreshold_, 0, 0, 1, 2);
    grid->addWidget(lblSDThresMeter_, 0, 2);
    grid->addWidget(Label54_, 1, 0);
    grid->addWidget(txtSilencePeriod_, 1, 1);
    grid->addWidget(Label55_, 1, 2);
    // A plain QLayout offers neither addLayout nor addStretch, hence the casts here and on the
    // other pages. They rely on AddPage giving the page a QVBoxLayout; static_cast doesn't check
    // this at run time.
    static_cast<QVBoxLayout*>(silence->layout())->addLayout(grid);
    chkUse2SD_ = new QCheckBox(QStringLiteral("Mark left and right Silences separately"), silence);
    chkUse2SD_->setObjectName(QStringLiteral("chkUse2SD"));
    silence->layout()->addWidget(chkUse2SD_);
    static_cast<QVBoxLayout*>(silence->layout())->addStretch(1);
    // toggled fires for a mouse click as well as for setChecked in code, but only when the state
    // really changes. That is why the Show methods also call the click handlers directly.
    connect(chkSilenceDetect_, &QCheckBox::toggled, this, [this] { chkSilenceDetect_Click(); });
    connect(sldSilenceThreshold_, &QSlider::valueChanged, this,
            [this](int value) { lblSDThresMeter_->setText(QString::number(value)); });

    QGroupBox* alarm = AddPage(page::SilenceAlarm, "Silence Alarm", true);
    AddText(alarm,
            "Besides marking silences, Corvane Server can raise an alarm when the audio level "
            "drops below the silence threshold.  The alarm is raised on some of the hardware "
            "lines of the attached hardware devices; see the documentation for more details.",
            "Label56");
    chkSilenceAlarm_ = new QCheckBox(QStringLiteral("Use Silence Alarm"), alarm);
    chkSilenceAlarm_->setObjectName(QStringLiteral("chkSilenceAlarm"));
    alarm->layout()->addWidget(chkSilenceAlarm_);
    cmdTestSilenceAlarm_ = new QPushButton(QStringLiteral("Test Alarm Now"), alarm);
    cmdTestSilenceAlarm_->setObjectName(QStringLiteral("cmdTestSilenceAlarm"));
    alarm->layout()->addWidget(cmdTestSilenceAlarm_);
    prgSilenceAlarmTest_ = new QProgressBar(alarm);
    prgSilenceAlarmTest_->setObjectName(QStringLiteral("prgSilenceAlarmTest"));
    // Percent of the whole alarm test: the left channel fills 0 to 50, the right channel 50 to
    // 100.
    prgSilenceAlarmTest_->setRange(0, 100);
    prgSilenceAlarmTest_->hide();
    alarm->layout()->addWidget(prgSilenceAlarmTest_);
    cmdViewRules_ = new HoverCommand(alarm);
    cmdViewRules_->setObjectName(QStringLiteral("cmdViewRules"));
    cmdViewRules_->setCaption("View the Silence Line Assignments");
    cmdViewRules_->setMinimumHeight(24);
    alarm->layout()->addWidget(cmdViewRules_);
    static_cast<QVBoxLayout*>(alarm->layout())->addStretch(1);
    connect(cmdTestSilenceAlarm_, &QPushButton::clicked, this,
            [this] { cmdTestSilenceAlarm_Click(); });
    connect(cmdViewRules_, &HoverCommand::Click, this, [this] { cmdViewRules_Click(); });

    QGroupBox* dls = AddPage(page::DLSLogging, "DLS Logging", true);
    AddText(dls,
            "Corvane can capture Digital Audio Broadcasting (DAB) Dynamic Label Segment (DLS) "
            "messages.",
            "Label60");
    chkUseDAB_ = new QCheckBox(QStringLiteral("Log DLS Text for this log"), dls);
    chkUseDAB_->setObjectName(QStringLiteral("chkUseDAB"));
    dls->layout()->addWidget(chkUseDAB_);
    Label24_ = AddText(dls,
                       "When a playout system connects to the Corvane Server to send a DLS message "
                       "it must use the log name as the service name.  You can set the password "
                       "to be used by clicking on the button below.",
                       "Label24");
    cmdChangeDABPass_ = new QPushButton(QStringLiteral("Change Corvane Service Password"), dls);
    cmdChangeDABPass_->setObjectName(QStringLiteral("cmdChangeDABPass"));
    dls->layout()->addWidget(cmdChangeDABPass_);
    static_cast<QVBoxLayout*>(dls->layout())->addStretch(1);
    // An unticked new box emits no toggled signal, so the matching disabled state is set by hand.
    Label24_->setEnabled(false);
    cmdChangeDABPass_->setEnabled(false);
    connect(chkUseDAB_, &QCheckBox::toggled, this, [this] { chkUseDAB_Click(); });
    connect(cmdChangeDABPass_, &QPushButton::clicked, this, [this] { cmdChangeDABPass_Click(); });

    QGroupBox* pass = AddPage(page::DLSPassThrough, "DLS Pass through", true);
    AddText(pass,
            "If you wish, Corvane can be a part of the DAB transmission chain.   To do so, you "
            "must specify the IP address, service name and password of the DAB transmitter.",
            "Label31");
    chkPassThru_ = new QCheckBox(QStringLiteral("Pass DAB through to external server"), pass);
    chkPassThru_->setObjectName(QStringLiteral("chkPassThru"));
    pass->layout()->addWidget(chkPassThru_);
    AddText(pass,
            "Whenever a DLS message is received by Corvane it will be bounced on to the "
            "transmitter specified below:",
            "Label30");
    auto* passGrid = new QGridLayout;
    const char* names[] = {"Label29", "Label25", "Label26"};
    const char* captions[] = {"IP Address", "Service Name", "Service Password"};
    const char* boxes[] = {"txtIPAddr", "txtServiceName", "txtServicePass"};
    // Pointers to the member pointers let the loop below create the edit boxes and store them in
    // the members in one go. The four arrays run in parallel, and chkPassThru_Click pairs
    // passLabels_ with the boxes in the same order, so a change of order has to be made in both
    // places.
    std::array<QLineEdit**, 3> fields = {&txtIPAddr_, &txtServiceName_, &txtServicePass_};
    for (int i = 0; i < 3; ++i) {
        passLabels_[i] = new QLabel(QString::fromLatin1(captions[i]), pass);
        passLabels_[i]->setObjectName(QString::fromLatin1(names[i]));
        *fields[i] = new QLineEdit(pass);
        (*fields[i])->setObjectName(QString::fromLatin1(boxes[i]));
        passGrid->addWidget(passLabels_[i], i, 0);
        passGrid->addWidget(*fields[i], i, 1);
    }
    // Hides the characters on screen only; text() still returns the real password, which
    // LeaveDLSPassThrough stores.
    txtServicePass_->setEchoMode(QLineEdit::Password);
    static_cast<QVBoxLayout*>(pass->layout())->addLayout(passGrid);
    static_cast<QVBoxLayout*>(pass->layout())->addStretch(1);
    connect(chkPassThru_, &QCheckBox::toggled, this, [this] { chkPassThru_Click(); });
    // Brings labels and boxes in line with the unticked box. It has to follow the loop above, as
    // the handler uses all three labels and boxes.
    chkPassThru_Click();

    QGroupBox* comments = AddPage(page::LogComments, "Log Comments", true);
    AddText(comments,
            "This section allows you to name and apply passwords to the four comment sections.",
            "Label35");
    AddText(comments,
            "There are two passwords for each comment section.  One to read the comments and "
            "another to edit them.",
            "Label40");
    auto* commentGrid = new QGridLayout;
    commentGrid->addWidget(new QLabel(QStringLiteral("Name:"), comments), 0, 1);
    commentGrid->addWidget(new QLabel(QStringLiteral("View Pass:"), comments), 0, 2);
    commentGrid->addWidget(new QLabel(QStringLiteral("Edit Pass:"), comments), 0, 3);
    // Grid row 0 holds the column captions, so section i sits in row i + 1. Captions count from 1
    // and object names from 0: for i = 0 the row shows number 1 and its edit box is named
    // "txtUserComName(0)".
    for (int i = 0; i < 4; ++i) {
        commentGrid->addWidget(new QLabel(QStringLiteral("User Coments %1:").arg(i + 1), comments),
                               i + 1, 0);
        txtUserComName_[i] = new QLineEdit(comments);
        txtUserComName_[i]->setObjectName(QStringLiteral("txtUserComName(%1)").arg(i));
        txtUserComName_[i]->setMaxLength(kCommentNameLength);
        cmdChangeViewPass_[i] = new QPushButton(QStringLiteral("Change"), comments);
        cmdChangeViewPass_[i]->setObjectName(QStringLiteral("cmdChangeViewPass(%1)").arg(i));
        cmdChangeEditPass_[i] = new QPushButton(QStringLiteral("Change"), comments);
        cmdChangeEditPass_[i]->setObjectName(QStringLiteral("cmdChangeEditPass(%1)").arg(i));
        commentGrid->addWidget(txtUserComName_[i], i + 1, 1);
        commentGrid->addWidget(cmdChangeViewPass_[i], i + 1, 2);
        commentGrid->addWidget(cmdChangeEditPass_[i], i + 1, 3);
        // The index is captured by value, so each button keeps its own section number after the
        // loop has ended.
        connect(cmdChangeViewPass_[i], &QPushButton::clicked, this,
                [this, i] { cmdChangeViewPass_Click(i); });
        connect(cmdChangeEditPass_[i], &QPushButton::clicked, this,
                [this, i] { cmdChangeEditPass_Click(i); });
    }
    static_cast<QVBoxLayout*>(comments->layout())->addLayout(commentGrid);
    static_cast<QVBoxLayout*>(comments->layout())->addStretch(1);
}

// ---- Optional pages
// ------------------------------------------------------------------------------

void frmWizard::SetOptionalPage(int16_t optionalPage, bool present) {
    // Only the direct neighbour behind the current page is looked at. The call is therefore valid
    // only while the page that governs the optional one is still current, as it is in the Leave
    // methods.
    const PageOrder::Node next = pageOrder_.Next(currentPage_);
    const bool there = !pageOrder_.IsNone(next) && PageOrder::Value(next) == optionalPage;
    // Two of the four cases change nothing: a page that is wanted and already there isn't inserted
    // twice, and one that is unwanted and absent removes no neighbour. Passing through the same
    // page repeatedly thus leaves the order intact.
    if (present && !there) {
        pageOrder_.InsertBehind(currentPage_, optionalPage);
    } else if (!present && there) {
        pageOrder_.Remove(next);
    }
}

// ---- Silence detection and alarm
// -----------------------------------------------------------------

void frmWizard::ShowSilenceDetection() {
    clsLog& log = CurrentLog();
    // The log counts the period in tenths of a second: 25 shows as "2.5" and 20 as "2".
    // QString::number writes a decimal point in every locale, which is the form PeriodValue reads.
    txtSilencePeriod_->setText(QString::number(log.SDPeriod() / 10.0, 'g', 6));
    sldSilenceThreshold_->setValue(log.SDThreshold());
    chkSilenceDetect_->setChecked(log.SilenceDetect);
    // Needed when the log's setting equals the state the box already had, because setChecked then
    // emits nothing and the dependent controls would stay as they were.
    chkSilenceDetect_Click();
    chkUse2SD_->setChecked(log.SDUse2Channel());
    chkSilenceDetect_->setFocus();
}

// Greys the controls out without clearing them, so ticking the box again brings the same values
// back into use.
void frmWizard::chkSilenceDetect_Click() {
    const bool on = chkSilenceDetect_->isChecked();
    SetLabelState(Label52_, on);
    SetLabelState(Label53_, on);
    sldSilenceThreshold_->setEnabled(on);
    SetLabelState(Label54_, on);
    SetFieldState(txtSilencePeriod_, on);
    SetLabelState(Label55_, on);
    chkUse2SD_->setEnabled(on);
}

// Checks the period before it writes anything, so a refused page leaves the log untouched. The
// check applies even with detection switched off, and it accepts values above 0 up to and
// including 60.
bool frmWizard::LeaveSilenceDetection(bool /*forward*/) {
    double seconds = 0;
    if (!PeriodValue(txtSilencePeriod_->text(), seconds) || seconds <= 0 || seconds > 60) {
        MsgBox("The  must enter a number between 1 and 60", mb::Exclamation);
        return false;
    }
    clsLog& log = CurrentLog();
    log.SilenceDetect = chkSilenceDetect_->isChecked();
    // With detection off, the threshold, period and channel choice already in the log are kept
    // rather than overwritten.
    if (log.SilenceDetect) {
        log.setSDThreshold(static_cast<int16_t>(sldSilenceThreshold_->value()));
        // Seconds become whole tenths, cut off and not rounded: 2.57 gives 25.7 and is stored as
        // 25. The tiny addend keeps a product that lands a hair below a whole tenth from losing
        // that tenth. The upper limit of 60 gives 600, well within 16 bits.
        log.setSDPeriod(static_cast<int16_t>(std::floor(seconds * 10 + 1e-9)));
        log.setSDUse2Channel(chkUse2SD_->isChecked());
    }
    // The alarm page depends on silence detection, so it joins or leaves the page order here,
    // while this page is still the current one.
    SetOptionalPage(page::SilenceAlarm, log.SilenceDetect);
    return true;
}

void frmWizard::ShowSilenceAlarm() {
    chkSilenceAlarm_->setChecked(CurrentLog().SilenceAlarm());
    cmdTestSilenceAlarm_->setEnabled(true);
    chkSilenceAlarm_->setFocus();
}

// One tick drives two settings in the log, the alarm itself and its hardware line flag, so they
// can't drift apart here.
void frmWizard::LeaveSilenceAlarm() {
    clsLog& log = CurrentLog();
    log.setSilenceAlarm(chkSilenceAlarm_->isChecked());
    log.setSAHWLine(chkSilenceAlarm_->isChecked());
}

// Raises the line of channel 0 and then of channel 1 for one phase each, staying inside this
// method while events go on being handled. alarmTestLog_ serves twice: it marks a test as running,
// and it holds on to the log that was current at the start, so the line is cleared on the same log
// that raised it even if currentLogNumber_ changes meanwhile.
void frmWizard::cmdTestSilenceAlarm_Click() {
    if (alarmTestLog_) {
        return;  // a test runs already: its lines stay balanced
    }
    alarmTestLog_ = LogObject(currentLogNumber_);
    // Becomes null when the wizard is destroyed, which an event handled inside the loop can bring
    // about.
    QPointer<frmWizard> self(this);
    prgSilenceAlarmTest_->setValue(0);
    prgSilenceAlarmTest_->show();
    // The loop yields in every pass; a short timer wakes it while nothing else happens.
    QTimer wake;
    wake.start(20);
    for (int32_t channel = 0; channel <= 1 && self; ++channel) {
        cmdTestSilenceAlarm_->setText(channel == 0 ? QStringLiteral("Testing Left Channel...")
                                                   : QStringLiteral("Testing Right Channel..."));
        alarmTestLog_->SetSilenceLine(channel, 1);
        const TimeRecord start = GetNowTimeRecord(false);
        for (double e = SecondsSinceTimeRecord(start); e <= kAlarmPhaseSeconds;
             e = SecondsSinceTimeRecord(start)) {
            // Progress within the phase, scaled to half the bar: 2.5 of 5 seconds give 25. On the
            // right channel another 50 is added, so the bar then stands at 75.
            const int32_t share =
                MinLong(static_cast<int32_t>(RoundHalfEven(e / kAlarmPhaseSeconds * 50)), 50);
            prgSilenceAlarmTest_->setValue(share + 50 * channel);
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // Once the wizard is gone no member may be touched again, so the method returns at
            // once instead of going on to the lines below.
            if (!self) {
                return;
            }
        }
        // Drops this channel's line before the loop goes on, so the test doesn't hold both lines
        // up together.
        alarmTestLog_->SetSilenceLine(channel, 0);
    }
    cmdTestSilenceAlarm_->setText(QStringLiteral("Test Silence Alarm"));
    prgSilenceAlarmTest_->hide();
    // Comes last because it also clears the busy mark; from here on a new click starts another
    // test.
    alarmTestLog_.reset();
}

// ---- DAB text
// ------------------------------------------------------------------------------------

void frmWizard::ShowDLSLogging() {
    chkUseDAB_->setChecked(CurrentLog().DABEnabled());
    // Covers the case where setChecked finds the box already in the right state and so emits no
    // signal.
    chkUseDAB_Click();
    chkUseDAB_->setFocus();
}

void frmWizard::chkUseDAB_Click() {
    const bool on = chkUseDAB_->isChecked();
    Label24_->setEnabled(on);
    cmdChangeDABPass_->setEnabled(on);
}

// Unlike the comment passwords, a new service password goes into the log at once and doesn't wait
// for the page to be left.
void frmWizard::cmdChangeDABPass_Click() {
    clsLog& log = CurrentLog();
    frmChangePassword dialog(this);
    dialog.bKeepCase = true;
    // The log holds the password as entered; only its settings file keeps it scrambled.
    ShowPasswordDialog(dialog, log.DABLogServicePassword);
    // A Tag() of "*" means there is no new password to take over, so the log keeps the old one.
    if (dialog.Tag() != "*") {
        log.DABChangeServicePassword(dialog.Tag());
    }
}

// The pass-through page is offered only while DLS logging is ticked, so clearing the tick takes
// that page out of the order again.
void frmWizard::LeaveDLSLogging() {
    SetOptionalPage(page::DLSPassThrough, chkUseDAB_->isChecked());
    CurrentLog().setDABEnabled(chkUseDAB_->isChecked());
}

void frmWizard::ShowDLSPassThrough() {
    clsLog& log = CurrentLog();
    chkPassThru_->setChecked(log.DABPassThru);
    chkPassThru_Click();
    txtIPAddr_->setText(FromCp1252(log.DABPassIPAddr()));
    txtServiceName_->setText(FromCp1252(log.DABPassServiceName));
    txtServicePass_->setText(FromCp1252(log.DABPassServicePassword));
    chkPassThru_->setFocus();
}

// Expects the labels and boxes to exist, and takes the boxes in the same order in which
// BuildOptionPages filled passLabels_.
void frmWizard::chkPassThru_Click() {
    const bool on = chkPassThru_->isChecked();
    const std::array<QLineEdit*, 3> fields = {txtIPAddr_, txtServiceName_, txtServicePass_};
    for (int i = 0; i < 3; ++i) {
        passLabels_[i]->setEnabled(on);
        fields[i]->setEnabled(on);
        SetFieldBackground(fields[i], on);
    }
}

// Stores the address, name and password even when pass-through is unticked, so they are there
// again when it is switched on later.
void frmWizard::LeaveDLSPassThrough() {
    clsLog& log = CurrentLog();
    log.DABPassThru = chkPassThru_->isChecked();
    log.setDABPassIPAddr(ToCp1252(txtIPAddr_->text()));
    log.DABPassServiceName = ToCp1252(txtServiceName_->text());
    log.DABPassServicePassword = ToCp1252(txtServicePass_->text());
}

// ---- Comments
// ------------------------------------------------------------------------------------

void frmWizard::ShowLogComments(bool forward) {
    // Going back to this page with setupLogNumber_ at 0 first steps to the log before: from log 3
    // the page shows log 2. This must happen before CurrentLog() is read, or the wrong log's
    // comments would be shown and later overwritten.
    if (!forward && setupLogNumber_ == 0) {
        setCurrentLogNumber(static_cast<int16_t>(currentLogNumber_ - 1));
    }
    clsLog& log = CurrentLog();
    for (int16_t i = 0; i < 4; ++i) {
        clsComment& section = log.Comments(i);
        txtUserComName_[i]->setText(FromCp1252(Trim(section.description())));
        // The buttons carry the passwords in a dynamic property, since the page has no box to show
        // them in. A fresh Show replaces whatever an earlier visit left there.
        cmdChangeViewPass_[i]->setProperty("Tag", FromCp1252(Trim(section.ViewPassword())));
        cmdChangeEditPass_[i]->setProperty("Tag", FromCp1252(Trim(section.EditPassword())));
    }
    txtUserComName_[0]->setFocus();
}

// Serves the view and edit buttons of all four sections. The dialog is created on first need and
// survives a "*" result, so the next call may reuse it for another button; the old password is
// therefore set anew before each showing.
void frmWizard::ChangeCommentPassword(QPushButton* button) {
    if (!commentPasswordDialog_) {
        commentPasswordDialog_ = std::make_unique<frmChangePassword>(this);
    }
    ShowPasswordDialog(*commentPasswordDialog_, ToCp1252(button->property("Tag").toString()));
    if (commentPasswordDialog_->Tag() == "*") {
        return;  // kept loaded and hidden, as the operator left it
    }
    // Changes only the button's property. The log gets the password in LeaveLogComments, so until
    // then the change exists on this page alone.
    button->setProperty("Tag", FromCp1252(Trim(commentPasswordDialog_->Tag())));
    commentPasswordDialog_.reset();
}

void frmWizard::cmdChangeViewPass_Click(int index) {
    ChangeCommentPassword(cmdChangeViewPass_[index]);
}

void frmWizard::cmdChangeEditPass_Click(int index) {
    ChangeCommentPassword(cmdChangeEditPass_[index]);
}

// Reads back what ShowLogComments laid out, for the log current at this moment. Names are stored
// as typed and trimmed only when they are shown again.
void frmWizard::LeaveLogComments() {
    clsLog& log = CurrentLog();
    for (int16_t i = 0; i < 4; ++i) {
        clsComment& section = log.Comments(i);
        section.setdescription(ToCp1252(txtUserComName_[i]->text()));
        section.setViewPassword(ToCp1252(cmdChangeViewPass_[i]->property("Tag").toString()));
        section.setEditPassword(ToCp1252(cmdChangeEditPass_[i]->property("Tag").toString()));
    }
}

}  // namespace corvane
