// Loading a log whose files hold one value or format file it cannot use: that key or file alone
// is passed over, everything else is read, and the log's server log tells it once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "logfilesfixture.h"
#include "platform/vbstr.h"
#include "platform/waveformat.h"

namespace corvane {
namespace {

using Strings = std::vector<std::string>;

class PassedOver : public test::LogFilesFixture {
  protected:
    void SetUp() override {
        LogFilesFixture::SetUp();
        std::filesystem::create_directories(folder + "/DATA");
        log.setlogNum(1);
    }

    std::string ServerIni() const { return settings.file("halvard.ini"); }

    // The lines of every server-log file of the folder that tell of something passed over.
    Strings PassedOverLines() const {
        Strings found;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/DATA")) {
            std::istringstream text(test::ReadFile(entry.path().string()));
            for (std::string line; std::getline(text, line);) {
                const size_t at = line.find("Passed over");
                if (at != std::string::npos) {
                    line = line.substr(at);
                    if (!line.empty() && line.back() == '\r') {
                        line.pop_back();
                    }
                    found.push_back(line);
                }
            }
        }
        return found;
    }

    // Writes an ini file from its lines; the line whose key is `key` is replaced by `entry`, or
    // the entry comes first in the first section when no line has that key.
    static void WriteWith(const std::string& path, Strings lines, const std::string& key,
                          const std::string& entry) {
        if (!key.empty()) {
            const auto same = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find('=') != std::string::npos &&
                       EqualsNoCase(l.substr(0, l.find('=')), key);
            });
            if (same != lines.end()) {
                *same = entry;
            } else {
                lines.insert(lines.begin() + 1, entry);
            }
        }
        WriteIni(path, lines);
    }

    // The log's good files, with one entry of one file replaced by a bad one, then the load as
    // the programs do it: the stream's section, then the log folder.
    void LoadWith(const std::string& file, const std::string& entry, bool withFormatFile) {
        const std::string key = entry.substr(0, entry.find('='));
        WriteWith(ServerIni(),
                  {"[Log1]", "ChannelMode=1", "inputlevel=70", "LogPath=" + folder, "Enabled=1"},
                  file == "halvard.ini" ? key : "", entry);
        WriteWith(Ini(),
                  {"[General]", "Name=Kept", "[LogSettings]", "SegmentsPerHour=120",
                   "DeleteAudioAfterHours=5000", "MinLegalLog=24", "ArchiveAudioAfterHours=10",
                   "[LogTypes]", "AudioSampleRate0=22050", "AudioChannels0=1", "AudioFormat0=1",
                   "[SilenceDetection]", "SDThreshold=40", "SDPeriod=30"},
                  file == "Corvane.ini" ? key : "", entry);
        WriteWith(HardwareIni(), {"[Hardware1]", "Logging3=1", "Logging5=1"},
                  file == "Hardware.ini" ? key : "", entry);
        std::filesystem::remove(Fmt(0));
        if (withFormatFile) {
            clsLog pcm;
            pcm.AudioSettings(0).BuildFormat(22050, 1, 1);
            pcm.SaveFormat(0, folder);
        }
        ASSERT_TRUE(log.Stream().ReadFromFile(1));
        log.LoadFromFile(log.Stream().logPath());
    }
};

TEST_F(PassedOver, AValueThatGivesNoNumberCountsAsAbsentForItsKeyAlone) {
    struct Case {
        std::string file;
        std::string entry;
        std::string key;       // as the line names it
        int16_t segments;      // the log's own 120 unless passed over
        int16_t deleteHours;   // the log's own 5000 unless passed over
        int32_t minLog;        // 24 unless passed over (the built-in 1008)
        int16_t threshold;     // 40 unless passed over (the section's default 5)
        int16_t channelMode;   // 1 unless passed over (the default 2)
        int32_t rate = 22050;  // of the format file, or of [LogTypes] without it
        bool formatFile = true;
    };
    const Case cases[] = {
        {"Corvane.ini", "SegmentsPerHour=99999", "[LogSettings] SegmentsPerHour", 60, 5000, 24, 40,
         1},
        {"Corvane.ini", "SegmentsPerHour=1E308AA", "[LogSettings] SegmentsPerHour", 60, 5000, 24,
         40, 1},
        {"Corvane.ini", "DeleteAudioAfterHours=abc", "[LogSettings] DeleteAudioAfterHours", 120,
         1008, 24, 40, 1},
        {"Corvane.ini", "DeleteAudioAfterHours=", "[LogSettings] DeleteAudioAfterHours", 120, 1008,
         24, 40, 1},
        {"Corvane.ini", "DeleteAudioAfterHours=40000", "[LogSettings] DeleteAudioAfterHours", 120,
         1008, 24, 40, 1},
        {"Corvane.ini", "MinLegalLog=1E10", "[LogSettings] MinLegalLog", 120, 5000, 1008, 40, 1},
        {"Corvane.ini", "AudioSampleRate0=1E10", "[LogTypes] AudioSampleRate0", 120, 5000, 24, 40,
         1, 44100, false},
        {"Corvane.ini", "SDThreshold=-1E10", "[SilenceDetection] SDThreshold", 120, 5000, 24, 5, 1},
        {"halvard.ini", "ChannelMode=99999", "[Log1] ChannelMode", 120, 5000, 24, 40, 2},
        {"halvard.ini", "ChannelMode=3", "[Log1] ChannelMode", 120, 5000, 24, 40, 2},
        {"Hardware.ini", "Logging3=1", "", 120, 5000, 24, 40, 1},  // all good
        {"Hardware.ini", "Logging99999=1", "[Hardware1] Logging99999", 120, 5000, 24, 40, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.entry);
        std::filesystem::remove_all(folder + "/DATA");
        std::filesystem::create_directories(folder + "/DATA");
        log.MinAllowedLog = 1008;  // kept by a load that does not set it
        LoadWith(c.file, c.entry, c.formatFile);
        // The log's own format file and keep periods, whatever key was passed over.
        EXPECT_EQ(log.Name(), "Kept");
        EXPECT_EQ(log.AudioSettings(0).format(), 1);
        EXPECT_EQ(log.AudioSettings(0).SampleRate(), c.rate);
        EXPECT_EQ(log.AudioSettings(0).Channels(), 1);
        EXPECT_EQ(log.ArchiveHours(), 10);
        EXPECT_EQ(log.SDPeriod(), 30);
        EXPECT_TRUE(log.HardwareLines(1, 5));
        EXPECT_EQ(log.Stream().InputLevel(), 70);
        EXPECT_EQ(log.NumLogSegmentsPerHour(), c.segments);
        EXPECT_EQ(log.DeleteHours(), c.deleteHours);
        EXPECT_EQ(log.MinAllowedLog, c.minLog);
        EXPECT_EQ(log.SDThreshold(), c.threshold);
        EXPECT_EQ(log.Stream().ChannelMode(), c.channelMode);
        EXPECT_TRUE(log.HardwareLines(1, 3));
        const std::string path = c.file == "halvard.ini" ? ServerIni() : folder + "/" + c.file;
        EXPECT_EQ(PassedOverLines(), c.key.empty()
                                         ? Strings{}
                                         : Strings{"Passed over the value of " + c.key + " in " +
                                                   path + ": it is not a number the log can use"});
    }
}

// The bytes of a format file: a 16-bit PCM block of 22050 Hz mono, changed by `change`.
std::string PcmFile(const std::function<void(platform::WaveFormatEx&)>& change) {
    platform::WaveFormatEx f = platform::Pcm16Format(22050, 1);
    change(f);
    const std::vector<uint8_t> bytes = f.Bytes();
    std::string text(bytes.begin(), bytes.end());
    text.resize(clsAudioFormat::kBlockSize, '\0');
    return text;
}

std::string RandomBytes() {
    std::string text(clsAudioFormat::kBlockSize, '\0');
    uint32_t x = 12345;
    for (char& c : text) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return text;
}

std::string HumanFormat(int32_t rate, int16_t channels, int32_t tag) {
    clsAudioFormat f;
    f.BuildFormat(rate, channels, tag);
    return f.GetHumanFormat();
}

// A format file that gives no format to record in is left on the disk as it is; the log uses the
// format of its [LogTypes] keys, as for a missing file, and tells so once.
TEST_F(PassedOver, AFormatFileThatHoldsNoUsableFormatGivesWayToTheLogTypeKeys) {
    struct Case {
        std::string name;
        int index;
        std::string bytes;
    };
    const Case cases[] = {
        {"no channels", 0, PcmFile([](platform::WaveFormatEx& f) { f.nChannels = 0; })},
        {"rate 0", 0, PcmFile([](platform::WaveFormatEx& f) { f.nSamplesPerSec = 0; })},
        {"byte rate 2^32-1", 0,
         PcmFile([](platform::WaveFormatEx& f) { f.nAvgBytesPerSec = 0xFFFFFFFFu; })},
        {"random bytes", 0, RandomBytes()},
        {"empty", 0, ""},
        {"archive format, no channels", 1,
         PcmFile([](platform::WaveFormatEx& f) { f.nChannels = 0; })},
    };
    WriteIni(Ini(), {"[LogTypes]", "AudioSampleRate0=16000", "AudioChannels0=1", "AudioFormat0=1",
                     "AudioSampleRate1=8000", "AudioChannels1=1", "AudioFormat1=1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder + "/DATA");
        std::filesystem::create_directories(folder + "/DATA");
        clsLog good;
        good.AudioSettings(0).BuildFormat(22050, 1, 1);
        good.AudioSettings(1).BuildFormat(22050, 1, 1);
        good.SaveFormat(0, folder);
        good.SaveFormat(1, folder);
        test::WriteFile(Fmt(c.index), c.bytes);

        log.LoadFromFile(folder);
        const clsAudioFormat& other = log.AudioSettings(1 - c.index);
        EXPECT_EQ(other.SampleRate(), 22050);  // the good file beside it is taken
        const clsAudioFormat& used = log.AudioSettings(static_cast<int16_t>(c.index));
        EXPECT_EQ(used.format(), 1);
        EXPECT_EQ(used.SampleRate(), c.index == 0 ? 16000 : 8000);
        EXPECT_EQ(used.Channels(), 1);
        EXPECT_TRUE(used.IsRecordable());
        EXPECT_EQ(test::ReadFile(Fmt(c.index)), c.bytes);  // left as it was
        EXPECT_EQ(PassedOverLines(), Strings{"Passed over the format file " + Fmt(c.index) +
                                             ": it holds no format the log can use; " +
                                             used.GetHumanFormat() + " is used instead"});
    }
}

// Keys of [LogTypes] that give no format to record in are passed over for the built-in format;
// a missing format file is written with it.
TEST_F(PassedOver, LogTypeKeysThatGiveNoUsableFormatGiveWayToTheBuiltInFormat) {
    const Strings keys[] = {
        {"AudioSampleRate0=44100", "AudioChannels0=20000", "AudioFormat0=1"},
        {"AudioSampleRate0=2000000000", "AudioChannels0=2", "AudioFormat0=1"},
        {"AudioSampleRate0=44100", "AudioChannels0=2", "AudioFormat0=12345"},
        {"AudioSampleRate0=0", "AudioChannels0=2", "AudioFormat0=1"},
    };
    for (const Strings& entries : keys) {
        SCOPED_TRACE(entries[0] + " " + entries[1] + " " + entries[2]);
        std::filesystem::remove_all(folder + "/DATA");
        std::filesystem::create_directories(folder + "/DATA");
        std::filesystem::remove(Fmt(0));
        Strings lines = {"[LogTypes]"};
        lines.insert(lines.end(), entries.begin(), entries.end());
        WriteIni(Ini(), lines);

        log.LoadFromFile(folder);
        EXPECT_EQ(log.AudioSettings(0).format(), 17);
        EXPECT_EQ(log.AudioSettings(0).SampleRate(), 44100);
        EXPECT_EQ(log.AudioSettings(0).Channels(), 2);
        EXPECT_EQ(test::ReadFile(Fmt(0)).substr(0, 18),
                  std::string(reinterpret_cast<const char*>(log.AudioSettings(0).lpBuffer()), 18));
        EXPECT_EQ(PassedOverLines(),
                  Strings{"Passed over the format of [LogTypes] AudioSampleRate0, AudioChannels0 "
                          "and AudioFormat0 in " +
                          Ini() + ": it is no format the log can use; " +
                          HumanFormat(44100, 2, 17) + " is used instead"});
    }
}

}  // namespace
}  // namespace corvane
