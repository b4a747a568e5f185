// The stored form of the I/O unit and line table: each unit's [Hardware<n>] section of the
// server settings file, and the line entries of the same sections in every log's hardware file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace corvane {

// The log hardware file in each log's folder.
inline constexpr const char* kLogHardwareFile = "Hardware.ini";
// Only lines 1 to 16 of a unit are stored.
inline constexpr int16_t kStoredLinesPerUnit = 16;

// The folders of the open logs (each log window's log), in window order; the server installs it.
using HardwareLogFolders = std::function<std::vector<std::string>()>;
// An empty function: no log is open (the start-up state).
void SetHardwareLogFolders(HardwareLogFolders folders);

// Writes every unit's section of the server settings file (CardType, CardBaseAddress, ComPortNo,
// then Description<i>, DefaultColour<i>, PortType<i>, PortActiveLow<i> of lines 1 to 16) and the
// line entries of the same section of every open log's hardware file. A log's other entries (its
// own Logging<i> choices) are kept. Descriptions lose CR, LF and NUL, then leading and trailing
// spaces. Files that cannot be written are skipped silently, as is a log without a folder.
void SaveHardwareSettings();

// Reads the Description<i> and DefaultColour<i> of lines 1 to 16 of every unit from the server
// settings file: a missing description is empty, a missing colour white (16777215), a colour
// that is not a number (or not a 32-bit one) 0. Nothing else of the table is touched.
void LoadHardwareLineNames();

}  // namespace corvane
