// Tests of the server's start-up: the main window's load over a temporary settings folder with
// the wave layer's fake back-end.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTcpServer>
#include <QTimer>
#include <filesystem>

#include "common/RegistryHelpers.h"
#include "common/TextHelpers.h"
#include "hardware/HardwareAPI.h"
#include "hardware/frmHardwareManager.h"
#include "logengine/clsLog.h"
#include "platform/copydata.h"
#include "platform/process.h"
#include "platform/termsignals.h"
#include "server/ServerAccessWindows.h"
#include "server/frmLogControl.h"
#include "server/frmRemoteAccess.h"
#include "tests/server/startuptest.h"
#include "tests/support/wavetest.h"

namespace corvane {
namespace {

using test::FileExists;
using test::StartupTest;

// The tests write the settings first and then call LoadMain(). Where something on the window must
// be set before the load, they call MainWindow() and then Load() themselves.
class LoadTest : public StartupTest {};

TEST_F(LoadTest, LogsAreLoadedAndTheAutoStartOnesStarted) {
    // After the log number, LogSection takes the sound card device, whether the input is enabled
    // and whether the log starts by itself. Logs 1 and 2 share device 1, and log 1 alone has both
    // flags set.
    WriteIni("[General]\r\nLogCount=3\r\n" + LogSection(1, 1, true, true) +
             LogSection(2, 1, true, false) + LogSection(3, 2, false, true));
    frmHalvard& main = LoadMain();

    EXPECT_FALSE(Startup().QuitFlag);
    ASSERT_EQ(main.GetLogCount(), 3);
    for (int16_t n = 1; n <= 3; ++n) {
        ASSERT_NE(main.GetLog(n), nullptr);
        EXPECT_EQ(main.GetLog(n)->Stream().logPath(), LogFolder(n));
        EXPECT_TRUE(FileExists(LogFolder(n) + "/DATA/DAB"));
    }
    EXPECT_TRUE(main.GetLog(1)->Stream().Running);
    EXPECT_FALSE(main.GetLog(2)->Stream().Running);
    EXPECT_FALSE(main.GetLog(3)->Stream().Running);  // auto-start, but its input is disabled
    // Two logs on the same device still have a record status of their own: log 1 runs while log 2,
    // not started, reads as terminated.
    EXPECT_EQ(main.GwaveRecordOf(1)->Status(), statusRunning);
    EXPECT_EQ(main.GwaveRecordOf(2)->Status(), statusTerminated);
    EXPECT_EQ(main.Capture().LogDeviceTableSize(), 3);
    EXPECT_EQ(main.Capture().LogDevice(1), 1);

    EXPECT_EQ(main.windowTitle().toStdString(), "Vantrel Ltd. - Corvane Server");
    EXPECT_TRUE(FileExists(platform::CopyDataSocketPath("Vantrel Ltd. - Corvane Server")));
    // The splash window must be gone once the load is over.
    EXPECT_EQ(frmSplash::Loaded(), nullptr);
    EXPECT_TRUE(main.mnuFileRemoveLogs()->isEnabled());
    // The DAB menu entry stays hidden because no log here switches DAB logging on.
    EXPECT_FALSE(main.mnuFileDABLog()->isVisible());
    EXPECT_TRUE(FileExists(program.file("Remote Access Logs")));
    EXPECT_TRUE(main.tmrAutolock.isActive());
    EXPECT_TRUE(main.tmrSpawnPurgel.isActive());
    EXPECT_TRUE(HardwareManager().Loaded());
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_FALSE(ErrorShown("Error"));
}

TEST_F(LoadTest, HandOversReachEachLogOfTheDeviceAsItsOwnCopy) {
    // Log 1 records the left channel only, which converts its copy in place once it writes.
    WriteIni("[General]\r\nLogCount=2\r\n[Calibration]\r\nBufferRatio=0.01\r\nGWNumBuffers=2\r\n" +
             LogSection(1, 1, true, true, "ChannelMode=0\r\n") + LogSection(2, 1, true, true));
    // Both logs are on device 1, so one captured buffer has to serve both of them.
    frmHalvard& main = LoadMain();
    ASSERT_TRUE(main.GetLog(1)->Stream().Running);
    ASSERT_TRUE(main.GetLog(2)->Stream().Running);
    ASSERT_EQ(main.GwaveRecordOf(1)->WaveBufferLength(), 1764);

    const std::vector<uint8_t> sent = test::CaptureOneHandOver(wave, 2);
    // Log 1 converts its data in place. With a shared buffer that could change what log 2 holds,
    // so both are compared with the bytes that were sent.
    for (int16_t n = 1; n <= 2; ++n) {
        const clsLog& log = *main.GetLog(n);
        // The size is asserted before the bytes are read, because the next check builds a vector
        // from a raw pointer and this length.
        ASSERT_EQ(log.sLastBuffer(), static_cast<int32_t>(sent.size())) << n;
        EXPECT_EQ(std::vector<uint8_t>(log.pLastBuffer(), log.pLastBuffer() + log.sLastBuffer()),
                  sent)
            << n;
    }
}

TEST_F(LoadTest, ASecondInstanceFromTheSameFolderIsRefused) {
    // The other instance has to be up before the load, since the load is where the check for it
    // takes place.
    StartOtherInstance();
    WriteIni("[General]\r\nLogCount=1\r\n" + LogSection(1, 1, true, true));

    frmHalvard& main = LoadMain();
    EXPECT_TRUE(Startup().QuitFlag);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].prompt, "Corvane Server is already running");
    EXPECT_EQ(boxes.boxes()[0].style, mb::OKOnly);
    EXPECT_EQ(boxes.boxes()[0].title, "Corvane Server");
    // The refusal comes before the logs are loaded: the count stays 0, the window gets no title,
    // and the folder of log 1 isn't created although the settings list it.
    EXPECT_EQ(main.GetLogCount(), 0);
    EXPECT_TRUE(main.windowTitle().isEmpty());
    EXPECT_FALSE(FileExists(LogFolder(1)));
}

TEST_F(LoadTest, ATerminationSignalAfterTheLogProcessorStartedEndsTheStartUpAndIt) {
    WriteIni("[General]\r\nLogCount=1\r\n" + LogSection(1, 1, true, true));
    // The handler must be in place before the signal is raised below, because the default action
    // of SIGTERM would end the test process.
    platform::QuitOnTerminationSignals();
    int started = 0;
    int ended = 0;
    SupervisionServices services;
    // Zero reports that no log processor is running, which leads the server to start one.
    services.findLogProcessor = [] { return 0; };
    services.startLogProcessor = [&] {
        ++started;
        ::raise(SIGTERM);  // the system asks the server to end just after the start
        return true;
    };
    services.noteInEnabledLogs = [](const std::string&) {};
    services.switchOffFailureLine = [] {};
    services.endStartedLogProcessor = [&] { ++ended; };
    // Set on the window before LoadMain(), because the log processor is started during the load.
    MainWindow().setSupervisionServices(services);

    frmHalvard& main = LoadMain();
    EXPECT_TRUE(Startup().QuitFlag);
    ASSERT_EQ(main.GetLogCount(), 1);
    EXPECT_FALSE(main.GetLog(1)->Stream().Running);  // started after the signal: not at all
    // The load leaves the started processor alone even though it is quitting. Ending it is the
    // task of UnloadForm(), and the counts below show one start matched by one end.
    EXPECT_EQ(ended, 0);
    main.UnloadForm();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(boxes.boxes().empty());
    // Events still queued from the signal are handled before the request is forgotten, so that
    // neither carries over into a later test.
    QCoreApplication::processEvents();
    platform::ForgetTerminationRequest();
}

TEST_F(LoadTest, WithoutASoundCardLogsLoadButNoneStarts) {
    // The fake back-end then reports no input devices. It has to be emptied before the load looks
    // for them.
    wave.inputs.clear();
    WriteIni("[General]\r\nLogCount=2\r\n" + LogSection(1, 1, true, true) +
             LogSection(2, 1, true, true));
    frmHalvard& main = LoadMain();
    EXPECT_EQ(main.GetLogCount(), 2);
    EXPECT_FALSE(main.GetLog(1)->Stream().Running);
    EXPECT_FALSE(main.GetLog(2)->Stream().Running);
    EXPECT_TRUE(ErrorShown("There are no sound cards installed on the system!"));
    // Without a device the log has no recorder, so code that calls GwaveRecordOf() has to allow
    // for null.
    EXPECT_EQ(main.GwaveRecordOf(1), nullptr);
    EXPECT_TRUE(main.InputFormat().empty());
}

TEST_F(LoadTest, ALogThatCannotStartIsReportedAndTheNextStarts) {
    // Device 0 stands for no device set, so log 1 fails to start. Log 2 comes after it in order
    // and shows that the failure doesn't stop the rest.
    WriteIni("[General]\r\nLogCount=2\r\n" + LogSection(1, 0, true, true) +
             LogSection(2, 2, true, true));
    frmHalvard& main = LoadMain();
    EXPECT_FALSE(main.GetLog(1)->Stream().Running);
    EXPECT_TRUE(main.GetLog(2)->Stream().Running);
    EXPECT_TRUE(ErrorShown("There is no wavein device set for this logger"));
}

TEST_F(LoadTest, ALogWithAValueItCannotUseLoadsWithoutItAndEveryLogStarts) {
    WriteIni("[General]\r\nLogCount=3\r\n" + LogSection(1, 1, true, true) +
             LogSection(2, 1, true, true, "ChannelMode=7\r\n") + LogSection(3, 2, true, true));
    frmHalvard& main = LoadMain();
    ASSERT_EQ(main.GetLogCount(), 3);
    EXPECT_FALSE(ErrorShown("Channel Mode 7 is not valid!"));
    // The 7 from the settings is not kept: the log ends up with mode 2, no error is shown for it,
    // and it starts like its neighbours.
    EXPECT_EQ(main.GetLog(2)->Stream().ChannelMode(), 2);
    for (int16_t n = 1; n <= 3; ++n) {
        EXPECT_TRUE(main.GetLog(n)->Stream().Running) << n;
    }
}

TEST_F(LoadTest, BadValuesOutsideTheLogsAreShownAndTheLogsStillRecord) {
    // This socket occupies a port for the whole test. Listening on port 0 lets the system choose a
    // free one, so the test doesn't depend on a fixed number.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    SaveRegDWord(platform::HKEY_LOCAL_MACHINE, kProductRegKey, "HWPulseInterval", 70000, 0);
    WriteIni(
        "[General]\r\nLogCount=1\r\nMonitorDevNum=9\r\nLockOutPeriod=99999\r\nPurgelStart=60\r\n"
        "[Calibration]\r\nGWNumBuffers=0\r\n[Hardware1]\r\nCardType=12\r\n" +
        LogSection(1, 1, true, true));
    // MainWindow() gives the window before its load, which leaves room to point the DAB service at
    // the occupied port.
    frmHalvard& main = MainWindow();
    // The port is passed as a signed 16-bit value, so one above 32767 turns negative: 40000
    // becomes -25536. The service has to read it back as unsigned to meet the occupied port.
    main.dbsService().setListenPort(static_cast<int16_t>(taken.serverPort()));
    main.Load();

    EXPECT_TRUE(main.GetLog(1)->Stream().Running);
    // Each bad value is replaced separately and the load goes on: 8 buffers in place of 0, monitor
    // device 0 with its check box disabled in place of 9, a lock-out period of 5 in place of
    // 99999, and a pulse interval of 0 in place of 70000.
    EXPECT_EQ(main.GwaveRecordOf(1)->NumberWaveBuffers(), 8);
    EXPECT_EQ(main.gldMonitor().WaveDeviceNumber(), 0);
    EXPECT_FALSE(main.chkMonitoring()->isEnabled());
    EXPECT_EQ(main.iLockOutPeriod(), 5);
    EXPECT_EQ(main.tmrSlowHWPulse.interval(), 0);
    EXPECT_TRUE(ErrorShown("GWNumBuffers"));
    EXPECT_TRUE(ErrorShown("MonitorDevNum"));
    EXPECT_TRUE(ErrorShown("LockOutPeriod"));
    EXPECT_TRUE(ErrorShown("[General] PurgelStart of halvard.ini holds 60"));
    EXPECT_TRUE(ErrorShown("HWPulseInterval"));
    EXPECT_TRUE(ErrorShown("I/O unit 1 (card type 12)"));
    // A bound port of 0 means that the service is not listening.
    EXPECT_EQ(main.dbsService().BoundPort(), 0);
    EXPECT_EQ(frmSplash::Loaded(), nullptr);
}

TEST_F(LoadTest, AMonitorDeviceInRangeEnablesTheMonitor) {
    // Device 1 exists in the fake back-end, unlike the 9 of the test above, so the number is kept
    // and the check box becomes usable.
    WriteIni("[General]\r\nLogCount=1\r\nMonitorDevNum=1\r\n" + LogSection(1, 1, false, false));
    frmHalvard& main = LoadMain();
    EXPECT_EQ(main.gldMonitor().WaveDeviceNumber(), 1);
    EXPECT_TRUE(main.chkMonitoring()->isEnabled());
    EXPECT_FALSE(main.mnuFileRemoveLogs()->isEnabled());  // no log's input is in use
}

TEST_F(LoadTest, TheHeartbeatLineFlashesUnlessThePulseTimerTakesOver) {
    // A log processor that starts, so that no failed start switches the unit's last line off.
    test::WriteFile(program.file("purgel"), "#!/bin/sh\nexit 0\n");
    // The server runs this file as a program, so the script needs execute permission as well as
    // its contents.
    std::filesystem::permissions(program.file("purgel"), std::filesystem::perms::owner_all);
    WriteIni("[General]\r\nLogCount=1\r\n[Hardware1]\r\nCardType=3\r\nComPortNo=0\r\n" +
             LogSection(1, 1, false, false));
    {
        frmHalvard& main = LoadMain();
        EXPECT_TRUE(GetHardwareLine(8).Heartbeat);
        EXPECT_FALSE(main.tmrSlowHWPulse.isActive());
    }
    // The inner block has ended, so the reference to the first window is out of reach when that
    // window is destroyed.
    UnloadMainWindow();
    // The units are kept apart from the window, so without this reset the heartbeat mark of the
    // first load could still be there in the second.
    ResetHardwareUnits();
    SaveRegDWord(platform::HKEY_LOCAL_MACHINE, kProductRegKey, "HWPulseInterval", 1000, 0);
    frmHalvard& main = LoadMain();
    EXPECT_FALSE(GetHardwareLine(8).Heartbeat);
    EXPECT_EQ(main.tmrSlowHWPulse.interval(), 1000);
    EXPECT_TRUE(main.tmrSlowHWPulse.isActive());
    main.tmrSlowHWPulse_Timer();
    EXPECT_TRUE(GetHardwareLine(8).State);
    main.tmrSlowHWPulse_Timer();
    EXPECT_FALSE(GetHardwareLine(8).State);
}

TEST_F(LoadTest, APortAlreadyTakenIsShownWithItsServiceAndTheServerGoesOnWithout) {
    QTcpServer taken;
    // The DAB service and the remote control are both given this port, so both meet the same
    // refusal.
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    const std::string port = std::to_string(taken.serverPort());
    WriteIni("[General]\r\nLogCount=1\r\nAllowRemoteAccess=1\r\n" + LogSection(1, 1, true, true));
    frmHalvard& main = MainWindow();
    main.dbsService().setListenPort(static_cast<int16_t>(taken.serverPort()));
    // Like the DAB port, this must be set between creating the window and loading it, because the
    // load opens the sockets.
    main.RemoteAccessPort = taken.serverPort();
    main.Load();
    // A remote-control window that can't listen isn't kept, so callers of RemoteAccess() have to
    // allow for null.
    EXPECT_EQ(main.AccessWindows().RemoteAccess(), nullptr);
    EXPECT_EQ(main.dbsService().BoundPort(), 0);
    // One refusal is one line, though both the form settings and the auto-lock step load the
    // remote-control window.
    for (const char* service : {"DAB text server", "remote control server"}) {
        const std::string line = "The " + std::string(service) + " could not listen on port " +
                                 port + ": Address in use";
        EXPECT_EQ(ErrorLinesWith(line), 1u) << service << "\n" << ErrorText();
    }
    EXPECT_TRUE(main.GetLog(1)->Stream().Running);

    // Turning remote access off and on again tries the port once more.
    taken.close();
    // The port has to be free by now, or the new attempt would be refused like the first.
    // Switching to true creates the window again and starts listening.
    main.setbAllowRemoteAccess(false);
    main.setbAllowRemoteAccess(true);
    ASSERT_NE(main.AccessWindows().RemoteAccess(), nullptr);
    EXPECT_EQ(main.AccessWindows().RemoteAccess()->SocketState(), platform::sckListening);
}

TEST_F(LoadTest, TheRemoteAccessLogFolderThatCannotBeMadeIsReported) {
    // A plain file with the folder's name makes the creation fail whatever rights the test runs
    // with, which removing permissions would not do for root.
    test::WriteFile(program.file("Remote Access Logs"), "in the way");
    WriteIni("[General]\r\nLogCount=1\r\n" + LogSection(1, 1, true, true));
    frmHalvard& main = LoadMain();
    EXPECT_TRUE(ErrorShown("Could not create Remote Log folder in : " +
                           program.file("Remote Access Logs") + " Error:"));
    EXPECT_TRUE(main.GetLog(1)->Stream().Running);
}

TEST_F(LoadTest, NoLogCountGivesANewFirstLogWithItsInputOff) {
    // No settings are written beforehand, so LogCount is absent and the load falls back to
    // creating log 1.
    frmHalvard& main = LoadMain();
    ASSERT_EQ(main.GetLogCount(), 1);
    // With its input off, the new log doesn't record until someone enables it.
    EXPECT_FALSE(main.GetLog(1)->Stream().Enabled());
    EXPECT_EQ(IniValue("Log1", "LogPath"), defaultLog.folder());
    // The new log's name items are written into its new folder, and read back.
    EXPECT_EQ(platform::GetPrivateProfileString("General", "Name", "",
                                                defaultLog.folder() + "/Corvane.ini"),
              "Logger Number 1");
    EXPECT_EQ(main.GetLog(1)->Name(), "Logger Number 1");
}

TEST_F(LoadTest, AddingALogThatHasAWindowReusesTheWindowAndReadsTheLogAgain) {
    WriteIni("[General]\r\nLogCount=2\r\n" + LogSection(1, 1, false, false) +
             LogSection(2, 2, false, false));
    frmHalvard& main = LoadMain();
    frmLogControl* window = main.GetLogControl(2);
    ASSERT_NE(window, nullptr);
    // Marks the window's old content: the count of 0 below shows that reusing the window also
    // empties its list.
    window->lstLogData()->addItem("an old line");
    // Changes the device from 2 to 1 behind the running server, so the new number can show up only
    // if the log's settings are read again.
    platform::WritePrivateProfileString("Log2", "SoundCardDevNum", "1", "halvard.ini");
    // Number 2 is already loaded, so the log count stays at 2 and the same window object must come
    // back.
    main.AddNewLog(2, true, false);
    EXPECT_EQ(main.GetLogCount(), 2);
    EXPECT_EQ(main.GetLogControl(2), window);
    EXPECT_EQ(window->lstLogData()->count(), 0);
    EXPECT_EQ(main.GetLog(2)->Stream().SoundCardDevNum(), 1);
    EXPECT_EQ(window->ParentForm(), &main);
}

TEST_F(LoadTest, LogSettingsAreReadFromTheLogFolderAndDABLoggingIsSetUp) {
    WriteIni("[General]\r\nLogCount=2\r\n" + LogSection(1, 1, false, false) +
             LogSection(2, 1, false, false));
    // The folder must exist before the file can be written into it. The load would otherwise
    // create it without these settings.
    std::filesystem::create_directories(LogFolder(2));
    test::WriteFile(LogFolder(2) + "/Corvane.ini",
                    "[General]\r\nName=Studio Two\r\n[DAB]\r\nEnabled=1\r\n");
    frmHalvard& main = LoadMain();
    EXPECT_EQ(main.GetLog(1)->Name(), "log1");  // no settings file: the built-in name
    EXPECT_EQ(main.GetLog(2)->Name(), "Studio Two");
    // DAB logging is enabled in the folder of log 2 alone, and that is enough to switch it on for
    // the whole server, with its window and menu entry.
    EXPECT_TRUE(main.DABLoggingOn);
    EXPECT_TRUE(main.AccessWindows().DABLogLoaded());
    EXPECT_TRUE(main.mnuFileDABLog()->isVisible());
}

TEST_F(LoadTest, AChangedComputerNameIsPutIntoTheLogsPaths) {
    const std::string computer = GetLocalComputerName();
    // The stored name differs from the computer's real one, and this difference is what makes the
    // load rewrite the paths.
    SaveRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey, "ServerName", "OLDBOX-TEST", "");
    WriteIni("[General]\r\nLogCount=1\r\n" +
             LogSection(1, 1, false, false, "DirLogPath=\\\\OLDBOX-TEST\\Corvane\\Logger1\r\n"));
    frmHalvard& main = LoadMain();
    // The old name is replaced in the loaded log and in the settings file, while the rest of the
    // path stays the same. The real name is then stored, so the next load finds no difference.
    EXPECT_EQ(main.GetLog(1)->Stream().DirLogPath, "\\\\" + computer + "\\Corvane\\Logger1");
    EXPECT_EQ(IniValue("Log1", "DirLogPath"), "\\\\" + computer + "\\Corvane\\Logger1");
    EXPECT_EQ(GetRegString(platform::HKEY_LOCAL_MACHINE, kProductRegKey, "ServerName", ""),
              computer);
}

TEST_F(LoadTest, TheWindowTakesItsStoredPositionAndFormSettings) {
    WriteIni(
        "[General]\r\nLogCount=1\r\nAllowRemoteAccess=1\r\nLockMonitor=1\r\nSimpleMDI=0\r\n"
        "UseSetupWizard=1\r\nLockOutPeriod=12\r\nStopHBOnError=1\r\n"
        "[Position]\r\nTop=1500\r\nLeft=3000\r\n" +
        LogSection(1, 1, false, false));
    frmHalvard& main = LoadMain();
    // The stored values are in twips, at 15 to the pixel: Left 3000 / 15 = 200 and Top 1500 / 15 =
    // 100. QPoint takes the horizontal value first.
    EXPECT_EQ(main.pos(), QPoint(200, 100));
    EXPECT_TRUE(main.bAllowRemoteAccess());
    EXPECT_TRUE(main.mnuFileViewRemote()->isVisible());
    ASSERT_NE(main.AccessWindows().RemoteAccess(), nullptr);
    // A nonzero local port shows that the socket was really bound, beyond the window merely
    // existing.
    EXPECT_NE(main.AccessWindows().RemoteAccess()->LocalPort(), 0);
    EXPECT_TRUE(main.bLockMonitor());
    EXPECT_FALSE(main.bUseSimpleMDI());
    EXPECT_TRUE(GetUseSetupWizard());
    EXPECT_EQ(main.iLockOutPeriod(), 12);
    EXPECT_TRUE(main.ErrMsg().StopHeartBeatOnError());
    // Reading StopHBOnError sets the option without bringing up the error window.
    EXPECT_FALSE(main.ErrMsg().isVisible());
}

// A dialog whose showing takes up the signal in a processEvents() that runs before its loop.
class SignalledWhileShowing : public QDialog {
  protected:
    // exec() shows a dialog before it starts its own event loop. A quit handled at this point has
    // no such loop to end, so the dialog would go on waiting unless ExecUnlessTerminated also
    // looks at the request itself.
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        ::raise(SIGTERM);
        QCoreApplication::processEvents();
    }
};

TEST(TerminationSignals, EndAModalDialogWhenTheyComeBeforeOrWhileItShows) {
    // Without the handler, the SIGTERM raised in showEvent would end the test process.
    platform::QuitOnTerminationSignals();
    {
        SignalledWhileShowing dialog;
        QTimer::singleShot(20000, &dialog, &QDialog::accept);  // would end a dialog left waiting
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(platform::ExecUnlessTerminated(dialog), QDialog::Rejected);
        // The fallback timer would accept the dialog after 20 seconds, so a result of Rejected in
        // under 10 seconds proves that the signal closed it.
        EXPECT_LT(clock.elapsed(), 10000);
    }
    {
        QDialog dialog;  // the request stands: the next one does not show at all
        EXPECT_EQ(platform::ExecUnlessTerminated(dialog), QDialog::Rejected);
        EXPECT_FALSE(dialog.isVisible());
    }
    // The request holds for the whole process, so leaving it set would keep later dialogs from
    // showing in other tests.
    platform::ForgetTerminationRequest();
}

}  // namespace
}  // namespace corvane
