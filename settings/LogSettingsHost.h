// What the log settings window needs of the main window: the logs, the log processor's active
// log, the capture devices and the add-log command's cancelled flag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/OperatorActivity.h"

namespace corvane {

class clsLog;

class LogSettingsHost : public OperatorActivity {
  public:
    // Logs 1 to GetLogCount(); GetLog gives null for a number without a log.
    virtual int32_t GetLogCount() = 0;
    virtual clsLog* GetLog(int16_t logNum) = 0;
    // The log the log processor reported last with "ACTIVE"; 0 when none.
    virtual int16_t ActiveLogNumber() = 0;
    // The names of the wave-in devices: device n is entry n - 1.
    virtual std::vector<std::string> WaveInDeviceNames() = 0;
    // The main window's bLogSettingsCancelled, which the add-log command reads.
    virtual void setbLogSettingsCancelled(bool cancelled) = 0;
};

}  // namespace corvane
