// Tests of the codec layer: the Windows format blocks it suggests, its texts and format lists,
// and its conversion streams round-tripped and checked with an independent WAV reader.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QProcess>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/acm.h"
#include "platform/acmcodecs.h"
#include "platform/lebytes.h"
#include "platform/mmresult.h"
#include "platform/riff.h"
#include "platform/waveformat.h"
#include "tests/platform/wavfixture.h"
#include "tests/support/audiosignals.h"
#include "tests/support/testsupport.h"

namespace corvane::platform::acm {
namespace {

// Exercises a codec layer from format negotiation to finished WAV files. A tag, channel count and
// rate become a format block here, and that block then goes to the text and list checks or,
// through Convert, to a Stream that codes PCM or decodes it again. Convert prepares one header,
// feeds the input in pieces, carries the unconsumed tail forward and ends with Finish, the order a
// stream needs. One table of codec cases drives the round-trip, the piecewise and the file-writing
// tests, so a changed case affects all three. Results are judged by signal-to-noise ratio, by
// exact sizes and by outside readers.
Bytes Suggested(uint16_t tag, uint16_t channels, uint32_t rate) {
    Bytes block;
    EXPECT_EQ(SuggestFormat(tag, channels, rate, block), 0)
        << tag << " " << channels << " " << rate;
    return block;
}

// Turns a spaced hex text into bytes. Spaces are skipped one at a time, but digits are taken two
// at a time, so they must come in pairs up to the end of the text; an empty text gives no bytes.
Bytes Hex(const char* text) {
    Bytes out;
    for (const char* p = text; *p != 0;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

// ---- Suggestion --------------------------------------------------------------------------------

// The blocks Windows' own codecs give for these conversions of 16-bit PCM.
TEST(AcmSuggest, GivesTheBlocksOfTheWindowsCodecs) {
    // The part of the extension that is the same for each tag 2 case below; only the two bytes put
    // in front of it change with the block size.
    const char* msCoefficients =
        "07 00 00 01 00 00 00 02 00 ff 00 00 00 00 c0 00 40 00 f0 00 00 00 "
        "cc 01 30 ff 88 01 18 ff";
    struct Case {
        uint16_t tag;
        uint32_t rate;
        uint16_t channels;
        // For the block codecs this is rate x block bytes / samples per block, rounded down. IMA
        // ADPCM at 8000 Hz mono has 505 samples in 256 bytes: 8000 x 256 / 505 = 4055.
        uint32_t avg;
        uint16_t blockAlign;
        uint16_t bits;
        std::string extra;
    };
    const std::string ms = std::string(" ") + msCoefficients;
    const Case cases[] = {
        {1, 44100, 2, 176400, 4, 16, ""},
        {1, 8000, 1, 16000, 2, 16, ""},
        {17, 44100, 2, 44251, 2048, 4, "f9 07"},
        {17, 22050, 2, 22201, 1024, 4, "f9 03"},
        {17, 44100, 1, 22125, 1024, 4, "f9 07"},
        {17, 11025, 2, 11177, 512, 4, "f9 01"},
        {17, 22050, 1, 11100, 512, 4, "f9 03"},
        {17, 8000, 2, 8110, 512, 4, "f9 01"},
        {17, 11025, 1, 5588, 256, 4, "f9 01"},
        {17, 8000, 1, 4055, 256, 4, "f9 01"},
        {2, 44100, 2, 44359, 2048, 4, "f4 07" + ms},
        {2, 22050, 2, 22311, 1024, 4, "f4 03" + ms},
        {2, 44100, 1, 22179, 1024, 4, "f4 07" + ms},
        {2, 11025, 2, 11289, 512, 4, "f4 01" + ms},
        {2, 22050, 1, 11155, 512, 4, "f4 03" + ms},
        {2, 8000, 2, 8192, 512, 4, "f4 01" + ms},
        {2, 11025, 1, 5644, 256, 4, "f4 01" + ms},
        {2, 8000, 1, 4096, 256, 4, "f4 01" + ms},
        {49, 44100, 1, 8957, 65, 0, "40 01"},
        {49, 22050, 1, 4478, 65, 0, "40 01"},
        {49, 11025, 1, 2239, 65, 0, "40 01"},
        {49, 8000, 1, 1625, 65, 0, "40 01"},
        {6, 44100, 2, 88200, 2, 8, ""},
        {6, 22050, 1, 22050, 1, 8, ""},
        {6, 8000, 1, 8000, 1, 8, ""},
        {7, 44100, 1, 44100, 1, 8, ""},
        {7, 11025, 2, 22050, 2, 8, ""},
        {7, 8000, 2, 16000, 2, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tag) + " " + std::to_string(c.rate) + " " +
                     std::to_string(c.channels));
        const Bytes block = Suggested(c.tag, c.channels, c.rate);
        const WaveFormatEx h = WaveFormatEx::Read(block);
        EXPECT_EQ(h.wFormatTag, c.tag);
        EXPECT_EQ(h.nChannels, c.channels);
        EXPECT_EQ(h.nSamplesPerSec, c.rate);
        EXPECT_EQ(h.nAvgBytesPerSec, c.avg);
        EXPECT_EQ(h.nBlockAlign, c.blockAlign);
        EXPECT_EQ(h.wBitsPerSample, c.bits);
        const Bytes extra = Hex(c.extra.c_str());
        EXPECT_EQ(h.cbSize, extra.size());
        // The fixed WAVEFORMATEX header is 18 bytes long, so the codec's extension starts there.
        // Comparing up to the end of the block also catches stray bytes behind the extension,
        // which cbSize alone would not show.
        EXPECT_EQ(Bytes(block.begin() + 18, block.end()), extra);
    }
}

// The division is a whole-number one: 48000 / 11025 is 4, so 1024 bytes for mono and 2048 for
// stereo, while 8000 / 11025 is 0 and is raised to one unit of 256. By the same rule 33075 gives
// 768, a size that Stream::Open refuses further down.
TEST(AcmSuggest, AdpcmBlocksGrowWithTheRateAsTheWindowsCodecsDo) {
    // rate / 11025 whole times 256 bytes per channel, at least once.
    const std::pair<uint32_t, uint16_t> mono[] = {
        {8000, 256}, {16000, 256}, {32000, 512}, {48000, 1024}, {96000, 2048}};
    for (auto [rate, align] : mono) {
        for (const uint16_t tag : {wavetag::ImaAdpcm, wavetag::MsAdpcm}) {
            const WaveFormatEx m = WaveFormatEx::Read(Suggested(tag, 1, rate));
            const WaveFormatEx s = WaveFormatEx::Read(Suggested(tag, 2, rate));
            EXPECT_EQ(m.nBlockAlign, align) << rate;
            EXPECT_EQ(s.nBlockAlign, 2 * align) << rate;
        }
    }
}

TEST(AcmSuggest, MpegLayer3GivesTheMpegLayer3WaveFormatBlock) {
    // The bit rate a suggestion picks: rate, mono, stereo.
    const std::tuple<uint32_t, uint32_t, uint32_t> defaults[] = {
        {8000, 16000, 32000},  {11025, 16000, 32000},  {16000, 32000, 56000},
        {22050, 32000, 56000}, {32000, 64000, 128000}, {44100, 64000, 128000},
        {48000, 64000, 128000}};
    for (auto [rate, monoBitrate, stereoBitrate] : defaults) {
        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            SCOPED_TRACE(std::to_string(rate) + " " + std::to_string(channels));
            const uint32_t bitrate = channels == 2 ? stereoBitrate : monoBitrate;
            const Bytes block = Suggested(wavetag::MpegLayer3, channels, rate);
            const WaveFormatEx h = WaveFormatEx::Read(block);
            // The fields checked below are read by byte offset up to byte 29, so a wrong size has
            // to end the test before they are touched.
            ASSERT_EQ(block.size(), 30u);
            EXPECT_EQ(h.nAvgBytesPerSec, bitrate / 8);
            EXPECT_EQ(h.nBlockAlign, 1);
            EXPECT_EQ(h.wBitsPerSample, 0);
            EXPECT_EQ(h.cbSize, 12);
            EXPECT_EQ(GetLE16(&block[18]), 1);   // wID
            EXPECT_EQ(GetLE32(&block[20]), 2u);  // fdwFlags
            // A Layer-3 frame holds 1152 samples from 32 kHz up and 576 below, which is 144 or 72
            // bytes per unit of bit rate / rate. The result is rounded down: 144 x 128000 / 44100
            // gives 417 bytes, without the padding byte that some frames carry.
            const uint32_t perFrame = rate >= 32000 ? 144 : 72;
            EXPECT_EQ(GetLE16(&block[24]), perFrame * bitrate / rate);  // nBlockSize
            EXPECT_EQ(GetLE16(&block[26]), 1);                          // nFramesPerBlock
            EXPECT_EQ(GetLE16(&block[28]), detail::Mp3EncoderDelay(rate, channels, bitrate));
            // The line above compares the block with the layer's own delay function, which would
            // also pass if both gave 0. The decoded audio really is late, so a zero has to fail
            // here.
            EXPECT_GT(GetLE16(&block[28]), 0);
        }
    }
}

TEST(AcmSuggest, MpegLayer3FrameLengthsEqualTheWindowsCodecs) {
    // nBlockSize as the Windows codec gives it: rate, channels, bit rate, bytes.
    const std::tuple<uint32_t, uint16_t, uint32_t, uint16_t> cases[] = {
        {22050, 2, 56000, 182}, {16000, 2, 56000, 252}, {22050, 2, 48000, 156},
        {16000, 2, 40000, 180}, {8000, 2, 32000, 288},  {11025, 2, 32000, 208},
        {22050, 1, 32000, 104}, {16000, 1, 32000, 144}, {11025, 2, 24000, 156},
        {8000, 2, 24000, 216},  {22050, 1, 24000, 78},  {16000, 1, 24000, 108},
        {8000, 1, 8000, 72},    {11025, 1, 16000, 104}, {44100, 2, 128000, 417},
    };
    // SuggestFormat takes no bit rate and so gives one block per rate and channel count. The other
    // bit rates are reached through the format list, where nAvgBytesPerSec x 8 identifies them.
    const std::vector<FormatChoice> list = FormatsOfTag(wavetag::MpegLayer3);
    for (auto [rate, channels, bitrate, blockSize] : cases) {
        const auto found = std::find_if(list.begin(), list.end(), [&](const FormatChoice& f) {
            const WaveFormatEx h = WaveFormatEx::Read(f.block);
            return h.nSamplesPerSec == rate && h.nChannels == channels &&
                   h.nAvgBytesPerSec * 8 == bitrate;
        });
        // Stops before the iterator is dereferenced if the list lacks the format.
        ASSERT_NE(found, list.end()) << rate << " " << bitrate;
        EXPECT_EQ(GetLE16(&found->block[24]), blockSize) << rate << " " << bitrate;
    }
}

TEST(AcmSuggest, MpegLayer2GivesTheMpeg1WaveFormatBlock) {
    const Bytes block = Suggested(wavetag::MpegLayer2, 2, 48000);
    const WaveFormatEx h = WaveFormatEx::Read(block);
    // 18 bytes of header and 22 of MPEG-1 extension; the offsets below rely on this length.
    ASSERT_EQ(block.size(), 40u);
    EXPECT_EQ(h.nAvgBytesPerSec, 24000u);
    EXPECT_EQ(h.nBlockAlign, 576);  // 144 x 192000 / 48000: every frame that long
    EXPECT_EQ(h.wBitsPerSample, 0);
    EXPECT_EQ(GetLE16(&block[18]), 2);        // Layer II
    EXPECT_EQ(GetLE32(&block[20]), 192000u);  // bit rate
    EXPECT_EQ(GetLE16(&block[24]), 1);        // stereo
    EXPECT_EQ(GetLE16(&block[28]), 1);        // no emphasis
    EXPECT_EQ(GetLE16(&block[30]), 0x10);     // MPEG-1
    const Bytes mono = Suggested(wavetag::MpegLayer2, 1, 44100);
    EXPECT_EQ(GetLE16(&mono[12]), 1);  // padded frames at 44.1 kHz: no fixed block
    EXPECT_EQ(GetLE16(&mono[24]), 8);  // single channel
    // The temporary block lives until the end of the whole expression, so a pointer into it is
    // still valid while GetLE16 reads.
    EXPECT_EQ(GetLE16(&Suggested(wavetag::MpegLayer2, 1, 22050)[30]), 0);  // MPEG-2
}

TEST(AcmMpegFrames, GiveTheSamplesBytesAndDelayOfTheFormatsFrames) {
    struct Case {
        uint16_t tag;
        uint16_t channels;
        uint32_t rate;
        uint32_t samples;
        uint32_t bytes;
    };
    for (const Case& c : {Case{wavetag::MpegLayer3, 2, 44100, 1152, 417},
                          Case{wavetag::MpegLayer3, 1, 22050, 576, 104},
                          Case{wavetag::MpegLayer2, 2, 48000, 1152, 576}}) {
        SCOPED_TRACE(std::to_string(c.tag) + " " + std::to_string(c.rate));
        const Bytes block = Suggested(c.tag, c.channels, c.rate);
        MpegFrameGeometry g;
        ASSERT_EQ(GetMpegFrameGeometry(block, g), 0);
        EXPECT_EQ(g.samplesPerFrame, c.samples);
        EXPECT_EQ(g.frameBytes, c.bytes);
        // Only the Layer-3 block has a field for the codec delay. For Layer-2 the geometry reports
        // 0, although its decoded audio may still lag by less than a frame.
        EXPECT_EQ(g.encoderDelay, c.tag == wavetag::MpegLayer3 ? GetLE16(&block[28]) : 0u);
    }
    MpegFrameGeometry g;
    // The two refusals differ: a PCM block is well formed but has no frames, while four bytes are
    // too few to be a format block.
    EXPECT_EQ(GetMpegFrameGeometry(Suggested(wavetag::PCM, 2, 44100), g), mmr::NotPossible);
    EXPECT_EQ(GetMpegFrameGeometry(Bytes(4, 0), g), mmr::InvalidParam);
}

TEST(AcmSuggest, PcmKeepsTheSourceBitsOrTheFixedOnes) {
    Bytes dest(64);
    WaveFormatEx want;
    want.wFormatTag = wavetag::PCM;
    want.nChannels = 1;
    want.nSamplesPerSec = 33075;
    want.wBitsPerSample = 8;
    want.Write(dest);
    const Bytes src = Pcm16Format(44100, 2).Bytes();
    // The destination block is both request and answer. Without kSuggestBitsPerSample the 8 bits
    // asked for are ignored and the 16 bits of the source are used.
    ASSERT_EQ(FormatSuggest(src, dest, kSuggestTagChannelsRate), 0);
    EXPECT_EQ(WaveFormatEx::Read(dest), Pcm16Format(33075, 1));
    // The call above overwrote the request with its answer, so it is written again before the next
    // suggestion.
    want.Write(dest);
    ASSERT_EQ(FormatSuggest(src, dest, kSuggestTagChannelsRate | kSuggestBitsPerSample), 0);
    const WaveFormatEx eight = WaveFormatEx::Read(dest);
    EXPECT_EQ(eight.wBitsPerSample, 8);
    EXPECT_EQ(eight.nBlockAlign, 1);
    EXPECT_EQ(eight.nAvgBytesPerSec, 33075u);
    // From a codec: 16-bit PCM of its rate and channels.
    ASSERT_EQ(FormatSuggest(Suggested(wavetag::Gsm610, 1, 8000), dest, 0), 0);
    EXPECT_EQ(WaveFormatEx::Read(dest), Pcm16Format(8000, 1));
}

TEST(AcmSuggest, RefusesWhatNoCodecGives) {
    struct Case {
        const char* what;
        uint16_t tag;
        uint16_t channels;
        uint32_t rate;
    };
    const Case notPossible[] = {
        {"unknown tag", 0x22, 1, 8000},   {"extensible tag", 0xFFFE, 2, 44100},
        {"GSM in stereo", 49, 2, 8000},   {"MPEG-3 at 96 kHz", 85, 2, 96000},
        {"MPEG-2 at 8 kHz", 80, 1, 8000}, {"three channels", 17, 3, 44100},
        {"rate below 8 kHz", 1, 1, 4000}, {"rate above 96 kHz", 17, 1, 192000},
    };
    for (const Case& c : notPossible) {
        Bytes block;
        EXPECT_EQ(SuggestFormat(c.tag, c.channels, c.rate, block), mmr::NotPossible) << c.what;
        // A refused suggestion must leave no partial block behind that a caller could take for a
        // format.
        EXPECT_TRUE(block.empty()) << c.what;
    }
    const Bytes pcm = Pcm16Format(44100, 2).Bytes();
    Bytes dest(4096);
    WaveFormatEx want;
    want.wFormatTag = wavetag::ImaAdpcm;
    want.nChannels = 1;
    want.nSamplesPerSec = 44100;
    want.Write(dest);
    // The source is stereo PCM and the request is mono IMA ADPCM. A codec step keeps rate and
    // channels, so this needs two conversions, first PCM to PCM and then PCM to the codec.
    EXPECT_EQ(FormatSuggest(pcm, dest, kSuggestTagChannelsRate), mmr::NotPossible)
        << "a codec and a channel change in one step";
    EXPECT_EQ(FormatSuggest(Suggested(17, 2, 44100), dest, kSuggestFormatTag), mmr::NotPossible)
        << "codec to codec";
    EXPECT_EQ(FormatSuggest(pcm, dest, 0x1), mmr::InvalidFlag);
    // One byte too few: the header fits in 18 bytes, but an IMA ADPCM block needs two more for its
    // extension.
    Bytes small(19);
    want.Write(small);
    EXPECT_EQ(FormatSuggest(pcm, small, kSuggestFormatTag), mmr::InvalidParam) << "no room";
    Bytes broken = pcm;
    // The PCM block ends right after this field, so a claimed extension of 4 bytes would be read
    // from beyond its end.
    broken[16] = 4;  // cbSize reaches past the block
    EXPECT_EQ(FormatSuggest(broken, dest, 0), mmr::InvalidParam);
}

// ---- Texts and lists -----------------------------------------------------------------------

TEST(AcmDetails, NamesTagsAndDescribesFormats) {
    const std::map<uint16_t, std::string> names = {
        {1, "PCM"},        {2, "Microsoft ADPCM"}, {6, "CCITT A-Law"},   {7, "CCITT u-Law"},
        {17, "IMA ADPCM"}, {49, "GSM 6.10"},       {80, "MPEG Layer-2"}, {85, "MPEG Layer-3"}};
    const std::vector<FormatTagDetails> tags = FormatTags();
    ASSERT_EQ(tags.size(), names.size());
    EXPECT_EQ(tags.front().tag, 1);
    for (const FormatTagDetails& t : tags) {
        EXPECT_EQ(t.name, names.at(t.tag));
        // 16 bytes is the size of the old PCM format structure, which has no cbSize field and is
        // the smallest form a format can take.
        EXPECT_GE(t.cbFormatSize, 16u);
    }
    FormatTagDetails none;
    EXPECT_EQ(GetFormatTagDetails(0x22, none), mmr::NotPossible);

    // The texts follow the block, not the tag alone: the bit depth is left out where
    // wBitsPerSample is 0, as for GSM, and the MPEG formats open with their bit rate instead.
    const std::pair<Bytes, std::string> texts[] = {
        {Pcm16Format(44100, 2).Bytes(), "44.100 kHz, 16 Bit, Stereo"},
        {Pcm16Format(33075, 1).Bytes(), "33.075 kHz, 16 Bit, Mono"},
        {Suggested(17, 1, 11025), "11.025 kHz, 4 Bit, Mono"},
        {Suggested(2, 2, 8000), "8.000 kHz, 4 Bit, Stereo"},
        {Suggested(6, 1, 8000), "8.000 kHz, 8 Bit, Mono"},
        {Suggested(49, 1, 8000), "8.000 kHz, Mono"},
        {Suggested(85, 2, 44100), "128 kBit/s, 44,100 Hz, Stereo"},
        {Suggested(80, 1, 22050), "32 kBit/s, 22,050 Hz, Mono"},
    };
    for (const auto& [block, text] : texts) {
        std::string got;
        EXPECT_EQ(GetFormatDetails(block, got), 0) << text;
        EXPECT_EQ(got, text);
    }
    // Filled beforehand to show that a failing call leaves the caller's text as it was.
    std::string untouched = "x";
    Bytes odd = Suggested(17, 2, 44100);
    // This is the low byte of nBlockAlign, so 2048 (0x0800) becomes 2049 (0x0801).
    odd[12] = 0x01;  // a block alignment that is no IMA block
    EXPECT_EQ(GetFormatDetails(odd, untouched), mmr::NotPossible);
    EXPECT_EQ(GetFormatDetails(Bytes(10), untouched), mmr::InvalidParam);
    EXPECT_EQ(untouched, "x");
}

TEST(AcmFormatsOfTag, ListsOnlyFormatsThatCanBeRecordedHere) {
    std::map<uint16_t, size_t> counts;
    for (const FormatTagDetails& t : FormatTags()) {
        const std::vector<FormatChoice> list = FormatsOfTag(t.tag);
        counts[t.tag] = list.size();
        for (const FormatChoice& f : list) {
            const WaveFormatEx h = WaveFormatEx::Read(f.block);
            SCOPED_TRACE(t.name + " " + f.text);
            EXPECT_EQ(h.wFormatTag, t.tag);
            // A block is exactly its header and extension, so it can be stored or compared as a
            // whole.
            EXPECT_EQ(f.block.size(), 18u + h.cbSize);
            std::string text;
            EXPECT_EQ(GetFormatDetails(f.block, text), 0);
            EXPECT_EQ(text, f.text);
            // Every choice can be recorded: a stream from PCM of its rate and channels opens.
            const Bytes pcm = Pcm16Format(h.nSamplesPerSec, h.nChannels).Bytes();
            // The source PCM has the same rate and channels because Open refuses a codec step that
            // changes either. A listed format that no stream can produce, such as IMA ADPCM with
            // 768-byte blocks, would fail here.
            std::unique_ptr<Stream> s;
            EXPECT_EQ(Stream::Open(pcm, f.block, s), 0);
        }
    }
    EXPECT_EQ(counts[wavetag::PCM], 8u * 2 * 2);  // rates x bits x channels
    EXPECT_EQ(counts[wavetag::ImaAdpcm], 8u * 2);
    EXPECT_EQ(counts[wavetag::Gsm610], 8u);  // mono only
    // Layer-3 adds many bit rates to each rate and channel count, so a lower limit is checked
    // instead of a product.
    EXPECT_GT(counts[wavetag::MpegLayer3], 100u);
    EXPECT_TRUE(FormatsOfTag(0x22).empty());
}

// ---- Streams -------------------------------------------------------------------------------

// Runs a whole conversion the way a caller does: pieces of `piece` bytes, the unconsumed tail
// carried in front of the next piece, output areas of `capacity` bytes (0: the stream's own
// estimate), Finish with the last tail. Checks every call's output against the estimate.
Bytes Convert(const Bytes& srcFormat, const Bytes& dstFormat, const Bytes& input, size_t piece,
              uint32_t capacity = 0, int32_t* finishRc = nullptr) {
    std::unique_ptr<Stream> s;
    EXPECT_EQ(Stream::Open(srcFormat, dstFormat, s), 0);
    // The checks in this function do not end the caller's test, since a function that returns a
    // value cannot use ASSERT. An empty result then fails the caller's own comparison.
    if (!s) {
        return {};
    }
    const uint32_t block = s->SourceBlockBytes();
    // The tail left by a call is shorter than one source block, so a buffer of one piece and one
    // block holds the tail with the next piece behind it.
    Bytes src(piece + block);
    uint32_t estimate = 0;
    // Sized for the longest source a call can have, so that one output area serves the whole run,
    // including the calls with less input.
    EXPECT_EQ(s->Size(static_cast<uint32_t>(src.size()), estimate, kSizeSource), 0);
    Bytes dst(capacity != 0 ? capacity : estimate);
    StreamHeader h;
    h.pbSrc = src.data();
    h.cbSrcLength = static_cast<uint32_t>(src.size());
    h.pbDst = dst.data();
    h.cbDstLength = static_cast<uint32_t>(dst.size());
    // The header is prepared once with the full lengths. Later calls may lower cbSrcLength, but a
    // value above the prepared one is refused.
    EXPECT_EQ(s->PrepareHeader(h), 0);
    Bytes out;
    size_t tail = 0;
    for (size_t at = 0; at < input.size(); at += piece) {
        const size_t n = std::min(piece, input.size() - at);
        std::memcpy(src.data() + tail, input.data() + at, n);
        h.cbSrcLength = static_cast<uint32_t>(tail + n);
        // Block alignment makes the stream take whole blocks and leave the rest to the caller.
        // With kConvertEnd set as well, the partial block is still handed back and not padded;
        // padding is left to Finish.
        EXPECT_EQ(s->Convert(h, kConvertBlockAlign | kConvertEnd), 0);
        uint32_t bound = 0;
        s->Size(h.cbSrcLength, bound, kSizeSource);
        // With a fixed output area this check is left out, because output that did not fit can
        // then come out of a later call with less input.
        if (capacity == 0) {
            EXPECT_LE(h.cbDstLengthUsed, bound) << "estimate too small for " << h.cbSrcLength;
        }
        out.insert(out.end(), dst.begin(), dst.begin() + h.cbDstLengthUsed);
        tail = h.cbSrcLength - h.cbSrcLengthUsed;
        // This must hold even when the output area is too small: the stream takes its input anyway
        // and keeps the output that did not fit for later. If the tail reached a block, the next
        // piece could run past the end of the source buffer.
        EXPECT_LT(tail, block);
        // Source and destination can overlap when little was consumed, which memcpy does not
        // allow.
        std::memmove(src.data(), src.data() + h.cbSrcLengthUsed, tail);
    }
    // UnprepareHeader refuses a header whose length differs from the prepared one, and the loop
    // has changed it.
    h.cbSrcLength = static_cast<uint32_t>(src.size());
    EXPECT_EQ(s->UnprepareHeader(h), 0);
    // Finish appends to the output already gathered: the last partial block, padded where the
    // codec needs whole ones, and whatever the stream still holds. It is called even with an empty
    // tail, since held output would be lost otherwise.
    const int32_t rc = s->Finish(std::span<const uint8_t>(src.data(), tail), out);
    if (finishRc != nullptr) {
        *finishRc = rc;
    } else {
        EXPECT_EQ(rc, 0);
    }
    return out;
}

// The bound differs per case because the loss depends on codec, rate and channels. It applies to
// audio decoded here and also to the files that libsndfile decodes, so raising one tightens both
// tests.
struct CodecCase {
    uint16_t tag;
    uint32_t rate;
    uint16_t channels;
    double minSnrDb;  // of the decoded tone against the original
};

const CodecCase kCodecCases[] = {
    {wavetag::ImaAdpcm, 44100, 2, 35},   {wavetag::ImaAdpcm, 11025, 1, 25},
    {wavetag::ImaAdpcm, 8000, 1, 24},    {wavetag::MsAdpcm, 22050, 2, 30},
    {wavetag::MsAdpcm, 8000, 1, 25},     {wavetag::ALaw, 8000, 1, 35},
    {wavetag::MuLaw, 44100, 2, 35},      {wavetag::Gsm610, 8000, 1, 24},
    {wavetag::Gsm610, 22050, 1, 24},     {wavetag::MpegLayer3, 44100, 2, 22},
    {wavetag::MpegLayer3, 22050, 1, 22}, {wavetag::MpegLayer3, 8000, 1, 22},
    {wavetag::MpegLayer2, 48000, 2, 30}, {wavetag::MpegLayer2, 22050, 1, 16},
};

std::string Name(const CodecCase& c) {
    return std::to_string(c.tag) + "/" + std::to_string(c.rate) + "/" + std::to_string(c.channels);
}

TEST(AcmStream, RoundTripsEveryCodecWithTheErrorBounded) {
    for (const CodecCase& c : kCodecCases) {
        SCOPED_TRACE(Name(c));
        const size_t frames = c.rate * 3 / 2;
        const Bytes pcmFormat = Pcm16Format(c.rate, c.channels).Bytes();
        const Bytes codecFormat = Suggested(c.tag, c.channels, c.rate);
        const Bytes pcm = test::TonePcm16(c.rate, c.channels, frames);
        // A quarter of a second per piece. At 22050 Hz mono that is 11025 bytes, which splits a
        // sample, so the odd byte has to travel in the tail.
        const Bytes coded = Convert(pcmFormat, codecFormat, pcm, c.rate * 2u * c.channels / 4);
        const WaveFormatEx h = WaveFormatEx::Read(codecFormat);
        // Formats with a block alignment of 1 have no block to be whole, so there is nothing to
        // check for them.
        if (h.nBlockAlign > 1) {
            EXPECT_EQ(coded.size() % h.nBlockAlign, 0u);
        }
        // An odd piece size that matches no codec block, so that the decoder is fed across block
        // borders too.
        const Bytes back = Convert(codecFormat, pcmFormat, coded, 3001);
        const auto ref = test::Samples16(pcm);
        const auto dec = test::Samples16(back);
        // Padding may make the decoded audio longer than the source, but a shorter result means
        // that samples were dropped at a piece border or at the end.
        EXPECT_GE(dec.size(), ref.size()) << "audio lost";
        size_t lag = 0;
        // Lags up to 2500 frames are tried and the best is kept. The compared stretch stops 4000
        // frames before the end, which leaves room for the delayed audio and keeps the padding out
        // of the measurement.
        const double snr = test::BestSnrDb(ref, dec, c.channels, 2500, 0, frames - 4000, &lag);
        EXPECT_GE(snr, c.minSnrDb) << "lag " << lag;
        // The block codecs keep every sample in place; MPEG Layer-3 delays by the codec delay
        // its format block states, Layer-2 by less than one frame.
        if (c.tag == wavetag::MpegLayer3) {
            EXPECT_EQ(lag, GetLE16(&codecFormat[28]));
        } else if (c.tag == wavetag::MpegLayer2) {
            EXPECT_LT(lag, 1152u);
        } else {
            EXPECT_EQ(lag, 0u);
        }
    }
}

TEST(AcmStream, PiecesGiveTheSameOutputAsOneCall) {
    for (const CodecCase& c : kCodecCases) {
        SCOPED_TRACE(Name(c));
        const Bytes pcmFormat = Pcm16Format(c.rate, c.channels).Bytes();
        const Bytes codecFormat = Suggested(c.tag, c.channels, c.rate);
        // The 77 extra frames make the end fall inside a block, so the padding by Finish is
        // compared as well.
        const Bytes pcm = test::TonePcm16(c.rate, c.channels, c.rate * 5 + 77);
        const Bytes whole = Convert(pcmFormat, codecFormat, pcm, pcm.size());
        const size_t twoSeconds = c.rate * 2u * 2 * c.channels;
        EXPECT_EQ(Convert(pcmFormat, codecFormat, pcm, twoSeconds), whole) << "2-second pieces";
        // A piece can be shorter than a block. For IMA ADPCM at 8000 Hz mono a block takes 1010
        // bytes, so the first 1001 come back whole as the tail and nothing is written until the
        // second call.
        EXPECT_EQ(Convert(pcmFormat, codecFormat, pcm, 1001), whole) << "odd pieces";
        // With 97 bytes of room per call most output has to wait inside the stream. It must come
        // out later in the same order, without loss or repetition.
        EXPECT_EQ(Convert(pcmFormat, codecFormat, pcm, twoSeconds, 97), whole)
            << "output areas smaller than the output";
        // And back again.
        const Bytes decoded = Convert(codecFormat, pcmFormat, whole, whole.size());
        EXPECT_EQ(Convert(codecFormat, pcmFormat, whole, 777), decoded);
    }
}

TEST(AcmStream, ConvertsPcmRatesChannelsAndBits) {
    const uint32_t rates[] = {8000, 11025, 22050, 33075, 44100, 48000, 96000};
    for (const uint32_t from : rates) {
        for (const uint32_t to : {8000u, 33075u, 44100u, 96000u}) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            const size_t frames = from;  // one second
            const Bytes pcm = test::TonePcm16(from, 1, frames);
            // The piece is `from` bytes, half a second of mono audio. At 11025 and 33075 Hz that
            // number is odd and cuts through a sample, which the resampler must not notice.
            const Bytes out =
                Convert(Pcm16Format(from, 1).Bytes(), Pcm16Format(to, 1).Bytes(), pcm, from);
            const double seconds = static_cast<double>(out.size()) / 2 / to;
            // Two milliseconds of tolerance, 16 samples at 8000 Hz, covers the rounding of the
            // length and the filter's ends but not a lost piece.
            EXPECT_NEAR(seconds, 1.0, 0.002);
            // The same sweep made at the new rate, to within the resampler's small delay.
            const auto expected = test::Samples16(test::TonePcm16(to, 1, to));
            // Comparison starts at frame 100 and covers nine tenths of the second, so the edges of
            // the filter do not count, and lags of up to 64 frames are allowed for.
            EXPECT_GE(test::BestSnrDb(expected, test::Samples16(out), 1, 64, 100, to * 9 / 10), 30);
        }
    }
    // Two channels to one by averaging, one to two by copying, 16 bits to 8 and back.
    Bytes stereo;
    // Builds little-endian stereo frames with 1000 on the left and 3000 on the right, so a mono
    // sample must be (1000 + 3000) / 2 = 2000. Taking one channel, or adding without halving,
    // would give a different number.
    for (int i = 0; i < 4000; ++i) {
        for (const int16_t v : {int16_t{1000}, int16_t{3000}}) {
            stereo.push_back(static_cast<uint8_t>(v & 0xFF));
            stereo.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    const auto mono = test::Samples16(
        Convert(Pcm16Format(8000, 2).Bytes(), Pcm16Format(8000, 1).Bytes(), stereo, 999));
    ASSERT_EQ(mono.size(), 4000u);
    EXPECT_EQ(mono[1234], 2000);
    // The first 4000 bytes are read as 2000 mono samples that alternate between 1000 and 3000, and
    // each becomes a pair. Entries 10 and 11 are the two channels of frame 5; a pairing that is
    // off by one would make them differ.
    const auto twice =
        test::Samples16(Convert(Pcm16Format(8000, 1).Bytes(), Pcm16Format(8000, 2).Bytes(),
                                Bytes(stereo.begin(), stereo.begin() + 4000), 1000));
    ASSERT_EQ(twice.size(), 4000u);
    EXPECT_EQ(twice[10], twice[11]);
    WaveFormatEx eight = Pcm16Format(8000, 1);
    // Alignment and byte rate depend on the bit depth and must change with it: one channel of one
    // byte gives 1 byte a frame and 8000 bytes a second.
    eight.wBitsPerSample = 8;
    eight.nBlockAlign = 1;
    eight.nAvgBytesPerSec = 8000;
    const Bytes tone = test::TonePcm16(8000, 1, 8000);
    const Bytes small = Convert(Pcm16Format(8000, 1).Bytes(), eight.Bytes(), tone, 1000);
    ASSERT_EQ(small.size(), 8000u);
    const Bytes back = Convert(eight.Bytes(), Pcm16Format(8000, 1).Bytes(), small, 333);
    EXPECT_GE(test::SnrDb(test::Samples16(tone), test::Samples16(back), 1, 0, 0, 7000), 35);
}

TEST(AcmStream, KeepsAFirstCallShorterThanABlockAsTheTail) {
    const Bytes pcmFormat = Pcm16Format(8000, 1).Bytes();
    const Bytes ima = Suggested(wavetag::ImaAdpcm, 1, 8000);
    std::unique_ptr<Stream> s;
    ASSERT_EQ(Stream::Open(pcmFormat, ima, s), 0);
    // A 256-byte mono block has a 4-byte header that carries the first sample, then 252 bytes of
    // two samples each: 1 + 504 = 505 samples, or 1010 bytes of PCM.
    EXPECT_EQ(s->SourceBlockBytes(), 505u * 2);
    Bytes src = test::TonePcm16(8000, 1, 1000);
    Bytes dst(4096);
    StreamHeader h;
    h.pbSrc = src.data();
    h.cbSrcLength = 2000;
    h.pbDst = dst.data();
    h.cbDstLength = 4096;
    ASSERT_EQ(s->PrepareHeader(h), 0);
    h.cbSrcLength = 1000;  // fewer than 505 samples
    ASSERT_EQ(s->Convert(h, kConvertBlockAlign | kConvertEnd), 0);
    // Nothing is consumed and nothing is kept inside the stream, so the caller has to present the
    // same bytes again with more behind them.
    EXPECT_EQ(h.cbSrcLengthUsed, 0u);
    EXPECT_EQ(h.cbDstLengthUsed, 0u);
    h.cbSrcLength = 2000;  // the same bytes again and more: one block now
    ASSERT_EQ(s->Convert(h, kConvertBlockAlign | kConvertEnd), 0);
    // One block of the 2000 bytes is used. The other 990 are 20 bytes short of a second block and
    // stay with the caller.
    EXPECT_EQ(h.cbSrcLengthUsed, 1010u);
    EXPECT_EQ(h.cbDstLengthUsed, 256u);

    // A decoder consumes whole blocks only; the remainder stays with the caller.
    std::unique_ptr<Stream> d;
    ASSERT_EQ(Stream::Open(ima, pcmFormat, d), 0);
    Bytes coded(256 * 3 + 100, 0);
    // Room for four blocks, so the three that come out are set by the input and not by a full
    // output area.
    Bytes pcm(505 * 2 * 4);
    StreamHeader g;
    g.pbSrc = coded.data();
    g.cbSrcLength = static_cast<uint32_t>(coded.size());
    g.pbDst = pcm.data();
    g.cbDstLength = static_cast<uint32_t>(pcm.size());
    ASSERT_EQ(d->PrepareHeader(g), 0);
    ASSERT_EQ(d->Convert(g, kConvertBlockAlign | kConvertEnd), 0);
    // Of the 868 bytes given, 768 are whole blocks. The last 100 must not be decoded as a short
    // block.
    EXPECT_EQ(g.cbSrcLengthUsed, 256u * 3);
    EXPECT_EQ(g.cbDstLengthUsed, 505u * 2 * 3);
}

TEST(AcmStream, FinishPadsTheLastPcmToAWholeBlock) {
    const Bytes pcmFormat = Pcm16Format(8000, 1).Bytes();
    const Bytes ima = Suggested(wavetag::ImaAdpcm, 1, 8000);
    const Bytes pcm = test::TonePcm16(8000, 1, 505 * 3 + 10);  // ten samples past three blocks
    // All 3050 bytes go in with one call. Three blocks take 3030 of them, and the 20 bytes left
    // reach the codec through Finish.
    const Bytes coded = Convert(pcmFormat, ima, pcm, 4000);
    EXPECT_EQ(coded.size(), 256u * 4);
    const auto back = test::Samples16(Convert(ima, pcmFormat, coded, 4000));
    // Decoding returns the pad too: 10 real samples and 495 of padding in the fourth block. A
    // format block cannot tell them apart, so the true length has to be stored elsewhere, as the
    // WAV files below do.
    ASSERT_EQ(back.size(), 505u * 4);
    EXPECT_EQ(back[505 * 4 - 1], 0) << "the pad is silence";
}

TEST(AcmStream, DamagedInputKeepsItsTimeAndTheAudioBehindIt) {
    // Noise where coded audio should be, then good audio: the stream goes on, the noise keeps its
    // length (as silence where the decoder refuses it) and the good audio decodes behind it.
    Bytes noise(8192);
    // A fixed formula instead of a random generator, so that the damaged bytes are the same on
    // each run and a failure can be repeated.
    for (size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    }
    for (const uint16_t tag : {wavetag::ImaAdpcm, wavetag::MsAdpcm, wavetag::Gsm610}) {
        SCOPED_TRACE(tag);
        // GSM 6.10 has no stereo form here, so it is tested in mono at its usual rate.
        const uint16_t channels = tag == wavetag::Gsm610 ? 1 : 2;
        const uint32_t rate = tag == wavetag::Gsm610 ? 8000 : 48000;
        const Bytes format = Suggested(tag, channels, rate);
        const Bytes pcmFormat = Pcm16Format(rate, channels).Bytes();
        const WaveFormatEx h = WaveFormatEx::Read(format);
        // The noise is cut to whole blocks so that the good audio starts on a block border, since
        // these codecs have no marker to find one again. For GSM, 8192 / 65 gives 126 blocks, or
        // 8190 bytes.
        const size_t blocks = noise.size() / h.nBlockAlign;
        Bytes coded(noise.begin(),
                    noise.begin() + static_cast<std::ptrdiff_t>(blocks * h.nBlockAlign));
        const Bytes pcm = test::TonePcm16(rate, channels, rate);
        const Bytes good = Convert(pcmFormat, format, pcm, 20000);
        coded.insert(coded.end(), good.begin(), good.end());
        const auto decoded = test::Samples16(Convert(format, pcmFormat, coded, 4096));
        const auto clean = test::Samples16(Convert(format, pcmFormat, good, 4096));
        // Bytes 18 and 19 of these formats hold the samples per block and channel. A decoder that
        // skipped a bad block would shift everything after it, which the exact size check below
        // would show.
        const size_t noiseSamples = blocks * GetLE16(&format[18]) * channels;
        ASSERT_EQ(decoded.size(), noiseSamples + clean.size());
        const std::vector<int16_t> behind(
            decoded.begin() + static_cast<std::ptrdiff_t>(noiseSamples), decoded.end());
        // The decoder's state after noise settles within a few blocks (GSM) or at once (ADPCM).
        EXPECT_GE(test::SnrDb(clean, behind, channels, 0, rate / 2, rate / 2 - 1000), 40);
    }
    // MPEG frames carry their own sync pattern, so the noise is not cut to a frame length here;
    // the decoder has to find the first good frame by itself.
    for (const uint16_t tag : {wavetag::MpegLayer3, wavetag::MpegLayer2}) {
        SCOPED_TRACE(tag);
        const Bytes format = Suggested(tag, 2, 48000);
        const Bytes pcmFormat = Pcm16Format(48000, 2).Bytes();
        const Bytes pcm = test::TonePcm16(48000, 2, 48000);
        Bytes coded = noise;
        const Bytes good = Convert(pcmFormat, format, pcm, 20000);
        coded.insert(coded.end(), good.begin(), good.end());
        const auto decoded = test::Samples16(Convert(format, pcmFormat, coded, 4096));
        const auto clean = test::Samples16(Convert(format, pcmFormat, good, 4096));
        // 2 frames x 1152 samples x 2 channels. How much sound the noise yields depends on what
        // the decoder takes for frames, so there is a lower limit but no exact size.
        ASSERT_GE(decoded.size(), clean.size() - 2 * 1152 * 2) << "at most a frame or two lost";
        // The end of the good audio, aligned from the end of both.
        const size_t tail = 20000;
        // The length in front of the good audio is unknown, but both runs end with the same coded
        // bytes, so their last samples correspond.
        const std::vector<int16_t> a(clean.end() - tail, clean.end());
        const std::vector<int16_t> b(decoded.end() - tail, decoded.end());
        EXPECT_GE(test::SnrDb(a, b, 2, 0, 0, tail / 2 - 10), 40);
    }
}

TEST(AcmStream, RefusesPairsItCannotConvert) {
    const Bytes pcm44 = Pcm16Format(44100, 2).Bytes();
    struct Case {
        const char* what;
        Bytes src;
        Bytes dst;
        int32_t rc;
    };
    Bytes unknown = pcm44;
    // The low byte of the tag is changed and the rest stays a correct PCM block, so the tag alone
    // is the reason for the refusal.
    unknown[0] = 0x22;
    Bytes pcm24 = pcm44;
    pcm24[14] = 24;
    // Two channels of three bytes make 6 bytes a frame. With the alignment raised to match, the
    // block is refused for its depth and not for a mismatch of the two fields.
    pcm24[12] = 6;
    Bytes broken = pcm44;
    // Claims an extension of 200 bytes that is not there. This is a malformed block and gives
    // InvalidParam, while a readable but unsupported format gives NotPossible.
    broken[16] = 200;
    // SuggestFormat does give this block, so a successful suggestion is no promise that a stream
    // can be opened with it.
    Bytes ima33075 = Suggested(wavetag::ImaAdpcm, 1, 33075);  // 768-byte blocks
    const Case cases[] = {
        {"unknown tag", pcm44, unknown, mmr::NotPossible},
        {"unknown source tag", unknown, pcm44, mmr::NotPossible},
        {"codec with a rate change", pcm44, Suggested(17, 2, 22050), mmr::NotPossible},
        {"codec with a channel change", pcm44, Suggested(17, 1, 44100), mmr::NotPossible},
        {"codec to codec", Suggested(17, 2, 44100), Suggested(85, 2, 44100), mmr::NotPossible},
        {"24-bit PCM", pcm24, pcm44, mmr::NotPossible},
        {"PCM at 4 kHz", Pcm16Format(4000, 1).Bytes(), pcm44, mmr::NotPossible},
        {"a block too short", broken, pcm44, mmr::InvalidParam},
        {"IMA blocks of 768 bytes", Pcm16Format(33075, 1).Bytes(), ima33075, mmr::NotPossible},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Stream> s;
        EXPECT_EQ(Stream::Open(c.src, c.dst, s), c.rc) << c.what;
        // No half-built stream may be handed out with an error code.
        EXPECT_EQ(s, nullptr) << c.what;
    }
}

TEST(AcmStream, HeadersMustBePreparedAndAFinishedStreamConvertsNoMore) {
    std::unique_ptr<Stream> s;
    ASSERT_EQ(Stream::Open(Pcm16Format(8000, 1).Bytes(), Suggested(6, 1, 8000), s), 0);
    Bytes src(100, 0);
    Bytes dst(100);
    StreamHeader h;
    h.pbSrc = src.data();
    h.cbSrcLength = 100;
    h.pbDst = dst.data();
    h.cbDstLength = 100;
    EXPECT_EQ(s->Convert(h, kConvertBlockAlign), mmr::Unprepared);
    EXPECT_EQ(s->UnprepareHeader(h), mmr::Unprepared);
    StreamHeader empty;
    EXPECT_EQ(s->PrepareHeader(empty), mmr::InvalidParam);
    ASSERT_EQ(s->PrepareHeader(h), 0);
    // The header is prepared by now, so the unknown flag is the one thing left to refuse.
    EXPECT_EQ(s->Convert(h, 0x100), mmr::InvalidFlag);
    h.cbSrcLength = 101;
    EXPECT_EQ(s->Convert(h, kConvertBlockAlign), mmr::InvalidParam) << "more than prepared";
    // Unpreparing needs the very length that was prepared, while converting accepts a shorter one.
    EXPECT_EQ(s->UnprepareHeader(h), mmr::InvalidParam) << "not as prepared";
    h.cbSrcLength = 100;
    ASSERT_EQ(s->Convert(h, kConvertBlockAlign), 0);
    // 100 bytes are 50 samples of 16-bit PCM.
    EXPECT_EQ(h.cbDstLengthUsed, 50u);  // A-law: one byte a sample
    ASSERT_EQ(s->UnprepareHeader(h), 0);
    Bytes rest;
    EXPECT_EQ(s->Finish({}, rest), 0);
    // Finish ends the stream for good, and even an empty second call is refused.
    EXPECT_EQ(s->Finish({}, rest), mmr::InvalidHandle);
    // The header is prepared again so that the refusal below comes from the finished stream and
    // not from an unprepared header.
    EXPECT_EQ(s->PrepareHeader(h), 0);
    EXPECT_EQ(s->Convert(h, kConvertBlockAlign), mmr::InvalidHandle);
}

// ---- Files other programs read and write ----------------------------------------------------

int SndfileSubtype(uint16_t tag) {
    // Maps a format tag to the subtype libsndfile reports for it, so that a file can be checked
    // for its codec as well as its sound. Tags without a case, PCM among them, count as 16-bit
    // PCM.
    switch (tag) {
        case wavetag::ImaAdpcm:
            return SF_FORMAT_IMA_ADPCM;
        case wavetag::MsAdpcm:
            return SF_FORMAT_MS_ADPCM;
        case wavetag::ALaw:
            return SF_FORMAT_ALAW;
        case wavetag::MuLaw:
            return SF_FORMAT_ULAW;
        case wavetag::Gsm610:
            return SF_FORMAT_GSM610;
        case wavetag::MpegLayer2:
            return SF_FORMAT_MPEG_LAYER_II;
        case wavetag::MpegLayer3:
            return SF_FORMAT_MPEG_LAYER_III;
        default:
            return SF_FORMAT_PCM_16;
    }
}

// What the ffprobe command line sees in a file: codec, rate, channels and duration.
void ExpectProbe(const std::string& path, const std::string& codec, uint32_t rate,
                 uint16_t channels, size_t frames) {
    QProcess probe;
    probe.start("/usr/bin/ffprobe",
                {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels,duration",
                 "-of", "default=nw=1", QString::fromStdString(path)});
    // False if ffprobe could not be started or ran for more than 30 seconds. ASSERT leaves this
    // function only; the calling test goes on with its next case.
    ASSERT_TRUE(probe.waitForFinished(30000));
    const std::string out = probe.readAllStandardOutput().toStdString();
    // The output has one key=value pair per line. Searching with the line end included keeps a
    // value from matching the start of a longer one, such as 1 in 16.
    EXPECT_NE(out.find("codec_name=" + codec + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("sample_rate=" + std::to_string(rate) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("channels=" + std::to_string(channels) + "\n"), std::string::npos) << out;
    const size_t at = out.find("duration=");
    ASSERT_NE(at, std::string::npos) << out;
    // Skips the nine characters of "duration="; std::stod stops by itself at the end of the line.
    const double seconds = std::stod(out.substr(at + 9));
    EXPECT_GE(seconds, static_cast<double>(frames) / rate);
    // Whole frames and the codec's delay lengthen the stream, by three frames of 1152 samples at
    // most.
    EXPECT_LE(seconds, static_cast<double>(frames + 3 * 1152) / rate);
}

TEST(AcmFiles, WavFilesWrittenHereAreReadByAnIndependentReader) {
    test::TempDir dir;
    for (const CodecCase& c : kCodecCases) {
        SCOPED_TRACE(Name(c));
        const size_t frames = c.rate * 2;
        const Bytes pcm = test::TonePcm16(c.rate, c.channels, frames);
        const Bytes format = Suggested(c.tag, c.channels, c.rate);
        const Bytes coded = Convert(Pcm16Format(c.rate, c.channels).Bytes(), format, pcm, 20000);
        const std::string file =
            dir.file("w" + std::to_string(c.tag) + "_" + std::to_string(c.rate) + "_" +
                     std::to_string(c.channels) + ".wav");
        // The file gets the true number of frames as well as the coded bytes, since padding makes
        // the coded data longer than the recording.
        WriteWav(file, format, coded, static_cast<uint32_t>(frames));

        SF_INFO info{};
        SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
        // libsndfile can be built without support for Layer-2. That codec alone falls back to
        // ffprobe, which checks the header values but not the sound; for the others a failed open
        // fails the test.
        if (sf == nullptr && c.tag == wavetag::MpegLayer2) {
            ExpectProbe(file, "mp2", c.rate, c.channels, frames);  // not read by this reader
            continue;
        }
        ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
        EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SndfileSubtype(c.tag));
        EXPECT_EQ(info.samplerate, static_cast<int>(c.rate));
        EXPECT_EQ(info.channels, c.channels);
        // The length: the true count where the reader takes the fact chunk, else whole blocks.
        EXPECT_GE(info.frames, static_cast<sf_count_t>(frames));
        EXPECT_LE(info.frames, static_cast<sf_count_t>(frames + 2 * 1152 + 2100));
        // libsndfile counts frames, one sample per channel, so the buffer needs frames x channels
        // entries.
        std::vector<int16_t> read(static_cast<size_t>(info.frames) * c.channels);
        // This reader's frame count of an MPEG stream is an estimate; what it reads must be all.
        EXPECT_GE(sf_readf_short(sf, read.data(), info.frames), static_cast<sf_count_t>(frames));
        sf_close(sf);
        // The lag search of 2500 frames absorbs the delay of the MPEG codecs, which another
        // decoder may or may not remove.
        EXPECT_GE(test::BestSnrDb(test::Samples16(pcm), read, c.channels, 2500, 0, frames - 4000),
                  c.minSnrDb);
    }
}

TEST(AcmFiles, WavFilesOfAnotherWriterAreDecodedHere) {
    test::TempDir dir;
    const std::pair<int, int> kinds[] = {{SF_FORMAT_IMA_ADPCM, 2}, {SF_FORMAT_IMA_ADPCM, 1},
                                         {SF_FORMAT_MS_ADPCM, 2},  {SF_FORMAT_GSM610, 1},
                                         {SF_FORMAT_ALAW, 2},      {SF_FORMAT_ULAW, 1}};
    for (const auto& [subtype, channels] : kinds) {
        SCOPED_TRACE(std::to_string(subtype) + "/" + std::to_string(channels));
        const uint32_t rate = subtype == SF_FORMAT_GSM610 ? 8000 : 22050;
        // The 333 extra frames end the audio inside a block, so the other writer's way of filling
        // its last block is covered.
        const size_t frames = rate * 2 + 333;
        const Bytes pcm = test::TonePcm16(rate, channels, frames);
        const std::string path =
            dir.file("other" + std::to_string(subtype) + std::to_string(channels) + ".wav");
        SF_INFO info{};
        info.samplerate = static_cast<int>(rate);
        info.channels = channels;
        info.format = SF_FORMAT_WAV | subtype;
        SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
        const auto samples = test::Samples16(pcm);
        sf_writef_short(sf, samples.data(), static_cast<sf_count_t>(frames));
        // Closing writes the last partial block and the final sizes in the header, so it has to
        // come before the file is read back.
        sf_close(sf);

        auto [format, data] = ReadWav(path);
        const Bytes out =
            Convert(format, Pcm16Format(rate, static_cast<uint16_t>(channels)).Bytes(), data, 5000);
        const auto decoded = test::Samples16(out);
        EXPECT_GE(decoded.size() / channels, frames - 1);
        // A low bound on purpose of compatibility: it shows that the blocks were understood and
        // the sound is in place, and leaves aside how well the other encoder works.
        EXPECT_GE(test::BestSnrDb(samples, decoded, channels, 10, 0, frames - 2000), 10);
    }
}

}  // namespace
}  // namespace corvane::platform::acm
