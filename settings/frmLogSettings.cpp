// The log settings window: its tabs and controls, loading, filling from the log and the locks.
#include "settings/frmLogSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>

#include "hardware/HardwareAPI.h"
#include "logengine/clsLog.h"
#include "platform/acmchoose.h"
#include "platform/cp1252.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "settings/FieldColours.h"
#include "settings/LogSettingsHost.h"
#include "settings/frmMoveCopy.h"

namespace corvane {

namespace {

// Builds the log settings window and fills it from one log of the host. The constructor only
// creates the controls; the first show loads the card, device and segment lists and then copies
// the log's values into the fields. Later steps rely on earlier ones: list entries must exist
// before they are selected, and the recording format must be read before the mono source is set. A
// running log has its folder, audio and storage settings locked, and the active log has its folder
// locked. Change flags are cleared at the end of the fill, so that they stand for the operator's
// edits.
QLabel* Label(QWidget* parent, const char* name, const char* caption) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    if (name != nullptr) {
        label->setObjectName(QString::fromLatin1(name));
    }
    return label;
}

// The default limit of 32767 characters is QLineEdit's own, so a caller that gives no length adds
// no restriction.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength = 32767) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxLength(maxLength);
    return box;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* Button(QWidget* parent, const QString& name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(name);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // whichever of them has the focus. With this off, Enter in a field goes to the button made
    // default, which is OK.
    button->setAutoDefault(false);
    return button;
}

QGroupBox* Group(QWidget* parent, const QString& name, const char* caption) {
    auto* group = new QGroupBox(QString::fromLatin1(caption), parent);
    group->setObjectName(name);
    return group;
}

// Names a member of a control array by its index, counted from 0: Indexed("cmdChoose", 1) gives
// "cmdChoose(1)".
QString Indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(index);
}

// One choice of segment length: the text shown, in minutes and seconds, and the number of such
// segments that fill an hour.
struct SegmentLength {
    const char* text;
    int segmentsPerHour;
};
// The two values of a row must agree, since the text is what the operator sees and the count is
// what is compared with the log. For "05:00" the count is 12, because 12 segments of 300 seconds
// make 3600. A new length has to divide the hour evenly to have a whole count.
const SegmentLength kSegmentLengths[] = {{"00:30", 120}, {"01:00", 60}, {"02:00", 30},
                                         {"05:00", 12},  {"10:00", 6},  {"15:00", 4},
                                         {"30:00", 2},   {"60:00", 1}};

}  // namespace

// Sets the default dialogs and builds the controls, but reads nothing from the log: the log number
// is set afterwards through setlogNum(), and the values are loaded on the first show.
// BuildWindow() runs before ConnectRules(), so the controls exist by then.
frmLogSettings::frmLogSettings(LogSettingsHost& host, QWidget* owner)
    : QDialog(owner), host_(host) {
    formatChooser_ = [](QWidget* parent, std::span<uint8_t> block, uint16_t channels) {
        return platform::acm::FormatChoose(parent, block, channels);
    };
    askMoveCopy_ = [this] {
        // The dialog is created on the first question and reused afterwards. It is a child of this
        // window, which therefore destroys it.
        if (moveCopy_.isNull()) {
            moveCopy_ = new frmMoveCopy(this);  // kept loaded for the next folder change
        }
        return moveCopy_->Ask();
    };
    BuildWindow();
    ConnectRules();
}

frmLogSettings::~frmLogSettings() = default;

void frmLogSettings::BuildWindow() {
    setObjectName(QStringLiteral("frmLogSettings"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    tbsOptions_ = new QTabWidget(this);
    tbsOptions_->setObjectName(QStringLiteral("tbsOptions"));
    // The window is at least as wide as all its tabs in its font, so each tab shows at once.
    tbsOptions_->setUsesScrollButtons(false);
    // The order of these calls fixes the tab indexes that DisableTab() and EnableTab() take:
    // General is 0, Audio 1 and Storage 2. Inserting a tab before Storage would shift them away
    // from the numbers tested in SetTabState().
    tbsOptions_->addTab(BuildGeneralTab(), QStringLiteral("General"));
    tbsOptions_->addTab(BuildAudioTab(), QStringLiteral("Audio"));
    tbsOptions_->addTab(BuildStorageTab(), QStringLiteral("Storage"));
    tbsOptions_->addTab(BuildHardwareTab(), QStringLiteral("Hardware Lines"));
    tbsOptions_->addTab(BuildSilenceTab(), QStringLiteral("Silence Detector"));
    tbsOptions_->addTab(BuildDABTab(), QStringLiteral("DAB"));
    tbsOptions_->addTab(BuildClientTab(), QStringLiteral("Client Settings"));

    cmdOK_ = Button(this, QStringLiteral("cmdOK"), "OK");
    cmdOK_->setDefault(true);
    cmdCancel_ = Button(this, QStringLiteral("cmdCancel"), "Cancel");
    cmdApply_ = Button(this, QStringLiteral("cmdApply"), "Apply");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    buttons->addWidget(cmdApply_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbsOptions_, 1);
    layout->addLayout(buttons);
    // The buffers get their full size here because FillFormat() clears and fills them in place
    // without resizing. Index 0 is the recording format and index 1 the archive format.
    for (int i = 0; i < 2; ++i) {
        formatBuffers_[i].assign(kFormatBufferSize, 0);
        formatBufferSizes_[i] = kFormatBufferSize;
    }
}

QWidget* frmLogSettings::BuildGeneralTab() {
    auto* tab = new QWidget(this);
    txtLogName_ = Edit(tab, "txtLogName", 120);
    txtLogDescription_ = new QPlainTextEdit(tab);
    txtLogDescription_->setObjectName(QStringLiteral("txtLogDescription"));
    Label30_ = Label(tab, "Label30", "Log disk directory:");
    txtLogPath_ = Edit(tab, "txtLogPath");
    lblAltCommentLoc_ = Label(tab, "lblAltCommentLoc", " Alternative Comment Location:");
    txtAltCommentLoc_ = Edit(tab, "txtAltCommentLoc", 50);
    txtSchedulerFName_ = Edit(tab, "txtSchedulerFName", 50);
    lblExampleLogFileName_ = Label(tab, "lblExampleLogFileName", "");
    auto* grid = new QGridLayout(tab);
    grid->addWidget(Label(tab, nullptr, "Log Name:"), 0, 0);
    grid->addWidget(txtLogName_, 0, 1);
    grid->addWidget(Label(tab, nullptr, "Description:"), 1, 0);
    grid->addWidget(txtLogDescription_, 1, 1);
    grid->addWidget(Label30_, 2, 0);
    grid->addWidget(txtLogPath_, 2, 1);
    grid->addWidget(lblAltCommentLoc_, 3, 0);
    grid->addWidget(txtAltCommentLoc_, 3, 1);
    grid->addWidget(Label(tab, nullptr, "Scheduler Log Filename Format:"), 4, 0);
    grid->addWidget(txtSchedulerFName_, 4, 1);
    grid->addWidget(Label(tab, nullptr, "Example:"), 5, 0);
    grid->addWidget(lblExampleLogFileName_, 5, 1);
    grid->setRowStretch(6, 1);
    return tab;
}

QWidget* frmLogSettings::BuildAudioTab() {
    auto* tab = new QWidget(this);
    cboSoundCard_ = new QComboBox(tab);
    cboSoundCard_->setObjectName(QStringLiteral("cboSoundCard"));
    lblSource_ = Label(tab, "lblSource", "When Mono take from:");
    cboSource_ = new QComboBox(tab);
    cboSource_->setObjectName(QStringLiteral("cboSource"));
    // The position of each entry is the log's channel mode, which FillFromLog() uses directly as
    // the index: 0 is Left, 1 is Right and 2 is Both. Reordering the texts would change the
    // meaning of stored settings.
    cboSource_->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Both")});
    auto* grid = new QGridLayout(tab);
    grid->addWidget(Label(tab, nullptr, "Sound Card to record from:"), 0, 0);
    grid->addWidget(cboSoundCard_, 0, 1);
    grid->addWidget(lblSource_, 1, 0);
    grid->addWidget(cboSource_, 1, 1);
    const char* captions[2] = {"First store audio at this quality:",
                               "Then archive to this quality:"};
    // The loop index is also the index into the format buffers, headers and the log's
    // AudioSettings(), so the first group must stay the recording quality and the second the
    // archive quality. The groups take grid rows 2 and 3 across both columns.
    for (int i = 0; i < 2; ++i) {
        fraAudioQuality_[i] = Group(tab, Indexed("fraAudioQuality", i), captions[i]);
        lblHumanFormat_[i] = new QLabel(fraAudioQuality_[i]);
        lblHumanFormat_[i]->setObjectName(Indexed("lblHumanFormat", i));
        lblHumanFormat_[i]->setWordWrap(true);
        cmdChoose_[i] = Button(fraAudioQuality_[i], Indexed("cmdChoose", i), "Choose");
        auto* row = new QHBoxLayout(fraAudioQuality_[i]);
        row->addWidget(lblHumanFormat_[i], 1);
        row->addWidget(cmdChoose_[i]);
        grid->addWidget(fraAudioQuality_[i], 2 + i, 0, 1, 2);
    }
    grid->setRowStretch(4, 1);
    return tab;
}

// Lays out the space figures, the two retention periods, the segment length and the limits for
// remote clients. Captions, figures and separators are also gathered in storageLabels_, which
// SetTabState() walks to lock or release the tab; a label added directly to the grid would miss
// that.
QWidget* frmLogSettings::BuildStorageTab() {
    auto* tab = new QWidget(this);
    txtNormalHoursCount_ = Edit(tab, "txtNormalHoursCount");
    txtArchiveHoursCount_ = Edit(tab, "txtArchiveHoursCount");
    lblRecordSpace_ = Label(tab, "lblRecordSpace", "");
    lblNormalSpace_ = Label(tab, "lblNormalSpace", "");
    lblArchiveSpace_ = Label(tab, "lblArchiveSpace", "");
    lblTotalSpcMB_ = Label(tab, "lblTotalSpcMB", "");
    lblTotalSpcGB_ = Label(tab, "lblTotalSpcGB", "");
    // Columns: caption, hours field, its unit caption, space figure, space unit. A caption
    // without a field spans the first three.
    constexpr int kFigure = 3;
    constexpr int kUnit = 4;
    auto* grid = new QGridLayout(tab);
    // Separators span all five columns (kUnit + 1) and join storageLabels_, so they change state
    // with the captions around them.
    auto line = [&](int index, int row) {
        auto* separator = new QFrame(tab);
        separator->setObjectName(Indexed("Line", index));
        separator->setFrameShape(QFrame::HLine);
        grid->addWidget(separator, row, 0, 1, kUnit + 1);
        storageLabels_.push_back(separator);
    };
    // Places a label and registers it for locking in one step. The two hours fields bypass this
    // helper because SetTabState() handles them as fields, not as labels.
    auto add = [&](QLabel* label, int row, int column, int columns = 1) {
        grid->addWidget(label, row, column, 1, columns);
        storageLabels_.push_back(label);
    };
    line(0, 0);
    add(Label(tab, "Label10", "Space required to initially record audio:"), 1, 0, 3);
    add(lblRecordSpace_, 1, kFigure);
    add(Label(tab, "Label11", "Mb"), 1, kUnit);
    line(1, 2);
    add(Label(tab, "Label2", "Archive Audio"), 3, 0);
    grid->addWidget(txtNormalHoursCount_, 3, 1);
    add(Label(tab, "Label1", "hours after being recorded."), 3, 2);
    add(lblNormalSpace_, 3, kFigure);
    add(Label(tab, "Label12", "Mb"), 3, kUnit);
    line(2, 4);
    add(Label(tab, "Label3", "Delete Audio"), 5, 0);
    grid->addWidget(txtArchiveHoursCount_, 5, 1);
    add(Label(tab, "Label4", "hours after being recorded."), 5, 2);
    add(lblArchiveSpace_, 5, kFigure);
    add(Label(tab, "Label14", "Mb"), 5, kUnit);
    line(3, 6);
    add(Label(tab, "Label17", "Total space required for Audio:"), 7, 0, 3);
    add(lblTotalSpcMB_, 7, kFigure);
    add(Label(tab, "Label15", "Mb"), 7, kUnit);
    add(lblTotalSpcGB_, 8, kFigure);
    add(Label(tab, "Label18", "Gb"), 8, kUnit);
    line(4, 9);
    // The segment length is shown on this tab but locked with tab index 1, the audio settings. For
    // that reason its label is kept in a member of its own and not put in storageLabels_.
    Label8_ = Label(tab, "Label8", "Length of each segment in minutes");
    cboSegmentCount_ = new QComboBox(tab);
    cboSegmentCount_->setObjectName(QStringLiteral("cboSegmentCount"));
    grid->addWidget(Label8_, 10, 0);
    grid->addWidget(cboSegmentCount_, 10, 1, 1, 2);
    line(5, 11);

    // This frame and its controls are not in storageLabels_, so locking the storage tab leaves the
    // remote access setting and both limits editable.
    auto* fraNetwork = new QFrame(tab);
    fraNetwork->setObjectName(QStringLiteral("fraNetwork"));
    chkAllowRemote_ = Check(fraNetwork, "chkAllowRemote",
                            "Allow remote access to these settings from the client");
    Label32_ = Label(fraNetwork, "Label32", "Minimum required logging period (hours): ");
    txtLegalMin_ = Edit(fraNetwork, "txtLegalMin");
    Label33_ = Label(fraNetwork, "Label33", "Maximum allowed logging period (hours):");
    txtMaxAllowed_ = Edit(fraNetwork, "txtMaxAllowed");
    auto* network = new QGridLayout(fraNetwork);
    network->addWidget(chkAllowRemote_, 0, 0, 1, 2);
    network->addWidget(Label32_, 1, 0);
    network->addWidget(txtLegalMin_, 1, 1);
    network->addWidget(Label33_, 2, 0);
    network->addWidget(txtMaxAllowed_, 2, 1);
    grid->addWidget(fraNetwork, 12, 0, 1, kUnit + 1);
    grid->setRowStretch(13, 1);
    return tab;
}

// Builds one frame of 16 check boxes for each of the three possible hardware units. The captions,
// ticks and number of visible boxes depend on the installed card and on the log, and FillLines()
// supplies them later.
QWidget* frmLogSettings::BuildHardwareTab() {
    auto* tab = new QWidget(this);
    lblTitle_ = Label(tab, "lblTitle", "Select the lines that you want to log");
    cboCardNo_ = new QComboBox(tab);
    cboCardNo_->setObjectName(QStringLiteral("cboCardNo"));
    auto* pnlLineCont = new QFrame(tab);
    pnlLineCont->setObjectName(QStringLiteral("pnlLineCont"));
    pnlLineCont->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QGridLayout(pnlLineCont);
    for (int unit = 0; unit < 3; ++unit) {
        QFrame* frame = new QFrame(pnlLineCont);
        frame->setObjectName(Indexed("fraChkLines", unit));
        fraChkLines_[unit] = frame;
        auto* grid = new QGridLayout(frame);
        // Boxes are numbered through all units, 16 to a unit, and run down two columns of eight.
        // Unit index 1 with position 9 gives chkLine(25), placed in row 1 of column 1. FillLines()
        // uses the same numbering, so the two must change together.
        for (int position = 0; position < 16; ++position) {
            QCheckBox* box = Check(frame, "", "");
            box->setObjectName(Indexed("chkLine", unit * 16 + position));
            chkLine_[unit * 16 + position] = box;
            grid->addWidget(box, position % 8, position / 8);
        }
        auto* setAll = Button(frame, Indexed("cmdSetAllLines", unit), "Set All");
        auto* clearAll = Button(frame, Indexed("cmdClearAllLines", unit), "Clear All");
        grid->addWidget(setAll, 8, 0);
        grid->addWidget(clearAll, 8, 1);
        // The lambda copies the unit index. A capture by reference would outlive the loop variable
        // and be invalid at the click.
        connect(setAll, &QPushButton::clicked, this,
                [this, unit] { cmdSetAllLines_Click(unit, true); });
        connect(clearAll, &QPushButton::clicked, this,
                [this, unit] { cmdSetAllLines_Click(unit, false); });
        // All three frames share one grid cell and start hidden, so the panel can show the frame
        // of one unit at a time without moving anything.
        panel->addWidget(frame, 0, 0);
        frame->hide();
    }
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(lblTitle_);
    layout->addWidget(cboCardNo_);
    layout->addWidget(pnlLineCont, 1);
    return tab;
}

// Nests the controls by dependence: the alarm group lies inside the detection group, which the
// activation box stays outside of. Qt disables the children of a disabled widget, so switching off
// the outer group also disables the alarm settings, while the activation box remains usable.
QWidget* frmLogSettings::BuildSilenceTab() {
    auto* tab = new QWidget(this);
    chkUseSD_ = Check(tab, "chkUseSD", "Activate Silence Detection");
    fraSilenceDetection_ = Group(tab, QStringLiteral("fraSilenceDetection"), "Silence Detection");
    Label28_ = Label(fraSilenceDetection_, "Label28", "Volume Threshold");
    sldVolThreshold_ = new QSlider(Qt::Horizontal, fraSilenceDetection_);
    sldVolThreshold_->setObjectName(QStringLiteral("sldVolThreshold"));
    // QSlider clamps values to its range, so a stored threshold below 0 or above 100 would be
    // shown as the nearest end.
    sldVolThreshold_->setRange(0, 100);
    Label29_ = Label(fraSilenceDetection_, "Label29", "Begin marking silence after");
    txtPeriod_ = Edit(fraSilenceDetection_, "txtPeriod");
    Label31_ = Label(fraSilenceDetection_, "Label31", "seconds");
    chkUse2Channel_ = Check(fraSilenceDetection_, "chkUse2Channel",
                            "Mark Silence on left and right channels separately");
    chkSilenceAlarm_ = Check(fraSilenceDetection_, "chkSilenceAlarm", "Silence Alarm");
    fraSilenceAlarm_ = Group(fraSilenceDetection_, QStringLiteral("fraSilenceAlarm"), "");
    chkSilAlarmHW_ = Check(fraSilenceAlarm_, "chkSilAlarmHW", "Pulse Hardware Line after");
    txtHWLinePeriod_ = Edit(fraSilenceAlarm_, "txtHWLinePeriod");
    Label34_ = Label(fraSilenceAlarm_, "Label34", "seconds");
    chkUseEmail_ =
        Check(fraSilenceAlarm_, "chkUseEmail", "Send an email report to the address below");
    txtEmailAddress_ = Edit(fraSilenceAlarm_, "txtEmailAddress");
    // Radio buttons with the same parent exclude each other in Qt. Both mail choices must
    // therefore stay direct children of this group.
    optMailPerSilence_ = new QRadioButton(QStringLiteral("For each silence"), fraSilenceAlarm_);
    optMailPerSilence_->setObjectName(QStringLiteral("optMailPerSilence"));
    optMailDailyReport_ = new QRadioButton(QStringLiteral("Daily Report"), fraSilenceAlarm_);
    optMailDailyReport_->setObjectName(QStringLiteral("optMailDailyReport"));

    auto* alarm = new QGridLayout(fraSilenceAlarm_);
    alarm->addWidget(chkSilAlarmHW_, 0, 0);
    alarm->addWidget(txtHWLinePeriod_, 0, 1);
    alarm->addWidget(Label34_, 0, 2);
    alarm->addWidget(chkUseEmail_, 1, 0, 1, 3);
    alarm->addWidget(txtEmailAddress_, 2, 0, 1, 3);
    alarm->addWidget(optMailPerSilence_, 3, 0);
    alarm->addWidget(optMailDailyReport_, 3, 1);
    auto* detection = new QGridLayout(fraSilenceDetection_);
    detection->addWidget(Label28_, 0, 0);
    detection->addWidget(sldVolThreshold_, 0, 1, 1, 2);
    detection->addWidget(Label29_, 1, 0);
    detection->addWidget(txtPeriod_, 1, 1);
    detection->addWidget(Label31_, 1, 2);
    detection->addWidget(chkUse2Channel_, 2, 0, 1, 3);
    detection->addWidget(chkSilenceAlarm_, 3, 0, 1, 3);
    detection->addWidget(fraSilenceAlarm_, 4, 0, 1, 3);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(chkUseSD_);
    layout->addWidget(fraSilenceDetection_);
    layout->addStretch();
    return tab;
}

// The external server's address, name and password have a group of their own, separate from the
// button for Corvane's service password, so the two groups can be enabled independently.
QWidget* frmLogSettings::BuildDABTab() {
    auto* tab = new QWidget(this);
    chkDABEnable_ = Check(tab, "chkDABEnable", "Enable DAB Logging");
    fraCvService_ = Group(tab, QStringLiteral("fraCvService"),
                          "Service Password for connecting a playout system to Corvane");
    cmdChangeDABPass_ = Button(fraCvService_, QStringLiteral("cmdChangeDABPass"),
                               "Change Corvane Service Password");
    (new QVBoxLayout(fraCvService_))->addWidget(cmdChangeDABPass_);
    fraDABExt_ = Group(tab, QStringLiteral("fraDABExt"), "");
    chkPassThru_ = Check(fraDABExt_, "chkPassThru", "Pass DAB through to external server");
    Label9_ = Label(fraDABExt_, "Label9", "IP Address");
    txtIPAddr_ = Edit(fraDABExt_, "txtIPAddr");
    Label13_ = Label(fraDABExt_, "Label13", "Service Name");
    txtServiceName_ = Edit(fraDABExt_, "txtServiceName");
    Label27_ = Label(fraDABExt_, "Label27", "Service Password");
    txtServicePass_ = Edit(fraDABExt_, "txtServicePass");
    txtServicePass_->setEchoMode(QLineEdit::Password);
    auto* ext = new QGridLayout(fraDABExt_);
    ext->addWidget(chkPassThru_, 0, 0, 1, 2);
    ext->addWidget(Label9_, 1, 0);
    ext->addWidget(txtIPAddr_, 1, 1);
    ext->addWidget(Label13_, 2, 0);
    ext->addWidget(txtServiceName_, 2, 1);
    ext->addWidget(Label27_, 3, 0);
    ext->addWidget(txtServicePass_, 3, 1);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(chkDABEnable_);
    layout->addWidget(fraCvService_);
    layout->addWidget(fraDABExt_);
    layout->addStretch();
    return tab;
}

// Builds the four user comment rows and the paths that clients use. The passwords have no fields
// here, only Change buttons; FillFromLog() keeps their values in viewPass_ and editPass_ under the
// same row index.
QWidget* frmLogSettings::BuildClientTab() {
    auto* tab = new QWidget(this);
    auto* comments = Group(tab, QStringLiteral("fraUserComments"), "User Comments");
    auto* grid = new QGridLayout(comments);
    grid->addWidget(Label(comments, nullptr, "Name:"), 0, 1);
    grid->addWidget(Label(comments, nullptr, "View Pass:"), 0, 2);
    grid->addWidget(Label(comments, nullptr, "Edit Pass:"), 0, 3);
    for (int i = 0; i < 4; ++i) {
        // Captions count from 1 and grid row 0 holds the headings, while arrays and object names
        // count from 0. Index 2 thus appears in grid row 3, is numbered 3 in its caption and is
        // named txtUserComName(2).
        const std::string caption = "User Coments " + std::to_string(i + 1) + ":";
        grid->addWidget(Label(comments, nullptr, caption.c_str()), i + 1, 0);
        txtUserComName_[i] = Edit(comments, "", 50);
        txtUserComName_[i]->setObjectName(Indexed("txtUserComName", i));
        cmdChangeViewPass_[i] = Button(comments, Indexed("cmdChangeViewPass", i), "Change");
        cmdChangeEditPass_[i] = Button(comments, Indexed("cmdChangeEditPass", i), "Change");
        grid->addWidget(txtUserComName_[i], i + 1, 1);
        grid->addWidget(cmdChangeViewPass_[i], i + 1, 2);
        grid->addWidget(cmdChangeEditPass_[i], i + 1, 3);
        // The flag tells the shared handler which password to change: true for the view password,
        // false for the edit password. The row index is copied into the lambda.
        connect(cmdChangeViewPass_[i], &QPushButton::clicked, this,
                [this, i] { cmdChangePass_Click(true, i); });
        connect(cmdChangeEditPass_[i], &QPushButton::clicked, this,
                [this, i] { cmdChangePass_Click(false, i); });
    }
    auto* paths =
        Group(tab, QStringLiteral("Frame1"), "Client Access Paths (UNC or mapped network paths)");
    txtNetworkPath_ = Edit(paths, "txtNetworkPath");
    txtClientAltCommentLoc_ = Edit(paths, "txtClientAltCommentLoc");
    auto* pathGrid = new QGridLayout(paths);
    pathGrid->addWidget(Label(paths, nullptr, "Log Folder:"), 0, 0);
    pathGrid->addWidget(txtNetworkPath_, 0, 1);
    pathGrid->addWidget(Label(paths, nullptr, "Alt. Comment Location:"), 1, 0);
    pathGrid->addWidget(txtClientAltCommentLoc_, 1, 1);
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(comments);
    layout->addWidget(paths);
    layout->addStretch();
    return tab;
}

// Accepts 1 up to the host's log count; with three logs, 0 and 4 both raise an error. Set the
// number before the first show, because the load fills the fields from this log and a later call
// here does not refill them.
void frmLogSettings::setlogNum(int16_t value) {
    if (value < 1 || value > host_.GetLogCount()) {
        RaiseError(vbObjectError, "frmLogSettings.LogIndex(Let)",
                   "The specified log index is out of range (" + std::to_string(value) + ")");
    }
    logNum_ = value;
}

void frmLogSettings::showEvent(QShowEvent* event) {
    // Qt can send a show event again, for instance after the window was hidden. Loading only once
    // keeps such a show from replacing edits with the log's stored values.
    if (!loaded_) {
        Form_Load();
    }
    QDialog::showEvent(event);
}

// Prepares the lists and then fills the fields. FillFromLog() has to come last, since it selects
// sound card and segment length among entries that are added here.
void frmLogSettings::Form_Load() {
    loaded_ = true;
    tbsOptions_->setCurrentIndex(0);
    cboSegmentCount_->clear();
    for (const SegmentLength& length : kSegmentLengths) {
        // The segments per hour travel as item data, so the log's value can be looked up with
        // findData() whatever the text says.
        cboSegmentCount_->addItem(QString::fromLatin1(length.text), length.segmentsPerHour);
    }
    cboCardNo_->clear();
    for (int16_t unit = 1; unit <= 3; ++unit) {
        const int32_t type = HardwareUnits(unit).CardType;
        if (type != cardtype::None) {
            // Units without a card get no entry, so the list position need not match the unit.
            // With cards in units 1 and 3, entries 0 and 1 map to unit indexes 0 and 2. The count
            // is read before addItem(), which makes it the position of the entry about to be
            // added.
            unitOfEntry_[cboCardNo_->count()] = static_cast<int16_t>(unit - 1);
            cboCardNo_->addItem(QStringLiteral("%1 (%2)").arg(unit).arg(
                                    QString::fromLatin1(CardTypeListName(type))),
                                type);
        }
    }
    if (cboCardNo_->count() > 0) {
        cboCardNo_->setCurrentIndex(0);
        // Called directly because a combo box already selects its first entry when that is added,
        // so setting index 0 again emits no change signal.
        cboCardNo_Click();
    }
    cboSoundCard_->clear();
    // This entry takes position 0, which makes the position of every device equal to its number
    // counted from 1. FillFromLog() relies on that when it uses the log's device number as the
    // index.
    cboSoundCard_->addItem(QStringLiteral("No card assigned"));
    const std::vector<std::string> devices = host_.WaveInDeviceNames();
    for (size_t n = 1; n <= devices.size(); ++n) {
        cboSoundCard_->addItem(FromCp1252(std::to_string(n) + " (" + devices[n - 1] + ")"));
    }
    // With no recording devices, only the "No card assigned" entry exists and the list is locked.
    SetFieldState(cboSoundCard_, !devices.empty());
    FillFromLog();
}

// Loads one of the two formats in three forms: the raw block, the header parsed from it and the
// readable text. They are refreshed together so that the text shown and the channel count used by
// the mono rule describe the same format.
void frmLogSettings::FillFormat(int index, const clsLog& log) {
    // Clearing first keeps the end of a longer earlier format from remaining behind a shorter one.
    std::fill(formatBuffers_[index].begin(), formatBuffers_[index].end(), 0);
    log.AudioSettings(static_cast<int16_t>(index)).GetFormat(formatBuffers_[index]);
    formatHeaders_[index] = platform::WaveFormatEx::Read(formatBuffers_[index]);
    lblHumanFormat_[index]->setText(
        FromCp1252(log.AudioSettings(static_cast<int16_t>(index)).GetHumanFormat()));
}

// Sets up the check boxes of the units that have a card. It uses the log pointer without a test,
// so the number must name an existing log; FillFromLog() checks that before calling.
void frmLogSettings::FillLines() {
    clsLog* log = host_.GetLog(logNum_);
    for (int16_t unit = 1; unit <= 3; ++unit) {
        const HardwareUnit& table = HardwareUnits(unit);
        if (table.CardType == cardtype::None) {
            continue;
        }
        int16_t lines = 0;
        int16_t inputs = 0;
        int16_t outputs = 0;
        // The three counts are passed as variables for the call to fill, and only the inputs
        // matter here. They start at 0 for each unit, so a count from the previous card cannot
        // carry over.
        OpenHardwareCard(table.CardType, table.CardBaseAddress, lines, inputs, outputs);
        for (int16_t position = 0; position < 16; ++position) {
            QCheckBox* box = chkLine_[(unit - 1) * 16 + position];
            // Boxes beyond the card's inputs are hidden and disabled. With 8 inputs, positions 0
            // to 7 are set up and 8 to 15 disappear; with 0 inputs, all 16 do.
            if (position >= inputs) {
                box->hide();
                box->setEnabled(false);
                continue;
            }
            box->setChecked(log->HardwareLines(unit, static_cast<int16_t>(position + 1)));
            box->setText(FromCp1252(table.Lines(static_cast<int16_t>(position + 1)).Description));
            box->setEnabled(true);
            box->show();
        }
    }
    if (cboCardNo_->count() == 0) {
        SetFieldState(cboCardNo_, false);
        lblTitle_->setEnabled(false);
        for (QFrame* frame : fraChkLines_) {
            frame->hide();
        }
    }
}

// Copies the log's settings into the controls and applies the locks and dependent states. A number
// out of range or a missing log leaves the window as it is.
void frmLogSettings::FillFromLog() {
    if (logNum_ < 1 || logNum_ > host_.GetLogCount()) {
        return;
    }
    clsLog* log = host_.GetLog(logNum_);
    if (log == nullptr) {
        return;
    }
    const clsStream& stream = log->Stream();
    // Set only after the early returns, so neither of them can leave it on. It stays on until all
    // fields and change flags are settled.
    filling_ = true;
    FillLines();
    // A running recording locks the folders, the audio formats, the segment length and the
    // retention periods. The other settings can still be edited.
    if (stream.Running) {
        SetFolderLock(true);
        DisableTab(1);
        DisableTab(2);
    }
    // The active log keeps its folders locked even when it is not recording, but its audio and
    // storage settings are left alone.
    if (host_.ActiveLogNumber() == logNum_) {
        SetFolderLock(true);
    }
    // Both formats are read before UpdateSourceState(), which takes the channel count from the
    // recording header.
    FillFormat(0, *log);
    FillFormat(1, *log);
    // A device number past the end of the list selects nothing. With two devices the list has
    // three entries, so number 2 is found but number 3 gives -1 and an empty box.
    cboSoundCard_->setCurrentIndex(
        stream.SoundCardDevNum() < cboSoundCard_->count() ? stream.SoundCardDevNum() : -1);
    cboSource_->setCurrentIndex(stream.ChannelMode());
    UpdateSourceState();
    // findData() compares the stored count with the item data: 12 selects "05:00". A count that
    // matches no entry gives -1 and leaves the box empty.
    cboSegmentCount_->setCurrentIndex(cboSegmentCount_->findData(log->NumLogSegmentsPerHour()));

    txtNormalHoursCount_->setText(QString::number(log->ArchiveHours()));
    txtArchiveHoursCount_->setText(QString::number(log->DeleteHours()));
    chkAllowRemote_->setChecked(log->AllowClientAccess);
    // setChecked() does not emit clicked(), and emits nothing when the state is unchanged. The
    // handler is therefore called by hand, here and for the boxes below, to bring the dependent
    // controls in line with the stored value.
    chkAllowRemote_Click();
    txtLegalMin_->setText(QString::number(log->MinAllowedLog));
    txtMaxAllowed_->setText(QString::number(log->MaxAllowedLog));
    txtLogName_->setText(FromCp1252(log->Name()));
    txtLogPath_->setText(FromCp1252(stream.logPath()));
    txtNetworkPath_->setText(FromCp1252(stream.DirLogPath));
    txtAltCommentLoc_->setText(FromCp1252(stream.AltCommentsPath));
    txtClientAltCommentLoc_->setText(FromCp1252(log->AltCommentLoc()));
    txtLogDescription_->setPlainText(FromCp1252(log->description));
    txtSchedulerFName_->setText(FromCp1252(log->SchedulerLogFileName));
    for (int i = 0; i < 4; ++i) {
        clsComment& comment = log->Comments(static_cast<int16_t>(i));
        txtUserComName_[i]->setText(FromCp1252(Trim(comment.description())));
        // Kept in members because the tab has no field for them; they are trimmed like the
        // description above.
        viewPass_[i] = Trim(comment.ViewPassword());
        editPass_[i] = Trim(comment.EditPassword());
    }
    txtIPAddr_->setText(FromCp1252(log->DABPassIPAddr()));
    txtServiceName_->setText(FromCp1252(log->DABPassServiceName));
    txtServicePass_->setText(FromCp1252(log->DABPassServicePassword));
    chkPassThru_->setChecked(log->DABPassThru);
    chkPassThru_Click();
    chkDABEnable_->setChecked(log->DABEnabled());
    chkDABEnable_Click();
    txtHWLinePeriod_->setText(QString::number(log->SAHWLinePeriod()));
    chkSilAlarmHW_->setChecked(log->SAHWLine());
    chkSilAlarmHW_Click();
    chkSilenceAlarm_->setChecked(log->SilenceAlarm());
    chkSilenceAlarm_Click();
    chkUse2Channel_->setChecked(log->SDUse2Channel());
    char period[32];
    // The log holds the period in tenths of a second and the field shows seconds. A value of 25
    // appears as "2.5" and 30 as "3", since %g drops trailing zeros.
    std::snprintf(period, sizeof period, "%g", log->SDPeriod() / 10.0);
    txtPeriod_->setText(QString::fromLatin1(period));
    sldVolThreshold_->setValue(log->SDThreshold());
    chkUseSD_->setChecked(log->SilenceDetect);
    chkUseSD_Click();
    chkUseEmail_Click();

    // The totals and the example name are refreshed once the fields have their values.
    ReCalcTotal();
    UpdateExample();
    // Cleared after the last field is set, so that nothing raised during the fill counts as an
    // operator's edit.
    bNameChanged = bFolderChanged = bDirPathChanged = bCommentLocChanged = bPeriodsChanged = false;
    filling_ = false;
    tbsOptions_->setCurrentIndex(0);
}

// The choice of a source channel applies only to mono recordings. Call this after FillFormat(0,
// ...), as it reads the header stored there.
void frmLogSettings::UpdateSourceState() {
    const bool mono = formatHeaders_[0].nChannels == 1;
    SetFieldState(cboSource_, mono);
}

void frmLogSettings::EnableTab(int16_t index) {
    SetTabState(index, true);
}

void frmLogSettings::DisableTab(int16_t index) {
    SetTabState(index, false);
}

// Locks or releases the settings belonging to a tab, not the tab page itself, which can still be
// opened. Only index 1 (audio) and index 2 (storage) have an effect; any other index is ignored.
void frmLogSettings::SetTabState(int16_t index, bool usable) {
    if (index == 1) {
        for (int i = 0; i < 2; ++i) {
            SetLabelState(lblHumanFormat_[i], usable);
            cmdChoose_[i]->setEnabled(usable);
            fraAudioQuality_[i]->setEnabled(usable);
        }
        // The mono source comes back only for a mono recording.
        if (!usable || formatHeaders_[0].nChannels == 1) {
            SetLabelState(lblSource_, usable);
            SetFieldState(cboSource_, usable);
        }
        // The segment length follows the audio lock although it is displayed on the Storage tab.
        SetLabelState(Label8_, usable);
        SetFieldState(cboSegmentCount_, usable);
    } else if (index == 2) {
        for (QWidget* label : storageLabels_) {
            SetLabelState(label, usable);
        }
        SetFieldState(txtNormalHoursCount_, usable);
        SetFieldState(txtArchiveHoursCount_, usable);
    }
}

// Locks both the log folder and the alternative comment location. Use SetLogPathLock() when only
// the log folder is concerned.
void frmLogSettings::SetFolderLock(bool locked) {
    SetLogPathLock(locked);
    SetFieldState(txtAltCommentLoc_, !locked);
    SetLabelState(lblAltCommentLoc_, !locked);
}

// Changes the field together with its caption, so the two cannot show different states. It leaves
// the comment location untouched.
void frmLogSettings::SetLogPathLock(bool locked) {
    SetFieldState(txtLogPath_, !locked);
    SetLabelState(Label30_, !locked);
}

// Puts a folder into the field on the program's behalf. The flag is reset after setText(), because
// the text change itself can signal an edit.
void frmLogSettings::ShowStoredLogPath(const std::string& folder) {
    txtLogPath_->setText(FromCp1252(folder));
    // The stored folder is no change of the operator's.
    bFolderChanged = false;
}

}  // namespace corvane
