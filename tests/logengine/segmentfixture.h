// Shared helpers of the segment-file and record-event tests: formats, listeners, file readers.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>

#include <QDir>
#include <QProcess>
#include <cstdint>
#include <string>
#include <vector>

#include "common/clsLogInfo.h"
#include "common/clsQVErr.h"
#include "logengine/clsCvLogAudio.h"
#include "platform/acm.h"
#include "platform/lebytes.h"
#include "platform/waveformat.h"
#include "tests/support/testsupport.h"

namespace corvane::test {

using Bytes = std::vector<uint8_t>;

// A segment position.
inline clsLogInfo At(int32_t day, int16_t hour, int16_t segment) {
    clsLogInfo info;
    info.DaySerial = day;
    info.HourNumber = hour;
    info.SegmentNo = segment;
    return info;
}

// The block the codec layer gives for 16-bit PCM of that rate and channels turned into `tag`.
inline Bytes CodecFormat(uint16_t tag, uint16_t channels, uint32_t rate) {
    Bytes block;
    EXPECT_EQ(platform::acm::SuggestFormat(tag, channels, rate, block), 0);
    return block;
}

inline Bytes Pcm16(uint32_t rate, uint16_t channels) {
    return platform::Pcm16Format(rate, channels).Bytes();
}

inline Bytes Pcm8(uint32_t rate, uint16_t channels) {
    platform::WaveFormatEx f;
    f.wFormatTag = platform::wavetag::PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = channels;
    f.nAvgBytesPerSec = rate * channels;
    f.wBitsPerSample = 8;
    return f.Bytes();
}

inline Bytes FileBytes(const std::string& path) {
    const std::string s = ReadFile(path);
    return Bytes(s.begin(), s.end());
}

inline uint32_t Le32At(const Bytes& b, size_t at) {
    return at + 4 <= b.size() ? platform::GetLE32(&b[at]) : 0xDEADBEEF;
}

inline std::string TextAt(const Bytes& b, size_t at, size_t n = 4) {
    return at + n <= b.size() ? std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                                            b.begin() + static_cast<std::ptrdiff_t>(at + n))
                              : std::string();
}

// What libsndfile, an independent reader, makes of a WAV file.
struct SndView {
    bool opened = false;
    int format = 0;
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
    std::vector<int16_t> samples;
};

inline SndView ReadWithSndfile(const std::string& path) {
    SndView view;
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    if (sf == nullptr) {
        return view;
    }
    view.opened = true;
    view.format = info.format;
    view.rate = info.samplerate;
    view.channels = info.channels;
    view.frames = info.frames;
    view.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_read_short(sf, view.samples.data(), static_cast<sf_count_t>(view.samples.size()));
    sf_close(sf);
    return view;
}

// The MPEG frames (packets) of a file's audio as the ffmpeg command line's prober counts them;
// -1 when it cannot read the file.
inline int64_t MpegFramesByFfprobe(const std::string& path) {
    QProcess probe;
    probe.start("/usr/bin/ffprobe",
                {"-v", "error", "-count_packets", "-select_streams", "a:0", "-show_entries",
                 "stream=nb_read_packets", "-of", "csv=p=0", QString::fromStdString(path)});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) {
        return -1;
    }
    bool ok = false;
    const int64_t packets = probe.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok ? packets : -1;
}

// A segment file's owner: records the reports and answers the buffer multiple.
struct AudioOwner : clsCvLogAudioEvents {
    int16_t multiple = 4;
    int multipleAsked = 0;
    std::vector<clsQVErr> reports;
    void NonFatalError(clsQVErr& warning) override { reports.push_back(warning); }
    void GetBufferReturnMultiple(int16_t& value) override {
        ++multipleAsked;
        value = multiple;
    }
};

// The names in a folder, sorted.
inline std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const QString& n :
         QDir(QString::fromStdString(folder))
             .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        names.push_back(n.toStdString());
    }
    return names;
}

}  // namespace corvane::test
