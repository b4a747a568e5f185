// The wizard's finish.
#include "wizard/WizardSettingsStore.h"

#include "common/BrowseForFolder.h"
#include "common/Corvane_API.h"
#include "common/DirectoryFile.h"
#include "common/FileHelpers.h"
#include "common/ServerSettingsFile.h"
#include "common/clsQVErr.h"
#include "hardware/HardwareSettings.h"
#include "logengine/clsLog.h"
#include "platform/folders.h"
#include "platform/linetext.h"
#include "platform/profile.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

void WriteKey(const std::string& file, const std::string& section, const std::string& key,
              const std::string& value) {
    // A failed write is not detected: the save goes on with the next key.
    platform::WritePrivateProfileString(section, key, value, file);
}

std::string UnitSection(int16_t unit) {
    return "Hardware" + std::to_string(unit);
}

// A line description as a line of an ini file holds it.
std::string StoredDescription(const std::string& description) {
    return Trim(ReplaceControlChars(description));
}

// The units written: 1, 2, 3 up to the first one of type 0.
int16_t UnitsToWrite(const WizardUnits& units) {
    int16_t count = 0;
    while (count < kHardwareUnitCount && units[count].CardType != cardtype::None) {
        ++count;
    }
    return count;
}

// The number of lines whose descriptions and colours are stored: the card's input count.
int16_t NamedLines(const HardwareUnit& unit) {
    int16_t lines = 0;
    int16_t inputs = 0;
    int16_t outputs = 0;
    OpenHardwareCard(unit.CardType, unit.CardBaseAddress, lines, inputs, outputs);
    return std::min<int16_t>(inputs, kLinesPerUnit);
}

void WriteLineNames(const std::string& file, int16_t unitNumber, const HardwareUnit& unit,
                    int16_t namedLines) {
    for (int16_t i = 1; i <= namedLines; ++i) {
        const HardwareLine& line = unit.Lines(i);
        WriteKey(file, UnitSection(unitNumber), "Description" + std::to_string(i),
                 StoredDescription(line.Description));
        WriteKey(file, UnitSection(unitNumber), "DefaultColour" + std::to_string(i),
                 std::to_string(line.DefaultColour));
    }
}

void WriteServerUnits(const WizardUnits& units, int16_t unitCount) {
    for (int16_t n = 1; n <= unitCount; ++n) {
        const HardwareUnit& unit = units[n - 1];
        const std::string section = UnitSection(n);
        WriteKey(kServerSettingsFile, section, "CardType", std::to_string(unit.CardType));
        WriteKey(kServerSettingsFile, section, "CardBaseAddress",
                 std::to_string(unit.CardBaseAddress));
        WriteKey(kServerSettingsFile, section, "ComPortNo", std::to_string(unit.ComPortNo));
        for (int16_t i = 1; i <= kStoredLinesPerUnit; ++i) {
            WriteKey(kServerSettingsFile, section, "PortType" + std::to_string(i),
                     std::to_string(unit.Lines(i).PortType));
            WriteKey(kServerSettingsFile, section, "PortActiveLow" + std::to_string(i),
                     std::to_string(unit.Lines(i).PortActiveLow));
        }
        WriteLineNames(kServerSettingsFile, n, unit, NamedLines(unit));
    }
}

// The line names of the units in the log's own hardware file, written once the log's folder
// exists and its own save has written the file, so that they are not lost or overwritten.
void WriteLogLineNames(const clsLog& log, const WizardUnits& units, int16_t unitCount) {
    const std::string file = platform::JoinPath(log.logPath(), kLogHardwareFile);
    for (int16_t n = 1; n <= unitCount; ++n) {
        WriteLineNames(file, n, units[n - 1], NamedLines(units[n - 1]));
    }
}

void WriteDirectoryEntries(const WizardSaveJob& job, const clsLog& log) {
    const clsStream& stream = log.Stream();
    const std::string defaultFile = DefaultDirectoryFileOf(stream.logPath());
    if (!job.preventDefaultDirs) {
        AddDirectoryEntry(stream.DirLogPath, log.Name(), defaultFile);
    }
    if (!job.dirPath.empty() && job.dirPath != defaultFile) {
        AddDirectoryEntry(stream.DirLogPath, log.Name(), job.dirPath);
    }
}

// Whether the log's section of the server settings file holds its folder.
bool SectionWritten(const clsStream& stream) {
    return platform::GetPrivateProfileString("Log" + std::to_string(stream.logNum()), "LogPath",
                                             "\x01", kServerSettingsFile) == Trim(stream.logPath());
}

// Whether the log's own settings file holds what was saved.
bool SettingsWritten(const clsLog& log) {
    const std::string file = platform::JoinPath(log.logPath(), kLogSettingsFileName);
    return platform::GetPrivateProfileInt("LogSettings", "DeleteAudioAfterHours", -1, file) ==
           log.DeleteHours();
}

// The steps of one log's save; a failing write is not detected here.
void WriteLog(const WizardSaveJob& job, int16_t n, int16_t unitCount, ShareNames& shareNames) {
    clsLog& log = job.logs(n);
    clsStream& stream = log.Stream();
    stream.setlogNum(n);
    stream.setEnabled(true);
    // The share names settle the network paths saved; the shares are asked for once the folders
    // they publish exist.
    const std::vector<ShareRequest> shares = PlanLogShares(log, shareNames);
    stream.SaveToDisk(streamsave::All);
    sysSetupDirectories(stream.logPath(), stream.AltCommentsPath);
    for (const ShareRequest& share : shares) {
        job.requestShare(share);
    }
    log.SaveToDisk(logsave::All);
    if (job.setupLogNumber == 0 && job.units != nullptr) {
        WriteLogLineNames(log, *job.units, unitCount);
    }
    WriteDirectoryEntries(job, log);
    if (job.runningLog) {
        if (clsLog* running = job.runningLog(n); running != nullptr && running != &log) {
            running->Stream().Merge(stream);
            running->Merge(logmerge::Settings, log);
        }
    }
}

// Saves log n, reporting a failure with the log's number; returns whether its section of the
// server settings file was written.
bool SaveLog(const WizardSaveJob& job, int16_t n, int16_t unitCount, ShareNames& shareNames) {
    const std::string action = "saving the settings of log " + std::to_string(n);
    try {
        WriteLog(job, n, unitCount, shareNames);
        if (!SettingsWritten(job.logs(n))) {
            ReportError(action, 0, false);
        }
    } catch (const VBError& err) {
        clsQVErr error;
        error.LoadFromErr(err);
        ReportError(action, error, false);
    }
    return SectionWritten(job.logs(n).Stream());
}

}  // namespace

std::unique_ptr<clsLog> FullCopyOfLog(const clsLog& log) {
    std::unique_ptr<clsLog> copy = log.Copy();
    copy->setlogNum(log.logNum());
    copy->setAltCommentLoc(log.AltCommentLoc());
    copy->AllowClientAccess = log.AllowClientAccess;
    copy->MinAllowedLog = log.MinAllowedLog;
    copy->MaxAllowedLog = log.MaxAllowedLog;
    copy->DABPassThru = log.DABPassThru;
    copy->DABPassServiceName = log.DABPassServiceName;
    copy->DABPassServicePassword = log.DABPassServicePassword;
    copy->DABLogServicePassword = log.DABLogServicePassword;
    copy->setDABPassIPAddr(log.DABPassIPAddr());
    return copy;
}

std::string DefaultDirectoryFileOf(const std::string& logFolder) {
    return platform::JoinPath(GetFolderFromPath(logFolder), kDirectoryFileName);
}

void SaveWizardSettings(const WizardSaveJob& job) {
    int16_t numLogs = job.numLogs;
    int16_t unitCount = 0;
    if (job.setupLogNumber == 0) {
        WriteKey(kServerSettingsFile, "DirManage", "LastDir", Trim(job.dirPath));
        if (job.units != nullptr) {
            unitCount = UnitsToWrite(*job.units);
            WriteServerUnits(*job.units, unitCount);
        }
    } else {
        numLogs = 1;
    }
    // The server loads logs 1 to LogCount: it counts the logs up to the first whose section
    // could not be written.
    int16_t written = 0;
    bool counting = true;
    ShareNames shareNames(job.sharedFolder);
    for (int16_t j = 1; j <= numLogs; ++j) {
        const bool sectionWritten =
            SaveLog(job, job.setupLogNumber == 0 ? j : job.setupLogNumber, unitCount, shareNames);
        counting = counting && sectionWritten;
        written = counting ? j : written;
    }
    if (job.setupLogNumber == 0) {
        WriteKey(kServerSettingsFile, "General", "LogCount", std::to_string(written));
    }
}

}  // namespace corvane
