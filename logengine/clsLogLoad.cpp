// The readers of a log's settings files: LoadFromFile and its sections of Corvane.ini, the format
// files and Hardware.ini, with the built-in values for what is missing.
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "common/BrowseForFolder.h"
#include "common/FileHelpers.h"
#include "common/PasswordScrambler.h"
#include "common/TextHelpers.h"
#include "common/TraceLog.h"
#include "hardware/HardwareSettings.h"
#include "logengine/LogIniValues.h"
#include "logengine/clsLog.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/linetext.h"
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

// The entry's key as its file spells it, with its section: "[LogSettings] SegmentsPerHour".
std::string KeyInSection(std::string_view section, const IniEntry& entry) {
    return "[" + std::string(section) + "] " + Trim(entry.text.substr(0, entry.eq));
}

// A format as the [LogTypes] keys give it.
struct FormatKeys {
    int32_t rate;
    int16_t channels;
    int32_t tag;
    bool operator==(const FormatKeys&) const = default;
};

// The format a log of no keys and no format file records (0) or archives (1) in.
FormatKeys BuiltInFormat(int16_t index) {
    return index == 0 ? FormatKeys{44100, 2, 17} : FormatKeys{11025, 1, 17};
}

// Whether the keys build a format to record in; a tag or byte rate beyond its field gives none.
bool BuildsUsableFormat(const FormatKeys& keys) {
    try {
        clsAudioFormat candidate;
        candidate.BuildFormat(keys.rate, keys.channels, keys.tag);
        return candidate.IsRecordable();
    } catch (const VBError&) {
        return false;
    }
}

std::string PassedOverFormatFileLine(const std::string& file, const clsAudioFormat& used) {
    return "Passed over the format file " + ReplaceControlChars(file) +
           ": it holds no format the log can use; " + used.GetHumanFormat() + " is used instead";
}

std::string PassedOverFormatKeysLine(int16_t index, const std::string& file,
                                     const clsAudioFormat& used) {
    const std::string n = std::to_string(index);
    return "Passed over the format of [LogTypes] AudioSampleRate" + n + ", AudioChannels" + n +
           " and AudioFormat" + n + " in " + ReplaceControlChars(file) +
           ": it is no format the log can use; " + used.GetHumanFormat() + " is used instead";
}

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
    passedOver_ = stream_->TakePassedOver();
    const std::pair<const char*, void (clsLog::*)(const std::string&)> readers[] = {
        {"DecodeGeneral", &clsLog::DecodeGeneral},
        {"DecodeComments", &clsLog::DecodeComments},
        {"DecodeLogSettings", &clsLog::DecodeLogSettings},
        {"DecodeLogTypes", &clsLog::DecodeLogTypes},
        {"DecodeSilence", &clsLog::DecodeSilence},
        {"DecodeDAB", &clsLog::DecodeDAB},
        {"DecodeHardware", &clsLog::DecodeHardware}};
    try {
        for (const auto& [name, reader] : readers) {
            TraceLog(name, -1);
            (this->*reader)(folder);
        }
    } catch (...) {
        ReportLoadPassedOver();
        throw;
    }
    ReportLoadPassedOver();
    TraceLogEx("End LoadFromFile", 5, trace::Outdent);
}

// Each value and file the load passed over, once in the log's history and server log; a server
// log that cannot be written does not fail the load.
void clsLog::ReportLoadPassedOver() {
    const std::vector<std::string> lines = passedOver_.Lines();
    passedOver_ = PassedOverValues();
    for (const std::string& line : lines) {
        TraceLog("LoadFromFile: " + line, 1);
        if (!tellsPassedOver_) {
            continue;
        }
        try {
            AddToEventHistory(line);
        } catch (const VBError& e) {
            TraceLog("LoadFromFile: server log not written: " + e.Description, 1);
        }
    }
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
    const FileNumbers numbers(SettingsFile(folder), passedOver_);
    ForEachEntry(ReadLogSection(numbers.File(), "LogSettings"), [&](const IniEntry& e) {
        const std::string key = KeyInSection("LogSettings", e);
        if (e.key == "SEGMENTSPERHOUR") {
            numbers.Apply(key, LeadingInt16(e.value),
                          [&](int16_t n) { setNumLogSegmentsPerHour(n); });
        } else if (e.key == "ARCHIVEAUDIOAFTERHOURS") {
            numbers.Apply(key, LeadingInt16(e.value), [&](int16_t n) { setArchiveHours(n); });
        } else if (e.key == "DELETEAUDIOAFTERHOURS") {
            numbers.Apply(key, StrictInt16(e.value), [&](int16_t n) { setDeleteHours(n); });
        } else if (e.key == "ALLOWREMOTE") {
            AllowClientAccess = LeadingFlag(e.value);
        } else if (e.key == "MINLEGALLOG") {
            numbers.Apply(key, LeadingInt32(e.value), [&](int32_t n) { MinAllowedLog = n; });
        } else if (e.key == "MAXALLOWEDLOG") {
            numbers.Apply(key, LeadingInt32(e.value), [&](int32_t n) { MaxAllowedLog = n; });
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
        if (size >= 0 && !TakeFormatFile(i, file, size)) {
            // A file that holds no format to record in is left as it is; the log uses the
            // format its keys give, as for a missing file.
            DecodeLogTypeKeys(i, folder);
            passedOver_.NoteLine(PassedOverFormatFileLine(file, AudioSettings(i)));
        }
        AudioSettings(i).bCodecReentrant =
            platform::GetPrivateProfileInt("AudioSettings", "CodecReentrant" + std::to_string(i), 1,
                                           SettingsFile(folder)) == 1;
    }
}

// Takes the format file's block when it holds a format to record in. One longer than the block
// is refused by SetFormat, so one byte beyond the block is enough to tell.
bool clsLog::TakeFormatFile(int16_t index, const std::string& file, double size) {
    if (size <= 0) {
        return false;
    }
    std::vector<uint8_t> bytes(
        static_cast<size_t>(std::min<double>(size, clsAudioFormat::kBlockSize + 1)));
    const int64_t read = ReadFileBytes(file, bytes);
    if (read <= 0) {
        return false;
    }
    bytes.resize(static_cast<size_t>(read));
    clsAudioFormat candidate;
    if (!candidate.SetFormat(bytes) || !candidate.IsRecordable()) {
        return false;
    }
    AudioSettings(index).SetFormat(bytes);
    return true;
}

void clsLog::DecodeLogTypeKeys(int16_t index, const std::string& folder) {
    FormatKeys keys = BuiltInFormat(index);
    const FileNumbers numbers(folder.empty() ? "" : SettingsFile(folder), passedOver_);
    if (!folder.empty()) {
        ForEachEntry(ReadLogSection(numbers.File(), "LogTypes"), [&](const IniEntry& e) {
            double entryIndex = 0;
            std::string key;
            if (!IndexedKey(e, entryIndex, key) || entryIndex != index) {
                return;
            }
            // The bits are read, as the files carry them, but a built format takes its own.
            const std::string where = KeyInSection("LogTypes", e);
            if (key == "AUDIOSAMPLERATE") {
                numbers.Apply(where, LeadingInt32(e.value), [&](int32_t n) { keys.rate = n; });
            } else if (key == "AUDIOBITS") {
                numbers.Take(where, LeadingInt16(e.value));
            } else if (key == "AUDIOCHANNELS") {
                numbers.Apply(where, LeadingInt16(e.value), [&](int16_t n) { keys.channels = n; });
            } else if (key == "AUDIOFORMAT") {
                numbers.Apply(where, LeadingInt32(e.value), [&](int32_t n) { keys.tag = n; });
            }
        });
    }
    // Keys that give no format to record in give way to the built-in format.
    const bool usable = keys == BuiltInFormat(index) || BuildsUsableFormat(keys);
    const FormatKeys built = usable ? keys : BuiltInFormat(index);
    AudioSettings(index).BuildFormat(built.rate, built.channels, built.tag);
    if (!usable) {
        passedOver_.NoteLine(PassedOverFormatKeysLine(index, numbers.File(), AudioSettings(index)));
    }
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
    const FileNumbers numbers(SettingsFile(folder), passedOver_);
    const std::vector<std::string> lines = ReadLogSection(numbers.File(), "SilenceDetection");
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
            const std::string where = KeyInSection("SilenceDetection", e);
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
                numbers.Apply(where, LeadingInt16(e.value), [&](int16_t n) { setSDThreshold(n); });
            } else if (e.key == "SDPERIOD") {
                numbers.Apply(where, LeadingInt16(e.value), [&](int16_t n) { setSDPeriod(n); });
            } else if (e.key == "SAHWLINEPERIOD") {
                numbers.Apply(where, LeadingInt16(e.value),
                              [&](int16_t n) { setSAHWLinePeriod(n); });
            } else if (e.key == "SAEMAILTYPE") {
                numbers.Apply(where, LeadingInt16(e.value), [&](int16_t n) { setSAEmailType(n); });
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
    const FileNumbers numbers(platform::JoinPath(folder, kLogHardwareFile), passedOver_);
    int16_t running = 0;
    for (int16_t unit = 1; unit <= kUnits; ++unit) {
        const std::string section = sectionPrefix + std::to_string(unit);
        const std::vector<std::string> lines = ReadLogSection(numbers.File(), section);
        if (lines.empty()) {
            return;
        }
        ForEachEntry(lines, [&](const IniEntry& e) {
            if (e.eq < 7 || e.key.compare(0, 7, "LOGGING") != 0) {
                return;
            }
            const std::optional<int16_t> line =
                numbers.Take(KeyInSection(section, e), LeadingInt16(e.text.substr(7, e.eq - 7)));
            if (!line) {
                return;
            }
            setHardwareLines(unit, *line, LeadingFlag(e.value));
            if (HardwareLines(unit, *line)) {
                setHWLineSequence(unit, *line, running);
                ++running;
            }
        });
    }
}

}  // namespace corvane
