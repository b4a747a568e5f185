// The log processor's main window: start-up, the hourly pass over every enabled log (expiry lists,
// deletions, archiving), the messages to and from the server, and closing.
#pragma once

#include <QProgressBar>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logengine/PassedOverValues.h"
#include "platform/copydata.h"
#include "purgel/clsLogList.h"

class QLabel;
class QListWidget;
class QTimer;

namespace corvane {

class ArchiveConversion;
class HWndGrab;
class progress;

// The captions by which the two programs find each other's window.
inline constexpr const char* kProcessorCaption = "Log Processor";
inline constexpr const char* kServerCaption = "Vantrel Ltd. - Corvane Server";

// A progress bar whose value is a real number, shown to the nearest whole number.
class PassProgressBar : public QProgressBar {
  public:
    explicit PassProgressBar(QWidget* parent) : QProgressBar(parent) {}
    double Value() const { return value_; }
    void SetValue(double value);

  private:
    double value_ = 0.0;
};

class frmProcessLogs : public QWidget {
  public:
    // Window heights (twips): the lists only, and everything.
    static constexpr int32_t kListsHeight = 3870;
    static constexpr int32_t kFullHeight = 5745;
    // One-second chunks a tick of the archiving timer converts at most.
    static constexpr int kChunksPerTick = 7;

    // How a close was asked for.
    enum UnloadMode { vbFormControlMenu = 0, vbFormCode = 1 };

    struct StartOptions {
        std::string commandLine;    // the whole command line as one text
        std::string programFolder;  // where a second instance is looked for; empty: this program's
        std::string programName = "purgel";
    };

    explicit frmProcessLogs(QWidget* parent = nullptr);
    ~frmProcessLogs() override;

    // The start-up: false when the window unloaded again (a second instance, or no settings file
    // chosen), and the program ends.
    bool Form_Load(const StartOptions& options);

    // The timers' handlers.
    void tmrPrepareLists_Timer();
    void tmrProcess_Timer();
    void tmrWait_Timer();
    // A copy-data record reached the window.
    void grbShutdown_CopyDataReceived(const platform::CopyDataRecord* lParam, int32_t& retCode);

    // True cancels the close: an operator's close while a step runs waits for the current file.
    bool Form_QueryUnload(UnloadMode mode);
    // Unloads the window from code (as after "SHUTDOWN").
    void Unload();
    bool Unloaded() const { return unloaded_; }

    // Reads the list of enabled logs from the settings file.
    void LoadLogList(const std::string& serverIni);
    const clsLogList& LogList() const { return logList_; }

    // Window state (for the program and tests).
    const std::string& ServerIni() const { return sServerIni; }
    int16_t CurrentLog() const { return iCurrentLog; }
    int32_t LastPassHour() const { return lLastPassHour; }
    bool ShutdownRequested() const { return bShutdownRequested; }
    bool CloseAfterFile() const { return bCloseAfterFile; }
    bool FirstPass() const { return bFirstPass; }
    bool AutoSize() const { return bAutoSize; }
    int32_t ArchiveFileTotal() const { return lArchiveFileTotal; }
    // The window's outer height, frame included.
    int32_t HeightTwips() const;
    QTimer* PrepareListsTimer() const { return tmrPrepareLists; }
    QTimer* ProcessTimer() const { return tmrProcess; }
    QTimer* WaitTimer() const { return tmrWait; }
    progress* ProgressWindow() const { return progress_.get(); }

    // The list steps (called within the tick that completes the lists).
    void PerformDataDeleteLists();
    void PerformAudioDeleteLists();
    void PerformAudioArchiveLists();
    void RemoveItemFromDataLists(const std::string& entry);
    void RemoveItemFromAudioLists(const std::string& entry);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The frame, which the outer height counts, is known only once the window system shows
    // the window: a move or a restore sizes the window again.
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // Marks a step as running, so that a close asked for while it yields waits for it.
    class TickGuard {
      public:
        explicit TickGuard(frmProcessLogs& form) : form_(form) { ++form_.tickDepth_; }
        ~TickGuard() { --form_.tickDepth_; }
        TickGuard(const TickGuard&) = delete;
        TickGuard& operator=(const TickGuard&) = delete;

      private:
        frmProcessLogs& form_;
    };

    void BuildControls();
    void AttachReceiver();
    // One tick of the wait for the next pass.
    void WaitTick();
    void Form_Unload();
    bool AskForServerIni();
    void SendToServer(const std::string& text);
    void SendActive();
    void ServerLog(const std::string& text);
    // Runs a step of a timer tick so that no error leaves it: an error is traced and written to
    // the log's server log, once for each step and error.
    template <typename Step>
    void GuardedStep(const char* where, Step step) {
        try {
            step();
        } catch (...) {
            ReportStepError(where);
        }
    }
    // Reports the error being handled.
    void ReportStepError(const char* where);
    void Yield();
    void SetHeightTwips(int32_t twips);
    // With automatic sizing on and the window not minimised: the height of the running step.
    void SizeForStep();
    clsLog* CurrentLogObject() const { return logList_.item(iCurrentLog); }
    std::string CurrentLogFolder() const;

    // Expiry lists.
    void PrepareListsTick();
    void StartEventFileScan(const std::string& logFolder);
    void ReadEventFile(const std::string& logFolder, int16_t segmentsPerHour);
    void FinishLists(int16_t segmentsPerHour);

    // Archiving.
    bool StartEntry();
    void NextWavFile();
    void FinishEntry();
    void StartFile();
    void ConversionStep();
    void FinishFile();
    void EndOfRun();
    void ShowClosingProgress();

    // Controls.
    QLabel* lblCurrentLog = nullptr;
    QListWidget* ListDeleteData = nullptr;
    QListWidget* listDeleteAudio = nullptr;
    QListWidget* listArchiveAudio = nullptr;
    QLabel* lblCurrentFile = nullptr;
    PassProgressBar* prgFile = nullptr;
    PassProgressBar* prgLog = nullptr;
    PassProgressBar* prgTotal = nullptr;
    QTimer* tmrPrepareLists = nullptr;
    QTimer* tmrProcess = nullptr;
    QTimer* tmrWait = nullptr;
    HWndGrab* grbShutdown = nullptr;
    std::unique_ptr<progress> progress_;

    // Program-wide state.
    std::string sServerIni;
    int16_t iCurrentLog = 0;
    int32_t lLastPassHour = 0;
    clsLogList logList_;

    // Window state.
    bool bAutoSize = false;
    bool bShutdownRequested = false;
    bool bCloseAfterFile = false;
    bool bFirstPass = false;
    int32_t lArchiveFileTotal = 0;
    bool unloading_ = false;
    bool unloaded_ = false;
    bool sendIdleOnUnload_ = true;
    int tickDepth_ = 0;  // a step is running (it may be yielding to the message loop)
    // Values passed over and step errors reported already, so that each is reported once.
    LinesOnce passedOver_;
    LinesOnce stepErrors_;

    // List preparation.
    bool bListsStarted = false;
    std::string sInfFile;
    std::vector<std::string> infFiles_;
    size_t infNext_ = 0;
    int32_t lInfTotal = 0;
    int32_t lInfDone = 0;

    // Archive run.
    bool bRunStarted = false;
    bool bRunDone = false;
    bool bMoreFiles = false;
    bool bKeepDue = false;
    int32_t lEntryCount = 0;
    int32_t lEntryNo = 0;
    int32_t lEntryIndex = 0;
    std::string sEntry;
    std::string sAudioFolder;
    std::string sWavFile;
    std::vector<std::string> wavFiles_;
    size_t wavNext_ = 0;
    int32_t lFilesDone = 0;
    std::unique_ptr<ArchiveConversion> conversion_;
};

}  // namespace corvane
