// Resetting and running the zip component and reading its status texts.
#include "support/ZIPFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rounding.h"
#include "platform/vbval.h"

namespace corvane {

void ResetZipOptions(ZipComponent& zip) {
    // Also clears the error code and text of the last run, and packs nothing.
    zip.setAction(zipaction::None);
    zip.ZipFile.clear();
    zip.ItemList.clear();
    zip.Flags = 0;
    zip.CompressionLevel = 5;
    zip.IncludeHidden = false;
    zip.MajorStatus = false;
    zip.MinorStatus = false;
    zip.MaskPasswords = false;
    zip.ClearTextEntries();
}

int16_t RunZip(const std::string& zipPath, const std::string& itemList, ZipComponent& zip) {
    // Text entries alone do not start a run here; the item list must name something.
    if (itemList.empty()) {
        return -1;
    }
    zip.ZipFile = zipPath;
    zip.ItemList = itemList;
    zip.IncludeHidden = true;
    zip.MajorStatus = true;
    zip.MinorStatus = true;
    // Added to the flags already there, so a FolderNames bit set by the caller survives.
    zip.Flags |= zipflag::ReplaceArchive;
    // Runs the whole job before it returns, so every option has to be set above this line.
    zip.setAction(zipaction::Add);
    return zip.ErrorCode();
}

namespace {

int16_t ReadInt16(const std::string& text) {
    const double value = RoundHalfEven(Val(text));
    // Clamped before the narrowing: "40000" gives 32767 instead of wrapping to a negative number.
    return static_cast<int16_t>(std::clamp(value, double(std::numeric_limits<int16_t>::min()),
                                           double(std::numeric_limits<int16_t>::max())));
}

}  // namespace

bool ReadMajorStatusText(const std::string& text, int16_t& item, int16_t& count) {
    // In "Item 3 of 10" the match is at 6, so the count is read from position 10 and the item
    // number from position 5, one character long.
    const size_t of = text.find(" of ");
    if (of == std::string::npos) {
        return false;
    }
    count = ReadInt16(text.substr(of + 4));
    item = of > 5 ? ReadInt16(text.substr(5, of - 5)) : 0;
    return true;
}

// Item 3 of 10 at 50 percent: two items before it give 20, its own share gives 5, together 25. An
// item number of 0 makes the first part negative, which the clamp brings back to 0.
std::optional<int32_t> OverallZipPercent(int16_t item, int16_t count, int32_t percent) {
    if (count == 0) {
        return std::nullopt;
    }
    const double before = std::floor((item - 1) / double(count) * 100.0);
    const double own = std::floor(percent / double(count));
    return static_cast<int32_t>(std::clamp(before + own, 0.0, 100.0));
}

}  // namespace corvane
