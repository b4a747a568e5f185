// Saving the unit and line settings and loading the line names and colours.
#include "hardware/HardwareSettings.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "common/frmErrMsg.h"
#include "hardware/HardwareAPI.h"
#include "platform/profile.h"
#include "platform/rounding.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"

namespace corvane {

namespace {

// Turns the unit table into ini sections and reads part of it back. Saving builds the entries of a
// unit's first 16 lines once, merges them with the other entries in each open log's file, and
// writes them behind the card entries in the server settings file. The log folders come from an
// installed function that is asked at each save. Loading takes only descriptions and colours from
// the server file and puts them straight into the live table.
constexpr int32_t kWhite = 16777215;
constexpr size_t kDescriptionBuffer = 255;

HardwareLogFolders& LogFolders() {
    static HardwareLogFolders folders;
    return folders;
}

std::string SectionOf(int16_t unit) {
    return "Hardware" + std::to_string(unit);
}

// A description as stored: no line break or NUL, which no ini line can hold, and no outer spaces.
std::string StoredDescription(const std::string& description) {
    // The breaks go before the trimming, because they can hide outer spaces: "Door " followed by
    // CR and LF becomes "Door", while trimming first would leave the space.
    std::string text = description;
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return Trim(text);
}

// The four entries of each of lines 1 to 16, in the stored order.
std::vector<std::string> LineEntries(int16_t unit) {
    std::vector<std::string> entries;
    const HardwareUnit& card = HardwareUnits(unit);
    // All 16 lines are stored, whatever NumLines says.
    for (int16_t i = 1; i <= kStoredLinesPerUnit; ++i) {
        const HardwareLine& line = card.Lines(i);
        const std::string n = std::to_string(i);
        entries.push_back("Description" + n + "=" + StoredDescription(line.Description));
        entries.push_back("DefaultColour" + n + "=" + std::to_string(line.DefaultColour));
        entries.push_back("PortType" + n + "=" + std::to_string(line.PortType));
        entries.push_back("PortActiveLow" + n + "=" + std::to_string(line.PortActiveLow));
    }
    return entries;
}

// The key of a "KEY=value" section line, as the profile service reads it.
std::string KeyOf(const std::string& entry) {
    // Without an equals sign find gives npos, and substr then takes the whole entry as the key.
    return Trim(entry.substr(0, entry.find('=')));
}

bool IsLineKey(const std::string& key) {
    // Ini keys are compared without regard to case, so "description3" has to match as well.
    const std::string upper = UCase(key);
    for (const char* name : {"DESCRIPTION", "DEFAULTCOLOUR", "PORTTYPE", "PORTACTIVELOW"}) {
        const std::string prefix(name);
        if (upper.size() > prefix.size() && upper.compare(0, prefix.size(), prefix) == 0) {
            const std::string number = upper.substr(prefix.size());
            for (int16_t i = 1; i <= kStoredLinesPerUnit; ++i) {
                // Compared as text, so only the exact forms 1 to 16 match. "Description17" and
                // "Description01" do not count as line keys and are kept as foreign entries.
                if (number == std::to_string(i)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The log file's section: the line entries, then every other entry the section held.
void SaveLogSection(const std::string& file, int16_t unit, const std::vector<std::string>& lines) {
    std::vector<std::string> section = lines;
    for (std::string& entry : platform::GetPrivateProfileSection(SectionOf(unit), file)) {
        // The old line entries are left out because the new ones are already at the front;
        // otherwise each save would add another set of them.
        if (!IsLineKey(KeyOf(entry))) {
            section.push_back(std::move(entry));
        }
    }
    platform::WritePrivateProfileSection(SectionOf(unit), section, file);
}

int32_t StoredColour(const std::string& text) {
    try {
        // Val yields 0 for text that does not start with a number, while CLng raises an error for
        // a value beyond 32 bits.
        return CLng(Val(text));
    } catch (const VBError&) {
        return 0;  // beyond 32 bits: no colour
    }
}

}  // namespace

void SetHardwareLogFolders(HardwareLogFolders folders) {
    LogFolders() = std::move(folders);
}

void SaveHardwareSettings() {
    const std::vector<std::string> folders =
        LogFolders() ? LogFolders()() : std::vector<std::string>{};
    for (int16_t unit = 1; unit <= kHardwareUnitCount; ++unit) {
        const std::vector<std::string> lines = LineEntries(unit);
        for (const std::string& folder : folders) {
            // An empty folder would turn the path into "/Hardware.ini", at the root of the file
            // system.
            if (!folder.empty()) {
                SaveLogSection(folder + "/" + kLogHardwareFile, unit, lines);
            }
        }
        const HardwareUnit& card = HardwareUnits(unit);
        // Built from the table alone: unlike in a log's file, other entries of the old section are
        // not carried over.
        std::vector<std::string> section = {
            "CardType=" + std::to_string(card.CardType),
            "CardBaseAddress=" + std::to_string(card.CardBaseAddress),
            "ComPortNo=" + std::to_string(card.ComPortNo),
        };
        section.insert(section.end(), lines.begin(), lines.end());
        platform::WritePrivateProfileSection(SectionOf(unit), section, kServerSettingsFile);
    }
}

void LoadHardwareLineNames() {
    for (int16_t unit = 1; unit <= kHardwareUnitCount; ++unit) {
        const std::string section = SectionOf(unit);
        for (int16_t i = 1; i <= kStoredLinesPerUnit; ++i) {
            const std::string n = std::to_string(i);
            HardwareLine& line = HardwareUnits(unit).Lines(i);
            line.Description = platform::GetPrivateProfileString(
                section, "Description" + n, "", kServerSettingsFile, kDescriptionBuffer);
            // The default is passed as text, so a missing colour takes the same conversion as a
            // stored one.
            line.DefaultColour = StoredColour(platform::GetPrivateProfileString(
                section, "DefaultColour" + n, std::to_string(kWhite), kServerSettingsFile));
        }
    }
}

}  // namespace corvane
