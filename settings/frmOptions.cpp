// The options window: categories, pages, loading and applying the server's options.
#include "settings/frmOptions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

#include "common/RegistryHelpers.h"
#include "common/ServerSettingsFile.h"
#include "common/TextHelpers.h"
#include "hardware/HardwareAPI.h"
#include "hardware/HardwareSettings.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/syscolor.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"
#include "settings/AutoLogon.h"
#include "settings/FieldColours.h"
#include "settings/FieldNumbers.h"
#include "settings/LogProcessorStart.h"
#include "settings/OptionsHost.h"
#include "settings/RemoteAccessPage.h"
#include "settings/SystemPasswords.h"
#include "settings/UnitPage.h"
#include "settings/UpDown.h"
#include "settings/frmChangePassword.h"

namespace corvane {

namespace {

// Fills the pages from the settings file and the host, and writes them back on OK or Apply. The
// tree decides what is shown: a node with children shows them as a list, and a leaf shows the page
// whose tag equals its key. Showing the window runs Form_Load and closing it runs Form_Unload, so
// each opening reads the values afresh. Applying has a fixed order: commit an open description
// edit, check the fields, store the general settings, check the units, and only then close the
// hardware manager and change the hardware table.
constexpr const char* kGeneral = "General";
constexpr const char* kCalibration = "Calibration";
constexpr const char* kStreamInput = "StreamInputSettings";
// 546 minutes are 32760 seconds, which fits a signed 16-bit count; 547 would be 32820, above its
// limit of 32767.
constexpr int16_t kMaxLockOutMinutes = 546;  // the auto-lock counts its seconds in 16 bits

// The key links a node to the frame that has the same text in kPageTags. A node with children
// needs no frame, because the child list is shown for it.
struct Category {
    const char* key;
    const char* text;
    const char* parent;  // nullptr: the root
    QStyle::StandardPixmap image;
};

// A parent has to stand before its children: BuildCategories looks the parent up among the nodes
// already in the tree and uses the result without a null test.
const Category kCategories[] = {
    {"MYCOMPUTER", "Local Server", nullptr, QStyle::SP_ComputerIcon},
    {"INTERFACE", "Interface", "MYCOMPUTER", QStyle::SP_DesktopIcon},
    {"HARDWARE", "Hardware", "MYCOMPUTER", QStyle::SP_DriveHDIcon},
    {"HARDWARE1", "Unit 1", "HARDWARE", QStyle::SP_DriveFDIcon},
    {"HARDWARE2", "Unit 2", "HARDWARE", QStyle::SP_DriveFDIcon},
    {"HARDWARE3", "Unit 3", "HARDWARE", QStyle::SP_DriveFDIcon},
    {"SOUND", "Sound Card", "MYCOMPUTER", QStyle::SP_MediaVolume},
    {"SYSLOCK", "System Lock", "MYCOMPUTER", QStyle::SP_DialogYesButton},
    {"ADVANCED", "Advanced", "MYCOMPUTER", QStyle::SP_FileDialogDetailedView},
    {"AUTOLOGON", "Auto-Logon", "ADVANCED", QStyle::SP_DialogApplyButton},
    {"CALIBRATION", "Calibration", "ADVANCED", QStyle::SP_BrowserReload},
    {"PURGEL", "Log Processor", "ADVANCED", QStyle::SP_TrashIcon},
    {"REMOTE", "Remote Access", "ADVANCED", QStyle::SP_DriveNetIcon},
};

// The tag of each frame of fraOptSet, by index.
const char* const kPageTags[frmOptions::kPageCount] = {
    "HARDWARE1", "HARDWARE2", "HARDWARE3", "INTERFACE", "SOUND",
    "REMOTE",    "PURGEL",    "SYSLOCK",   "AUTOLOGON", "CALIBRATION"};

const int32_t kSampleRates[] = {8000, 11025, 22050, 33000, 44100, 48000, 96000};

QString Key(const QTreeWidgetItem* node) {
    return node->data(0, Qt::UserRole).toString();
}

QLabel* Note(QWidget* parent, const char* text, const char* name = nullptr) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    if (name != nullptr) {
        label->setObjectName(QString::fromLatin1(name));
    }
    return label;
}

QLineEdit* Field(QWidget* parent, const char* name) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

std::string Text(const QLineEdit* box) {
    return ToCp1252(box->text());
}

// The field's number as a 16-bit whole number; false when it does not fit.
bool WholeNumber(const QLineEdit* box, int16_t& value) {
    return WholeNumber16(Text(box), value);
}

// The shortest decimal text that reads back as the same single-precision value.
std::string SingleText(float value) {
    // to_chars writes no terminating zero, so the length comes from the returned pointer. 0.1f
    // gives "0.1", where widening to double first would bring out digits such as 0.10000000149.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A hexadecimal device number 0 to FF; false for anything else (empty text included).
bool DeviceNumber(const std::string& text, int16_t& value) {
    // "1F" gives 31. from_chars stops at the first character it cannot use, so "1G" parses as 1
    // and is refused only because the end pointer falls short of the text's end. On failure value
    // stays untouched, which lets ApplyUnits keep a stored address.
    const std::string digits = Trim(text);
    if (digits.empty() || digits.size() > 2) {
        return false;
    }
    int parsed = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, 16);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        return false;
    }
    value = static_cast<int16_t>(parsed);
    return true;
}

}  // namespace

frmOptions::frmOptions(OptionsHost& host, QWidget* owner)
    : QDialog(owner), host_(host), lockFlow_(this) {
    // The window owns a launcher of its own, so launcher_ is usable before anyone calls
    // setLogProcessorLauncher.
    ownLauncher_ = std::make_unique<ProgramLauncher>();
    launcher_ = ownLauncher_.get();
    BuildWindow();
}

frmOptions::~frmOptions() = default;

// A null argument goes back to the window's own launcher, so cmdRunNow_Click can dereference
// launcher_ without a test. A launcher passed in is not owned here and has to outlive its use.
void frmOptions::setLogProcessorLauncher(LogProcessorLauncher* launcher) {
    launcher_ = launcher != nullptr ? launcher : ownLauncher_.get();
}

// The tag must be the key of the tree node that shows the page. The frame starts hidden because
// tvwCats_NodeClick shows one page at a time.
QFrame* frmOptions::MakePage(int index, const char* tag) {
    auto* page = new QFrame(this);
    page->setObjectName(QStringLiteral("fraOptSet(%1)").arg(index));
    page->setProperty("Tag", QString::fromLatin1(tag));
    page->hide();
    fraOptSet_[index] = page;
    return page;
}

void frmOptions::BuildWindow() {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Corvane Sever Options"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    tvwCats_ = new QTreeWidget(this);
    tvwCats_->setObjectName(QStringLiteral("tvwCats"));
    tvwCats_->setHeaderHidden(true);
    tvwCats_->setColumnCount(1);
    lvwChildNodes_ = new QTreeWidget(this);
    lvwChildNodes_->setObjectName(QStringLiteral("lvwChildNodes"));
    lvwChildNodes_->setRootIsDecorated(false);
    lvwChildNodes_->hide();

    auto* pages = new QVBoxLayout;
    pages->addWidget(lvwChildNodes_, 1);
    // The frames follow the order of kPageTags, and the code below addresses them by number: 0 to
    // 2 hold the units, 3 the interface, 4 the sound card, 5 remote access, 6 the log processor, 7
    // the lock, 8 auto-logon and 9 calibration. Reordering the tags means changing these numbers
    // too.
    for (int i = 0; i < kPageCount; ++i) {
        pages->addWidget(MakePage(i, kPageTags[i]), 1);
    }

    // The editor belongs to the window and not to a grid, since the three unit pages share it;
    // BeginDescriptionEdit lays it over the cell being edited.
    txtInput_ = new QLineEdit(this);
    txtInput_->setObjectName(QStringLiteral("txtInput"));
    txtInput_->hide();
    // Units count from 1 and the arrays from 0, so unit 3 sits in frame 2 and in units_[2].
    for (int16_t unit = 1; unit <= 3; ++unit) {
        auto* layout = new QVBoxLayout(fraOptSet_[unit - 1]);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new UnitPage(unit, fraOptSet_[unit - 1]);
        page->setObjectName(QStringLiteral("UnitPage(%1)").arg(unit - 1));
        page->setActivity([this] { host_.NoteOperatorActivity(); });
        page->setDescriptionEditor(
            [this](UnitPage& p, int first, int last) { BeginDescriptionEdit(p, first, last); });
        layout->addWidget(page);
        units_[unit - 1] = page;
    }
    BuildInterfacePage(fraOptSet_[3]);
    BuildSoundPage(fraOptSet_[4]);
    auto* remoteLayout = new QVBoxLayout(fraOptSet_[5]);
    remote_ = new RemoteAccessPage(fraOptSet_[5]);
    remoteLayout->addWidget(remote_);
    BuildLogProcessorPage(fraOptSet_[6]);
    BuildLockPage(fraOptSet_[7]);
    auto* autoLayout = new QVBoxLayout(fraOptSet_[8]);
    autoLogon_ = new AutoLogonPanel(fraOptSet_[8]);
    autoLogon_->setObjectName(QStringLiteral("fraAutoLogon"));
    autoLayout->addWidget(autoLogon_);
    autoLayout->addStretch();
    BuildCalibrationPage(fraOptSet_[9]);

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdApply_ = new QPushButton(QStringLiteral("Apply"), this);
    cmdApply_->setObjectName(QStringLiteral("cmdApply"));
    // A push button in a dialog is otherwise an automatic default button that can answer Enter
    // itself; here PreviewKey decides what Enter does.
    for (QPushButton* button : {cmdOK_, cmdCancel_, cmdApply_}) {
        button->setAutoDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK_);
    buttons->addWidget(cmdCancel_);
    buttons->addWidget(cmdApply_);
    auto* body = new QHBoxLayout;
    body->addWidget(tvwCats_);
    body->addLayout(pages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(9000 / 15, 6000 / 15);

    connect(cmdOK_, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);
    connect(cmdApply_, &QPushButton::clicked, this, &frmOptions::cmdApply_Click);
    // A click on another node sends both itemClicked and currentItemChanged, so tvwCats_NodeClick
    // runs twice and has to stay harmless when repeated. itemClicked is still needed for a click
    // on the node that is already current.
    connect(tvwCats_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* node) { tvwCats_NodeClick(node); });
    // Moving through the tree with the keyboard shows the categories as clicks do.
    connect(tvwCats_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { tvwCats_NodeClick(node); });
    connect(tvwCats_, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* node) { tvwCats_NodeClick(node); });
    // The key is copied out before the call, because opening a branch clears this list and so
    // deletes the item that was double-clicked.
    connect(lvwChildNodes_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { lvwChildNodes_DblClick(ToCp1252(Key(item))); });
    // Comes after the pages are built, because the filter reaches only children that exist at this
    // point. PreviewKey, the start minute check and the closing of the description editor all
    // depend on it.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

void frmOptions::BuildInterfacePage(QFrame* page) {
    chkSimpleMDI_ = new QCheckBox(QStringLiteral("Use Simple MDI"), page);
    chkSimpleMDI_->setObjectName(QStringLiteral("chkSimpleMDI"));
    chkSetupWizard_ = new QCheckBox(QStringLiteral("Use Setup Wizard"), page);
    chkSetupWizard_->setObjectName(QStringLiteral("chkSetupWizard"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(chkSimpleMDI_);
    layout->addWidget(chkSetupWizard_);
    layout->addStretch();
}

void frmOptions::BuildSoundPage(QFrame* page) {
    auto* input = new QFrame(page);
    input->setObjectName(QStringLiteral("fraInputSettings"));
    input->setFrameShape(QFrame::StyledPanel);
    cboSampleRate_ = new QComboBox(input);
    cboSampleRate_->setObjectName(QStringLiteral("cboSampleRate"));
    for (const int32_t rate : kSampleRates) {
        cboSampleRate_->addItem(QString::number(rate), rate);
    }
    optMono_ = new QRadioButton(QStringLiteral("Mono"), input);
    optMono_->setObjectName(QStringLiteral("optMono"));
    optStereo_ = new QRadioButton(QStringLiteral("Stereo"), input);
    optStereo_->setObjectName(QStringLiteral("optStereo"));
    channels_ = new QButtonGroup(this);
    channels_->addButton(optMono_);
    channels_->addButton(optStereo_);
    auto* inputLayout = new QGridLayout(input);
    inputLayout->addWidget(Note(input, "SoundCard Input Settings"), 0, 0, 1, 2);
    inputLayout->addWidget(Note(input, "Sample Rate"), 1, 0);
    inputLayout->addWidget(cboSampleRate_, 1, 1);
    inputLayout->addWidget(optMono_, 2, 0);
    inputLayout->addWidget(optStereo_, 2, 1);
    inputLayout->addWidget(
        Note(input,
             "These settings are used to determine what quality sampling is used by the "
             "Soundcards.  This is most important when using multi-track cards as thse often "
             "require all inputs to use the same settings.  These settings should be set to the "
             "highest values required by your logs."),
        3, 0, 1, 2);

    auto* monitor = new QFrame(page);
    monitor->setObjectName(QStringLiteral("fraMonitorSettings"));
    monitor->setFrameShape(QFrame::StyledPanel);
    Label3_ = Note(monitor, "Monitor Outputs on ", "Label3");
    cboMonitorSel_ = new QComboBox(monitor);
    cboMonitorSel_->setObjectName(QStringLiteral("cboMonitorSel"));
    auto* monitorLayout = new QGridLayout(monitor);
    monitorLayout->addWidget(Note(monitor, "Monitor Settings"), 0, 0, 1, 2);
    monitorLayout->addWidget(Label3_, 1, 0);
    monitorLayout->addWidget(cboMonitorSel_, 1, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(input);
    layout->addWidget(monitor);
    layout->addStretch();
}

void frmOptions::BuildLockPage(QFrame* page) {
    txtLockOutPeriod_ = Field(page, "txtLockOutPeriod");
    // The up-down is given 0 to 30, while ChecksPass accepts typed values up to 546.
    auto* upDown = new UpDown(txtLockOutPeriod_, 0, 30, page);
    upDown->setObjectName(QStringLiteral("UpDown2"));
    chkLockMonitor_ = new QCheckBox(QStringLiteral("Leave the input monitor unlocked"), page);
    chkLockMonitor_->setObjectName(QStringLiteral("chkLockMonitor"));
    cmdSetLockPass_ = new QPushButton(QStringLiteral("Set Lock Password"), page);
    cmdSetLockPass_->setObjectName(QStringLiteral("cmdSetLockPass"));
    cmdSetLockPass_->setAutoDefault(false);
    auto* period = new QHBoxLayout;
    period->addWidget(Note(page, "Auto-Lockout Period", "Label1"));
    period->addWidget(txtLockOutPeriod_);
    period->addWidget(upDown);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Note(page,
                           "Corvane Server can be set to disable all controls after a specified "
                           "period of time.  You must then click on the lock icon in the status "
                           "bar to re-enabled it.  This system prevents accidental setting "
                           "changes or stopping of logs."));
    layout->addLayout(period);
    layout->addWidget(Note(page,
                           "You can optionally leave the monitoring controls unlocked, even when "
                           "the rest of the system is secure.  Check the box the below allow "
                           "this."));
    layout->addWidget(chkLockMonitor_);
    layout->addWidget(Note(page,
                           "The system lock can optionally require the input of a password to "
                           "switch from a locked state to an unlocked one.  Click the button "
                           "below to set this password.  In order to turn password protection "
                           "off, simply enter a blank password."));
    layout->addWidget(cmdSetLockPass_);
    layout->addStretch();
    connect(cmdSetLockPass_, &QPushButton::clicked, this, &frmOptions::cmdSetLockPass_Click);
}

void frmOptions::BuildCalibrationPage(QFrame* page) {
    txtGWNumBuffers_ = Field(page, "txtGWNumBuffers");
    txtBufferRatio_ = Field(page, "txtBufferRatio");
    txtBufferReturnMultiple_ = Field(page, "txtBufferReturnMultiple");
    auto* fields = new QGridLayout;
    fields->addWidget(Note(page, "Number of Glidewave buffers:", "lblGWNumBuffers"), 0, 0);
    fields->addWidget(txtGWNumBuffers_, 0, 1);
    fields->addWidget(Note(page, "Buffer size in seconds:"), 1, 0);
    fields->addWidget(txtBufferRatio_, 1, 1);
    fields->addWidget(
        Note(page, "Write to disk after receiving the number of buffers multiplied by:"), 2, 0);
    fields->addWidget(txtBufferReturnMultiple_, 2, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(fields);
    layout->addWidget(Note(page,
                           "You will need to restart Corvane Server for these settings to take "
                           "effect.",
                           "lblRestartWarning"));
    layout->addWidget(
        Note(page, "Do NOT modify these settings unless instructed to do so by Vantrel."));
    layout->addStretch();
}

void frmOptions::BuildLogProcessorPage(QFrame* page) {
    txtStartTime_ = Field(page, "txtStartTime");
    auto* upDown = new UpDown(txtStartTime_, 0, 59, page);
    upDown->setObjectName(QStringLiteral("UpDown1"));
    cmdRunNow_ = new QPushButton(QStringLiteral("Run Now"), page);
    cmdRunNow_->setObjectName(QStringLiteral("cmdRunNow"));
    cmdRunNow_->setAutoDefault(false);
    auto* start = new QHBoxLayout;
    start->addWidget(Note(page, "Start Time:"));
    start->addWidget(txtStartTime_);
    start->addWidget(upDown);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(start);
    layout->addWidget(Note(page,
                           "The start time setting determines the number of minutes past the "
                           "hour to run log processing.  You will want to set this to avoid "
                           "co-incidence with other scheduled services such as virus scanners "
                           "or network time synchronisation.",
                           "lblPurgelDescription"));
    layout->addWidget(Note(page, "Press the button below to start the log processor now.",
                           "lblPurgelStartDescription"));
    layout->addWidget(cmdRunNow_);
    layout->addStretch();
    connect(cmdRunNow_, &QPushButton::clicked, this, &frmOptions::cmdRunNow_Click);
}

void frmOptions::BuildCategories() {
    // Form_Load runs again for each opening, so the old nodes are cleared first; without this they
    // would appear twice.
    tvwCats_->clear();
    for (const Category& category : kCategories) {
        auto* node = new QTreeWidgetItem(QStringList{QString::fromLatin1(category.text)});
        node->setData(0, Qt::UserRole, QString::fromLatin1(category.key));
        node->setIcon(0, style()->standardIcon(category.image));
        if (category.parent == nullptr) {
            tvwCats_->addTopLevelItem(node);
        } else {
            Node(category.parent)->addChild(node);
        }
    }
}

// Compares keys and not captions, walking the whole tree. An unknown key gives null; callers that
// pass a key from kCategories use the result untested, so renaming a key there means changing
// those calls too.
QTreeWidgetItem* frmOptions::Node(const std::string& key) const {
    const QString wanted = QString::fromStdString(key);
    for (QTreeWidgetItemIterator it(tvwCats_); *it != nullptr; ++it) {
        if (Key(*it) == wanted) {
            return *it;
        }
    }
    return nullptr;
}

std::string frmOptions::SelectedKey() const {
    const QTreeWidgetItem* node = tvwCats_->currentItem();
    return node != nullptr ? Key(node).toStdString() : std::string();
}

void frmOptions::showEvent(QShowEvent* event) {
    // A window can get further show events while it is open, for example when restored after being
    // minimised. loaded_ keeps those from reloading the pages over edits not yet applied;
    // Form_Unload clears it, so the next opening reads fresh values.
    if (!loaded_) {
        Form_Load();
    }
    QDialog::showEvent(event);
}

void frmOptions::Form_Load() {
    loaded_ = true;
    BuildCategories();
    tvwCats_->setCurrentItem(Node("MYCOMPUTER"));
    tvwCats_NodeClick(Node("MYCOMPUTER"));
    lvwChildNodes_->setHeaderLabels({QStringLiteral("Item")});

    chkSetupWizard_->setChecked(host_.GetUseSetupWizard());
    chkSimpleMDI_->setChecked(host_.bUseSimpleMDI());
    for (UnitPage* unit : units_) {
        unit->Load();
    }

    // findData gives -1 for a running rate that is not in kSampleRates, which leaves the combo
    // without a choice. cmdApply_Click then writes the running rate, so applying does not change
    // it by accident.
    cboSampleRate_->setCurrentIndex(cboSampleRate_->findData(host_.RunningSampleRate()));
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while both buttons are set. Without that, a choice left from an earlier opening could
    // survive a running channel count that is neither 1 nor 2.
    channels_->setExclusive(false);
    optMono_->setChecked(host_.RunningChannels() == 1);
    optStereo_->setChecked(host_.RunningChannels() == 2);
    channels_->setExclusive(true);

    cboMonitorSel_->clear();
    cboMonitorSel_->addItem(QStringLiteral("Disable Monitor"));
    const std::vector<std::string> outputs = host_.WaveOutDeviceNames();
    // Entry 0 disables the monitor and entry k stands for the k-th output, so the combo index is
    // the very number stored as MonitorDevNum. With two outputs the indices 0 to 2 are valid, and
    // a stored 3 selects nothing.
    for (size_t k = 1; k <= outputs.size(); ++k) {
        cboMonitorSel_->addItem(FromCp1252(std::to_string(k) + " (" + outputs[k - 1] + ")"));
    }
    if (outputs.empty()) {
        cboMonitorSel_->setCurrentIndex(0);
    } else {
        const int32_t stored =
            platform::GetPrivateProfileInt(kGeneral, "MonitorDevNum", 0, kServerSettingsFile);
        cboMonitorSel_->setCurrentIndex(stored >= 0 && stored < cboMonitorSel_->count() ? stored
                                                                                        : -1);
    }
    // The output can be chosen only while the host is not monitoring.
    const bool monitorFree = !host_.Monitoring();
    SetFieldState(cboMonitorSel_, monitorFree);
    SetLabelState(Label3_, monitorFree);

    autoLogon_->Load();
    txtStartTime_->setText(QString::number(platform::GetPrivateProfileInt(
        kGeneral, "PurgelStart", kDefaultPurgelStart, kServerSettingsFile)));
    remote_->Load(host_.bAllowRemoteAccess());
    txtLockOutPeriod_->setText(QString::number(
        platform::GetPrivateProfileInt(kGeneral, "LockOutPeriod", 5, kServerSettingsFile)));
    // A stored 0 leaves the monitor unlocked; any other value locks it with the system.
    chkLockMonitor_->setChecked(
        platform::GetPrivateProfileInt(kGeneral, "LockMonitor", 0, kServerSettingsFile) == 0);
    // The defaults 8, 0.25 and 4 used here have to match those in WriteCalibration, which leaves
    // out values equal to them.
    txtGWNumBuffers_->setText(QString::number(
        platform::GetPrivateProfileInt(kCalibration, "GWNumBuffers", 8, kServerSettingsFile)));
    txtBufferRatio_->setText(FromCp1252(platform::GetPrivateProfileString(
        kCalibration, "BufferRatio", "0.25", kServerSettingsFile, 256)));
    txtBufferReturnMultiple_->setText(QString::number(platform::GetPrivateProfileInt(
        kCalibration, "BufferReturnMultiple", 4, kServerSettingsFile)));
    Node("MYCOMPUTER")->setExpanded(true);
}

// Runs after the dialog has closed, by OK or by reject. The fields keep their text; clearing
// loaded_ is what makes the next show fill them again.
void frmOptions::Form_Unload() {
    if (currentPage_ != nullptr) {
        currentPage_->hide();
    }
    currentPage_ = nullptr;
    txtInput_->hide();
    editing_ = false;
    loaded_ = false;
}

// currentItemChanged passes null when the tree has no current item, which can happen while it is
// cleared. currentPage_ is the one widget shown on the right, either the child list or a page, and
// it is hidden before the next one appears.
void frmOptions::tvwCats_NodeClick(QTreeWidgetItem* node) {
    if (node == nullptr) {
        return;
    }
    if (currentPage_ != nullptr) {
        currentPage_->hide();
    }
    // A branch does not look for a page of its own: MYCOMPUTER, HARDWARE and ADVANCED end here.
    if (node->childCount() > 0) {
        lvwChildNodes_->show();
        currentPage_ = lvwChildNodes_;
        ShowChildNodes(node);
        return;
    }
    for (QFrame* page : fraOptSet_) {
        if (page->property("Tag").toString() == Key(node)) {
            page->show();
            currentPage_ = page;
            return;
        }
    }
}

void frmOptions::ShowChildNodes(QTreeWidgetItem* node) {
    lvwChildNodes_->clear();
    for (int i = 0; i < node->childCount(); ++i) {
        const QTreeWidgetItem* child = node->child(i);
        // A tree item can belong to one tree only, so the list gets new items that copy the
        // caption, key and icon. The key lets a double-click find the real node again.
        auto* entry = new QTreeWidgetItem(QStringList{child->text(0)});
        entry->setData(0, Qt::UserRole, Key(child));
        entry->setIcon(0, child->icon(0));
        lvwChildNodes_->addTopLevelItem(entry);
    }
}

void frmOptions::lvwChildNodes_DblClick(const std::string& key) {
    QTreeWidgetItem* node = Node(key);
    if (node == nullptr) {
        return;
    }
    tvwCats_->setCurrentItem(node);
    tvwCats_NodeClick(node);
    // The list being visible here means that the opened node was itself a branch, so the focus
    // goes to the refilled list.
    if (lvwChildNodes_->isVisible()) {
        lvwChildNodes_->setFocus();
    }
}

// While the description editor is open, Enter and Escape end that edit and return before OK and
// Cancel are considered. With the editor closed they stand for those two buttons, whichever child
// has the focus. A true result makes eventFilter swallow the key.
bool frmOptions::PreviewKey(QObject* watched, int key) {
    if (watched == txtInput_ && txtInput_->isVisible() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)) {
        txtInput_KeyPress(key);
        return true;
    }
    bool handled = false;
    if (currentPage_ != nullptr && !txtInput_->isVisible()) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cmdOK_Click();
            handled = true;
        } else if (key == Qt::Key_Escape) {
            cmdCancel_Click();
            handled = true;
        }
    }
    host_.NoteOperatorActivity();
    return handled;
}

bool frmOptions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        if (PreviewKey(watched, static_cast<QKeyEvent*>(event)->key())) {
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool toAnotherControl =
            reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason || reason == Qt::OtherFocusReason;
        // The editor closes on a loss of focus for whatever reason. The start minute is checked
        // only when the focus moves to another control, and not when that control is Cancel, so a
        // bad value does not stop the operator from leaving.
        if (watched == txtInput_ && editing_) {
            txtInput_LostFocus();
        } else if (watched == txtStartTime_ && toAnotherControl && isVisible() &&
                   QApplication::focusWidget() != cmdCancel_ && !txtStartTime_Validate()) {
            txtStartTime_->setFocus();
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool frmOptions::txtStartTime_Validate() {
    if (StartMinuteAcceptable(Text(txtStartTime_))) {
        return true;
    }
    MsgBox(kStartTimeMessage, mb::Exclamation);
    return false;
}

// ---- The grid's description editor ----

UnitPage* frmOptions::ShownUnit() const {
    // The key HARDWARE2 has nine characters, and its last digit leads to units_[1]. With another
    // node selected, the page that began the latest edit is used.
    const std::string key = SelectedKey();
    if (key.size() == 9 && key.rfind("HARDWARE", 0) == 0 && key[8] >= '1' && key[8] <= '3') {
        return units_[key[8] - '1'];
    }
    return editPage_;
}

void frmOptions::BeginDescriptionEdit(UnitPage& page, int firstRow, int lastRow) {
    editPage_ = &page;
    iEditFirst_ = firstRow;
    iEditLast_ = lastRow;
    QTableWidget* grid = page.Grid();
    const int row = grid->currentRow();
    // Grid rows count from 0 and the page's descriptions from 1, hence row + 1. The editor starts
    // with the current row's text, although committing writes the result to the whole range from
    // firstRow to lastRow.
    txtInput_->setText(FromCp1252(Trim(page.Description(row + 1))));
    txtInput_->selectAll();
    const QRect cell = grid->visualRect(grid->model()->index(row, UnitPage::kColDescription));
    // visualRect is relative to the grid's viewport, while the editor is placed in the window's
    // coordinates, so the corner has to be mapped.
    const QPoint at = grid->viewport()->mapTo(this, cell.topLeft());
    txtInput_->setGeometry(at.x(), at.y(), grid->columnWidth(UnitPage::kColDescription) - 1,
                           grid->rowHeight(row) - 1);
    // Both flags are set before the editor takes the focus, so a focus loss right afterwards is
    // handled as part of this edit and an earlier Escape has no effect on it.
    editing_ = true;
    bEditCancelled_ = false;
    txtInput_->show();
    txtInput_->raise();
    txtInput_->setFocus();
}

void frmOptions::txtInput_KeyPress(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        txtInput_LostFocus();
    } else if (key == Qt::Key_Escape) {
        // The flag has to be set before the hiding: hiding a focused editor sends FocusOut, which
        // reaches txtInput_LostFocus, and that must already know to drop the text. If editing_
        // still holds afterwards, no such event came, and the direct call clears the state.
        bEditCancelled_ = true;
        txtInput_->hide();
        if (editing_) {
            txtInput_LostFocus();  // the hiding took no focus away
        }
    } else {
        return;
    }
    if (UnitPage* page = ShownUnit()) {
        page->Grid()->setFocus();
    }
    host_.NoteOperatorActivity();
}

void frmOptions::txtInput_LostFocus() {
    if (!editing_) {
        return;
    }
    // Cleared first, because the hide below can send FocusOut and enter this method again; the
    // second call then returns at once and the text is not written twice.
    editing_ = false;
    if (bEditCancelled_) {
        bEditCancelled_ = false;
        return;
    }
    if (UnitPage* page = ShownUnit()) {
        const std::string text = Text(txtInput_);
        // The same text goes into each row of the range, cut off at the last line row. For rows 3
        // to 6 on a page with 5 line rows, rows 3, 4 and 5 get it.
        for (int row = iEditFirst_; row <= iEditLast_ && row <= page->LineRows(); ++row) {
            page->SetDescription(row, text);
        }
    }
    txtInput_->hide();
    txtInput_->lower();
}

// ---- Buttons ----

void frmOptions::cmdSetLockPass_Click() {
    lockFlow_.Run();
}

void frmOptions::cmdRunNow_Click() {
    RunLogProcessorNow(host_, *launcher_);
}

void frmOptions::cmdOK_Click() {
    if (lockFlow_.IsRunning()) {
        return;
    }
    if (!cmdApply_Click()) {
        return;  // the refusal's message was shown: the edits stay for the operator to mend
    }
    // done does not pass through reject, so the unloading has to be called here as well.
    done(QDialog::Accepted);
    Form_Unload();
}

void frmOptions::cmdCancel_Click() {
    reject();
}

void frmOptions::reject() {
    if (lockFlow_.IsRunning()) {
        return;  // the lock password dialog answers first
    }
    QDialog::reject();
    Form_Unload();
}

void frmOptions::closeEvent(QCloseEvent* event) {
    if (lockFlow_.IsRunning()) {
        event->ignore();
        return;
    }
    // QDialog's handler turns closing into a call of reject, which is overridden above and does
    // the unloading.
    QDialog::closeEvent(event);
}

// Runs before the first setting is stored, so a refusal here leaves the stored settings as they
// were. The unit pages have a check of their own, UnitsPass, which cmdApply_Click calls later.
bool frmOptions::ChecksPass() {
    if (!remote_->PasswordsAgree()) {
        MsgBox("The remote password and it confirmation are not the same!", mb::Exclamation);
        return false;
    }
    int16_t minutes = 0;
    if (!WholeNumber(txtLockOutPeriod_, minutes) || minutes < 0 || minutes > kMaxLockOutMinutes) {
        MsgBox("The auto-lockout period must be a number of minutes between 0 and 546.",
               mb::Exclamation);
        return false;
    }
    int16_t buffers = 0;
    int16_t multiple = 0;
    const double ratio = Val(Text(txtBufferRatio_));
    // 3.4e38 lies just below the largest single-precision value, about 3.4028e38, so the cast to
    // float in WriteCalibration stays in range.
    if (!WholeNumber(txtGWNumBuffers_, buffers) || buffers < 1 ||
        !WholeNumber(txtBufferReturnMultiple_, multiple) || multiple < 1 ||
        !(ratio > 0 && ratio <= 3.4e38)) {
        MsgBox(
            "The calibration values must be above 0, and the two buffer counts whole numbers "
            "up to 32767.",
            mb::Exclamation);
        return false;
    }
    return true;
}

// Only the serial box and the driver card need extra data, so other types pass without a test. The
// parsed device number is thrown away here; ApplyUnits reads the text again.
bool frmOptions::UnitsPass() {
    for (const UnitPage* unit : units_) {
        const int32_t type = unit->SelectedCardType();
        int16_t device = 0;
        if (type == cardtype::SerialBox && unit->ComPortIndex() < 0) {
            MsgBox("You must specify a Serial Port to connect to", mb::Information);
            return false;
        }
        if (type == cardtype::DriverCard && !DeviceNumber(unit->AddressText(), device)) {
            MsgBox("You must specify a Device Number from 0 to FF", mb::Information);
            return false;
        }
    }
    return true;
}

// Values equal to the defaults in Form_Load are left out of the lines, since a missing entry reads
// back as the same value. 0.25 is exact in binary, which makes the direct comparison dependable. A
// ratio of 0.5 with 8 buffers and a multiple of 4 yields the single line BufferRatio=0.5.
void frmOptions::WriteCalibration() {
    std::vector<std::string> lines;
    const float ratio = static_cast<float>(Val(Text(txtBufferRatio_)));
    if (ratio != 0.25f) {
        lines.push_back("BufferRatio=" + SingleText(ratio));
    }
    int16_t buffers = 8;
    // The result is not tested because ChecksPass has already accepted this text; the same holds
    // for the multiple below.
    WholeNumber(txtGWNumBuffers_, buffers);
    if (buffers != 8) {
        lines.push_back("GWNumBuffers=" + std::to_string(buffers));
    }
    int16_t multiple = 4;
    WholeNumber(txtBufferReturnMultiple_, multiple);
    if (multiple != 4) {
        lines.push_back("BufferReturnMultiple=" + std::to_string(multiple));
    }
    platform::WritePrivateProfileSection(kCalibration, lines, kServerSettingsFile);
}

void frmOptions::ApplyUnits() {
    for (int16_t n = 1; n <= 3; ++n) {
        const UnitPage* page = units_[n - 1];
        // A reference, so the assignments below change the hardware table itself. That is why
        // cmdApply_Click runs UnitsPass before coming here.
        HardwareUnit& unit = HardwareUnits(n);
        int32_t type = page->SelectedCardType();
        if (type < 0) {
            type = unit.CardType;  // no entry chosen: the stored type stays
        }
        if (type == cardtype::SerialBox) {
            // The combo index counts from 0 and the ports from 1: index 2 gives port 3, which also
            // becomes the card's address.
            unit.ComPortNo = static_cast<int16_t>(page->ComPortIndex() + 1);
            unit.CardBaseAddress = unit.ComPortNo;
        } else if (type == cardtype::DriverCard) {
            // For a type chosen on the page, UnitsPass has already accepted this text. When the
            // type came from the stored unit instead, text that does not parse leaves the stored
            // address unchanged.
            DeviceNumber(page->AddressText(), unit.CardBaseAddress);
            unit.ComPortNo = 0;
            for (int16_t line = 17; line <= 32; ++line) {
                unit.Lines(line).PortType = 1;
            }
        }
        unit.CardType = type;
        int16_t lines = unit.NumLines;
        int16_t inputs = unit.NumInputs;
        int16_t outputs = unit.NumOutputs;
        // Uses the address set above, so it has to follow the type branches. The line count is
        // stored after the call and before CopyGridTo receives the unit.
        OpenHardwareCard(type, unit.CardBaseAddress, lines, inputs, outputs);
        unit.NumLines = lines;
        page->CopyGridTo(unit);
    }
}

// Serves both Apply and OK. On false cmdOK_Click keeps the window open; on true it closes it.
bool frmOptions::cmdApply_Click() {
    txtInput_LostFocus();  // an open description edit is committed first
    if (!ChecksPass()) {
        return false;
    }
    host_.setbUseSimpleMDI(chkSimpleMDI_->isChecked());
    host_.SetUseSetupWizard(chkSetupWizard_->isChecked());

    // Entry 0 and -1, which means nothing chosen, both take the disabling branch. Index 2 stores
    // "2" and starts the monitor, with InitialiseMonitor called before EnableMonitor.
    const int monitor = cboMonitorSel_->currentIndex();
    platform::WritePrivateProfileString(kGeneral, "MonitorDevNum", std::to_string(monitor),
                                        kServerSettingsFile);
    if (monitor > 0) {
        host_.InitialiseMonitor();
        host_.EnableMonitor();
    } else {
        host_.DisableMonitor();
    }

    const int32_t rate = cboSampleRate_->currentIndex() >= 0 ? cboSampleRate_->currentData().toInt()
                                                             : host_.RunningSampleRate();
    const int16_t channels = optStereo_->isChecked() ? 2 : 1;
    platform::WritePrivateProfileString(kStreamInput, "SampleRate", std::to_string(rate),
                                        kServerSettingsFile);
    platform::WritePrivateProfileString(kStreamInput, "Channels", std::to_string(channels),
                                        kServerSettingsFile);
    // The comparison is with what the server runs now and not with what was stored before, so the
    // reminder comes back on each apply until the two agree.
    if (rate != host_.RunningSampleRate() || channels != host_.RunningChannels()) {
        MsgBox("You must re-start Corvane server before this change will take effect",
               mb::Exclamation);
    }

    autoLogon_->Store();

    // A result outside 0 to 59 stores nothing, and the earlier start minute stays in force.
    const int32_t minute = StartMinuteToStore(Text(txtStartTime_));
    if (minute >= 0 && minute <= 59) {
        host_.SetPurgelStart(static_cast<int16_t>(minute));
    }

    host_.setbAllowRemoteAccess(remote_->AllowRemote());
    SetRemoteUseLock(remote_->UseLockPassword());
    // When the page offers no new password, the existing one is left alone.
    if (const auto password = remote_->NewPassword()) {
        host_.setsRemotePassword(*password);
    }
    // Inverted here as in Form_Load: a ticked box means that the monitor stays unlocked.
    host_.setbLockMonitor(!chkLockMonitor_->isChecked());
    int16_t minutes = 0;
    WholeNumber(txtLockOutPeriod_, minutes);
    host_.setiLockOutPeriod(minutes);

    WriteCalibration();

    // Every unit is checked before the hardware manager closes, so that a refused unit leaves
    // the table and the open units as they were.
    if (!UnitsPass()) {
        return false;
    }
    // The manager is closed before ApplyUnits opens the cards, and is shown again only after the
    // table has been saved. The inner braces end the hourglass before waiting events are
    // processed.
    host_.CloseHardwareManager();
    {
        HourglassScope hourglass;
        ApplyUnits();
        SaveHardwareSettings();
        host_.NoteOperatorActivity();
    }
    QCoreApplication::processEvents();
    host_.ShowHardwareManager();
    const int32_t count = host_.GetLogCount();
    // Logs count from 1. The second limit keeps the cast to int16_t in range when the count is
    // above 32767. This comes after ApplyUnits, so the alarm lines are set up against the new unit
    // settings.
    for (int32_t n = 1; n <= count && n <= INT16_MAX; ++n) {
        host_.SetupSilenceAlarmLines(static_cast<int16_t>(n));
    }
    return true;
}

}  // namespace corvane
