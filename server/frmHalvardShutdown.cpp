// The main window's close: the refusal while locked, the question before recording logs stop,
// and the unload that stops everything, saves the exit values and tells the log processor.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <charconv>
#include <vector>

#include "common/CommonDialog.h"
#include "common/CopyDataLink.h"
#include "common/ServerSettingsFile.h"
#include "common/TraceLog.h"
#include "common/WindowHelpers.h"
#include "common/frmPrintPreview.h"
#include "hardware/frmHardwareManager.h"
#include "logengine/clsLog.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "server/ServerAccessWindows.h"
#include "server/ServerDialogHosts.h"
#include "server/ServerSettings.h"
#include "server/StartupValues.h"
#include "server/frmHalvard.h"
#include "server/frmLogControl.h"
#include "server/frmSplash.h"

namespace corvane {

namespace {

constexpr const char* kLockedRefusal =
    "The system is locked!  You must unlock it before you can exit";
constexpr const char* kQuitQuestion =
    "This action will stop all active loggers!\r\nAre you sure that you want to quit?";
constexpr const char* kLogProcessorCaption = "Log Processor";
constexpr int16_t kHelpCloseAll = 18;

// The shortest text that reads back as the same value.
std::string DecimalText(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void WriteServerValue(const char* section, const char* key, const std::string& value) {
    platform::WritePrivateProfileString(section, key, value, kServerSettingsFile);
}

}  // namespace

void EndServer() {
    if (frmHalvard* main = LoadedMainWindow()) {
        main->UnloadForm();
    }
    UnloadMainWindow();
}

void frmHalvard::mnuExit_Click() {
    close();
}

bool frmHalvard::QueryUnload(int16_t unloadMode) {
    if (SystemLocked && unloadMode != kUnloadSystemShutdown && unloadMode != kUnloadTaskManager) {
        MsgBox(kLockedRefusal, mb::Exclamation | mb::OKOnly);
        return false;
    }
    bool recording = false;
    const int32_t count = GetLogCount();
    for (int32_t n = 1; n <= count && !recording; ++n) {
        const clsLog* log = GetLog(static_cast<int16_t>(n));
        recording = log != nullptr && log->Stream().Running;
    }
    if (!recording) {
        return true;
    }
    return MsgBox(kQuitQuestion, mb::YesNo | mb::Question | mb::DefaultButton2, "Quit?") == mb::Yes;
}

void frmHalvard::UnloadForm() {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    tmrPlayFlash.stop();
    tmrAutoScan.stop();
    tmrAutolock.stop();
    access_->UnloadRemoteAccess();
    TraceLog("Stopping monitor glidewave", -1);
    gldMonitor_.StopGlidewave();
    // No capture may hand over into a buffer that is gone: the capture stops first.
    capture_->StopCapture();
    capture_->FreeDistributionBuffers();
    dbsService_.EndListen();
    dbsService_.TerminateConnections();
    if (!Startup().QuitFlag) {
        SaveExitValues();
    }
    ShowHelp({}, this, kHelpCloseAll, 0, true);
    // A refused second instance leaves the running instance's log processor alone.
    if (!RefusedSecondInstance) {
        TraceLog("Send Log Proc shutdown message", -1);
        try {
            SendCopyDataString(0, kLogProcessorCaption, "SHUTDOWN", static_cast<int32_t>(winId()));
        } catch (...) {
            DisplayError(clsQVErr::Current());
        }
        // One started moments ago has no window yet to hear it.
        if (startUpEndedBySignal_) {
            supervision_->EndStartedLogProcessor();
        }
    }
    TraceLog("Unloading all forms", -1);
    UnloadOtherWindows();
}

void frmHalvard::SaveExitValues() {
    WriteServerValue("Position", "Left", std::to_string(x() * kTwipsPerPixel));
    WriteServerValue("Position", "Top", std::to_string(y() * kTwipsPerPixel));
    const ServerValues& values = Server();
    if (values.BufferRatio != kDefaultBufferRatio) {
        WriteServerValue("Calibration", "BufferRatio", DecimalText(values.BufferRatio));
    }
    if (values.GWNumBuffers != kDefaultGWNumBuffers) {
        WriteServerValue("Calibration", "GWNumBuffers", std::to_string(values.GWNumBuffers));
    }
    if (values.BufferReturnMultiple != kDefaultBufferReturnMultiple) {
        WriteServerValue("Calibration", "BufferReturnMultiple",
                         std::to_string(values.BufferReturnMultiple));
    }
}

void frmHalvard::UnloadOtherWindows() {
    dialogHosts_->UnloadWindows();
    // Each log window stops its log as it goes, the last loaded first.
    std::vector<frmLogControl*> windows = LogWindows();
    std::reverse(windows.begin(), windows.end());
    for (frmLogControl* window : windows) {
        delete window;
    }
    UnloadHardwareManager();
    delete updateNotice_.data();
    frmSplash::Unload();
}

void frmHalvard::closeEvent(QCloseEvent* event) {
    if (!unloaded_) {
        const int16_t mode = event->spontaneous() ? kUnloadCloseBox : kUnloadByCode;
        if (!QueryUnload(mode)) {
            event->ignore();
            return;
        }
        UnloadForm();
    }
    event->accept();
    // The program ends with its main window, whatever other windows are open. Only a running
    // event loop is ended: with none, the request would stay behind and end every later wait of
    // this process at once (a window closed before the program's loop starts ends it anyway).
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    }
}

}  // namespace corvane
