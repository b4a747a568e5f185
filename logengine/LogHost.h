// What the log classes need of the program that holds them: the mark writers, the notice of a
// changed I/O line, the wave-in devices and the folders of the logs that record. Each program
// installs its own.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

class clsLog;

// The logging server writes the marks into the hour's marks file and passes line changes to its
// logs; the log processor records nothing, so its host (ProcessorLogHost) does nothing.
class LogHost {
  public:
    virtual ~LogHost() = default;

    // Opens system-event mark `iMarkNo` of line `iLine` on unit `iUnit` in the marks file
    // `sLogDat`, starting at `lStartTime`; nothing happens unless `bWrite`.
    virtual void WriteHardwareMark(const std::string& sLogDat, const std::string& sText,
                                   int32_t& lStartTime, int16_t& iMarkNo, int16_t& iUnit,
                                   int16_t& iLine, bool bWrite) = 0;
    // Sets the end of mark `lMarkNo`; nothing happens unless `bWrite`.
    virtual void EndHardwareMark(const std::string& sLogDat, int32_t& lEndTime, int32_t lMarkNo,
                                 bool bWrite) = 0;
    // Opens silence mark `iMarkNo` (code 1001 left, 1002 right, 1003 combined).
    virtual void MarkSilenceStart(const std::string& sLogDat, float& fStartTime, int16_t& iMarkNo,
                                  int16_t& iCode, int16_t& iLevel, int16_t& iThreshold) = 0;
    virtual void MarkSilenceEnd(const std::string& sLogDat, float& fEndTime, int16_t& iMarkNo) = 0;
    // Tells every log of the program that the line changed.
    virtual void NotifyLogsOfHardware(int16_t& iUnit, int16_t& iLine) = 0;

    // The highest index of the list of wave-in devices that the program found when it started:
    // a log records from device 1 to this number.
    virtual int32_t WaveInDeviceListCount() const = 0;
    // The number of wave-in devices present now: the system's device list.
    virtual int32_t WaveInDevicesPresent() const;
    // The running log, other than `log`, whose folder is the folder of `log`, lies inside it or
    // holds it; nullptr when there is none, as in a program that records nothing.
    virtual const clsLog* RunningLogHoldingFolder(const clsLog& log) const;
};

// The log processor's host: writes nothing, tells no log of anything, knows no device list.
class ProcessorLogHost : public LogHost {
  public:
    void WriteHardwareMark(const std::string&, const std::string&, int32_t&, int16_t&, int16_t&,
                           int16_t&, bool) override {}
    void EndHardwareMark(const std::string&, int32_t&, int32_t, bool) override {}
    void MarkSilenceStart(const std::string&, float&, int16_t&, int16_t&, int16_t&,
                          int16_t&) override {}
    void MarkSilenceEnd(const std::string&, float&, int16_t&) override {}
    void NotifyLogsOfHardware(int16_t&, int16_t&) override {}
    int32_t WaveInDeviceListCount() const override { return 0; }
};

// Installs the program's host; nullptr restores the log processor's, which is also the host until
// a program installs one. The caller keeps ownership and installs before any log is created.
void InstallLogHost(LogHost* host);
LogHost& CurrentLogHost();

}  // namespace corvane
