// What the options window needs of the main window: its option properties, the running capture
// format and output devices, the live monitor, the hardware manager window and the logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/OperatorActivity.h"

namespace corvane {

class clsLog;

class OptionsHost : public OperatorActivity {
  public:
    // Properties that store their own [General] keys when their value changes.
    virtual bool bUseSimpleMDI() = 0;
    virtual void setbUseSimpleMDI(bool value) = 0;
    virtual bool bAllowRemoteAccess() = 0;
    virtual void setbAllowRemoteAccess(bool value) = 0;
    virtual void setbLockMonitor(bool value) = 0;
    virtual void setiLockOutPeriod(int16_t minutes) = 0;
    // Stores the remote-access password (as its hash; empty: none).
    virtual void setsRemotePassword(const std::string& password) = 0;
    virtual bool GetUseSetupWizard() = 0;
    virtual void SetUseSetupWizard(bool value) = 0;
    virtual void SetPurgelStart(int16_t minute) = 0;

    // The capture format the server runs with (read at start-up) and the output devices'
    // names (device k is entry k - 1).
    virtual int32_t RunningSampleRate() = 0;
    virtual int16_t RunningChannels() = 0;
    virtual std::vector<std::string> WaveOutDeviceNames() = 0;

    // The live monitor.
    virtual bool Monitoring() = 0;
    virtual void InitialiseMonitor() = 0;
    virtual void EnableMonitor() = 0;
    virtual void DisableMonitor() = 0;

    // The hardware manager window, which opens the I/O units while it is shown.
    virtual void CloseHardwareManager() = 0;
    virtual void ShowHardwareManager() = 0;

    // Logs 1 to GetLogCount(); GetLog gives null for a number without a log.
    virtual int32_t GetLogCount() = 0;
    virtual clsLog* GetLog(int16_t logNum) = 0;
    // The log window's re-assignment of its log's silence-alarm lines.
    virtual void SetupSilenceAlarmLines(int16_t logNum) = 0;
};

}  // namespace corvane
