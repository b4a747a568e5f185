// The log processor supervision pass and the reading of the log processor's status texts.
#include "server/LogProcessorSupervision.h"

#include <cmath>
#include <limits>

#include "platform/vbval.h"

namespace corvane {

// Starts the log processor again when it is gone, and turns its status texts into locks on the
// log-folder fields. Pass remembers between ticks when to look next and how far a run of failures
// has got. The status functions keep no state: ParseLogProcessorStatus sorts a text into a kind,
// and ApplyLogProcessorStatus acts on it through the callbacks it is given. Pass calls its four
// services without testing them, so they must be set; only endStartedLogProcessor may be empty.
LogProcessorSupervision::LogProcessorSupervision(SupervisionServices services)
    : services_(std::move(services)) {}

void LogProcessorSupervision::Pass() {
    if (!IsTimeRecordLater(GetNowTimeRecord(false), nextCheck_)) {
        return;
    }
    // A sighting leaves nextCheck_ alone, so the next pass looks again at once.
    if (services_.findLogProcessor() != 0) {
        wasRunning_ = true;
        failureLineOff_ = false;
        return;
    }
    if (services_.startLogProcessor()) {
        started_ = true;
        services_.noteInEnabledLogs(kSpawnedNote);
        // Until this hour is over, passes return early and do not notice if the new process has
        // ended.
        nextCheck_ = AddSecondsToTimeRecord(3600.0f, GetNowTimeRecord(false));
        failureLineOff_ = false;
    } else if (wasRunning_) {
        // wasRunning_ is cleared below, so only the first failure after a sighting writes this
        // note. The second switches the line off, and later ones just try the start again.
        services_.noteInEnabledLogs(kCouldNotRunNote);
    } else if (!failureLineOff_) {
        services_.switchOffFailureLine();
        failureLineOff_ = true;
    }
    wasRunning_ = false;
}

void LogProcessorSupervision::EndStartedLogProcessor() {
    if (started_ && services_.endStartedLogProcessor) {
        services_.endStartedLogProcessor();
    }
    started_ = false;
}

namespace {

// The number a text begins with, as a log number: rounded half to even, 0 when out of range.
int16_t LeadingLogNumber(const std::string& text) {
    const double value = std::nearbyint(Val(text));
    // Written as a negated range test so that a NaN also gives 0. It must precede the cast, which
    // is undefined for values that do not fit; 40000 gives 0.
    if (!(value >= std::numeric_limits<int16_t>::min() &&
          value <= std::numeric_limits<int16_t>::max())) {
        return 0;
    }
    return static_cast<int16_t>(value);
}

}  // namespace

LogProcessorStatus ParseLogProcessorStatus(const std::string& text) {
    LogProcessorStatus status;
    if (text.compare(0, 6, "ACTIVE") == 0 && text.size() >= 6) {
        status.kind = LogProcessorStatus::Kind::Active;
        status.logNum = LeadingLogNumber(text.substr(6));
    } else if (text == "IDLE") {
        status.kind = LogProcessorStatus::Kind::Idle;
    } else if (text.compare(0, 16, "FileArchiveError") == 0 && text.size() >= 16) {
        status.kind = LogProcessorStatus::Kind::ArchiveError;
        // Skips the 16-letter keyword and one separator: "FileArchiveError:disk full" gives "disk
        // full". The size test keeps substr from throwing when the keyword stands alone.
        const std::string detail = text.size() > 17 ? text.substr(17) : std::string();
        status.message =
            "The Log Processor experienced an error during the file archiving process (" + detail +
            ")";
    }
    return status;
}

void ApplyLogProcessorStatus(const LogProcessorStatus& status, int16_t& activeLogNum,
                             const std::vector<LogFolderField>& fields,
                             const std::function<StatusLogView(int16_t)>& logOf,
                             const std::function<void(const std::string&)>& showError) {
    using Kind = LogProcessorStatus::Kind;
    switch (status.kind) {
        case Kind::Active:
            // Set before the loop, which compares each field with the new number.
            activeLogNum = status.logNum;
            for (const LogFolderField& field : fields) {
                const StatusLogView log = logOf(field.logNum);
                if (!log.exists) {
                    continue;
                }
                if (field.logNum == activeLogNum || log.running) {
                    field.lock(log.logPath);
                } else {
                    field.unlock();
                }
            }
            break;
        case Kind::Idle:
            activeLogNum = 0;
            for (const LogFolderField& field : fields) {
                const StatusLogView log = logOf(field.logNum);
                // A recording log keeps its folder locked even when the log processor is idle.
                if (log.exists && !log.running) {
                    field.unlock();
                }
            }
            break;
        case Kind::ArchiveError:
            showError(status.message);
            break;
        case Kind::Other:
            break;
    }
}

}  // namespace corvane
