// The log processor's main window: start-up, the pass schedule, the messages to and from the
// server, closing and the window's size.
#include "purgel/frmProcessLogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <algorithm>

#include "common/CopyDataLink.h"
#include "common/Corvane_API.h"
#include "common/FileHelpers.h"
#include "common/ProcessHelpers.h"
#include "common/ServerSettingsFile.h"
#include "common/TraceLog.h"
#include "common/WindowHelpers.h"
#include "common/progress.h"
#include "controls/grab/HWndGrab.h"
#include "platform/clock.h"
#include "platform/cp1252.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/vberr.h"
#include "purgel/ArchiveConversion.h"
#include "purgel/CommandLine.h"
#include "purgel/frmLogPath.h"

namespace corvane {

namespace {

// Drives the window through start-up, hourly passes and closing by means of three timers.
// Form_Load finds the settings file, loads the logs and starts either the list timer or, with no
// logs, the waiting timer; WaitTick later reloads the logs once per hour and starts the list timer
// again. Requests to stop are kept as flags, so that a running step is not cut off, and WaitTick
// acts on them. Form_Unload stops the timers before it tells the server that the processor is
// idle.
constexpr int Px(int twips) {
    return twips / kTwipsPerPixel;
}

constexpr int kWidthTwips = 6000;

// Runs an event-loop entry, so that no error leaves it.
template <typename Step>
void Guarded(const char* where, Step step) {
    // Qt does not support exceptions that pass through its event loop, so they end here as trace
    // lines.
    try {
        step();
    } catch (const VBError& e) {
        TraceLog(std::string(where) + ": error " + std::to_string(e.Number) + " " + e.Source + " " +
                     e.Description,
                 1);
    } catch (const std::exception& e) {
        TraceLog(std::string(where) + ": " + e.what(), 1);
    }
}

// [General] PurgelStart of halvard.ini: a minute outside 0 to 59 counts as absent.
int32_t PassStartMinute() {
    const int32_t minute = platform::GetPrivateProfileInt("General", "PurgelStart",
                                                          kDefaultPurgelStart, "halvard.ini");
    if (minute < 0 || minute > 59) {
        TraceLog("tmrWait_Timer: PurgelStart " + std::to_string(minute) + " out of range, minute " +
                     std::to_string(kDefaultPurgelStart) + " taken",
                 1);
        return kDefaultPurgelStart;
    }
    return minute;
}

// The list's position counts from its frame, not from the window. The parent owns the frame and
// the frame owns the list, so neither is deleted by hand.
QListWidget* ListIn(QWidget* parent, const char* caption, const char* name, int top) {
    auto* frame = new QGroupBox(caption, parent);
    frame->setGeometry(Px(120), Px(top), Px(kWidthTwips - 240), Px(900));
    auto* list = new QListWidget(frame);
    list->setObjectName(name);
    list->setGeometry(Px(120), Px(240), Px(kWidthTwips - 480), Px(585));
    return list;
}

// The caption takes the first 240 twips and the bar follows: for a top of 3780 the bar begins at
// 4020.
PassProgressBar* BarAt(QWidget* parent, const char* caption, const char* name, int top) {
    auto* label = new QLabel(caption, parent);
    label->setGeometry(Px(120), Px(top), Px(kWidthTwips - 240), Px(240));
    auto* bar = new PassProgressBar(parent);
    bar->setObjectName(name);
    bar->setGeometry(Px(120), Px(top + 240), Px(kWidthTwips - 240), Px(255));
    bar->setRange(0, 100);
    return bar;
}

}  // namespace

void PassProgressBar::SetValue(double value) {
    value_ = value;
    // QProgressBar ignores a value outside its range and would stay where it was, so the value is
    // first brought to the nearer end. The whole number is for display only; value_ keeps the
    // value as given.
    QProgressBar::setValue(static_cast<int>(value < minimum()   ? minimum()
                                            : value > maximum() ? maximum()
                                                                : value));
}

frmProcessLogs::frmProcessLogs(QWidget* parent) : QWidget(parent) {
    setObjectName("frmProcessLogs");
    // The server finds the window by this caption, so it is fixed before the receiver attaches.
    setWindowTitle(kProcessorCaption);
    BuildControls();
}

frmProcessLogs::~frmProcessLogs() = default;

void frmProcessLogs::BuildControls() {
    auto* caption = new QLabel("Log currently being processed", this);
    caption->setGeometry(Px(120), Px(60), Px(2800), Px(240));
    lblCurrentLog = new QLabel(this);
    lblCurrentLog->setObjectName("lblCurrentLog");
    lblCurrentLog->setGeometry(Px(2940), Px(60), Px(kWidthTwips - 3060), Px(240));
    ListDeleteData = ListIn(this, "Data To Delete:", "ListDeleteData", 360);
    listDeleteAudio = ListIn(this, "Audio To Delete:", "listDeleteAudio", 1320);
    listArchiveAudio = ListIn(this, "Audio To Archive:", "listArchiveAudio", 2280);
    for (QListWidget* list : {ListDeleteData, listDeleteAudio, listArchiveAudio}) {
        connect(list, &QListWidget::itemDoubleClicked, this, [list] {
            const int row = list->currentRow();
            if (row >= 0 && list->item(row)->isSelected()) {
                // takeItem hands the item over to the caller, so it must be deleted here.
                delete list->takeItem(row);
            }
        });
    }

    auto* fileCaption = new QLabel("File currently being processed", this);
    fileCaption->setGeometry(Px(120), Px(3480), Px(2800), Px(240));
    lblCurrentFile = new QLabel(this);
    lblCurrentFile->setObjectName("lblCurrentFile");
    lblCurrentFile->setGeometry(Px(2940), Px(3480), Px(kWidthTwips - 3060), Px(240));
    prgFile = BarAt(this, "Progress of the current file", "prgFile", 3780);
    prgLog = BarAt(this, "Progress of the current log", "prgLog", 4320);
    prgTotal = BarAt(this, "Progress of all logs in this hour", "prgTotal", 4860);

    // The timers are only prepared here. Which one starts first depends on whether Form_Load finds
    // any logs.
    tmrPrepareLists = new QTimer(this);
    tmrPrepareLists->setObjectName("tmrPrepareLists");
    tmrPrepareLists->setInterval(100);
    tmrProcess = new QTimer(this);
    tmrProcess->setObjectName("tmrProcess");
    tmrProcess->setInterval(500);
    tmrWait = new QTimer(this);
    tmrWait->setObjectName("tmrWait");
    tmrWait->setInterval(1000);
    connect(tmrPrepareLists, &QTimer::timeout, this, [this] { tmrPrepareLists_Timer(); });
    connect(tmrProcess, &QTimer::timeout, this, [this] { tmrProcess_Timer(); });
    connect(tmrWait, &QTimer::timeout, this, [this] { tmrWait_Timer(); });

    // Comes after the timers, because a resize can lead to SizeForStep, which asks tmrProcess.
    resize(Px(kWidthTwips), Px(kFullHeight));
}

// ---- Start-up
// ------------------------------------------------------------------------------------

bool frmProcessLogs::Form_Load(const StartOptions& options) {
    TraceLogEx("Start Form_Load", 5, trace::Indent);
    const std::string folder =
        options.programFolder.empty() ? platform::ProgramFolder() : options.programFolder;
    if (FindProcessByName(folder, options.programName, false) != 0) {
        // The running one works; this one leaves without a word to the server.
        TraceLogEx("Exit Form_Load: already running", 5, trace::Outdent);
        // Must be cleared before Unload, which would otherwise send IDLE through a receiver that
        // is not yet attached.
        sendIdleOnUnload_ = false;
        Unload();
        return false;
    }
    // Attached before the settings file is asked for: a cancelled dialog leads to Unload, whose
    // IDLE is sent with the receiver's window handle.
    AttachReceiver();

    const PurgelCommandLine commandLine = ParsePurgelCommandLine(options.commandLine);
    if (commandLine.debug) {
        SetTraceLevel(-1);
    }
    sServerIni = commandLine.serverIni;
    // The dialog appears only when the command line named no file.
    if (sServerIni.empty() && !AskForServerIni()) {
        TraceLogEx("Exit Form_Load: no settings file", 5, trace::Outdent);
        Unload();
        return false;
    }

    lblCurrentLog->setText("Loading Logs");
    show();
    {
        HourglassScope hourglass;
        LoadLogList(sServerIni);
        prgTotal->setMinimum(0);
        // With no logs the maximum stays as it was, because a QProgressBar with minimum and
        // maximum both 0 shows a moving busy bar.
        if (logList_.Count() > 0) {
            prgTotal->setMaximum(logList_.Count());
        }
        prgTotal->SetValue(0);
        // The start-up pass counts as this hour's. After a start at 14:20, WaitTick begins no
        // other pass while the hour is 14.
        lLastPassHour = platform::Now().Hour();
        if (logList_.Count() == 0) {
            lblCurrentLog->setText("No Logs Found");
            SetHeightTwips(kListsHeight);
            showMinimized();
            tmrWait->start();
        } else {
            // Positions in clsLogList count from 1. The position is set before the label and
            // SendActive ask for the current log.
            iCurrentLog = 1;
            lblCurrentLog->setText(FromCp1252(CurrentLogObject()->Name()));
            SendActive();
            bFirstPass = true;
            tmrPrepareLists->start();
        }
    }
    TraceLogEx("End Form_Load", 5, trace::Outdent);
    return true;
}

// The receiver of the server's messages. Only the instance that runs takes the window's caption:
// a refused one never takes it over from the one at work.
void frmProcessLogs::AttachReceiver() {
    grbShutdown = new HWndGrab(this);
    grbShutdown->setObjectName("grbShutdown");
    grbShutdown->hide();
    connect(grbShutdown, &HWndGrab::CopyDataReceived, this,
            [this](const platform::CopyDataRecord*& lParam, int32_t& retCode) {
                grbShutdown_CopyDataReceived(lParam, retCode);
            });
}

// The path dialog until a file longer than 0 bytes is named; false when it was cancelled.
bool frmProcessLogs::AskForServerIni() {
    frmLogPath dialog(this);
    while (sServerIni.empty()) {
        dialog.setWindowTitle("Select the halvard.ini to use");
        dialog.setText(platform::JoinPath(GetWindowsFolderPath(), "halvard.ini"));
        // Cleared in every round, so that only an OK given in this round counts.
        dialog.setTag({});
        dialog.exec();
        if (dialog.Tag().empty()) {
            return false;
        }
        const std::string chosen = dialog.Text();
        // A missing file has a negative length, so this one test refuses both missing and empty
        // files and the loop asks again.
        if (GetFileLength(chosen) > 0) {
            sServerIni = chosen;
            if (MsgBox("Do you want to run at Turbolane(TM)?", mb::Question | mb::YesNo) ==
                mb::Yes) {
                // Shortens the step timer's interval from 500 ms to 1 ms. The question is put only
                // when the file was chosen in the dialog.
                tmrProcess->setInterval(1);
            }
        } else {
            MsgBox("This folder does not contain a valid logs file!", mb::Critical);
        }
    }
    return true;
}

void frmProcessLogs::LoadLogList(const std::string& serverIni) {
    // The qualified name reaches the free function; the bare name would find this member instead.
    corvane::LoadLogList(logList_, serverIni);
}

// ---- Messages
// ------------------------------------------------------------------------------------

void frmProcessLogs::SendToServer(const std::string& text) {
    // The link carries at most its limit; a longer text is cut rather than lost.
    const std::string fits = text.substr(0, kCopyDataMaxTextLength);
    // A failed send is traced and goes no further, so a pass does not depend on the server
    // answering.
    Guarded("SendToServer",
            [&] { SendCopyDataString(0, kServerCaption, fits, grbShutdown->hwnd()); });
}

void frmProcessLogs::SendActive() {
    if (const clsLog* log = CurrentLogObject()) {
        // The server is told the log's own number, not its position in the list. When log 1 is
        // disabled and log 2 comes first, the message is "ACTIVE2".
        SendToServer("ACTIVE" + std::to_string(log->Stream().logNum()));
    }
}

void frmProcessLogs::grbShutdown_CopyDataReceived(const platform::CopyDataRecord* lParam,
                                                  int32_t& /*retCode*/) {
    Guarded("grbShutdown_CopyDataReceived", [&] {
        if (lParam != nullptr && ReadCopyDataString(lParam) == "SHUTDOWN") {
            // Only a flag is set, since the message can arrive in the middle of a step; WaitTick
            // does the unloading.
            bShutdownRequested = true;
        }
    });
}

// ---- The hourly start
// ----------------------------------------------------------------------------

void frmProcessLogs::tmrWait_Timer() {
    // Yield can deliver timer events while another step is still running, so a tick that finds one
    // under way leaves at once.
    if (tickDepth_ > 0 || unloaded_) {
        return;
    }
    TickGuard guard(*this);
    GuardedStep("tmrWait_Timer", [this] { WaitTick(); });
    // Waiting goes on whatever failed, unless a pass or the close began.
    if (!unloaded_ && !tmrWait->isActive() && !tmrPrepareLists->isActive() &&
        !tmrProcess->isActive()) {
        // WaitTick stops this timer before it loads the logs. If an error came before the next
        // timer was started, no timer would run and the hourly cycle would end.
        tmrWait->start();
    }
}

void frmProcessLogs::WaitTick() {
    // Tested before the hour, so that a close the operator asked for earlier is carried out before
    // another pass can begin.
    if (bCloseAfterFile) {
        Unload();
        return;
    }
    const platform::ClockReading now = platform::Now();
    // With start minute 10 and a last pass in hour 13, the ticks from 14:00 to 14:09 do nothing
    // and the first from 14:10 starts the pass. Testing for a different hour, not a greater one,
    // carries the schedule over midnight from 23 to 0. The start minute is read only once the hour
    // has changed.
    if (now.Hour() != lLastPassHour && now.Minute() >= PassStartMinute()) {
        tmrWait->stop();
        LoadLogList(sServerIni);
        iCurrentLog = 1;
        // Set after loading, so that an error in LoadLogList leaves the hour open for the next
        // tick. Set before the count is tested, so that an hour without logs is not loaded again
        // every second.
        lLastPassHour = now.Hour();
        if (logList_.Count() > 0) {
            prgTotal->setMaximum(logList_.Count());
            lblCurrentLog->setText(FromCp1252(CurrentLogObject()->Name()));
            prgTotal->SetValue(0);
            if (!bAutoSize) {
                showNormal();
                SetHeightTwips(kFullHeight);
                // Set only after the resize: with bAutoSize already on, SizeForStep would answer
                // the resize by shrinking the window to the list height, as tmrProcess is not
                // running yet.
                bAutoSize = true;
            }
            SendActive();
            tmrPrepareLists->start();
        } else {
            tmrWait->start();
        }
    }
    // Also reached in the tick that has just started a pass; Unload then stops the list timer
    // before it has fired.
    if (!tmrProcess->isActive() && bShutdownRequested) {
        Unload();
    }
}

// ---- Closing and size
// ----------------------------------------------------------------------------

bool frmProcessLogs::Form_QueryUnload(UnloadMode mode) {
    // The operator's close waits while a file is archived, or while a list or deletion step is
    // between two entries, so that the step that runs keeps a valid window.
    if (mode == vbFormControlMenu && (tmrProcess->isActive() || tickDepth_ > 0)) {
        bCloseAfterFile = true;
        ShowClosingProgress();
        // True refuses the close, and closeEvent then ignores the event. bCloseAfterFile keeps the
        // request until WaitTick reads it.
        return true;
    }
    return false;
}

void frmProcessLogs::ShowClosingProgress() {
    // Made at the first refused close and used again for later ones, until Form_Unload drops it.
    if (!progress_) {
        progress_ = std::make_unique<progress>(this);
    }
    progress_->setCancelOption(false);
    progress_->setCaption("The Log Processor will be closed end the end of the current file.");
    progress_->setMin("0");
    progress_->setMax("100");
    progress_->setFixedColourBar(true);
    progress_->setBarColour(0xFF0000);
    // The fraction is cut off: a file progress of 37.9 is shown as 37.
    progress_->setDisplay(std::to_string(static_cast<int>(prgFile->Value())));
    progress_->show();
}

void frmProcessLogs::Unload() {
    // A second call does nothing, so IDLE is not sent twice.
    if (unloaded_) {
        return;
    }
    unloading_ = true;
    // Runs before close(), so that closeEvent finds unloaded_ set and accepts without asking
    // Form_QueryUnload or cleaning up again.
    Form_Unload();
    close();
}

void frmProcessLogs::Form_Unload() {
    // The timers stop first, so that no new step starts while the objects it may use are being
    // dropped.
    tmrPrepareLists->stop();
    tmrProcess->stop();
    tmrWait->stop();
    conversion_.reset();  // a file still converting keeps its WAV; its copy goes
    progress_.reset();
    // Set before IDLE is sent, so that a tick or close that arrives during the send finds the
    // unloading already done.
    unloaded_ = true;
    if (sendIdleOnUnload_) {
        SendToServer("IDLE");
    }
}

void frmProcessLogs::closeEvent(QCloseEvent* event) {
    if (unloaded_) {
        event->accept();
        return;
    }
    // Only a close by the operator can be refused; one that Unload began passes as vbFormCode.
    if (Form_QueryUnload(unloading_ ? vbFormCode : vbFormControlMenu)) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

int32_t frmProcessLogs::HeightTwips() const {
    return frameGeometry().height() * kTwipsPerPixel;
}

void frmProcessLogs::SetHeightTwips(int32_t twips) {
    // The height is the window's outer height: the title bar and borders take their share.
    if (HeightTwips() != twips) {
        // With an outer height of 430 pixels and an inner one of 400, the frame takes 30, so a
        // wanted outer height of 300 gives an inner height of 270. A frame taller than the wanted
        // height gives 0. Once the height matches no resize follows, which ends the chain from
        // resizeEvent through SizeForStep back to here.
        const int frame = frameGeometry().height() - height();
        resize(width(), std::max(Px(twips) - frame, 0));
    }
}

void frmProcessLogs::SizeForStep() {
    // A minimised window is left alone. Otherwise the height follows the work: full while
    // tmrProcess runs, and cut to the lists when it does not.
    if (!(windowState() & Qt::WindowMinimized) && bAutoSize) {
        SetHeightTwips(tmrProcess->isActive() ? kFullHeight : kListsHeight);
    }
}

void frmProcessLogs::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // While bAutoSize is on, a height dragged by the operator is set back here; the width stays as
    // dragged.
    SizeForStep();
}

void frmProcessLogs::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    SizeForStep();
}

void frmProcessLogs::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        // Catches up when the window is restored, since SizeForStep passes over a minimised one.
        SizeForStep();
    }
}

// ---- Helpers of the steps
// -------------------------------------------------------------------------

std::string frmProcessLogs::CurrentLogFolder() const {
    const clsLog* log = CurrentLogObject();
    // With no current log the folder is empty; ServerLog and ReportStepError pass it on as it is.
    return log != nullptr ? log->Stream().logPath() : std::string();
}

void frmProcessLogs::ServerLog(const std::string& text) {
    // A server log that cannot be written is traced; the pass goes on.
    Guarded("AddToServerLog", [&] { AddToServerLog(CurrentLogFolder(), text); });
}

void frmProcessLogs::ReportStepError(const char* where) {
    // Taken first, before the tracing and logging below can raise errors of their own.
    const clsQVErr err = clsQVErr::Current();
    const std::string line = "Error in " + std::string(where) +
                             ", passed over: " + err.Description + " (" +
                             std::to_string(err.Number) + ")";
    TraceLog(line + " " + err.Source, 1);
    // The folder is part of the text that is looked up, so the same error in two logs counts as
    // two. The trace line above is written at every occurrence, the server log line only when
    // FirstTime agrees.
    if (stepErrors_.FirstTime(platform::JoinPath(CurrentLogFolder(), line))) {
        ServerLog(line);
    }
}

void frmProcessLogs::Yield() {
    // Timer ticks, a close or a SHUTDOWN message can be handled inside this call. A step that
    // yields must expect the window to be unloaded, or a stop flag to be set, when it returns.
    QCoreApplication::processEvents();
}

}  // namespace corvane
