// The wizard's record quality, sound card, archive quality and disk space review pages, with the
// disk check of the archive page.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <span>

#include "common/DiskHelpers.h"
#include "logengine/clsLog.h"
#include "platform/acmchoose.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/rounding.h"
#include "platform/wave.h"
#include "platform/waveformat.h"
#include "settings/FieldColours.h"
#include "wizard/DiskSpaceMath.h"
#include "wizard/frmDiskSpaceCalc.h"
#include "wizard/frmWizard.h"

namespace corvane {

namespace {

// Sets up how one log records, how long its audio is kept and when it is converted, then weighs
// the logs' needs against disk capacity. Show methods read CurrentLog() into the widgets and Leave
// methods check the entries and write them back, in hours. Period boxes can show hours or days;
// switching the unit converts the text through ConvertUnit, so code that sets a box must select
// the matching unit first. The units and archive ticks are remembered per log number in arrays.
// The disk check reads the stored settings, so it runs after they are written.
constexpr int16_t kDefaultArchiveHours = 120;
// The logs take their periods as 16-bit numbers, and this is the largest one. In whole days the
// limit is 1365, or 32760 hours; 1366 days would be 32784 hours.
constexpr double kMaxPeriodHours = 32767;

// The number at the start of a period box: blanks skipped, digits with at most one decimal point
// up to the first other character; 0 when there is none.
double LeadingNumber(const QString& text) {
    // Some readings: " 12.5 days" gives 12.5, "1.2.3" gives 1.2, and "-5" gives 0 because the
    // minus sign ends the number before it starts.
    const std::string s = ToCp1252(text);
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
        ++i;
    }
    std::string digits;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            digits += s[i];
        } else if (s[i] == '.' && !point) {
            point = true;
            digits += '.';
        } else {
            break;
        }
    }
    // stod would throw on an empty text or a lone point, so these are answered here.
    if (digits.empty() || digits == ".") {
        return 0;
    }
    return std::stod(digits);
}

// Whole numbers come out without a decimal part, 120 as "120", and fractions with a point, so
// LeadingNumber can read the text back.
QString NumberText(double value) {
    return QString::number(value, 'g', 15);
}

// The keep period of "Load Defaults", in days, as the program's resources give it by language.
int16_t DefaultKeepDays() {
    const QLocale locale;
    return locale.language() == QLocale::English && locale.territory() == QLocale::Ireland ? 90
                                                                                           : 42;
}

}  // namespace

// One loop builds both quality pages, with 0 for recording and 1 for archiving. The same index
// selects the format in AudioSettings, so the two numberings have to stay in step.
void frmWizard::BuildQualityPages() {
    for (int index = 0; index < 2; ++index) {
        const bool archive = index == 1;
        QGroupBox* frame = AddPage(archive ? page::ArchiveQuality : page::RecordQuality,
                                   archive ? "Archive Quality" : "Record Quality", true);
        lblQualityHeading_[index] = AddText(
            frame, archive ? "Corvane can convert the audio to a lower quality."
                           : "Select the quality at which Corvane will record incoming audio.");
        if (archive) {
            chkUseArchive_ =
                new QCheckBox(QStringLiteral("Allow Corvane to \"Archive\" the audio?"), frame);
            chkUseArchive_->setObjectName(QStringLiteral("chkUseArchive"));
            frame->layout()->addWidget(chkUseArchive_);
            connect(chkUseArchive_, &QCheckBox::toggled, this, [this] { chkUseArchive_Click(); });
        }
        auto* formatRow = new QHBoxLayout;
        lblAudioQuality_[index] = new QLabel(frame);
        lblAudioQuality_[index]->setObjectName(QStringLiteral("lblAudioQuality(%1)").arg(index));
        cmdAudioQualityChoose_[index] = new QPushButton(QStringLiteral("Choose"), frame);
        cmdAudioQualityChoose_[index]->setObjectName(
            QStringLiteral("cmdAudioQualityChoose(%1)").arg(index));
        cmdAudioQualityDefault_[index] = new QPushButton(QStringLiteral("Load Defaults"), frame);
        cmdAudioQualityDefault_[index]->setObjectName(
            QStringLiteral("cmdAudioQualityDefault(%1)").arg(index));
        formatRow->addWidget(lblAudioQuality_[index], 1);
        formatRow->addWidget(cmdAudioQualityChoose_[index]);
        formatRow->addWidget(cmdAudioQualityDefault_[index]);
        static_cast<QVBoxLayout*>(frame->layout())->addLayout(formatRow);
        lblPeriodHeading_[index] = AddText(
            frame, archive ? "How long after recording do you want to \"Archive\" the audio?"
                           : "How long do you want to keep the audio for in total?");
        auto* periodRow = new QHBoxLayout;
        auto* box = new QLineEdit(frame);
        box->setObjectName(archive ? QStringLiteral("txtAudioArchive")
                                   : QStringLiteral("txtAudioDelete"));
        auto* hours = new QRadioButton(QStringLiteral("Select time in hours"), frame);
        hours->setObjectName(archive ? QStringLiteral("optArcUseHours")
                                     : QStringLiteral("optRecUseHours"));
        auto* days = new QRadioButton(QStringLiteral("Select time in days"), frame);
        days->setObjectName(archive ? QStringLiteral("optArcUseDays")
                                    : QStringLiteral("optRecUseDays"));
        // Hours is the starting unit, and it is the unit in which the logs store periods. Qt makes
        // radio buttons exclusive per parent, so the pair on one page doesn't disturb the pair on
        // the other.
        hours->setChecked(true);
        periodRow->addWidget(box);
        periodRow->addWidget(hours);
        periodRow->addWidget(days);
        static_cast<QVBoxLayout*>(frame->layout())->addLayout(periodRow);
        static_cast<QVBoxLayout*>(frame->layout())->addStretch(1);
        (archive ? txtAudioArchive_ : txtAudioDelete_) = box;
        (archive ? optArcUseHours_ : optRecUseHours_) = hours;
        (archive ? optArcUseDays_ : optRecUseDays_) = days;
        // One connection covers both directions: choosing hours switches the days button off,
        // which also fires toggled. Connecting the hours button as well would convert the number
        // twice.
        connect(days, &QRadioButton::toggled, this,
                [this, box](bool toDays) { ConvertUnit(box, toDays); });
        connect(cmdAudioQualityChoose_[index], &QPushButton::clicked, this,
                [this, index] { cmdAudioQualityChoose_Click(index); });
        connect(cmdAudioQualityDefault_[index], &QPushButton::clicked, this,
                [this, index] { cmdAudioQualityDefault_Click(index); });
    }

    QGroupBox* sound = AddPage(page::SoundCard, "Sound card", true);
    AddText(sound, "You must now select which audio source to draw audio from.");
    auto* soundGrid = new QGridLayout;
    lblSource_ = new QLabel(QStringLiteral("Taken from:"), sound);
    lblSource_->setObjectName(QStringLiteral("lblSource"));
    cboSource_ = new QComboBox(sound);
    cboSource_->setObjectName(QStringLiteral("cboSource"));
    // The position in this list is the stored channel mode: Left is 0, Right 1 and Both 2.
    // Reordering the entries would change the meaning of saved settings.
    cboSource_->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Both")});
    lblSoundDevice_ = new QLabel(QStringLiteral("from this device:"), sound);
    lblSoundDevice_->setObjectName(QStringLiteral("lblSoundDevice"));
    cboSoundSource_ = new QComboBox(sound);
    cboSoundSource_->setObjectName(QStringLiteral("cboSoundSource"));
    soundGrid->addWidget(lblSource_, 0, 0);
    soundGrid->addWidget(cboSource_, 0, 1);
    soundGrid->addWidget(new QLabel(QStringLiteral("channel(s)"), sound), 0, 2);
    soundGrid->addWidget(lblSoundDevice_, 1, 0);
    soundGrid->addWidget(cboSoundSource_, 1, 1, 1, 2);
    static_cast<QVBoxLayout*>(sound->layout())->addLayout(soundGrid);
    static_cast<QVBoxLayout*>(sound->layout())->addStretch(1);

    QGroupBox* review = AddPage(page::DiskSpaceReview, "Disk Space Review", false);
    AddText(review, "You can now review your logging periods in relation to disk space.");
    auto* reviewGrid = new QGridLayout;
    auto* lblDrive = new QLabel(QStringLiteral("Drive to review:"), review);
    lblDrive->setObjectName(QStringLiteral("lblDrive"));
    cboDrive_ = new QComboBox(review);
    cboDrive_->setObjectName(QStringLiteral("cboDrive"));
    auto* lblCapacity = new QLabel(QStringLiteral("Disk Capacity"), review);
    lblCapacity->setObjectName(QStringLiteral("lblCapacity"));
    lblDiskSpace_ = new QLabel(review);
    lblDiskSpace_->setObjectName(QStringLiteral("lblDiskSpace"));
    cmdCalculate_ = new QPushButton(QStringLiteral("View Calculator"), review);
    cmdCalculate_->setObjectName(QStringLiteral("cmdCalculate"));
    reviewGrid->addWidget(lblDrive, 0, 0);
    reviewGrid->addWidget(cboDrive_, 0, 1);
    reviewGrid->addWidget(lblCapacity, 1, 0);
    reviewGrid->addWidget(lblDiskSpace_, 1, 1);
    reviewGrid->addWidget(cmdCalculate_, 2, 1);
    static_cast<QVBoxLayout*>(review->layout())->addLayout(reviewGrid);
    static_cast<QVBoxLayout*>(review->layout())->addStretch(1);
    // An emptied combo box reports index -1, for which there is no drive to look up.
    connect(cboDrive_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (cboDrive_->currentIndex() >= 0) {
            cboDrive_Click();
        }
    });
    connect(cmdCalculate_, &QPushButton::clicked, this, [this] { cmdCalculate_Click(); });
}

// ---- Periods
// -------------------------------------------------------------------------------------

void frmWizard::ConvertUnit(QLineEdit* box, bool toDays) {
    // Hours become whole days, rounded down: 130 hours turn into 5 days, and switching back gives
    // 120. Days become hours exactly, so 2.5 days turn into 60.
    const double number = LeadingNumber(box->text());
    box->setText(toDays ? NumberText(std::floor(number / 24)) : NumberText(number * 24));
}

// Ticking a button that was off fires toggled and so converts the number in the box; ticking one
// that is already on does nothing. Callers use this on purpose to convert a text they have just
// set.
void frmWizard::SelectUnit(QRadioButton* hours, QRadioButton* days, QLineEdit* /*box*/,
                           bool useDays) {
    (useDays ? days : hours)->setChecked(true);
}

// Enables or disables a whole page according to whether its log may be changed; the Show methods
// pass false for a log whose stream is running. Any page other than the record page is treated as
// the archive page.
void frmWizard::ApplyPageLock(int16_t pageId, bool unlocked) {
    if (pageId == page::RecordQuality) {
        SetLabelState(lblQualityHeading_[0], unlocked);
        SetLabelState(lblPeriodHeading_[0], unlocked);
        SetLabelState(lblAudioQuality_[0], unlocked);
        cmdAudioQualityChoose_[0]->setEnabled(unlocked);
        cmdAudioQualityDefault_[0]->setEnabled(unlocked);
        optRecUseHours_->setEnabled(unlocked);
        optRecUseDays_->setEnabled(unlocked);
        SetFieldState(txtAudioDelete_, unlocked);
        return;
    }
    SetLabelState(lblQualityHeading_[1], unlocked);
    chkUseArchive_->setEnabled(unlocked);
    // The archive controls need two things at once, an unlocked page and a ticked box. The tick
    // box itself depends on the lock alone.
    const bool archiving = unlocked && chkUseArchive_->isChecked();
    SetLabelState(lblAudioQuality_[1], archiving);
    SetLabelState(lblPeriodHeading_[1], archiving);
    cmdAudioQualityChoose_[1]->setEnabled(archiving);
    cmdAudioQualityDefault_[1]->setEnabled(archiving);
    optArcUseHours_->setEnabled(archiving);
    optArcUseDays_->setEnabled(archiving);
    SetFieldState(txtAudioArchive_, archiving);
}

void frmWizard::ShowRecordQuality() {
    clsLog& log = CurrentLog();
    lblAudioQuality_[0]->setText(FromCp1252(log.AudioSettings(0).GetHumanFormat()));
    const bool unlocked = !log.Stream().Running;
    ApplyPageLock(page::RecordQuality, unlocked);
    // Hours must be selected before the text is set, as the log's number is in hours. If the
    // switch came afterwards with days still on, the fresh number would be multiplied by 24.
    SelectUnit(optRecUseHours_, optRecUseDays_, txtAudioDelete_, false);
    txtAudioDelete_->setText(QString::number(log.DeleteHours()));
    if (unlocked) {
        // Switching to days now converts the text just set: 1008 hours become "42". A locked page
        // skips this and stays in hours.
        if (highRateUseDays_[currentLogNumber_]) {
            SelectUnit(optRecUseHours_, optRecUseDays_, txtAudioDelete_, true);
            optRecUseDays_->setFocus();
        } else {
            optRecUseHours_->setFocus();
        }
    } else {
        // The page's own controls are disabled in this case, so the focus goes to a button that
        // can take it.
        cmdNext_->setFocus();
    }
}

// Works out the period in hours without touching the widgets and returns false if it is out of
// range, so a refused entry stays in its box as typed and the log isn't changed.
bool frmWizard::LeaveRecordQuality(bool /*forward*/) {
    const bool days = optRecUseDays_->isChecked();
    const double hours = LeadingNumber(txtAudioDelete_->text()) * (days ? 24 : 1);
    // Below half an hour a positive entry would round to 0 hours: deleting audio at once.
    if (RoundHalfEven(hours) <= 0) {
        MsgBox("The logging period must be greater than zero!", mb::Exclamation);
        return false;
    }
    // Must stand before the 16-bit cast below, which can't hold anything larger.
    if (RoundHalfEven(hours) > kMaxPeriodHours) {
        MsgBox("The logging period can not be longer than 32767 hours!", mb::Exclamation);
        return false;
    }
    clsLog& log = CurrentLog();
    // Noted before the unit is switched back to hours, because after that the button no longer
    // tells what the operator chose.
    highRateUseDays_[currentLogNumber_] = days;
    if (days) {
        // Rewrites the box in hours, "42" as "1008", so that the reading below is right for both
        // units.
        SelectUnit(optRecUseHours_, optRecUseDays_, txtAudioDelete_, false);
    }
    log.setDeleteHours(static_cast<int16_t>(RoundHalfEven(LeadingNumber(txtAudioDelete_->text()))));
    return true;
}

void frmWizard::ShowArchiveQuality() {
    clsLog& log = CurrentLog();
    lblAudioQuality_[1]->setText(FromCp1252(log.AudioSettings(1).GetHumanFormat()));
    // Same order as on the record page: select hours, set the stored number, then let the switch
    // to the remembered unit convert it.
    SelectUnit(optArcUseHours_, optArcUseDays_, txtAudioArchive_, false);
    txtAudioArchive_->setText(QString::number(log.ArchiveHours()));
    SelectUnit(optArcUseHours_, optArcUseDays_, txtAudioArchive_,
               lowRateUseDays_[currentLogNumber_]);
    {
        // Blocks the toggled signal so the handler runs exactly once, by the direct call below,
        // whether or not the tick changes.
        const QSignalBlocker block(chkUseArchive_);
        chkUseArchive_->setChecked(useArchive_[currentLogNumber_]);
    }
    chkUseArchive_Click();
    // Comes after chkUseArchive_Click, which enables controls by the tick. For a running log the
    // lock then has the last word.
    ApplyPageLock(page::ArchiveQuality, !log.Stream().Running);
    if (chkUseArchive_->isEnabled()) {
        chkUseArchive_->setFocus();
    } else {
        cmdNext_->setFocus();
    }
}

bool frmWizard::LogArchives(const clsLog& log) {
    // The format itself: 18 + cbSize bytes; what lies behind it in the block means nothing.
    const auto format = [](const clsAudioFormat& audio) {
        const std::span<const uint8_t> block = audio.Block();
        return block.first(platform::FormatBlockLength(block));
    };
    const std::span<const uint8_t> record = format(log.AudioSettings(0));
    const std::span<const uint8_t> archive = format(log.AudioSettings(1));
    // A log archives when the two formats differ or when the archive point lies before deletion.
    // With equal formats, 120 hours against 1008 still counts as archiving, while 1008 against
    // 1008 doesn't. The four-iterator form of equal also treats formats of different length as
    // different.
    return !std::equal(record.begin(), record.end(), archive.begin(), archive.end()) ||
           log.ArchiveHours() < log.DeleteHours();
}

// Enables the archive controls from the tick alone, without regard to a running log; the condition
// at the end puts the lock back on where needed.
void frmWizard::chkUseArchive_Click() {
    const bool ticked = chkUseArchive_->isChecked();
    cmdAudioQualityChoose_[1]->setEnabled(ticked);
    cmdAudioQualityDefault_[1]->setEnabled(ticked);
    optArcUseHours_->setEnabled(ticked);
    optArcUseDays_->setEnabled(ticked);
    SetFieldState(txtAudioArchive_, ticked);
    SetLabelState(lblAudioQuality_[1], ticked);
    SetLabelState(lblPeriodHeading_[1], ticked);
    // The signal can arrive while another page is showing or before a log is chosen. CurrentLog()
    // is asked only after both tests have passed, so their order matters.
    if (CurrentPageId() == page::ArchiveQuality && currentLogNumber_ >= 1 &&
        CurrentLog().Stream().Running) {
        ApplyPageLock(page::ArchiveQuality, false);
    }
}

// Either switches archiving off by making both formats and periods equal, or checks and stores the
// archive period. Some checks apply only when moving forward, so the operator can still go back to
// correct the record page.
bool frmWizard::LeaveArchiveQuality(bool forward) {
    const bool days = optArcUseDays_->isChecked();
    const double hours = RoundHalfEven(LeadingNumber(txtAudioArchive_->text()) * (days ? 24 : 1));
    // Applies with the box unticked as well, though the number isn't stored in that case.
    if (hours <= 0) {
        MsgBox("The archive period must be greater than zero!", mb::Exclamation);
        return false;
    }
    clsLog& log = CurrentLog();
    const int16_t n = currentLogNumber_;
    if (!chkUseArchive_->isChecked()) {
        // A log that converts nothing already keeps its own settings.
        if (LogArchives(log)) {
            // A copy gives the archive a format object of its own, so a later change to one format
            // doesn't alter the other. Together with equal hours it makes LogArchives answer false
            // from now on.
            log.setAudioSettings(1, std::shared_ptr<clsAudioFormat>(log.AudioSettings(0).Copy()));
            log.setArchiveHours(log.DeleteHours());
        }
        lowRateUseDays_[n] = highRateUseDays_[n];
    } else {
        lowRateUseDays_[n] = days;
        // Equal periods are allowed. Going back skips this test, since the logging period it
        // compares with may be just what the operator wants to change.
        if (forward && hours > log.DeleteHours()) {
            MsgBox("You can not set the archive point to be longer than the logging period!",
                   mb::Exclamation);
            return false;
        }
        // Keeps the cast below in range; it counts above all when going back, where the comparison
        // with the logging period is skipped.
        if (hours > kMaxPeriodHours) {
            MsgBox("The archive period can not be longer than 32767 hours!", mb::Exclamation);
            return false;
        }
        if (days) {
            // Turns the box into hours before it is read for storing; the chosen unit is already
            // in lowRateUseDays_.
            SelectUnit(optArcUseHours_, optArcUseDays_, txtAudioArchive_, false);
        }
        log.setArchiveHours(
            static_cast<int16_t>(RoundHalfEven(LeadingNumber(txtAudioArchive_->text()))));
    }
    useArchive_[n] = chkUseArchive_->isChecked();
    // The log must hold the new values by now, as the check reads them from there. A shortage only
    // brings up a warning when going forward; the page is left all the same.
    if (!CheckDiskSpaceForLogs(n) && forward) {
        MsgBox(
            "You do not have enough hard disk space to hold the logging periods you have "
            "specified.\r\nYou will need to either reduce the logging periods or purchase more "
            "hard disks.",
            mb::Exclamation);
    }
    return true;
}

// Either button resets the periods of both pages, which is why the index isn't used, and writes
// them to the log at once. The audio formats stay as they are.
void frmWizard::cmdAudioQualityDefault_Click(int /*index*/) {
    const int16_t days = DefaultKeepDays();
    // Selecting days first makes the number below count as days. The switch to hours then turns 42
    // into 1008 for the log, and the next switch shows 42 again.
    SelectUnit(optRecUseHours_, optRecUseDays_, txtAudioDelete_, true);
    txtAudioDelete_->setText(QString::number(days));
    SelectUnit(optRecUseHours_, optRecUseDays_, txtAudioDelete_, false);
    CurrentLog().setDeleteHours(
        static_cast<int16_t>(RoundHalfEven(LeadingNumber(txtAudioDelete_->text()))));
    SelectUnit(optRecUseHours_, optRecUseDays_, txtAudioDelete_, true);
    // The archive default is given in hours, so this goes the other way round: 120 is set and
    // stored as hours, then shown as 5 days.
    SelectUnit(optArcUseHours_, optArcUseDays_, txtAudioArchive_, false);
    txtAudioArchive_->setText(QString::number(kDefaultArchiveHours));
    CurrentLog().setArchiveHours(kDefaultArchiveHours);
    SelectUnit(optArcUseHours_, optArcUseDays_, txtAudioArchive_, true);
}

// Works on the log's own format object, so a choice takes effect at once rather than when the page
// is left.
void frmWizard::cmdAudioQualityChoose_Click(int index) {
    clsAudioFormat& format = CurrentLog().AudioSettings(static_cast<int16_t>(index));
    std::vector<uint8_t> buffer(4096, 0);
    format.GetFormat(buffer);
    // The buffer goes in holding the present format and comes back holding the chosen one. Any
    // result but 0 leaves the log and the label unchanged.
    if (platform::acm::FormatChoose(this, buffer, 0) != 0) {
        return;
    }
    format.SetFormat(buffer);
    lblAudioQuality_[index]->setText(FromCp1252(format.GetHumanFormat()));
    // Only the recording format decides whether a source channel can be picked, so a new archive
    // format needs no update there.
    if (index == 0) {
        FollowRecordChannels();
    }
}

// Adds up what the logs on the same drive as log k need and compares that with the drive's
// capacity. Log k has to lie within the range below, since the capacity is fetched when the loop
// reaches it and would otherwise stay 0.
bool frmWizard::CheckDiskSpaceForLogs(int16_t k) {
    const int16_t s = setupLogNumber_;
    const int16_t first = std::max<int16_t>(1, s);
    // With setupLogNumber_ at 0 the range is 1 to numLogs_. With 2 and four logs it is 2 to 4;
    // with 5 and four logs it is log 5 alone.
    const int16_t last = std::max(s, numLogs_);
    const std::string keyK = DriveKeyOfFolder(Logs(k).Stream().logPath());
    double capacity = 0;
    double total = 0;
    for (int16_t i = first; i <= last; ++i) {
        clsLog& log = Logs(i);
        const std::string key = DriveKeyOfFolder(log.Stream().logPath());
        if (i == k) {
            capacity = services_.capacity(key);
        }
        if (key == keyK) {
            LogPeriods periods;
            periods.recordRate = log.AudioSettings(0).AvgBytesPerSec();
            periods.archiveRate = log.AudioSettings(1).AvgBytesPerSec();
            periods.archiveHours = log.ArchiveHours();
            periods.deleteHours = log.DeleteHours();
            total += WizardLogNeedBytes(periods);
        }
    }
    // The comparison is strict: logs that would fill the drive to the last byte count as not
    // fitting.
    return total < capacity;
}

// ---- Sound card
// ----------------------------------------------------------------------------------

void frmWizard::FillSoundSources() {
    cboSoundSource_->clear();
    // Device numbers count from 1, so 0 stands for no device, and entry i of the list is device i
    // + 1.
    defaultSoundCard_ = 0;
    const std::vector<platform::WaveDeviceInfo> devices =
        platform::WaveDevices(platform::WaveDirection::Input);
    for (size_t i = 0; i < devices.size(); ++i) {
        cboSoundSource_->addItem(FromCp1252(devices[i].name));
        // The devices record through the sound system's conversion, so every device takes
        // 16-bit mono at 11,025 Hz: the default ends with the last one.
        defaultSoundCard_ = static_cast<int16_t>(i + 1);
    }
}

// Choosing a channel is open only for mono recordings. The log number is tested first, because
// CurrentLog() is asked only when a log is selected.
void frmWizard::FollowRecordChannels() {
    const bool mono = currentLogNumber_ >= 1 && CurrentLog().AudioSettings(0).Channels() == 1;
    lblSource_->setEnabled(mono);
    SetFieldState(cboSource_, mono);
}

void frmWizard::ShowSoundCard() {
    clsLog& log = CurrentLog();
    FollowRecordChannels();
    cboSource_->setCurrentIndex(log.Stream().ChannelMode());
    const bool devices = cboSoundSource_->count() > 0;
    lblSoundDevice_->setEnabled(devices);
    cboSoundSource_->setEnabled(devices);
    if (devices) {
        const int index = std::max(log.Stream().SoundCardDevNum(), defaultSoundCard_) - 1;
        cboSoundSource_->setCurrentIndex(std::min(index, cboSoundSource_->count() - 1));
        cboSoundSource_->setFocus();
    }
}

void frmWizard::LeaveSoundCard() {
    clsStream& stream = CurrentLog().Stream();
    // Without a selection the index is -1, and the stored channel mode is then kept.
    if (cboSource_->currentIndex() >= 0) {
        stream.setChannelMode(static_cast<int16_t>(cboSource_->currentIndex()));
    }
    // Converts the list position to the device number: position 2 is stored as 3, and an empty
    // list, with index -1, as 0.
    stream.setSoundCardDevNum(static_cast<int16_t>(cboSoundSource_->currentIndex() + 1));
}

// ---- Disk space review
// ---------------------------------------------------------------------------

frmDiskSpaceCalc& frmWizard::Calculator() {
    // Created on first use and then shared by the page's methods until LeaveDiskSpaceReview
    // destroys it. The model gets its wizard, server and capacity query here, so callers receive a
    // calculator that is already connected.
    if (!diskSpaceCalc_) {
        diskSpaceCalc_ = std::make_unique<frmDiskSpaceCalc>(this);
        diskSpaceCalc_->Model().setWizard(this);
        diskSpaceCalc_->Model().setServer(services_.server);
        diskSpaceCalc_->Model().setCapacityQuery(services_.capacity);
    }
    return *diskSpaceCalc_;
}

void frmWizard::ShowDiskSpaceReview() {
    {
        // Clearing and filling the list would otherwise fire the index signal and look up a drive
        // before the list is complete.
        const QSignalBlocker block(cboDrive_);
        cboDrive_->clear();
        for (int16_t i = 1; i <= numLogs_; ++i) {
            const QString key = FromCp1252(DriveKeyOfFolder(Logs(i).Stream().logPath()));
            // Logs on the same drive share one entry: three logs on two drives give two entries.
            // The comparison takes the whole key and respects upper and lower case.
            if (cboDrive_->findText(key, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
                cboDrive_->addItem(key);
            }
        }
    }
    if (cboDrive_->count() > 0) {
        cboDrive_->setCurrentIndex(0);
        // Called directly because the first entry became current while signals were blocked, so
        // selecting index 0 changes nothing and emits nothing.
        cboDrive_Click();
    }
    cboDrive_->setFocus();
}

// Shows the selected drive's capacity and passes the drive on to the calculator, which creates the
// calculator if this is its first use.
void frmWizard::cboDrive_Click() {
    const std::string drive = ToCp1252(cboDrive_->currentText());
    lblDiskSpace_->setText(FromCp1252(FormatByteSize(services_.capacity(drive), 5, 2)));
    Calculator().setsDrive(drive);
}

void frmWizard::cmdCalculate_Click() {
    frmDiskSpaceCalc& calculator = Calculator();
    calculator.Model().setRunFromWizard(true);
    // Sets the drive again so that the calculator opens on the one selected here, whatever drive
    // it was last left on.
    calculator.setsDrive(ToCp1252(cboDrive_->currentText()));
    calculator.exec();
}

// Unload runs before the object is destroyed. Does nothing if no calculator exists; a later visit
// to the page builds a new one.
void frmWizard::LeaveDiskSpaceReview() {
    if (diskSpaceCalc_) {
        diskSpaceCalc_->Unload();
        diskSpaceCalc_.reset();
    }
}

}  // namespace corvane
