// The log window: its log and the answers the log relies on.
#include "server/frmLogControl.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "common/TraceLog.h"
#include "platform/cp1252.h"
#include "server/ServerSettings.h"
#include "server/frmHalvard.h"

namespace corvane {

namespace {

constexpr int kWidthTwips = 10000;
constexpr int kHeightTwips = 2160;

QLabel* MakeArea(QWidget* parent, const char* name) {
    auto* area = new QLabel(parent);
    area->setObjectName(QString::fromLatin1(name));
    return area;
}

}  // namespace

frmLogControl::frmLogControl(QWidget* parent) : QWidget(parent), log_(std::make_unique<clsLog>()) {
    setObjectName(QStringLiteral("frmLogControl"));
    resize(kWidthTwips / 15, kHeightTwips / 15);
    lstLogData_ = new QListWidget(this);
    lstLogData_->setObjectName(QStringLiteral("lstLogData"));
    picDLS_ = MakeArea(this, "picDLS");
    picLogicLevels_ = MakeArea(this, "picLogicLevels");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picDLS_);
    layout->addWidget(picLogicLevels_);
    layout->addWidget(lstLogData_, 1);
    log_->SetEvents(this);
}

frmLogControl::~frmLogControl() {
    try {
        log_->StopLogging();
    } catch (...) {
        const clsQVErr err = clsQVErr::Current();
        TraceLog("frmLogControl unload: " + err.Description, 5);
    }
    log_->SetEvents(nullptr);
}

void frmLogControl::ClearDisplays() {
    lstLogData_->clear();
    picDLS_->clear();
    picLogicLevels_->clear();
}

int16_t frmLogControl::SoundCardDevNum() const {
    return log_->Stream().SoundCardDevNum();
}

void frmLogControl::BufferReceived(uint8_t* ptrBuffer, int32_t BufferSize) {
    log_->BufferReceived(ptrBuffer, BufferSize);
}

void frmLogControl::AudioLevelUpdate(int16_t left, int16_t right) {
    log_->AudioLevelUpdate(left, right);
}

void frmLogControl::PlayerError(int32_t ErrorCode) {
    log_->PlayerError(ErrorCode);
}

GwaveRecord* frmLogControl::CaptureControl() const {
    frmHalvard* main = parentForm_ != nullptr ? parentForm_ : LoadedMainWindow();
    return main != nullptr ? main->GwaveRecordOf(SoundCardDevNum()) : nullptr;
}

void frmLogControl::StartRecordEngine() {
    MainWindow().RegisterLog(logNum(), SoundCardDevNum());
}

void frmLogControl::StopRecordEngine() {
    MainWindow().UnRegisterLog(logNum());
}

void frmLogControl::GetBufferLength(int32_t& lBufLength) {
    if (const GwaveRecord* control = CaptureControl()) {
        lBufLength = control->WaveBufferLength() * control->NumberWaveBuffers();
    }
}

void frmLogControl::GetBufferLengthSecs(double& dBufLengthSecs) {
    if (const GwaveRecord* control = CaptureControl()) {
        const double bytesPerSecond =
            static_cast<double>(control->SampleRate()) * control->NumberChannels() * 2;
        dBufLengthSecs = static_cast<double>(control->WaveBufferLength()) *
                         control->NumberWaveBuffers() / bytesPerSecond;
    }
}

void frmLogControl::GetRecordFormat(clsAudioFormat& oFormat) {
    if (frmHalvard* main = LoadedMainWindow()) {
        const std::vector<uint8_t>& format = main->InputFormat();
        if (!format.empty()) {
            oFormat.SetFormat(format);
        }
    }
}

void frmLogControl::GetBufferReturnMultiple(int16_t& lBufferReturnMultiple) {
    lBufferReturnMultiple = Server().BufferReturnMultiple;
}

void frmLogControl::FillMonitorBuffer(const uint8_t* pBuffer, int32_t sBuffer) {
    MainWindow().FillMonitorBuffer(logNum(), pBuffer, sBuffer);
}

void frmLogControl::AddToEventHistory(const std::string& sEvent) {
    lstLogData_->addItem(FromCp1252(sEvent));
}

void frmLogControl::NonFatalError(clsQVErr& oWarning) {
    if (frmHalvard* main = parentForm_ != nullptr ? parentForm_ : LoadedMainWindow()) {
        main->DisplayError(oWarning);
    }
}

}  // namespace corvane
