// Tests of the audio format object: built formats, the 4096-byte block, format files, copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/clsAudioFormat.h"
#include "platform/lebytes.h"
#include "platform/vberr.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using Bytes = std::vector<uint8_t>;

// Counts the notifications, so a test can tell one from none and from several.
struct CountingEvents : clsAudioFormatEvents {
    int changes = 0;
    void AudioRateChanged() override { ++changes; }
};

// Returns a copy, so a snapshot taken before a call stays unchanged when the object's own block is
// rewritten.
Bytes BlockOf(const clsAudioFormat& f) {
    return Bytes(f.Block().begin(), f.Block().end());
}

TEST(AudioFormat, ANewObjectIsStereoImaAdpcmAt44100AndNotReentrant) {
    clsAudioFormat f;
    EXPECT_EQ(f.SampleRate(), 44100);
    EXPECT_EQ(f.Channels(), 2);
    EXPECT_EQ(f.format(), 17);
    EXPECT_EQ(f.Bits(), 4);
    // Slightly more than the 44100 x 2 x 4 / 8 = 44100 bytes of bare samples, because each IMA
    // ADPCM block also carries a header.
    EXPECT_EQ(f.AvgBytesPerSec(), 44251);
    // BuildFormat sets this flag to true for the same tag 17 in the next test, so the false here
    // belongs to the new object and not to the codec.
    EXPECT_FALSE(f.bCodecReentrant);
    EXPECT_EQ(f.lBufferSize(), 4096);
    EXPECT_EQ(f.GetHumanFormat(), "IMA ADPCM 44.100 kHz, 4 Bit, Stereo");
}

TEST(AudioFormat, BuildFormatTakesTheSuggestionAndSetsReentrancy) {
    struct Case {
        int32_t rate;
        int16_t channels;
        int32_t tag;
        // Is 0 for MPEG Layer-3 and GSM 6.10, which have no fixed sample size; their texts then
        // name no bits.
        int16_t bits;
        int32_t avg;
        bool reentrant;
        const char* text;
    };
    // The averages are bytes per second. PCM takes 44100 x 2 channels x 2 bytes = 176400, 32
    // kBit/s are 4000, and GSM 6.10 packs 320 samples into 65 bytes, so 8000 x 65 / 320 = 1625.
    const Case cases[] = {
        {22050, 1, 85, 0, 4000, false, "MPEG Layer-3 32 kBit/s, 22,050 Hz, Mono"},
        {44100, 2, 1, 16, 176400, true, "PCM 44.100 kHz, 16 Bit, Stereo"},
        {11025, 1, 17, 4, 5588, true, "IMA ADPCM 11.025 kHz, 4 Bit, Mono"},
        {8000, 1, 49, 0, 1625, true, "GSM 6.10 8.000 kHz, Mono"},
        {8000, 2, 6, 8, 16000, true, "CCITT A-Law 8.000 kHz, 8 Bit, Stereo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clsAudioFormat f;
        CountingEvents events;
        f.SetEvents(&events);
        f.BuildFormat(c.rate, c.channels, c.tag);
        // One call gives one notification, however many fields it changes.
        EXPECT_EQ(events.changes, 1);
        EXPECT_EQ(f.SampleRate(), c.rate);
        EXPECT_EQ(f.Channels(), c.channels);
        EXPECT_EQ(f.format(), c.tag);
        EXPECT_EQ(f.Bits(), c.bits);
        EXPECT_EQ(f.AvgBytesPerSec(), c.avg);
        EXPECT_EQ(f.bCodecReentrant, c.reentrant);
        EXPECT_EQ(f.GetHumanFormat(), c.text);
    }
}

TEST(AudioFormat, AFormatNoCodecGivesKeepsThePartialHeader) {
    clsAudioFormat f;
    f.BuildFormat(8000, 2, 49);  // GSM 6.10 has no stereo
    // The tag, rate and channels come from the request; what a codec would have filled in stays 0.
    // The text shrinks to the bare codec name, and to nothing for an unknown tag.
    EXPECT_EQ(f.format(), 49);
    EXPECT_EQ(f.SampleRate(), 8000);
    EXPECT_EQ(f.Channels(), 2);
    EXPECT_EQ(f.AvgBytesPerSec(), 0);
    EXPECT_EQ(f.Bits(), 0);
    EXPECT_EQ(platform::GetLE16(f.lpBuffer() + 16), 0);  // cbSize
    EXPECT_EQ(f.GetHumanFormat(), "GSM 6.10");
    f.BuildFormat(44100, 2, 0x22);  // a tag no codec here knows
    EXPECT_EQ(f.format(), 0x22);
    EXPECT_EQ(f.GetHumanFormat(), "");
}

TEST(AudioFormat, BuildFormatRaisesOverflowBeyondItsFields) {
    clsAudioFormat f;
    const Bytes before = BlockOf(f);
    // The tag 32768 is one more than a signed 16-bit field holds. The rate 2000000000 fits 32
    // bits, but 16-bit stereo PCM would need 2000000000 x 4 = 8000000000 bytes per second, which
    // does not.
    for (auto [rate, channels, tag] :
         {std::tuple{44100, int16_t{2}, 32768}, std::tuple{2000000000, int16_t{2}, 1}}) {
        try {
            f.BuildFormat(rate, channels, tag);
            ADD_FAILURE() << "no overflow for " << rate << " " << tag;
        } catch (const VBError& e) {
            EXPECT_EQ(e.Number, vberr::Overflow);
        }
    }
    // Compared after both calls, so neither may leave a half-written header behind when it raises.
    EXPECT_EQ(BlockOf(f), before);
}

TEST(AudioFormat, SetFormatTakesAtMostTheBlockAndNoCodecBytesPastIt) {
    clsAudioFormat f;
    CountingEvents events;
    f.SetEvents(&events);
    Bytes whole(4096, 0);
    platform::Pcm16Format(22050, 1).Write(whole);
    // Marks the last byte of the block; the end of this test uses it to see that a short format
    // leaves the tail alone.
    whole[4095] = 0x5A;
    EXPECT_TRUE(f.SetFormat(whole));
    EXPECT_EQ(events.changes, 1);
    EXPECT_EQ(f.SampleRate(), 22050);
    EXPECT_EQ(BlockOf(f), whole);

    const Bytes before = BlockOf(f);
    EXPECT_FALSE(f.SetFormat(Bytes(4097, 0)));
    Bytes reaching = whole;
    // Offset 16 is cbSize. Behind the 18-byte header there is room for 4096 - 18 = 4078 codec
    // bytes, so 4079 is refused although the buffer itself has a permitted length.
    platform::PutLE16(reaching.data() + 16, 4096 - 18 + 1);  // one codec byte too many
    EXPECT_FALSE(f.SetFormat(reaching));
    // Still 1: a refused format neither notifies nor touches the block.
    EXPECT_EQ(events.changes, 1);
    EXPECT_EQ(BlockOf(f), before);

    // Fewer bytes change only the start of the block.
    const Bytes header = platform::Pcm16Format(8000, 2).Bytes();
    EXPECT_TRUE(f.SetFormat(header));
    EXPECT_EQ(f.SampleRate(), 8000);
    EXPECT_EQ(f.lpBuffer()[4095], 0x5A);
}

TEST(AudioFormat, GetFormatCopiesTheSmallerOfTheBlockAndTheCount) {
    clsAudioFormat f;
    // The filler 0xEE shows which bytes GetFormat wrote. In the larger buffer below, byte 4096
    // must still hold it, as the copy ends with the block.
    Bytes header(18, 0xEE);
    EXPECT_TRUE(f.GetFormat(header));
    EXPECT_EQ(header, Bytes(f.lpBuffer(), f.lpBuffer() + 18));
    Bytes big(10000, 0xEE);
    EXPECT_TRUE(f.GetFormat(big));
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 4096, f.lpBuffer()));
    EXPECT_EQ(big[4096], 0xEE);
}

TEST(AudioFormat, DifferenceLooksAtBitsChannelsTagAndRateOnly) {
    clsAudioFormat a;
    clsAudioFormat b;
    Bytes block = BlockOf(a);
    platform::PutLE32(block.data() + 8, 12345);  // average byte rate
    // Flipping all bits changes the byte whatever value it had.
    block[18] ^= 0xFF;                           // a codec byte
    ASSERT_TRUE(b.SetFormat(block));
    EXPECT_FALSE(a.AudioFormatDifferent(b));
    // Only the channels differ from the other object now; the rate and tag are the same.
    b.BuildFormat(44100, 1, 17);
    EXPECT_TRUE(a.AudioFormatDifferent(b));
    platform::WaveFormatEx record;
    a.GetWaveFormatRecord(record);
    EXPECT_FALSE(a.IsWaveFormatDifferent(record));
    record.nAvgBytesPerSec = 1;
    EXPECT_FALSE(a.IsWaveFormatDifferent(record));
    // The object has 4 bits per sample, so this field alone makes the record different.
    record.wBitsPerSample = 16;
    EXPECT_TRUE(a.IsWaveFormatDifferent(record));
}

TEST(AudioFormat, CopyHasTheWholeBlockAndTheReentrancy) {
    clsAudioFormat f;
    Bytes block(4096);
    for (size_t i = 18; i < block.size(); ++i) {
        // Since 7 is odd, the values repeat only after 256 bytes, so bytes copied to a slightly
        // wrong place would show.
        block[i] = static_cast<uint8_t>(i * 7);  // filler behind the format
    }
    // PCM has no codec bytes, so the filler is not part of the format. A copy that stopped at the
    // end of the format would lose it.
    platform::Pcm16Format(48000, 2).Write(block);
    ASSERT_TRUE(f.SetFormat(block));
    // Both values are tried, because a copy that kept the default false would pass with false
    // alone.
    for (const bool reentrant : {true, false}) {
        f.bCodecReentrant = reentrant;
        const auto copy = f.Copy();
        EXPECT_EQ(BlockOf(*copy), block);
        EXPECT_EQ(copy->bCodecReentrant, reentrant);
        EXPECT_FALSE(copy->AudioFormatDifferent(f));
    }
}

TEST(AudioFormat, FormatFilesHoldTheWholeBlock) {
    test::TempDir dir;
    clsAudioFormat f;
    // These formats carry different numbers of codec bytes, yet each file must have the full 4096
    // bytes.
    for (const int32_t tag : {1, 17, 2, 85}) {
        f.BuildFormat(22050, 1, tag);
        const std::string path = dir.file("Corvane" + std::to_string(tag) + ".fmt");
        f.SaveToFile(path);
        const std::string bytes = test::ReadFile(path);
        ASSERT_EQ(bytes.size(), 4096u) << tag;
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), BlockOf(f));
        // Starts as 44100 Hz stereo, so an equal block can only have come from the file.
        clsAudioFormat back;
        CountingEvents events;
        back.SetEvents(&events);
        back.ReadFromFile(path);
        EXPECT_EQ(events.changes, 1);
        EXPECT_EQ(BlockOf(back), BlockOf(f));
    }
}

TEST(AudioFormat, ReadFromFileKeepsTheFormatForFilesThatAreNoFormat) {
    test::TempDir dir;
    clsAudioFormat f;
    const Bytes before = BlockOf(f);
    Bytes shortOfItsCodecBytes = platform::Pcm16Format(8000, 1).Bytes();
    platform::PutLE16(shortOfItsCodecBytes.data() + 16, 2);  // says 2 codec bytes, has none
    // The header in it is a valid one, so it is the length, one byte over the block, that rules
    // the file out.
    Bytes tooLong(4097, 0);
    platform::Pcm16Format(8000, 1).Write(tooLong);
    const std::pair<const char*, Bytes> files[] = {
        {"short.fmt", shortOfItsCodecBytes}, {"long.fmt", tooLong}, {"tiny.fmt", Bytes(10, 1)}};
    for (const auto& [name, bytes] : files) {
        test::WriteFile(dir.file(name), std::string(bytes.begin(), bytes.end()));
        CountingEvents events;
        f.SetEvents(&events);
        f.ReadFromFile(dir.file(name));
        EXPECT_EQ(BlockOf(f), before) << name;
        // Unlike a refused SetFormat, ReadFromFile notifies even when it keeps the old format.
        EXPECT_EQ(events.changes, 1) << name;
        f.SetEvents(nullptr);  // the listener ends with this round
    }
    // A missing file raises no error here and also leaves the block as it was.
    f.ReadFromFile(dir.file("missing.fmt"));
    EXPECT_EQ(BlockOf(f), before);
    // A header alone (18 bytes, no codec bytes) is a format.
    const Bytes header = platform::Pcm16Format(8000, 1).Bytes();
    test::WriteFile(dir.file("pcm.fmt"), std::string(header.begin(), header.end()));
    f.ReadFromFile(dir.file("pcm.fmt"));
    EXPECT_EQ(f.SampleRate(), 8000);
    EXPECT_EQ(f.format(), 1);
}

}  // namespace
}  // namespace corvane
