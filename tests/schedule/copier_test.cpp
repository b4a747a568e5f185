// Tests of the audio file copier on real WAV files: whole and partial copies, appends, PCM and
// IMA ADPCM sources and destinations read back by libsndfile, automatic start, normalising, the
// destination layout, abandoning, and the error codes with their texts.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/lebytes.h"
#include "platform/msgbox.h"
#include "schedule/clsCopyAudioFile.h"
#include "tests/support/audiosignals.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using test::TempDir;

// A decoded file: libsndfile's description of it and its samples as 16-bit values, interleaved by
// channel, so `samples` holds frames x channels values.
struct Wav {
    SF_INFO info{};
    std::vector<int16_t> samples;
};

// Writes interleaved 16-bit samples, which libsndfile converts to the coding named by `format`. It
// returns void because the ASSERT macros leave the function with a bare return; such a failure
// ends only this helper, and the calling test runs on.
void WriteWav(const std::string& path, int format, int rate, int channels,
              const std::vector<int16_t>& samples) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // sf_write_short counts single samples and not frames, which suits an interleaved vector of
    // any channel count.
    ASSERT_EQ(sf_write_short(f, samples.data(), static_cast<sf_count_t>(samples.size())),
              static_cast<sf_count_t>(samples.size()));
    sf_close(f);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A file that will
// not open gives an empty Wav, so later comparisons fail without a null handle being used.
Wav ReadWav(const std::string& path) {
    Wav wav;
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &wav.info);
    EXPECT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    if (f == nullptr) {
        return wav;
    }
    wav.samples.resize(static_cast<size_t>(wav.info.frames * wav.info.channels));
    // Delivers 16-bit samples whatever the coding of the file, which lets the tests compare PCM,
    // 8-bit and ADPCM files in one form.
    sf_read_short(f, wav.samples.data(), static_cast<sf_count_t>(wav.samples.size()));
    sf_close(f);
    return wav;
}

// A sweep at 0.4 of full scale, as 16-bit samples.
std::vector<int16_t> Tone(int rate, int channels, size_t frames) {
    return test::Samples16(test::TonePcm16(static_cast<uint32_t>(rate), channels, frames));
}

// The chunks of a RIFF file below the RIFF chunk: identifier and size, in file order.
std::vector<std::pair<std::string, uint32_t>> Chunks(const std::string& path,
                                                     uint32_t* fact = nullptr) {
    const std::string bytes = test::ReadFile(path);
    std::vector<std::pair<std::string, uint32_t>> chunks;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // The first 12 bytes are the RIFF mark, its size and the WAVE mark. The loop runs only while a
    // whole 8-byte chunk header is left.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = platform::GetLE32(p + at + 4);
        chunks.emplace_back(bytes.substr(at, 4), size);
        // `fact` is left untouched if the file has no such chunk, so callers set it to 0 first.
        if (fact != nullptr && bytes.compare(at, 4, "fact") == 0) {
            *fact = platform::GetLE32(p + at + 8);
        }
        // RIFF pads chunks of odd size to an even length, and the size field leaves the pad byte
        // out: a size of 3 moves on by 8 + 3 + 1 = 12 bytes.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

// The SNR of `decoded` against `reference` (mono) at the best shift either way up to `maxShift`
// frames: a range cut at codec blocks starts a little before or after the time asked for.
double SnrAnyShift(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                   size_t maxShift, size_t start, size_t frames) {
    // The zeros in front turn a search over shifts from 0 to 2 x maxShift into one that reaches
    // both ways. With maxShift 64, a result that is not shifted matches at 64, and 0 and 128 are
    // the limits.
    std::vector<int16_t> padded(maxShift, 0);
    padded.insert(padded.end(), decoded.begin(), decoded.end());
    return test::BestSnrDb(reference, padded, 1, 2 * maxShift, start, frames);
}

// Counts samples and not frames, which is the same for the mono signals it is used on. `from +
// count` must not pass the end, since the iterators are not checked.
std::vector<int16_t> Slice(const std::vector<int16_t>& s, size_t from, size_t count) {
    return {s.begin() + static_cast<std::ptrdiff_t>(from),
            s.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// googletest builds a new fixture object for each test, so every test has its own folder and its
// own record of message boxes.
class Copier : public ::testing::Test {
  protected:
    TempDir dir;
    MsgBoxRecorder boxes;
    std::string Path(const std::string& name) const { return dir.file(name); }
};

TEST_F(Copier, WholePcmCopyIsExactAndFinishedAsSpecified) {
    const std::vector<int16_t> tone = Tone(8000, 2, 16000);
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 8000, 2, tone);
    clsCopyAudioFile copier;
    // Both positions are passed by reference: -1 asks for the start or end of the file, and the
    // call writes back the seconds it used, here 0 and 16000 / 8000 = 2.0.
    double start = -1;
    double end = -1;
    // The three -1 arguments before the positions keep the source's rate and channels and give
    // 16-bit PCM.
    ASSERT_EQ(copier.CopyAudioFile(Path("a.wav"), Path("b.wav"), -1, -1, -1, start, end), 0);
    EXPECT_EQ(start, 0);
    EXPECT_DOUBLE_EQ(end, 2.0);
    EXPECT_EQ(copier.AudioFileName, Path("a.wav"));
    EXPECT_EQ(copier.GetLastErrorDescription(), "No problem");
    const Wav b = ReadWav(Path("b.wav"));
    EXPECT_EQ(b.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(b.info.samplerate, 8000);
    EXPECT_EQ(b.info.channels, 2);
    EXPECT_EQ(b.samples, tone);

    uint32_t fact = 0;
    // The format chunk is 18 bytes: the 16 of a plain PCM description and a 2-byte field for the
    // size of extra data. The data chunk is 16000 frames x 2 channels x 2 bytes = 64000.
    const auto chunks = Chunks(Path("b.wav"), &fact);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0], (std::pair<std::string, uint32_t>{"fmt ", 18}));
    EXPECT_EQ(chunks[1], (std::pair<std::string, uint32_t>{"fact", 4}));
    EXPECT_EQ(chunks[2], (std::pair<std::string, uint32_t>{"data", 64000}));
    // 64000 bytes at 32000 bytes a second are 2 seconds, and 2 x 8000 gives 16000.
    EXPECT_EQ(fact, 16000u) << "data size / average bytes x samples per second";
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Copier, RangesAreCutAtTheirBlocks) {
    const std::vector<int16_t> tone = Tone(8000, 1, 24000);  // 3 seconds
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 8000, 1, tone);
    // Positions become frames by multiplying with 8000: 0.5 to 1.5 is frame 4000 up to 12000, so
    // 8000 frames. An equal start and end is valid and gives an empty file, even at the very end
    // of the source.
    const struct {
        double start, end;
        size_t from, frames;
    } cases[] = {
        {0.5, 1.5, 4000, 8000},  {-1, 1.0, 0, 8000},
        {2.25, -1, 18000, 6000}, {1.0, 1.0, 8000, 0},
        {3.0, 3.0, 24000, 0},    {0.00006, 0.0002, 0, 2},  // 0.48 and 1.6 blocks, rounded
    };
    for (const auto& c : cases) {
        clsCopyAudioFile copier;
        // Copies are needed because the call writes to its arguments and the table is const.
        double start = c.start;
        double end = c.end;
        ASSERT_EQ(copier.CopyAudioFile(Path("a.wav"), Path("b.wav"), -1, -1, -1, start, end), 0)
            << c.start;
        const Wav b = ReadWav(Path("b.wav"));
        EXPECT_EQ(b.samples, Slice(tone, c.from, c.frames)) << c.start << ".." << c.end;
    }
}

TEST_F(Copier, FailuresGiveTheirCodesAndTexts) {
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 8000, 1, Tone(8000, 1, 8000));
    // Carries the RIFF and WAVE marks but no chunks, so it exists and is a file, yet cannot be
    // opened as audio. That separates code -5 from code -1.
    test::WriteFile(Path("text.wav"), "RIFF....WAVEjunk");
    std::filesystem::create_directory(Path("folder"));
    // Every comparison with NaN is false, so a range check that only asked whether the value is
    // too small or too large would let it through.
    const double nan = std::nan("");
    // The source lasts one second, so 1.5 and 1.01 lie past its end. Only -1 means "not given":
    // -0.5 is an error. The destination spelled with "/./" is the source under another path, so
    // comparing the two strings would not find it.
    const struct {
        const char* what;
        std::string src, dst;
        int32_t rate, channels;
        double start, end;
        int32_t code;
        const char* text;
    } cases[] = {
        {"no source", Path("none.wav"), Path("b.wav"), -1, -1, -1, -1, -1,
         "The source file was invalid"},
        {"a folder as source", Path("folder"), Path("b.wav"), -1, -1, -1, -1, -1,
         "The source file was invalid"},
        {"no destination", Path("a.wav"), "", -1, -1, -1, -1, -2,
         "The destination file was invalid"},
        {"the source as destination", Path("a.wav"), dir.path() + "/./a.wav", -1, -1, -1, -1, -2,
         "The destination file was invalid"},
        {"16000 Hz", Path("a.wav"), Path("b.wav"), 16000, -1, -1, -1, -3,
         "The sample rate was invalid"},
        {"3 channels", Path("a.wav"), Path("b.wav"), -1, 3, -1, -1, -4,
         "The number of channels was invalid"},
        {"not a WAV", Path("text.wav"), Path("b.wav"), -1, -1, -1, -1, -5,
         "The source file could not be opened"},
        {"start past the end", Path("a.wav"), Path("b.wav"), -1, -1, 1.5, -1, -6,
         "The Start Position in the source file was invalid"},
        {"negative start", Path("a.wav"), Path("b.wav"), -1, -1, -0.5, -1, -6,
         "The Start Position in the source file was invalid"},
        {"start not a number", Path("a.wav"), Path("b.wav"), -1, -1, nan, -1, -6,
         "The Start Position in the source file was invalid"},
        {"end past the end", Path("a.wav"), Path("b.wav"), -1, -1, 0, 1.01, -7,
         "The End Position in the source file was invalid"},
        {"start after end", Path("a.wav"), Path("b.wav"), -1, -1, 0.6, 0.5, -8,
         "The Start Position was after the End Position"},
        {"a folder as destination", Path("a.wav"), Path("folder"), -1, -1, -1, -1, -10,
         "The destination file could not be created"},
    };
    for (const auto& c : cases) {
        clsCopyAudioFile copier;
        double start = c.start;
        double end = c.end;
        EXPECT_EQ(copier.CopyAudioFile(c.src, c.dst, c.rate, c.channels, -1, start, end), c.code)
            << c.what;
        // The code is both returned and kept, and the description is made from the kept one.
        EXPECT_EQ(copier.LastErrorCode, c.code) << c.what;
        EXPECT_EQ(copier.GetLastErrorDescription(), c.text) << c.what;
    }
    EXPECT_EQ(ReadWav(Path("a.wav")).samples.size(), 8000u) << "the source is untouched";
    clsCopyAudioFile copier;
    // The code is a public field, so an unknown one can be set directly to reach the fallback
    // text.
    copier.LastErrorCode = -42;
    EXPECT_EQ(copier.GetLastErrorDescription(), "Unknown problem, the code was -42");
    // An unknown format tag is the way to -9, the code left out of the table above.
    EXPECT_EQ(copier.CreateAudioFile(Path("c.wav"), 44100, 1, 0x7777), -9) << "unknown codec";
    EXPECT_EQ(copier.GetLastErrorDescription(), "GlideCompress could not load");
}

TEST_F(Copier, ConvertsRateChannelsAndBitsOnTheWay) {
    // Stereo 44.1 kHz to mono 22.05 kHz: half the frames, the tone kept.
    const std::vector<int16_t> stereo = Tone(44100, 2, 44100);
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 44100, 2, stereo);
    clsCopyAudioFile copier;
    double start = -1;
    double end = -1;
    // The last number before the positions is the WAV format tag: 1 is PCM, and 17 in the later
    // tests is IMA ADPCM.
    ASSERT_EQ(copier.CopyAudioFile(Path("a.wav"), Path("b.wav"), 22050, 1, 1, start, end), 0);
    const Wav b = ReadWav(Path("b.wav"));
    EXPECT_EQ(b.info.samplerate, 22050);
    EXPECT_EQ(b.info.channels, 1);
    // The length may differ from the exact half by a few frames after rate conversion, so it is
    // only checked to within 64.
    EXPECT_NEAR(static_cast<double>(b.info.frames), 22050.0, 64.0);

    // 8-bit PCM is read as such, not as 16-bit samples.
    std::vector<int16_t> ramp(8000);
    // Values are whole multiples of 256, from -25600 to 25344, so they survive the trip through 8
    // bits without loss and the copy can be compared for equality.
    for (size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<int16_t>(((static_cast<int>(i) % 200) - 100) * 256);
    }
    WriteWav(Path("u8.wav"), SF_FORMAT_PCM_U8, 8000, 1, ramp);
    // The assignments reset the positions written back by the copy before and still yield the
    // variables themselves, which the reference parameters need.
    ASSERT_EQ(copier.CopyAudioFile(Path("u8.wav"), Path("c.wav"), -1, -1, -1, start = -1, end = -1),
              0);
    const Wav c = ReadWav(Path("c.wav"));
    // An 8-bit source comes out as 16-bit PCM even though no format was asked for.
    EXPECT_EQ(c.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    ASSERT_EQ(c.samples.size(), ramp.size());
    EXPECT_EQ(c.samples, ramp);
}

TEST_F(Copier, ImaAdpcmBothWays) {
    const std::vector<int16_t> tone = Tone(11025, 1, 22050);
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 11025, 1, tone);
    clsCopyAudioFile copier;
    double start = -1;
    double end = -1;
    ASSERT_EQ(copier.CopyAudioFile(Path("a.wav"), Path("ima.wav"), -1, -1, 17, start, end), 0);
    const Wav ima = ReadWav(Path("ima.wav"));
    EXPECT_EQ(ima.info.format, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
    EXPECT_EQ(ima.info.samplerate, 11025);
    // A mono IMA ADPCM block of 256 bytes holds one sample in its 4-byte header and two in each
    // other byte: 1 + 252 x 2 = 505. Only whole blocks are coded, hence the tolerance.
    EXPECT_NEAR(static_cast<double>(ima.info.frames), 22050.0, 505.0) << "within one block";
    // The coding is lossy, so the result is judged by its signal-to-noise ratio at the best small
    // shift and not by equality.
    EXPECT_GT(test::BestSnrDb(tone, ima.samples, 1, 64, 1000, 20000), 20.0);
    uint32_t fact = 0;
    const auto chunks = Chunks(Path("ima.wav"), &fact);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].second, 20u) << "IMA ADPCM format with its two extra bytes";
    const std::string bytes = test::ReadFile(Path("ima.wav"));
    // The average bytes per second stand at offset 28: 12 bytes of RIFF header, 8 of chunk header,
    // then 2 for the tag, 2 for the channels and 4 for the rate.
    const uint32_t avg = platform::GetLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 28);
    // The fact value comes from the data size and the average byte rate, rounded, so it need not
    // equal the frame count that libsndfile reports.
    EXPECT_EQ(fact, static_cast<uint32_t>(std::lround(chunks[2].second * 11025.0 / avg)));

    // Back from IMA ADPCM: one second from the middle, to 16-bit PCM.
    start = 0.5;
    end = 1.5;
    ASSERT_EQ(copier.CopyAudioFile(Path("ima.wav"), Path("back.wav"), -1, -1, 1, start, end), 0);
    const Wav back = ReadWav(Path("back.wav"));
    EXPECT_EQ(back.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_NEAR(static_cast<double>(back.info.frames), 11025.0, 505.0);
    // 0.5 s x 11025 is frame 5512 when cut to a whole number. The search reaches 600 frames either
    // way, more than one block of 505, and the comparison begins at frame 700, past the zeros put
    // in front.
    EXPECT_GT(SnrAnyShift(Slice(tone, 5512, 11025), back.samples, 600, 700, 9000), 20.0);
}

TEST_F(Copier, ImaAdpcmOfAnotherBlockGeometryIsDecodedByItsOwnFormat) {
    // libsndfile writes 44.1 kHz mono IMA ADPCM in blocks of 2048 bytes, the Windows codec in
    // blocks of 1024: the file must be decoded by the format it carries.
    const std::vector<int16_t> tone = Tone(44100, 1, 44100);
    WriteWav(Path("a.wav"), SF_FORMAT_IMA_ADPCM, 44100, 1, tone);
    // The reference is libsndfile's own decoding and not the tone, so the coding loss is in both
    // signals and a much stricter 40 dB can be asked for.
    const Wav reference = ReadWav(Path("a.wav"));
    clsCopyAudioFile copier;
    double start = -1;
    double end = -1;
    ASSERT_EQ(copier.CopyAudioFile(Path("a.wav"), Path("b.wav"), -1, -1, 1, start, end), 0);
    const Wav b = ReadWav(Path("b.wav"));
    EXPECT_GT(test::BestSnrDb(reference.samples, b.samples, 1, 8, 1000, 40000), 40.0);
}

TEST_F(Copier, AppendsRangesOfSeveralSources) {
    const std::vector<int16_t> a = Tone(8000, 1, 16000);
    const std::vector<int16_t> b = Tone(22050, 2, 22050);
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 8000, 1, a);
    WriteWav(Path("b.wav"), SF_FORMAT_PCM_16, 22050, 2, b);

    // Collects the percentages of each append. It is declared before the copier, which is given a
    // pointer to it, so it is destroyed after the copier.
    struct Progress : clsCopyAudioFileEvents {
        std::vector<int16_t> seen;
        void AddAudioFileProgress(int16_t& p) override { seen.push_back(p); }
    } progress;
    clsCopyAudioFile copier(&progress);
    ASSERT_EQ(copier.CreateAudioFile(Path("out.wav"), 8000, 1, 1), 0);
    EXPECT_EQ(copier.AudioFileName, Path("out.wav"));
    double start = 0.25;
    double end = 1.25;
    // Takes frames 2000 up to 10000 of the source, which is what the first slice below compares.
    ASSERT_EQ(copier.AddAudioFile(Path("a.wav"), start, end), 0);
    EXPECT_EQ(copier.AudioFileName, Path("a.wav"));
    ASSERT_FALSE(progress.seen.empty());
    EXPECT_EQ(progress.seen.front(), 0);
    EXPECT_EQ(progress.seen.back(), 100);
    start = -1;
    end = 0.5;
    // Half a second becomes 4000 frames at the destination's rate, whatever the rate of the
    // source.
    ASSERT_EQ(copier.AddAudioFile(Path("b.wav"), start, end), 0);  // resampled and mixed down
    start = 0;
    end = -1;
    ASSERT_EQ(copier.AddAudioFile(Path("a.wav"), start, end), 0);
    // The -1 is replaced by the real end, 16000 / 8000 = 2.0 seconds.
    EXPECT_EQ(end, 2.0);
    copier.FinishDestAudioFile();
    // Finishing clears the name, which until then was that of the file last created or added.
    EXPECT_EQ(copier.AudioFileName, "");

    const Wav out = ReadWav(Path("out.wav"));
    EXPECT_EQ(out.info.samplerate, 8000);
    EXPECT_EQ(out.info.channels, 1);
    ASSERT_NEAR(static_cast<double>(out.info.frames), 8000 + 4000 + 16000, 16.0);
    EXPECT_EQ(Slice(out.samples, 0, 8000), Slice(a, 2000, 8000)) << "same format: exact";
    // Counted from the end, because the resampled part in the middle may be a few frames longer or
    // shorter than 4000.
    EXPECT_EQ(Slice(out.samples, out.samples.size() - 16000, 16000), a);
    uint32_t fact = 0;
    Chunks(Path("out.wav"), &fact);
    // The fact chunk covers all three appended ranges and not just the last.
    EXPECT_EQ(fact, static_cast<uint32_t>(out.info.frames));
}

TEST_F(Copier, AppendsIntoImaAdpcm) {
    const std::vector<int16_t> a = Tone(22050, 1, 22050);
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 22050, 1, a);
    WriteWav(Path("ima.wav"), SF_FORMAT_IMA_ADPCM, 22050, 1, a);
    clsCopyAudioFile copier;
    ASSERT_EQ(copier.CreateAudioFile(Path("out.wav"), 22050, 1, 17), 0);
    double start = 0;
    double end = 0.5;
    ASSERT_EQ(copier.AddAudioFile(Path("a.wav"), start, end), 0);
    start = 0.5;
    end = 1.0;
    // The second half comes from a coded source, so it is decoded and coded again, while the first
    // half comes from PCM.
    ASSERT_EQ(copier.AddAudioFile(Path("ima.wav"), start, end), 0);
    copier.FinishDestAudioFile();
    const Wav out = ReadWav(Path("out.wav"));
    EXPECT_EQ(out.info.format, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
    // A mono block of 512 bytes holds 1 + 508 x 2 = 1017 samples, so this again allows one block.
    EXPECT_NEAR(static_cast<double>(out.info.frames), 22050.0, 1017.0);
    EXPECT_GT(SnrAnyShift(a, out.samples, 64, 500, 10000), 20.0);
    // Frames 12500 to 21500 lie wholly in the second range, which begins near 11025. The wider
    // search of 1100 allows for a source cut at a block of 1017 frames.
    EXPECT_GT(SnrAnyShift(a, out.samples, 1100, 12500, 9000), 20.0) << "the second range";
}

TEST_F(Copier, AddingNeedsADestinationAndAbandoningDeletesIt) {
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 8000, 1, Tone(8000, 1, 8000));
    WriteWav(Path("b.wav"), SF_FORMAT_PCM_16, 8000, 1, Tone(8000, 1, 4000));
    const std::string a = test::ReadFile(Path("a.wav"));
    const std::string b = test::ReadFile(Path("b.wav"));
    clsCopyAudioFile copier;
    double start = -1;
    double end = -1;
    EXPECT_EQ(copier.AddAudioFile(Path("a.wav"), start, end), -2);

    // -1 is refused here although CopyAudioFile accepts it, since a new file has no source to take
    // the rate from.
    const std::pair<int32_t, int32_t> bad[] = {{16000, -3}, {44101, -3}, {-1, -3}};
    for (auto [rate, code] : bad) {
        EXPECT_EQ(copier.CreateAudioFile(Path("out.wav"), rate, 1, 1), code) << rate;
    }
    EXPECT_EQ(copier.CreateAudioFile(Path("out.wav"), 8000, 3, 1), -4);
    EXPECT_EQ(copier.CreateAudioFile(Path("out.wav"), 8000, 0, 1), -4);
    // The settings are refused before a file is made, so nothing is left on the disk.
    EXPECT_FALSE(test::FileExists(Path("out.wav")));

    ASSERT_EQ(copier.CreateAudioFile(Path("out.wav"), 33075, 2, 1), 0);
    EXPECT_EQ(copier.AddAudioFile(Path("out.wav"), start = -1, end = -1), -1)
        << "the destination is no source";
    // The source lasts one second, so an end of 2 is refused. The destination stays open, and the
    // two adds that follow succeed.
    EXPECT_EQ(copier.AddAudioFile(Path("a.wav"), start = 0, end = 2), -7);
    ASSERT_EQ(copier.AddAudioFile(Path("a.wav"), start = -1, end = -1), 0);
    ASSERT_EQ(copier.AddAudioFile(Path("b.wav"), start = -1, end = -1), 0);
    // LastErrorCode can therefore be older than the last call; success has to be read from the
    // return value.
    EXPECT_EQ(copier.LastErrorCode, -7) << "a successful add keeps the last error";
    copier.AbandonDestAudioFile();
    EXPECT_FALSE(test::FileExists(Path("out.wav")));
    EXPECT_EQ(test::ReadFile(Path("a.wav")), a);
    EXPECT_EQ(test::ReadFile(Path("b.wav")), b);
    // After abandoning, the copier is back where it began, and an add fails as it did before the
    // first create.
    EXPECT_EQ(copier.AddAudioFile(Path("a.wav"), start = -1, end = -1), -2);

    // Released with a destination open: the unfinished file goes too.
    {
        clsCopyAudioFile other;
        ASSERT_EQ(other.CreateAudioFile(Path("left.wav"), 8000, 1, 1), 0);
        ASSERT_EQ(other.AddAudioFile(Path("a.wav"), start = -1, end = -1), 0);
        EXPECT_TRUE(test::FileExists(Path("left.wav")));
    }
    EXPECT_FALSE(test::FileExists(Path("left.wav")));
}

TEST_F(Copier, ASecondCreateFinishesTheFirstDestination) {
    const std::vector<int16_t> a = Tone(8000, 1, 8000);
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 8000, 1, a);
    clsCopyAudioFile copier;
    double start = -1;
    double end = -1;
    ASSERT_EQ(copier.CreateAudioFile(Path("one.wav"), 8000, 1, 1), 0);
    ASSERT_EQ(copier.AddAudioFile(Path("a.wav"), start, end), 0);
    // Creating a second file while the first is open closes that one properly and does not abandon
    // it.
    ASSERT_EQ(copier.CreateAudioFile(Path("two.wav"), 8000, 1, 1), 0);
    copier.FinishDestAudioFile();
    EXPECT_EQ(ReadWav(Path("one.wav")).samples, a);
    // A destination that never received audio is still a readable WAV file, with no frames.
    EXPECT_EQ(ReadWav(Path("two.wav")).info.frames, 0);
}

// A mono source whose peak (at the positions the scans look at) is 50 percent.
std::vector<int16_t> HalfScale(size_t frames) {
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i) {
        // Every 24th sample is 16384, half of 32768. The others lie between -16000 and 15999,
        // below that peak: sample 1 is 7919 - 16000 = -8081.
        s[i] = i % 24 == 0 ? int16_t{16384}
                           : static_cast<int16_t>(static_cast<int>(i * 7919 % 32000) - 16000);
    }
    // 48 is a multiple of 24, so the negative peak is also at a scanned position. The vector must
    // be longer than 48 samples.
    s[48] = -16384;
    return s;
}

TEST_F(Copier, NormalisingScalesToTheTargetLevel) {
    const std::vector<int16_t> src = HalfScale(16000);
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 8000, 1, src);
    std::vector<int16_t> doubled(src.size());
    // Doubling the peak of 16384 gives 32768, one too many for 16 bits, so it is clamped to 32767.
    // -16384 becomes -32768 and just fits.
    for (size_t i = 0; i < src.size(); ++i) {
        doubled[i] = static_cast<int16_t>(std::clamp(src[i] * 2, -32768, 32767));
    }
    // Both settings of the switch must give the same samples.
    for (bool sonvel : {false, true}) {
        clsCopyAudioFile copier;
        copier.NormaliseAudio = true;
        copier.NormalisePercentage = 100;
        copier.UseSonvel = sonvel;
        double start = -1;
        double end = -1;
        ASSERT_EQ(copier.CopyAudioFile(Path("a.wav"), Path("b.wav"), -1, -1, -1, start, end), 0);
        EXPECT_EQ(ReadWav(Path("b.wav")).samples, doubled) << "sonvel " << sonvel;
        // The peak is at 50 percent, so a target of 25 halves each sample: the copier can turn the
        // level down as well as up.
        copier.NormalisePercentage = 25;
        ASSERT_EQ(copier.CopyAudioFile(Path("a.wav"), Path("b.wav"), -1, -1, -1, start, end), 0);
        const Wav half = ReadWav(Path("b.wav"));
        ASSERT_EQ(half.samples.size(), src.size());
        EXPECT_EQ(half.samples[0], 8192);
        // Halves go to the even neighbour: -8081 / 2 = -4040.5 becomes -4040.
        EXPECT_EQ(half.samples[1], static_cast<int16_t>(std::lrint(src[1] / 2.0)));
    }
    // A silent source is copied as it is.
    WriteWav(Path("silent.wav"), SF_FORMAT_PCM_16, 8000, 1, std::vector<int16_t>(8000));
    // Silence has a peak of 0, from which no scale factor can be made, so the samples must come
    // through unchanged.
    clsCopyAudioFile copier;
    copier.NormaliseAudio = true;
    copier.NormalisePercentage = 100;
    double start = -1;
    double end = -1;
    ASSERT_EQ(copier.CopyAudioFile(Path("silent.wav"), Path("b.wav"), -1, -1, -1, start, end), 0);
    EXPECT_EQ(ReadWav(Path("b.wav")).samples, std::vector<int16_t>(8000));
}

TEST_F(Copier, AutoTopStartsAtTheFirstLoudSample) {
    // One second of silence, a quiet second (5 percent), then the tone (40 percent).
    std::vector<int16_t> src(8000, 0);
    // 1638 / 32768 is 5 percent: above a threshold of 0 but below one of 20.
    src.insert(src.end(), 8000, 1638);
    const std::vector<int16_t> tone = Tone(8000, 1, 8000);
    src.insert(src.end(), tone.begin(), tone.end());
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 8000, 1, src);
    const struct {
        int16_t threshold;
        bool sonvel;
        size_t firstAtOrAfter;
    } cases[] = {{0, false, 8000}, {0, true, 8000}, {20, false, 16000}, {20, true, 16000}};
    for (const auto& c : cases) {
        clsCopyAudioFile copier;
        copier.AutoTop = true;
        copier.AutoTopThreshold = c.threshold;
        copier.UseSonvel = c.sonvel;
        double start = -1;
        double end = -1;
        ASSERT_EQ(copier.CopyAudioFile(Path("a.wav"), Path("b.wav"), -1, -1, -1, start, end), 0);
        const Wav b = ReadWav(Path("b.wav"));
        // The copy runs to the end of the source, so whatever is missing was cut from the front.
        const size_t skipped = src.size() - b.samples.size();
        EXPECT_GE(skipped, c.firstAtOrAfter) << c.threshold;
        EXPECT_LT(skipped, c.firstAtOrAfter + 24) << "one scan step at most";
        // Together the three checks leave one result for each threshold: the first multiple of 24
        // from 8000 on is 8016, and from 16000 on it is 16008.
        EXPECT_EQ(skipped % 24, 0u) << "cut at a scanned position";
        EXPECT_EQ(b.samples, Slice(src, skipped, b.samples.size()));
    }
    clsCopyAudioFile copier;
    copier.AutoTop = true;
    copier.AutoTopThreshold = 100;  // no sample exceeds it
    double start = -1;
    double end = -1;
    // Finding no loud sample is not an error: the call returns 0 and writes a file whose three
    // chunks are complete and whose data is empty.
    ASSERT_EQ(copier.CopyAudioFile(Path("a.wav"), Path("b.wav"), -1, -1, -1, start, end), 0);
    EXPECT_EQ(ReadWav(Path("b.wav")).info.frames, 0);
    const auto chunks = Chunks(Path("b.wav"));
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[2], (std::pair<std::string, uint32_t>{"data", 0}));
}

TEST_F(Copier, EventsComeInOrderWithRisingPercentages) {
    WriteWav(Path("a.wav"), SF_FORMAT_PCM_16, 8000, 1, HalfScale(80000));  // 10 s: 3 reads
    // Puts all events into one list, so that their order can be checked too. The scan's
    // percentages carry an "s" to tell them from those of the copy.
    struct Log : clsCopyAudioFileEvents {
        std::vector<std::string> events;
        void CopyAudioStart() override { events.push_back("start"); }
        void CopyAudioFileProgress(int16_t& p) override { events.push_back(std::to_string(p)); }
        void CopyAudioEnd() override { events.push_back("end"); }
        void FileScanStart() override { events.push_back("scan"); }
        void ScanningAudioFile(int16_t& p) override { events.push_back("s" + std::to_string(p)); }
        void FileScanEnd() override { events.push_back("scanned"); }
    } log;
    clsCopyAudioFile copier(&log);
    double start = -1;
    double end = -1;
    ASSERT_EQ(copier.CopyAudioFile(Path("a.wav"), Path("b.wav"), -1, -1, -1, start, end), 0);
    // The percentages follow the reads: 40 stands for 4 of the 10 seconds, and the last, shorter
    // read brings it to 100.
    EXPECT_EQ(log.events, (std::vector<std::string>{"start", "40", "80", "100", "end"}))
        << "0 is not raised when no scan ran";
    log.events.clear();
    // Normalising has to know the peak first, so the whole file is scanned before the copy starts,
    // with the same three steps.
    copier.NormaliseAudio = true;
    copier.NormalisePercentage = 50;
    ASSERT_EQ(copier.CopyAudioFile(Path("a.wav"), Path("b.wav"), -1, -1, -1, start, end), 0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"scan", "s0", "s40", "s80", "s100", "scanned",
                                                    "start", "0", "40", "80", "100", "end"}));
}

}  // namespace
}  // namespace corvane
