// The storage estimate.
#include "settings/StorageFigures.h"

#include <charconv>

namespace corvane {

namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

// Fixed-point with two decimals and a point, whatever the locale.
std::string TwoDecimals(double value) {
    char text[64];
    // The text is not null-terminated, so the string is built from the end pointer that to_chars
    // returns.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

// Reads a figure back as it was rounded. Empty text parses as nothing and leaves 0.
double Shown(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

double FormatBytesPerSecond(const platform::WaveFormatEx& header) {
    return header.wBitsPerSample / 8.0 * header.nSamplesPerSec * header.nChannels;
}

StorageFigures ComputeStorageFigures(const platform::WaveFormatEx& recording,
                                     const platform::WaveFormatEx& archive, int32_t segmentsPerHour,
                                     double archiveAfterHours, double deleteAfterHours) {
    const double recordRate = FormatBytesPerSecond(recording);
    const double archiveRate = FormatBytesPerSecond(archive);
    StorageFigures figures;
    double shownRecord = 0;
    // Also keeps the division below away from zero; the record figure then stays "" and adds 0 to
    // the total.
    if (segmentsPerHour > 0) {
        // 3600 / segmentsPerHour is a segment's length in seconds: 4 per hour at 16000 bytes per
        // second is 900 s, or "13.73".
        figures.record = TwoDecimals(recordRate * (3600.0 / segmentsPerHour) / kMegabyte);
        shownRecord = Shown(figures.record);
    }
    figures.normal = TwoDecimals(recordRate * 3600.0 * archiveAfterHours / kMegabyte);
    figures.archive =
        TwoDecimals(archiveRate * 3600.0 * (deleteAfterHours - archiveAfterHours) / kMegabyte);
    const double total = shownRecord + Shown(figures.normal) + Shown(figures.archive);
    figures.totalMB = TwoDecimals(total);
    // Derived from the rounded megabytes: "1332.09" gives "1.30".
    figures.totalGB = TwoDecimals(Shown(figures.totalMB) / 1024.0);
    return figures;
}

}  // namespace corvane
