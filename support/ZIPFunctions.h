// Resetting and running the zip component, and reading its status texts into the overall
// progress of the older support-file builder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "support/ZipComponent.h"

namespace corvane {

// Action none, every numeric option 0 but the compression level (5), every text option empty,
// every switch off, no text entries.
void ResetZipOptions(ZipComponent& zip);

// Builds the zip file at `zipPath` from the items: -1 (and nothing touched) for an empty item
// list, else the component's error code (0 when nothing went wrong).
int16_t RunZip(const std::string& zipPath, const std::string& itemList, ZipComponent& zip);

// Reads a major status text ("Item 3 of 10": five characters, the item number, " of ", the item
// count) into the item number and count; false (both unchanged) when it holds no " of ". Numbers
// are read as the runtime reads them and held to the 16-bit range; a " of " before the sixth
// character gives item number 0.
bool ReadMajorStatusText(const std::string& text, int16_t& item, int16_t& count);

// The overall percent of item `item` of `count` done to `percent`: the items before it in full
// and its own share, each cut to a whole number, held to 0..100; nullopt while the count is 0.
std::optional<int32_t> OverallZipPercent(int16_t item, int16_t count, int32_t percent);

}  // namespace corvane
