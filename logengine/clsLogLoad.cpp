// The readers of a log's settings files: LoadFromFile and its sections of Corvane.ini, the format
// files and Hardware.ini, with the built-in values for what is missing.
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "common/BrowseForFolder.h"
#include "common/FileHelpers.h"
#include "common/PasswordScrambler.h"
#include "common/TraceLog.h"
#include "hardware/HardwareSettings.h"
#include "logengine/LogIniValues.h"
#include "logengine/clsLog.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "platform/vbval.h"

namespace corvane {

namespace {

// One "KEY=value" entry of a section: the key upper-cased, the value after the first "=".
struct IniEntry {
    const std::string& text;
    size_t eq;
    std::string key;
    std::string value;
};

// Runs `apply` for every entry that holds "="; entries without one are skipped.
void ForEachEntry(const std::vector<std::string>& lines,
                  const std::function<void(const IniEntry&)>& apply) {
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) {
            apply({line, eq, UCase(line.substr(0, eq)), line.substr(eq + 1)});
        }
    }
}

// The entry's index digit (the character before "=") and the key before it, as the comment and
// format keys carry them; false for an entry with nothing before "=".
bool IndexedKey(const IniEntry& entry, double& index, std::string& key) {
    if (entry.eq < 1) {
        return false;
    }
    index = Val(entry.text.substr(entry.eq - 1, 1));
    key = UCase(entry.text.substr(0, entry.eq - 1));
    return true;
}

std::string SettingsFile(const std::string& folder) {
    return platform::JoinPath(folder, kLogSettingsFileName);
}

std::string FormatFile(const std::string& folder, int16_t index) {
    return platform::JoinPath(folder, kLogFormatFilePrefix + std::to_string(index) + ".fmt");
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A log folder of the older flat layout: its settings name a version before 3, or, without a
// version, its AUDIO folder holds segment files directly ("<day><hour><letters>.WAV").
bool IsOlderLayoutFolder(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    const std::string version =
        platform::GetPrivateProfileString("General", "Version", "", SettingsFile(folder));
    if (!version.empty()) {
        return Val(version) > 0.0 && Val(version) < 3.0;
    }
    std::vector<platform::FolderEntry> entries;
    platform::ListMatching(platform::JoinPath(folder, "AUDIO"), "*", entries);
    return std::any_of(entries.begin(), entries.end(), [](const platform::FolderEntry& e) {
        return e.kind == platform::EntryKind::File && e.name.size() == 13 &&
               AllDigits(std::string_view(e.name).substr(0, 7)) &&
               EqualsNoCase(std::string_view(e.name).substr(9), ".WAV");
    });
}

}  // namespace

void clsLog::LoadFromFile(const std::string& folder) {
    TraceLogEx("Start LoadFromFile", 5, trace::Indent);
    TraceLog("Read Log Name", -1);
    setName("log" + std::to_string(logNum_));
    isV2Log_ = IsOlderLayoutFolder(folder);
    const std::pair<const char*, void (clsLog::*)(const std::string&)> readers[] = {
        {"DecodeGeneral", &clsLog::DecodeGeneral},
        {"DecodeComments", &clsLog::DecodeComments},
        {"DecodeLogSettings", &clsLog::DecodeLogSettings},
        {"DecodeLogTypes", &clsLog::DecodeLogTypes},
        {"DecodeSilence", &clsLog::DecodeSilence},
        {"DecodeDAB", &clsLog::DecodeDAB},
        {"DecodeHardware", &clsLog::DecodeHardware}};
    for (const auto& [name, reader] : readers) {
        TraceLog(name, -1);
        (this->*reader)(folder);
    }
    TraceLogEx("End LoadFromFile", 5, trace::Outdent);
}

void clsLog::DecodeGeneral(const std::string& folder) {
    SchedulerLogFileName = "YYMMDD.LOG";
    setDABEnabled(false);
    if (folder.empty()) {
        return;
    }
    // The name is saved under SchedulerLog; an explicit SchedulerLogFileName wins over it.
    std::optional<std::string> savedName;
    std::optional<std::string> fileName;
    ForEachEntry(ReadLogSection(SettingsFile(folder), "General"), [&](const IniEntry& e) {
        if (e.key == "NAME") {
            setName(Trim(e.value));
        } else if (e.key == "DESCRIPTION") {
            description = Trim(e.value);
        } else if (e.key == "ALTCOMMENTLOC") {
            setAltCommentLoc(Trim(e.value));
        } else if (e.key == "SCHEDULERLOGFILENAME") {
            fileName = Trim(e.value);
        } else if (e.key == "SCHEDULERLOG") {
            savedName = Trim(e.value);
        }
    });
    if (fileName) {
        SchedulerLogFileName = *fileName;
    } else if (savedName) {
        SchedulerLogFileName = *savedName;
    }
}

void clsLog::DecodeComments(const std::string& folder) {
    for (int16_t i = 0; i < 4; ++i) {
        clsComment& c = Comments(i);
        c.setdescription("");
        c.setEditEnteredPassword("");
        c.setEditPassword("");
        c.setViewEnteredPassword("");
        c.setViewPassword("");
    }
    if (folder.empty()) {
        return;
    }
    ForEachEntry(ReadLogSection(SettingsFile(folder), "Comments"), [&](const IniEntry& e) {
        double index = 0;
        std::string key;
        if (!IndexedKey(e, index, key) || index < 0 || index >= 9000) {
            return;
        }
        clsComment& c = Comments(static_cast<int16_t>(index));
        const std::string value = Trim(e.value);
        if (key == "DESCRIPTION") {
            c.setdescription(value);
        } else if (key == "VIEWPASSWORD") {
            c.setViewPassword(ScrambleText(value, true));
        } else if (key == "EDITPASSWORD") {
            c.setEditPassword(ScrambleText(value, true));
        }
    });
}

void clsLog::DecodeLogSettings(const std::string& folder) {
    setNumLogSegmentsPerHour(60);
    setArchiveHours(96);
    setDeleteHours(1008);
    if (folder.empty()) {
        return;
    }
    ForEachEntry(ReadLogSection(SettingsFile(folder), "LogSettings"), [&](const IniEntry& e) {
        if (e.key == "SEGMENTSPERHOUR") {
            setNumLogSegmentsPerHour(LeadingInt16(e.value));
        } else if (e.key == "ARCHIVEAUDIOAFTERHOURS") {
            setArchiveHours(LeadingInt16(e.value));
        } else if (e.key == "DELETEAUDIOAFTERHOURS") {
            setDeleteHours(StrictInt16(e.value));
        } else if (e.key == "ALLOWREMOTE") {
            AllowClientAccess = LeadingFlag(e.value);
        } else if (e.key == "MINLEGALLOG") {
            MinAllowedLog = LeadingInt32(e.value);
        } else if (e.key == "MAXALLOWEDLOG") {
            MaxAllowedLog = LeadingInt32(e.value);
        }
    });
}

void clsLog::DecodeLogTypes(const std::string& folder) {
    if (isV2Log_) {
        DecodeLogTypeKeys(0, folder);
        DecodeLogTypeKeys(1, folder);
        return;
    }
    if (folder.empty()) {
        return;  // no format file outside a log folder
    }
    for (int16_t i = 0; i < 2; ++i) {
        const std::string file = FormatFile(folder, i);
        double size = GetFileLength(file);
        if (size < 0) {
            DecodeLogTypeKeys(i, folder);
            // The missing file is rebuilt only in a log folder: never in the root, a relative
            // path or a folder that is not there.
            if (IsWritableLogFolder(folder)) {
                SaveFormat(i, folder);
                size = GetFileLength(file);
            }
        }
        // An empty file leaves the format as it is; one longer than the block is refused by
        // SetFormat, so one byte beyond the block is enough to tell.
        if (size > 0) {
            std::vector<uint8_t> bytes(
                static_cast<size_t>(std::min<double>(size, clsAudioFormat::kBlockSize + 1)));
            const int64_t read = ReadFileBytes(file, bytes);
            if (read > 0) {
                bytes.resize(static_cast<size_t>(read));
                AudioSettings(i).SetFormat(bytes);
            }
        }
        AudioSettings(i).bCodecReentrant =
            platform::GetPrivateProfileInt("AudioSettings", "CodecReentrant" + std::to_string(i), 1,
                                           SettingsFile(folder)) == 1;
    }
}

void clsLog::DecodeLogTypeKeys(int16_t index, const std::string& folder) {
    int32_t rate = index == 0 ? 44100 : 11025;
    int16_t channels = index == 0 ? 2 : 1;
    int32_t tag = 17;
    int16_t bits = 0;  // read, as the files carry it, but a built format takes its own
    if (!folder.empty()) {
        ForEachEntry(ReadLogSection(SettingsFile(folder), "LogTypes"), [&](const IniEntry& e) {
            double entryIndex = 0;
            std::string key;
            if (!IndexedKey(e, entryIndex, key) || entryIndex != index) {
                return;
            }
            if (key == "AUDIOSAMPLERATE") {
                rate = LeadingInt32(e.value);
            } else if (key == "AUDIOBITS") {
                bits = LeadingInt16(e.value);
            } else if (key == "AUDIOCHANNELS") {
                channels = LeadingInt16(e.value);
            } else if (key == "AUDIOFORMAT") {
                tag = LeadingInt32(e.value);
            }
        });
    }
    (void)bits;
    AudioSettings(index).BuildFormat(rate, channels, tag);
}

void clsLog::DecodeSilence(const std::string& folder) {
    TraceLogEx("Start DecodeSilence", 5, trace::Indent);
    if (isV2Log_) {
        TraceLogEx("Exit DecodeSilence: v2 Log", 5, trace::Outdent);
        return;
    }
    if (folder.empty()) {
        TraceLogEx("Exit DecodeSilence: Invalid Path", 5, trace::Outdent);
        return;
    }
    const std::vector<std::string> lines = ReadLogSection(SettingsFile(folder), "SilenceDetection");
    if (lines.empty()) {
        TraceLogEx("Exit DecodeSilence: No INI Section found", 5, trace::Outdent);
        SilenceDetect = false;
        return;
    }
    // A failing step is written to the trace log and skipped; the reading goes on.
    const auto step = [](const std::string& where, const std::function<void()>& action) {
        try {
            action();
        } catch (const VBError& e) {
            TraceLog(
                std::to_string(e.Number) + " (" + std::to_string(e.Number) + ") at line " + where,
                -1);
        }
    };
    step("5", [&] { SetSilenceDefaults(); });
    ForEachEntry(lines, [&](const IniEntry& e) {
        step("6 (" + e.key + ")", [&] {
            if (e.key == "SILENCEDETECT") {
                SilenceDetect = LeadingFlag(e.value);
            } else if (e.key == "SDUSE2CHANNEL") {
                setSDUse2Channel(LeadingFlag(e.value));
            } else if (e.key == "SILENCEALARM") {
                setSilenceAlarm(LeadingFlag(e.value));
            } else if (e.key == "SAHARDWARELINE") {
                setSAHWLine(LeadingFlag(e.value));
            } else if (e.key == "SAEMAIL") {
                SAEmail = LeadingFlag(e.value);
            } else if (e.key == "SDTHRESHOLD") {
                setSDThreshold(LeadingInt16(e.value));
            } else if (e.key == "SDPERIOD") {
                setSDPeriod(LeadingInt16(e.value));
            } else if (e.key == "SAHWLINEPERIOD") {
                setSAHWLinePeriod(LeadingInt16(e.value));
            } else if (e.key == "SAEMAILTYPE") {
                setSAEmailType(LeadingInt16(e.value));
            } else if (e.key == "SAEMAILADDRESS") {
                SAEmailAddress = Trim(e.value);
            }
        });
    });
    TraceLogEx("End DecodeSilence", 5, trace::Outdent);
}

void clsLog::DecodeDAB(const std::string& folder) {
    if (isV2Log_ || folder.empty()) {
        return;
    }
    const std::vector<std::string> lines = ReadLogSection(SettingsFile(folder), "DAB");
    if (lines.empty()) {
        return;
    }
    setDABEnabled(false);
    DABPassThru = false;
    setDABPassIPAddr("");
    DABPassServiceName.clear();
    DABPassServicePassword.clear();
    DABLogServicePassword.clear();
    ForEachEntry(lines, [&](const IniEntry& e) {
        if (e.key == "ENABLED") {
            setDABEnabled(LeadingFlag(e.value));
        } else if (e.key == "PASSTHRU") {
            DABPassThru = LeadingFlag(e.value);
        } else if (e.key == "PASSIPADDR") {
            setDABPassIPAddr(e.value);
        } else if (e.key == "PASSSERVICENAME") {
            DABPassServiceName = e.value;
        } else if (e.key == "PASSSERVICEPASS") {
            DABPassServicePassword = ScrambleText(e.value, true);
        } else if (e.key == "LOGSERVICEPASSWORD") {
            DABLogServicePassword = ScrambleText(e.value, true);
        }
    });
}

void clsLog::DecodeHardware(const std::string& folder) {
    for (int16_t unit = 1; unit <= kUnits; ++unit) {
        for (int16_t line = 1; line <= kFollowedLines; ++line) {
            setHardwareLines(unit, line, false);
        }
    }
    if (isV2Log_) {
        for (int16_t line = 1; line <= 8; ++line) {
            setHardwareLines(1, line, true);
            setHWLineSequence(1, line, line);
        }
        return;
    }
    DecodeHardwareUnits(folder);
    if (!folder.empty()) {
        DecodeLoggingKeys("Hardware", folder);
    }
}

void clsLog::DecodeHardwareUnits(const std::string& folder) {
    if (!folder.empty()) {
        DecodeLoggingKeys("Hardware Unit ", folder);
    }
}

// The Logging<line> keys of the sections <prefix>1 to <prefix>3 of Hardware.ini, until one is
// missing; each followed line takes the next running number, counted across the units.
void clsLog::DecodeLoggingKeys(const char* sectionPrefix, const std::string& folder) {
    const std::string file = platform::JoinPath(folder, kLogHardwareFile);
    int16_t running = 0;
    for (int16_t unit = 1; unit <= kUnits; ++unit) {
        const std::vector<std::string> lines =
            ReadLogSection(file, sectionPrefix + std::to_string(unit));
        if (lines.empty()) {
            return;
        }
        ForEachEntry(lines, [&](const IniEntry& e) {
            if (e.eq < 7 || e.key.compare(0, 7, "LOGGING") != 0) {
                return;
            }
            const int16_t line = LeadingInt16(e.text.substr(7, e.eq - 7));
            setHardwareLines(unit, line, LeadingFlag(e.value));
            if (HardwareLines(unit, line)) {
                setHWLineSequence(unit, line, running);
                ++running;
            }
        });
    }
}

}  // namespace corvane
