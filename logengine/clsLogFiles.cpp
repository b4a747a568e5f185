// The writers of a log's settings files: the save groups of Corvane.ini, Hardware.ini and the two
// format files, from the log's settings (SaveToDisk) or from the built-in ones
// (SaveDefaultsToDisk).
#include <array>
#include <string>
#include <vector>

#include "common/BrowseForFolder.h"
#include "common/FileHelpers.h"
#include "common/PasswordScrambler.h"
#include "hardware/HardwareSettings.h"
#include "logengine/HardwareLineTable.h"
#include "logengine/LogIniValues.h"
#include "logengine/clsLog.h"
#include "platform/appinfo.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "platform/vbstr.h"

namespace corvane {

namespace {

using Lines = std::vector<std::string>;
using FollowedLines = std::array<std::array<bool, clsLog::kFollowedLines>, clsLog::kUnits>;

// One comment slot of the log. The text is held untouched here: trimming, and scrambling of the
// two passwords, happen when CommentLines turns the slot into file lines.
struct CommentImage {
    std::string description;
    std::string viewPassword;  // as typed
    std::string editPassword;  // as typed
};

// Everything the save groups write, taken from a log or from the built-in settings.
struct SettingsImage {
    // True for a log's own settings, and false for the built-in ones, which write no Version key
    // to either file.
    bool versionKeys = true;  // [General] Version in both files
    std::string name;
    std::string description;
    std::string altCommentLoc;
    std::string schedulerLog;
    int16_t segmentsPerHour = 0;
    int16_t archiveHours = 0;
    int16_t deleteHours = 0;
    // When this is set, the key repeats deleteHours, as data has no limit of its own in this
    // image. The built-in settings clear it, so their section comes out without the key.
    bool deleteDataKey = true;  // [LogSettings] DeleteDataAfterHours
    bool allowRemote = false;
    int32_t minLegalLog = 0;
    int32_t maxAllowedLog = 0;
    // Borrowed, not owned: entry 0 and entry 1 point at formats of the log or of the caller, which
    // must outlive the image. Both start as null and must be set before the Formats group is
    // written, because WriteGroups dereferences them unchecked.
    std::array<const clsAudioFormat*, 2> formats{};
    std::array<CommentImage, 4> comments;
    bool silenceDetect = false;
    bool sdUse2Channel = false;
    int16_t sdThreshold = 0;
    int16_t sdPeriod = 0;
    bool silenceAlarm = false;
    bool saHWLine = false;
    int16_t saHWLinePeriod = 0;
    bool saEmail = false;
    std::string saEmailAddress;
    int16_t saEmailType = 0;
    bool dabEnabled = false;
    std::string dabLogServicePassword;  // as typed
    bool dabPassThru = false;
    std::string dabPassIPAddr;
    std::string dabPassServiceName;
    std::string dabPassServicePassword;  // as typed
    FollowedLines followed{};
};

std::string Entry(const std::string& key, const std::string& value) {
    return key + "=" + IniText(value);
}

// The int16_t settings land here too: widening to int is a promotion and so beats the conversion
// to bool. Without this overload they would be written as flags.
std::string Entry(const std::string& key, int32_t value) {
    return key + "=" + std::to_string(value);
}

std::string Entry(const std::string& key, bool value) {
    return key + "=" + IniFlag(value);
}

// A literal would otherwise pass as a flag.
std::string Entry(const std::string& key, const char* value) = delete;

// Stored passwords are scrambled (keeping case), so that the file never holds them in clear.
std::string Scrambled(const std::string& password) {
    return ScrambleText(password, true);
}

// Plain numbers without padding: major 3 and minor 7 give "3.7".
std::string VersionText() {
    const platform::AppInfo& app = platform::App();
    return std::to_string(app.major) + "." + std::to_string(app.minor);
}

// Writes a single key. Numbers arrive already turned into text, and every value passes through
// IniText just as it does in Entry.
void WriteKey(const std::string& file, const char* section, const std::string& key,
              const std::string& value) {
    platform::WritePrivateProfileString(section, key, IniText(value), file);
}

Lines LogSettingsLines(const SettingsImage& s) {
    Lines lines = {Entry("SegmentsPerHour", s.segmentsPerHour),
                   Entry("ArchiveAudioAfterHours", s.archiveHours),
                   Entry("DeleteAudioAfterHours", s.deleteHours)};
    // Both delete keys carry the same number: with deleteHours at 1008 and the flag set, the
    // section holds 1008 under DeleteAudioAfterHours and again under DeleteDataAfterHours.
    if (s.deleteDataKey) {
        lines.push_back(Entry("DeleteDataAfterHours", s.deleteHours));
    }
    lines.push_back(Entry("AllowRemote", s.allowRemote));
    lines.push_back(Entry("MinLegalLog", s.minLegalLog));
    lines.push_back(Entry("MaxAllowedLog", s.maxAllowedLog));
    return lines;
}

// Three lines for each of the four slots, with keys numbered from 0, so the last is EditPassword3.
// Passwords are trimmed before they are scrambled; in the other order the trim could cut
// characters of the scrambled text.
Lines CommentLines(const SettingsImage& s) {
    Lines lines;
    for (size_t i = 0; i < s.comments.size(); ++i) {
        const std::string n = std::to_string(i);
        const CommentImage& c = s.comments[i];
        lines.push_back(Entry("Description" + n, Trim(c.description)));
        lines.push_back(Entry("ViewPassword" + n, Scrambled(Trim(c.viewPassword))));
        lines.push_back(Entry("EditPassword" + n, Scrambled(Trim(c.editPassword))));
    }
    return lines;
}

// Each value is written even when its feature is off, so the threshold, periods and mail address
// are not lost by switching detection or the alarm off.
Lines SilenceLines(const SettingsImage& s) {
    return {Entry("SilenceDetect", s.silenceDetect),   Entry("SDUse2Channel", s.sdUse2Channel),
            Entry("SDThreshold", s.sdThreshold),       Entry("SDPeriod", s.sdPeriod),
            Entry("SilenceAlarm", s.silenceAlarm),     Entry("SAHardwareLine", s.saHWLine),
            Entry("SAHWLinePeriod", s.saHWLinePeriod), Entry("SAEmail", s.saEmail),
            Entry("SAEmailAddress", s.saEmailAddress), Entry("SAEmailType", s.saEmailType)};
}

// Unlike the comment passwords, these two are scrambled without trimming, so blanks around them
// count. The second one is stored under the shorter key PassServicePass, which whatever reads the
// section has to match.
Lines DABLines(const SettingsImage& s) {
    return {Entry("Enabled", s.dabEnabled),
            Entry("LogServicePassword", Scrambled(s.dabLogServicePassword)),
            Entry("PassThru", s.dabPassThru),
            Entry("PassIPAddr", s.dabPassIPAddr),
            Entry("PassServiceName", s.dabPassServiceName),
            Entry("PassServicePass", Scrambled(s.dabPassServicePassword))};
}

// Lines 1 to 16 of a unit: the line table's description and colour, and whether the log follows
// the line.
Lines HardwareUnitLines(int16_t unit, const SettingsImage& s) {
    // Descriptions and colours come from the current line table, not from the image, so saving the
    // built-in settings writes the table's texts as well. The image supplies nothing but the
    // Logging flags. The unit must lie between 1 and kUnits, since it is used less one as an array
    // index.
    const HardwareLineTable& table = CurrentHardwareLines();
    Lines lines;
    for (int16_t line = 1; line <= clsLog::kFollowedLines; ++line) {
        const std::string n = std::to_string(line);
        lines.push_back(Entry("Description" + n, Trim(IniText(table.LineDescription(unit, line)))));
        lines.push_back(Entry("DefaultColour" + n, table.LineColour(unit, line)));
        lines.push_back(Entry("Logging" + n, s.followed[unit - 1][line - 1]));
    }
    return lines;
}

// Writes the chosen groups in their fixed order into the files of the log's folder, which is
// read afresh for every file.
void WriteGroups(const clsLog& log, int32_t groups, const SettingsImage& s) {
    const auto file = [&log](const char* name) { return platform::JoinPath(log.logPath(), name); };
    if (log.logPath().empty()) {
        return;  // never the settings folder or the working folder
    }
    // The groups are bits of a mask and are tested one by one, so they combine freely, and 0
    // writes nothing. Name and General share the [General] section and therefore write single
    // keys, so that neither needs to know the other's.
    if (groups & logsave::Name) {
        WriteKey(file(kLogSettingsFileName), "General", "Name", s.name);
        if (s.versionKeys) {
            WriteKey(file(kLogSettingsFileName), "General", "Version", VersionText());
        }
    }
    if (groups & logsave::General) {
        WriteKey(file(kLogSettingsFileName), "General", "Description", s.description);
        WriteKey(file(kLogSettingsFileName), "General", "AltCommentLoc", s.altCommentLoc);
        WriteKey(file(kLogSettingsFileName), "General", "SchedulerLog", s.schedulerLog);
    }
    if (groups & logsave::LogSettings) {
        platform::WritePrivateProfileSection("LogSettings", LogSettingsLines(s),
                                             file(kLogSettingsFileName));
    }
    if (groups & logsave::Formats) {
        // Slot i gives both the number in the .fmt file name and the suffix of the keys, so slot 1
        // ends in "1.fmt" and AudioSampleRate1. The file and the four keys come from the same
        // format object and must be written together to agree.
        for (int16_t i = 0; i < 2; ++i) {
            const clsAudioFormat& format = *s.formats[i];
            const std::string n = std::to_string(i);
            format.SaveToFile(platform::JoinPath(log.logPath(), kLogFormatFilePrefix + n + ".fmt"));
            const std::string ini = file(kLogSettingsFileName);
            WriteKey(ini, "LogTypes", "AudioSampleRate" + n, std::to_string(format.SampleRate()));
            WriteKey(ini, "LogTypes", "AudioBits" + n, std::to_string(format.Bits()));
            WriteKey(ini, "LogTypes", "AudioChannels" + n, std::to_string(format.Channels()));
            WriteKey(ini, "LogTypes", "AudioFormat" + n, std::to_string(format.format()));
        }
    }
    if (groups & logsave::Comments) {
        platform::WritePrivateProfileSection("Comments", CommentLines(s),
                                             file(kLogSettingsFileName));
    }
    if (groups & logsave::Silence) {
        platform::WritePrivateProfileSection("SilenceDetection", SilenceLines(s),
                                             file(kLogSettingsFileName));
    }
    if (groups & logsave::DAB) {
        platform::WritePrivateProfileSection("DAB", DABLines(s), file(kLogSettingsFileName));
    }
    if (groups & logsave::Hardware) {
        if (s.versionKeys) {
            WriteKey(file(kLogHardwareFile), "General", "Version", VersionText());
        }
        // Each unit gets its own section, Hardware1 onwards, all in the hardware file.
        for (int16_t unit = 1; unit <= clsLog::kUnits; ++unit) {
            platform::WritePrivateProfileSection("Hardware" + std::to_string(unit),
                                                 HardwareUnitLines(unit, s),
                                                 file(kLogHardwareFile));
        }
    }
}

// Shared by both image builders, which is how the DAB values survive a save of the built-in
// settings. Passwords are copied as typed, and DABLines scrambles them.
void TakeDAB(const clsLog& log, SettingsImage& s) {
    s.dabEnabled = log.DABEnabled();
    s.dabLogServicePassword = log.DABLogServicePassword;
    s.dabPassThru = log.DABPassThru;
    s.dabPassIPAddr = log.DABPassIPAddr();
    s.dabPassServiceName = log.DABPassServiceName;
    s.dabPassServicePassword = log.DABPassServicePassword;
}

// Collects every setting, whichever groups are to be saved. The formats are taken by address, so
// the log must outlive the image; the rest is held by value.
SettingsImage ImageOf(const clsLog& log) {
    SettingsImage s;
    s.name = log.Name();
    s.description = log.description;
    s.altCommentLoc = log.AltCommentLoc();
    s.schedulerLog = log.SchedulerLogFileName;
    s.segmentsPerHour = log.NumLogSegmentsPerHour();
    s.archiveHours = log.ArchiveHours();
    s.deleteHours = log.DeleteHours();
    s.allowRemote = log.AllowClientAccess;
    s.minLegalLog = log.MinAllowedLog;
    s.maxAllowedLog = log.MaxAllowedLog;
    s.formats = {&log.AudioSettings(0), &log.AudioSettings(1)};
    for (int16_t i = 0; i < 4; ++i) {
        const clsComment& c = log.Comments(i);
        s.comments[i] = {c.description(), c.ViewPassword(), c.EditPassword()};
    }
    s.silenceDetect = log.SilenceDetect;
    s.sdUse2Channel = log.SDUse2Channel();
    s.sdThreshold = log.SDThreshold();
    s.sdPeriod = log.SDPeriod();
    s.silenceAlarm = log.SilenceAlarm();
    s.saHWLine = log.SAHWLine();
    s.saHWLinePeriod = log.SAHWLinePeriod();
    s.saEmail = log.SAEmail;
    s.saEmailAddress = log.SAEmailAddress;
    s.saEmailType = log.SAEmailType();
    TakeDAB(log, s);
    for (int16_t unit = 1; unit <= clsLog::kUnits; ++unit) {
        for (int16_t line = 1; line <= clsLog::kFollowedLines; ++line) {
            s.followed[unit - 1][line - 1] = log.HardwareLines(unit, line);
        }
    }
    return s;
}

// The built-in settings as the files hold them; the DAB group keeps the log's own values.
SettingsImage BuiltInImage(const clsLog& log, const clsAudioFormat& record,
                           const clsAudioFormat& archive) {
    // Fields not set below keep the defaults of SettingsImage, and they are still written: the
    // description, the comment texts and the mail address go out empty, and the alarm and mail
    // flags go out as off.
    SettingsImage s;
    s.versionKeys = false;
    // Log number 3 becomes "Logger Number 3".
    s.name = "Logger Number " + std::to_string(log.logNum());
    s.schedulerLog = "YYMMDD.LOG";
    s.segmentsPerHour = 60;
    // Hours: 96 is 4 days, and the 1008 below is 42 days.
    s.archiveHours = 96;
    s.deleteHours = 1008;
    s.deleteDataKey = false;
    s.allowRemote = false;
    s.minLegalLog = 1008;
    s.maxAllowedLog = 1008;
    s.formats = {&record, &archive};
    s.silenceDetect = true;
    s.sdThreshold = 5;
    s.sdPeriod = 20;
    // Written although saHWLine stays false, so the period is already in the file if the line is
    // switched on later.
    s.saHWLinePeriod = 120;
    TakeDAB(log, s);
    return s;
}

}  // namespace

void clsLog::SaveToDisk(int32_t groups) {
    WriteGroups(*this, groups, ImageOf(*this));
}

// Changes the files but not the log in memory, so a later SaveToDisk of the same groups writes the
// log's own settings over these.
void clsLog::SaveDefaultsToDisk(int32_t groups) {
    // The image keeps pointers to these two locals, so they must live until WriteGroups returns.
    // The first becomes slot 0 and the second slot 1.
    clsAudioFormat record;
    record.BuildFormat(44100, 2, 17);
    clsAudioFormat archive;
    archive.BuildFormat(11025, 1, 17);
    WriteGroups(*this, groups, BuiltInImage(*this, record, archive));
}

// Writes one format file to a folder of the caller's choice, named as in the Formats group, and
// leaves the settings file alone. An empty folder writes nothing.
void clsLog::SaveFormat(int16_t index, const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    // Out-of-range indexes are clamped, not refused: -3 saves slot 0 and 5 saves slot 1.
    const int16_t slot = index < 0 ? 0 : index > 1 ? 1 : index;
    WriteFileBytes(platform::JoinPath(folder, kLogFormatFilePrefix + std::to_string(slot) + ".fmt"),
                   AudioSettings(slot).Block());
}

}  // namespace corvane
