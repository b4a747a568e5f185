// The DLS text log's files and lines.
#include "server/DlsTextLog.h"

#include "common/Corvane_API.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/linetext.h"
#include "platform/vbstr.h"
#include "server/frmHalvard.h"

namespace corvane {

std::string DlsLogFileName(const std::string& logFolder, const platform::ClockReading& at) {
    const std::string base = LogFileBaseName(at.day, static_cast<int16_t>(at.Hour()), 1, false);
    return platform::JoinPath(platform::JoinPath(platform::JoinPath(logFolder, "DATA"), "DAB"),
                              base + ".DLS");
}

void AppendDlsLog(const std::string& logFolder, const std::string& text) {
    const frmHalvard* main = LoadedMainWindow();
    if (main == nullptr || !main->DABLoggingOn || logFolder.empty()) {
        return;
    }
    const platform::ClockReading now = platform::Now();
    const std::string line = ZeroPad(now.Hour(), 2) + ZeroPad(now.Minute(), 2) +
                             ZeroPad(now.Second(), 2) + ReplaceControlChars(text) + "\r\n";
    // One write per entry, the file closed again; a failure loses the entry.
    (void)platform::AppendToFile(DlsLogFileName(logFolder, now), line);
}

}  // namespace corvane
