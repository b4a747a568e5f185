// The storage tab's estimate of the disk space a log's audio needs: one segment in the recording
// format, the audio kept in it until archiving, the audio kept in the archive format until
// deletion, and their totals.
#pragma once

#include <cstdint>
#include <string>

#include "platform/waveformat.h"

namespace corvane {

struct StorageFigures {
    std::string record;  // "" when no segment length is chosen
    std::string normal;
    std::string archive;
    std::string totalMB;
    std::string totalGB;
};

// Bytes per second as bits / 8 x rate x channels (the header's average-byte field is not used).
double FormatBytesPerSecond(const platform::WaveFormatEx& header);

// segmentsPerHour 0: no segment length chosen. Figures in MB (1024 x 1024 bytes) with two
// decimals; the totals add the figures as shown; the archive figure is negative when the audio
// is deleted before it is archived.
StorageFigures ComputeStorageFigures(const platform::WaveFormatEx& recording,
                                     const platform::WaveFormatEx& archive, int32_t segmentsPerHour,
                                     double archiveAfterHours, double deleteAfterHours);

}  // namespace corvane
