// The log processor's start minute and its manual start.
#include "settings/LogProcessorStart.h"

#include "common/FileHelpers.h"
#include "common/ProcessHelpers.h"
#include "common/ServerSettingsFile.h"
#include "logengine/clsLog.h"
#include "logengine/clsStream.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/vbval.h"
#include "settings/FieldNumbers.h"
#include "settings/OptionsHost.h"

namespace corvane {

namespace {

constexpr const char* kProgramName = "purgel";
constexpr int32_t kShowNoActivate = 4;

// True when the text begins with a number (after blanks), as the runtime reads one.
bool StartsWithNumber(const std::string& text) {
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos) {
        return false;
    }
    // At most one sign and then one point are stepped over before a digit is required, so "-.5"
    // counts as a number while "-", "." and "+-5" do not.
    if (text[at] == '+' || text[at] == '-') {
        ++at;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
    }
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

}  // namespace

bool StartMinuteAcceptable(const std::string& text) {
    // Val reads text without a number as 0, so without this test an empty field would pass as
    // minute 0.
    if (!StartsWithNumber(text)) {
        return false;
    }
    const double value = Val(text);
    // The limits apply to the unrounded number: 59.4 is refused although it would round to 59.
    return value >= 0 && value <= 59;
}

int32_t StartMinuteToStore(const std::string& text) {
    int16_t minute = 0;
    // For example, "2.5" gives 2, "3.5" gives 4 and "40000" gives -1.
    return WholeNumber16(text, minute) ? minute : -1;
}

std::string ProgramLauncher::ProgramPath() {
    return platform::JoinPath(platform::ProgramFolder(), kProgramName);
}

std::vector<std::string> ProgramLauncher::Arguments() {
    return {platform::JoinPath(GetWindowsFolderPath(), kServerSettingsFile)};
}

bool ProgramLauncher::IsRunning() {
    return FindProcessByName(platform::ProgramFolder(), kProgramName, false) != 0;
}

bool ProgramLauncher::Start() {
    HourglassScope hourglass;
    ProcessInformation info;
    return RunProgramAndWait(ProgramPath(), Arguments(), IDLE_PRIORITY_CLASS, waitmode::NoWait,
                             kShowNoActivate, false, info, 1000) != 0;
}

std::string RunLogProcessorNow(OptionsHost& host, LogProcessorLauncher& launcher) {
    std::string note;
    // Checked before starting, so that a running log processor is not joined by a second one; each
    // outcome still leaves a note.
    if (launcher.IsRunning()) {
        note = kManualStartRunning;
    } else {
        note = launcher.Start() ? kManualStartSucceeded : kManualStartFailed;
    }
    const int32_t count = host.GetLogCount();
    // The counter is wider than a log number, so stepping past INT16_MAX ends the loop instead of
    // wrapping, and the cast below stays in range.
    for (int32_t n = 1; n <= count && n <= INT16_MAX; ++n) {
        clsLog* log = host.GetLog(static_cast<int16_t>(n));
        // Numbers without a log give null and are passed over.
        if (log != nullptr && log->Stream().Enabled()) {
            log->AddToEventHistory(note);
        }
    }
    return note;
}

}  // namespace corvane
