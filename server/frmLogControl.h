// The window of one log: it owns the log's clsLog, answers the log's questions about the capture
// (buffer sizes, record format, write-buffer multiple), registers the log with the main window's
// capture, and shows the log's event history.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "logengine/clsLog.h"
#include "server/CaptureDistribution.h"

class QLabel;
class QListWidget;

namespace corvane {

class frmHalvard;

class frmLogControl : public QWidget, public CaptureLog, private clsLogEvents {
    Q_OBJECT

  public:
    // Creates the window (not shown) and its log with the log's built-in settings.
    explicit frmLogControl(QWidget* parent = nullptr);
    // Unloading the window stops its log.
    ~frmLogControl() override;

    clsLog& log() const { return *log_; }
    int16_t logNum() const { return log_->logNum(); }

    frmHalvard* ParentForm() const { return parentForm_; }
    void setParentForm(frmHalvard* parent) { parentForm_ = parent; }
    bool bUseSimpleDisplay() const { return useSimpleDisplay_; }
    void setbUseSimpleDisplay(bool simple) { useSimpleDisplay_ = simple; }

    // Empties the event history and the two drawing areas.
    void ClearDisplays();
    QListWidget* lstLogData() const { return lstLogData_; }

    // The capture's view of the log.
    int16_t SoundCardDevNum() const override;
    void BufferReceived(uint8_t* ptrBuffer, int32_t BufferSize) override;
    void AudioLevelUpdate(int16_t left, int16_t right) override;
    void PlayerError(int32_t ErrorCode) override;

  private:
    // The log's events.
    void StartRecordEngine() override;
    void StopRecordEngine() override;
    void GetBufferLength(int32_t& lBufLength) override;
    void GetBufferLengthSecs(double& dBufLengthSecs) override;
    void GetRecordFormat(clsAudioFormat& oFormat) override;
    void GetBufferReturnMultiple(int16_t& lBufferReturnMultiple) override;
    void FillMonitorBuffer(const uint8_t* pBuffer, int32_t sBuffer) override;
    void AddToEventHistory(const std::string& sEvent) override;
    void NonFatalError(clsQVErr& oWarning) override;

    // The capture control of the log's device; nullptr when there is none.
    GwaveRecord* CaptureControl() const;

    std::unique_ptr<clsLog> log_;
    frmHalvard* parentForm_ = nullptr;
    bool useSimpleDisplay_ = true;
    QListWidget* lstLogData_ = nullptr;
    QLabel* picDLS_ = nullptr;
    QLabel* picLogicLevels_ = nullptr;
};

}  // namespace corvane
