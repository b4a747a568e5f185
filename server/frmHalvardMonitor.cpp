// The main window's live monitor: the panel's states, the list of recording logs, the hand-overs
// queued for playback, auto-scan, the flashing name and the volume.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolBar>

#include "logengine/clsLog.h"
#include "logengine/clsStream.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/wave.h"
#include "server/MonitorValues.h"
#include "server/frmHalvard.h"
#include "settings/FieldColours.h"

namespace corvane {

// Builds the monitor panel and plays the audio of one recording log through the output device. The
// monitor box leads to SetupMonitorPanel, which starts or stops the playback, the timers and the
// Monitoring flag together. The list's selection sets monitoredLog_, and FillMonitorBuffer queues
// only the hand-overs of that log. Auto-scan works by moving the list's selection, so a scanned
// change and an operator's choice take the same path through cboStream_Click. The panel must be
// built before the other methods run, as they use its controls.
void frmHalvard::BuildMonitorPanel() {
    // One fixed panel across the top of the window, so that no control of it is ever folded away.
    auto* dock = addToolBar(QStringLiteral("Monitor"));
    dock->setMovable(false);
    dock->setFloatable(false);
    // Hiding this action keeps the toolbar out of the main window's context menu, where the
    // operator could otherwise switch it off.
    dock->toggleViewAction()->setVisible(false);
    auto* bar = new QWidget(dock);
    bar->setObjectName(QStringLiteral("picMonitor"));
    chkMonitoring_ = new QCheckBox(QStringLiteral("Monitor Inputs"), bar);
    chkMonitoring_->setObjectName(QStringLiteral("chkMonitoring"));
    chkMonitoring_->setEnabled(false);
    optMonitorAutoScan_ = new QRadioButton(QStringLiteral("Autoscan Inputs, changing every "), bar);
    optMonitorAutoScan_->setObjectName(QStringLiteral("optMonitorAutoScan"));
    txtTimeToListen_ = new QLineEdit(bar);
    txtTimeToListen_->setObjectName(QStringLiteral("txtTimeToListen"));
    Label1_ = new QLabel(QStringLiteral("seconds."), bar);
    optMonitorSelectLog_ = new QRadioButton(QStringLiteral("Select a log to monitor:"), bar);
    optMonitorSelectLog_->setObjectName(QStringLiteral("optMonitorSelectLog"));
    // The two radio buttons share a parent, so Qt keeps them exclusive: checking one clears the
    // other.
    optMonitorSelectLog_->setChecked(true);
    cboStream_ = new QComboBox(bar);
    cboStream_->setObjectName(QStringLiteral("cboStream"));
    picCurrMonitor_ = new QLabel(bar);
    picCurrMonitor_->setObjectName(QStringLiteral("picCurrMonitor"));
    picCurrMonitor_->setAlignment(Qt::AlignCenter);
    sldMonVol_ = new QSlider(Qt::Vertical, bar);
    sldMonVol_->setObjectName(QStringLiteral("sldMonVol"));
    sldMonVol_->setRange(0, 100);
    sldMonVol_->setSingleStep(5);
    sldMonVol_->setPageStep(20);
    sldMonVol_->setTickInterval(10);
    LayOutMonitorPanel(*bar);
    dock->addWidget(bar);
    SetMonitorControlsOff();

    // The connections come after the initial values, so building the panel runs no handler. The
    // box uses toggled, which also fires when code changes the tick, and other methods rely on
    // that to stop the monitor. The radio buttons use clicked, which fires only for the operator.
    connect(chkMonitoring_, &QCheckBox::toggled, this, [this] { chkMonitoring_Click(); });
    connect(optMonitorAutoScan_, &QRadioButton::clicked, this, [this] { SetupMonitorPanel(); });
    connect(optMonitorSelectLog_, &QRadioButton::clicked, this, [this] { SetupMonitorPanel(); });
    connect(cboStream_, &QComboBox::currentIndexChanged, this, [this] { cboStream_Click(); });
    connect(txtTimeToListen_, &QLineEdit::editingFinished, this,
            [this] { txtTimeToListen_LostFocus(); });
    connect(sldMonVol_, &QSlider::valueChanged, this, [this] { sldMonVol_Change(); });
    connect(&tmrAutoScan, &QTimer::timeout, this, [this] { tmrAutoScan_Timer(); });
    connect(&tmrPlayFlash, &QTimer::timeout, this, [this] { tmrPlayFlash_Timer(); });
}

void frmHalvard::LayOutMonitorPanel(QWidget& panel) {
    auto* grid = new QGridLayout(&panel);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);
    grid->addWidget(chkMonitoring_, 0, 0, 2, 1);
    grid->addWidget(optMonitorAutoScan_, 0, 1);
    grid->addWidget(txtTimeToListen_, 0, 2);
    grid->addWidget(Label1_, 0, 3);
    grid->addWidget(optMonitorSelectLog_, 1, 1);
    grid->addWidget(cboStream_, 1, 2, 1, 2);
    grid->addWidget(sldMonVol_, 0, 4, 2, 1);
    // The monitored log's name reaches to the panel's right edge.
    grid->addWidget(picCurrMonitor_, 0, 5, 2, 1);
    grid->setColumnStretch(5, 1);
    // Room for five digits in the current font, plus 12 pixels for the frame and margins.
    txtTimeToListen_->setFixedWidth(txtTimeToListen_->fontMetrics().horizontalAdvance("00000") +
                                    12);
    cboStream_->setMinimumContentsLength(12);
    picCurrMonitor_->setFrameShape(QFrame::StyledPanel);
    picCurrMonitor_->setFrameShadow(QFrame::Sunken);
    picCurrMonitor_->setMinimumWidth(60);
    sldMonVol_->setTickPosition(QSlider::TicksRight);
    // Two radio button rows plus the grid's vertical spacing of 2, so the slider does not make the
    // panel taller.
    sldMonVol_->setMaximumHeight(optMonitorAutoScan_->sizeHint().height() * 2 + 2);
}

// Device numbers start at 1, so the default of 0 means no monitor. A number above the count of
// output devices, such as that of a device since removed, also disables the monitor.
void frmHalvard::InitialiseMonitor() {
    const int32_t device = static_cast<int32_t>(
        platform::GetPrivateProfileInt("General", "MonitorDevNum", 0, "halvard.ini"));
    if (device < 1 || device > platform::WaveDeviceCount(platform::WaveDirection::Output)) {
        DisableMonitor();
        return;
    }
    gldMonitor_.setWaveDeviceNumber(device);
    GwaveRecord* first = GwaveRecordOf(1);
    const std::vector<uint8_t>& format = InputFormat();
    // The rate is read from bytes 8 to 11, lowest byte first, hence the minimum of 12 bytes.
    // Without a first record, a long enough format or a rate above zero, the buffer length is left
    // as it was.
    if (first != nullptr && format.size() >= 12) {
        const uint32_t bytesPerSecond =
            static_cast<uint32_t>(format[8]) | (static_cast<uint32_t>(format[9]) << 8) |
            (static_cast<uint32_t>(format[10]) << 16) | (static_cast<uint32_t>(format[11]) << 24);
        if (bytesPerSecond > 0) {
            // The factor 2000 gives twice the hand-over's duration in milliseconds. For example, 4
            // buffers of 4410 bytes are 17640 bytes; at 88200 bytes per second that is 0.2
            // seconds, so the length becomes 400. The product is taken as double so that it cannot
            // overflow an integer.
            const double handOver =
                static_cast<double>(first->WaveBufferLength()) * first->NumberWaveBuffers();
            gldMonitor_.setWaveBufferLengthms(
                static_cast<int32_t>(std::nearbyint(handOver / bytesPerSecond * 2000.0)));
        }
    }
    gldMonitor_.StartGlidewave();
    if (cboStream_->count() > 0) {
        cboStream_->setCurrentIndex(0);
        gldMonitor_.StartPlayback();
    }
}

void frmHalvard::DisableMonitor() {
    chkMonitoring_->setEnabled(false);
    // Clearing a set tick fires toggled, and SetupMonitorPanel then stops the playback and the
    // timers.
    chkMonitoring_->setChecked(false);
    SetLabelState(chkMonitoring_, false);
}

void frmHalvard::EnableMonitor() {
    chkMonitoring_->setEnabled(true);
    chkMonitoring_->setChecked(false);
    SetLabelState(chkMonitoring_, true);
}

// Rebuilds the list from the running logs and keeps the selection by log number, not by position.
// With logs 1 and 3 listed and 3 selected, stopping log 1 moves log 3 from index 1 to index 0, and
// it stays selected.
void frmHalvard::UpdateMonitorList() {
    const QVariant remembered = cboStream_->currentData();
    {
        const QSignalBlocker block(cboStream_);
        cboStream_->clear();
        for (int16_t i = 1; i <= GetLogCount(); ++i) {
            clsLog* log = GetLog(i);
            if (log != nullptr && log->Stream().Running) {
                cboStream_->addItem(QString::fromStdString(log->Name()), QVariant(int(i)));
            }
        }
        // A combo box selects its first item by itself when it is filled. Going back to -1 makes
        // the selection below a real change, so cboStream_Click runs and sets monitoredLog_ again.
        cboStream_->setCurrentIndex(-1);
    }
    const int keep = remembered.isValid() ? cboStream_->findData(remembered) : -1;
    if (keep >= 0) {
        cboStream_->setCurrentIndex(keep);
    } else if (cboStream_->count() > 0) {
        cboStream_->setCurrentIndex(0);
    } else {
        // The index is already -1, so no signal will clear the number; it is cleared here.
        monitoredLog_ = 0;
        chkMonitoring_->setChecked(false);
    }
}

void frmHalvard::SetMonitorControlsOff() {
    for (QWidget* w : std::initializer_list<QWidget*>{optMonitorAutoScan_, optMonitorSelectLog_,
                                                      txtTimeToListen_, cboStream_}) {
        SetFieldState(w, false);
    }
    SetLabelState(Label1_, false);
    sldMonVol_->setEnabled(false);
}

void frmHalvard::SetupMonitorPanel() {
    // Only a cleared tick stops the playback. A box that is ticked but disabled just has the other
    // controls switched off.
    if (!chkMonitoring_->isChecked() || !chkMonitoring_->isEnabled()) {
        if (!chkMonitoring_->isChecked()) {
            gldMonitor_.Clearbuffers();
            gldMonitor_.StopGlidewave();
            tmrPlayFlash.stop();
            tmrAutoScan.stop();
            picCurrMonitor_->clear();
            picCurrMonitor_->setStyleSheet(QString());
            Monitoring = false;
        }
        SetMonitorControlsOff();
        return;
    }
    clsLog* first = nullptr;
    for (int16_t i = 1; i <= GetLogCount() && first == nullptr; ++i) {
        clsLog* log = GetLog(i);
        if (log != nullptr && log->Stream().Running) {
            first = log;
        }
    }
    if (first == nullptr) {
        {
            // Unblocked, clearing the tick would enter this method again through
            // chkMonitoring_Click.
            const QSignalBlocker block(chkMonitoring_);
            chkMonitoring_->setChecked(false);
        }
        SetMonitorControlsOff();
        MsgBox("There are no active loggers to monitor", mb::Information);
        Monitoring = false;
        return;
    }
    const bool autoScan = optMonitorAutoScan_->isChecked();
    optMonitorAutoScan_->setEnabled(true);
    SetFieldState(txtTimeToListen_, autoScan);
    SetLabelState(Label1_, autoScan);
    optMonitorSelectLog_->setEnabled(true);
    SetFieldState(cboStream_, !autoScan);
    tmrPlayFlash.start();
    // The scan steps the selection only in auto-scan mode.
    if (autoScan && tmrAutoScan.interval() > 0) {
        tmrAutoScan.start();
    } else {
        tmrAutoScan.stop();
    }
    sldMonVol_->setEnabled(true);
    picCurrMonitor_->setStyleSheet(QStringLiteral("background-color: black; color: white;"));
    gldMonitor_.StartGlidewave();
    if (first->sLastBuffer() > 0) {
        gldMonitor_.AddBuffer(first->pLastBuffer(), first->sLastBuffer());
    }
    gldMonitor_.StartPlayback();
    // Until this is set, FillMonitorBuffer drops what it is given.
    Monitoring = true;
}

void frmHalvard::RebuildMonitorPanel() {
    SetupMonitorPanel();
}

void frmHalvard::chkMonitoring_Click() {
    SetupMonitorPanel();
    LastActivityTime = platform::Now();
}

void frmHalvard::cboStream_Click() {
    const QVariant data = cboStream_->currentData();
    // An empty selection has no data and gives 0, which stands for no log because log numbers
    // start at 1.
    monitoredLog_ = data.isValid() ? static_cast<int16_t>(data.toInt()) : 0;
    if (chkMonitoring_->isChecked()) {
        // Drops what is still queued from the previous log; the new log's last buffer then gives
        // sound before its next hand-over.
        gldMonitor_.Clearbuffers();
        clsLog* log = monitoredLog_ != 0 ? GetLog(monitoredLog_) : nullptr;
        if (log != nullptr) {
            if (log->sLastBuffer() > 0) {
                gldMonitor_.AddBuffer(log->pLastBuffer(), log->sLastBuffer());
            }
            gldMonitor_.StartPlayback();
        }
    }
    LastActivityTime = platform::Now();
}

void frmHalvard::FillMonitorBuffer(int16_t logNum, const uint8_t* pBuffer, int32_t sBuffer) {
    // Called inside the distribution of a hand-over: queue at once or drop, never wait.
    if (cboStream_->count() == 0 || !Monitoring || logNum != monitoredLog_ ||
        gldMonitor_.NumberFreeBuffers() == 0) {
        return;
    }
    gldMonitor_.AddBuffer(pBuffer, sBuffer);
    gldMonitor_.StartPlayback();
}

void frmHalvard::tmrAutoScan_Timer() {
    const int count = cboStream_->count();
    if (count == 0) {
        return;
    }
    // With three entries the index goes 0, 1, 2 and back to 0. With a single entry it does not
    // change, so no signal fires and the playback goes on undisturbed.
    const int next = cboStream_->currentIndex() + 1;
    cboStream_->setCurrentIndex(next >= count ? 0 : next);
}

void frmHalvard::tmrPlayFlash_Timer() {
    flashToggle_ = !flashToggle_;
    clsLog* log = monitoredLog_ != 0 ? GetLog(monitoredLog_) : nullptr;
    if (flashToggle_ && log != nullptr) {
        // The name is read again at each flash, so a renamed log shows its new name.
        picCurrMonitor_->setText(QString::fromStdString(log->Name()));
    } else if (!flashToggle_) {
        picCurrMonitor_->clear();
    }
}

void frmHalvard::txtTimeToListen_LostFocus() {
    // Outside monitoring the interval is only stored, and SetupMonitorPanel uses it later. During
    // auto-scan, start begins the countdown afresh with the new value.
    tmrAutoScan.setInterval(ListenIntervalMs(txtTimeToListen_->text().trimmed().toStdString()));
    if (Monitoring && optMonitorAutoScan_->isChecked() && tmrAutoScan.interval() > 0) {
        tmrAutoScan.start();
    } else if (tmrAutoScan.interval() == 0) {
        tmrAutoScan.stop();
    }
}

void frmHalvard::sldMonVol_Change() {
    gldMonitor_.setPlayVolume(MonitorVolumeOf(sldMonVol_->value()));
    LastActivityTime = platform::Now();
}

}  // namespace corvane
