// The recording range of a log: the earliest and the latest segment file in its audio tree, as
// client programs read them from [AvailableLogs] of the log settings file.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

struct RecordingRange {
    std::string firstLog;  // two-letter base name of the earliest segment file; "" when none
    std::string lastLog;   // the same for the latest
};

// Looks only into the earliest and the latest day folder of <logPath>/AUDIO (a folder for a day
// after `today` counts as today's). A day folder that cannot be listed gives its name "". An
// AUDIO folder that does not exist is empty; one that cannot be listed raises its error.
RecordingRange ScanRecordingRange(const std::string& logPath, int32_t today);

}  // namespace corvane
