// Tests of the multimedia helpers: result texts and boxes, format descriptions and dumps, and the
// in-place conversion stream with its carried tail, its capacity rule and its flush at close.
#include <gtest/gtest.h>

#include <sstream>

#include "common/MultimediaAPI.h"
#include "common/TraceLog.h"
#include "common/clsAudioFormat.h"
#include "platform/acm.h"
#include "platform/appinfo.h"
#include "platform/clock.h"
#include "platform/lebytes.h"
#include "platform/mmresult.h"
#include "platform/msgbox.h"
#include "platform/waveformat.h"
#include "tests/support/audiosignals.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using Bytes = std::vector<uint8_t>;
using platform::Pcm16Format;

// Exercises multimedia result handling, format descriptions and the conversion stream against real
// codec formats. Format asks the codec layer for a format block, and ConvertInPieces takes such
// blocks through open, repeated use and close, so that many tests can compare whole outputs byte
// for byte. A StreamInfo carries the state between calls, above all the BufferUsed bytes of input
// not yet converted. SourceBufferSize has to be set before the open, and the close has to follow
// the last piece because it delivers what is still held back. MsgBoxRecorder stands in for the
// user where a failure may show a box.
Bytes Format(uint16_t tag, uint16_t channels, uint32_t rate) {
    Bytes block;
    EXPECT_EQ(platform::acm::SuggestFormat(tag, channels, rate, block), 0);
    return block;
}

// Feeds `input` through a stream in pieces the way a segment file does (each piece copied into a
// buffer of `capacity` bytes and converted in place) and closes it with its flush.
Bytes ConvertInPieces(const Bytes& from, const Bytes& to, const Bytes& input, size_t piece,
                      size_t capacity = 0) {
    // The piece size goes in first because the open sizes both of the stream's buffers from it.
    // The destination estimate read below exists only after the open.
    StreamInfo info;
    info.SourceBufferSize = static_cast<int32_t>(piece);
    EXPECT_EQ(OpenConversionStream(info, from, to), 0);
    // By default the buffer takes the larger of piece and estimate, so output that grows still
    // fits. A test passes its own capacity to force output that does not fit.
    Bytes buffer(capacity != 0
                     ? capacity
                     : std::max<size_t>(piece, static_cast<size_t>(info.estDestBufferSize)));
    Bytes out;
    for (size_t at = 0; at < input.size(); at += piece) {
        // The size works both ways: input bytes going in, converted bytes coming out. The last
        // piece may be shorter than the others.
        int32_t size = static_cast<int32_t>(std::min(piece, input.size() - at));
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at), size, buffer.begin());
        EXPECT_EQ(UseConversionStream(info, buffer, size), 0);
        EXPECT_LE(static_cast<size_t>(size), buffer.size());
        // A call may succeed with size 0 when the input was too short for a block. Nothing is
        // appended then, and the bytes wait in the stream.
        out.insert(out.end(), buffer.begin(), buffer.begin() + size);
    }
    // The flush is appended to the same output, so the result covers the carried tail as well as
    // the pieces.
    EXPECT_EQ(CloseConversionStream(info, out), 0);
    EXPECT_EQ(info.StreamHandle, nullptr);
    return out;
}

TEST(MMErrorText, FixedUnknownAndWaveTexts) {
    std::string text = "untouched";
    // Code 0 is no error: the function returns false and must not touch the text, which the preset
    // value shows.
    EXPECT_FALSE(GetMMErrorText(0, text));
    EXPECT_EQ(text, "untouched");
    ASSERT_TRUE(GetMMErrorText(512, text));
    EXPECT_EQ(text,
              "The Windows(TM) Multimedia Sub-System can not handle the specified audio format");
    ASSERT_TRUE(GetMMErrorText(513, text));
    EXPECT_EQ(text,
              "The Windows(TM) Multimedia Sub-System has returned with an unknown error, the code "
              "was: 513");
    // Code 11 has no fixed text here and takes the wave error text, while 513 above gets the
    // generic sentence with its number.
    ASSERT_TRUE(GetMMErrorText(11, text));
    EXPECT_EQ(text, platform::WaveErrorText(11));
    EXPECT_FALSE(text.empty());
}

TEST(MMErrorText, CheckMMResultShowsOneBoxAContextAtATime) {
    MsgBoxRecorder quiet;
    EXPECT_EQ(CheckMMResult(0, true, "GlideCompress Open"), 0);
    // The code comes back unchanged whether or not a box is asked for, so callers can wrap a call
    // in CheckMMResult and still test its result.
    EXPECT_EQ(CheckMMResult(512, false, "GlideCompress Open"), 512);
    EXPECT_TRUE(quiet.boxes().empty());

    // While the first box is shown, the same context fails again twice and another context once.
    int nested = 0;
    // The callback runs while a box is open, which is how the nested failures arise. The counter
    // limits them to the first box; without it each later box would start the nested calls again.
    MsgBoxRecorder boxes([&](const MsgBoxRecord&) {
        if (nested++ == 0) {
            CheckMMResult(512, true, "GlideCompress Open");
            CheckMMResult(7, true, "GlideCompress Open");
            CheckMMResult(512, true, "GlideCompress Size");
        }
        return mb::OK;
    });
    EXPECT_EQ(CheckMMResult(512, true, "GlideCompress Open"), 512);
    const std::string app = platform::App().title;
    // Four failures give two boxes: the outer one and the nested one for the Size context. Code 7
    // is held back although it differs from 512, so the guard goes by context and not by code.
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].title, app + " - GlideCompress Open");
    EXPECT_EQ(boxes.boxes()[0].style, mb::Information);
    EXPECT_EQ(boxes.boxes()[1].title, app + " - GlideCompress Size");
    // Once the box is closed the next failure shows again; an empty context is the title alone.
    CheckMMResult(512, true, "GlideCompress Open");
    CheckMMResult(512, true, "");
    ASSERT_EQ(boxes.boxes().size(), 4u);
    EXPECT_EQ(boxes.boxes()[2].title, app + " - GlideCompress Open");
    EXPECT_EQ(boxes.boxes()[3].title, app);
}

TEST(FormatDescription, NamesTheCodecAndItsFormat) {
    EXPECT_EQ(GetFormatDescription({}), "");
    const Bytes ima = Format(17, 1, 22050);
    // A span with a valid pointer but no length must be treated like no format at all, without
    // reading the tag.
    EXPECT_EQ(GetFormatDescription(std::span<const uint8_t>(ima.data(), 0)), "");
    EXPECT_EQ(GetFormatDescription(ima), "IMA ADPCM 22.050 kHz, 4 Bit, Mono");
    Bytes odd = ima;
    // Byte 12 is the low byte of nBlockAlign. Setting it to 3 turns 512 (00 02) into 515 (03 02),
    // while the tag still names the codec.
    odd[12] = 3;  // no IMA block: the codec has no text for it
    EXPECT_EQ(GetFormatDescription(odd), "IMA ADPCM");
    Bytes unknown = ima;
    // Byte 0 is the low byte of the format tag, so 17 becomes 34. With no codec found there is not
    // even a name to return.
    unknown[0] = 0x22;
    EXPECT_EQ(GetFormatDescription(unknown), "");
    clsAudioFormat f;
    f.BuildFormat(44100, 2, 85);
    EXPECT_EQ(GetFormatDescription(f.Block()), "MPEG Layer-3 128 kBit/s, 44,100 Hz, Stereo");
}

TEST(MMTraceDumps, TheirTexts) {
    // CodecData shows the extra bytes in memory order: F9 03 is 1017 samples a block. The byte
    // rate follows from it, 22050 * 512 / 1017, cut to 11100.
    EXPECT_EQ(WaveFormatToString(Format(17, 1, 22050)),
              "cbSize=2; nAvgBytesPerSec=11100; nBlockAlign=512; nChannels=1; "
              "nSamplesPerSec=22050; wBitsPerSample=4; wFormatTag=17; CodecData=F903");
    // PCM has no extra bytes, so the CodecData item is left out and not printed empty.
    EXPECT_EQ(WaveFormatToString(Pcm16Format(8000, 1).Bytes()),
              "cbSize=0; nAvgBytesPerSec=16000; nBlockAlign=2; nChannels=1; nSamplesPerSec=8000; "
              "wBitsPerSample=16; wFormatTag=1");
    StreamInfo closed;
    // A stream that was never opened can still be dumped: null handles and buffers print as 0, and
    // cbStruct is already filled in.
    EXPECT_EQ(StreamInfoToString(closed),
              "BufferUsed=0; ConversionHeader={ cbDstLength=0; cbDstLengthUsed=0; cbSrcLength=0; "
              "cbSrcLengthUsed=0; cbStruct=84; dwDstUser=0; dwReservedDriver=Array{ LBound=0; "
              "UBound=9; Data={0,0,0,0,0,0,0,0,0,0,} }; dwSrcUser=0; dwUser=0; fdwStatus=0; "
              "pbDst=0; pbSrc=0 }; estDestBufferSize=0; hDestBuffer=0; hSourceBuffer=0; "
              "lpDestBuffer=0; lpSourceBuffer=0; SourceBufferSize=0; StreamHandle=0");
}

TEST(SmallHelpers, WaveInBitsMpegTagAndMmioClear) {
    const std::tuple<int32_t, int16_t, uint32_t> bits[] = {
        {11025, 1, 0x4},   {11025, 2, 0x8},   {22050, 1, 0x40}, {22050, 2, 0x80},
        {44100, 1, 0x400}, {44100, 7, 0x800}, {48000, 2, 0},    {8000, 1, 0}};
    // At the known rates stereo is the bit next above mono, and 7 channels get the stereo bit too.
    // Rates without a bit give 0.
    for (auto [rate, channels, bit] : bits) {
        EXPECT_EQ(WaveInFormatBit(rate, channels), bit) << rate << " " << channels;
    }
    // A rate without a bit must not count as supported. With a mask of 0, even a device reporting
    // all bits gives no match, so the zero case has to come out false.
    EXPECT_FALSE(IsWaveInFormatSupported(0xFFFFFFFF, 48000, 2)) << "whatever the device has";
    EXPECT_TRUE(IsWaveInFormatSupported(0x40, 22050, 1));
    EXPECT_FALSE(IsWaveInFormatSupported(0x40, 22050, 2));
    EXPECT_FALSE(IsWaveInFormatSupported(0, 44100, 2)) << "a failed query sets no bits";
    EXPECT_TRUE(IsMpegLayer3Tag(85));
    EXPECT_FALSE(IsMpegLayer3Tag(80));
    MMIOINFO info;
    info.dwFlags = 1;
    info.adwInfo[3] = 2;
    info.hmmio = 3;
    ClearMMIOInfo(info);
    EXPECT_EQ(info.dwFlags, 0);
    EXPECT_EQ(info.adwInfo[3], 0);
    EXPECT_EQ(info.hmmio, 0);
    // Nineteen 4-byte fields make 76 bytes; a field of another size or any padding would stop the
    // build here.
    static_assert(sizeof(MMIOINFO) == 19 * 4);
}

TEST(ConversionStream, OpenDoublesTheBuffersAndFailuresLeaveItClosed) {
    StreamInfo info;
    // One second of 44.1 kHz 16-bit stereo is 44100 * 4 = 176400 bytes. The doubled buffer leaves
    // room for a carried tail beside a full piece.
    info.SourceBufferSize = 176400;
    ASSERT_EQ(OpenConversionStream(info, Pcm16Format(44100, 2).Bytes(), Format(17, 2, 44100)), 0);
    EXPECT_NE(info.StreamHandle, nullptr);
    EXPECT_EQ(info.SourceBufferSize, 352800);
    // IMA ADPCM stores 16-bit samples in 4 bits, so the doubled source of 352800 bytes needs at
    // least 88200 bytes of output.
    EXPECT_GE(info.estDestBufferSize, 2 * 176400 / 4);
    // The header must point at the stream's own buffers, not at the caller's, since the conversion
    // runs from one to the other before the result is copied back.
    EXPECT_EQ(info.ConversionHeader.pbSrc, info.lpSourceBuffer);
    EXPECT_EQ(info.ConversionHeader.pbDst, info.lpDestBuffer);
    EXPECT_EQ(info.ConversionHeader.cbDstLength, static_cast<uint32_t>(info.estDestBufferSize));
    EXPECT_EQ(info.BufferUsed, 0);
    EXPECT_EQ(CloseConversionStream(info), 0);
    EXPECT_EQ(info.StreamHandle, nullptr);
    EXPECT_EQ(info.lpSourceBuffer, nullptr);
    // The size field is not reset, so opening the same record again without setting it would start
    // from 352800.
    EXPECT_EQ(info.SourceBufferSize, 352800);   // the doubled sizes stay
    EXPECT_EQ(CloseConversionStream(info), 0);  // closing twice is harmless

    MsgBoxRecorder boxes;
    const Bytes unknown = [] {
        Bytes b = Pcm16Format(44100, 2).Bytes();
        // Only the tag is changed to one that no codec takes, so the failure comes from the open
        // step and not from a malformed block.
        b[0] = 0x22;
        return b;
    }();
    StreamInfo bad;
    bad.SourceBufferSize = 1000;
    EXPECT_EQ(OpenConversionStream(bad, Pcm16Format(44100, 2).Bytes(), unknown), 512);
    EXPECT_EQ(bad.StreamHandle, nullptr);
    EXPECT_EQ(bad.lpSourceBuffer, nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, platform::App().title + " - GlideCompress Open");
    EXPECT_EQ(boxes.boxes()[0].prompt,
              "The Windows(TM) Multimedia Sub-System can not handle the specified audio format");
    // Here the formats are fine but the source size is still 0. The size step fails after the
    // codec was opened, so the handle has to be released again before returning.
    StreamInfo noSize;
    EXPECT_EQ(OpenConversionStream(noSize, Pcm16Format(8000, 1).Bytes(), Format(6, 1, 8000)), 11);
    EXPECT_EQ(boxes.boxes().back().title, platform::App().title + " - GlideCompress Size");
    EXPECT_EQ(noSize.StreamHandle, nullptr);
}

TEST(ConversionStream, AQuietStreamReturnsItsFailuresWithoutABox) {
    MsgBoxRecorder boxes;
    Bytes unknown = Pcm16Format(44100, 2).Bytes();
    unknown[0] = 0x22;
    StreamInfo quiet;
    // The flag sits in the stream record, so it covers the open, the conversion and the close
    // alike. The codes are still returned.
    quiet.ShowErrors = false;
    quiet.SourceBufferSize = 1000;
    EXPECT_EQ(OpenConversionStream(quiet, Pcm16Format(44100, 2).Bytes(), unknown), 512);
    ASSERT_EQ(OpenConversionStream(quiet, Pcm16Format(8000, 1).Bytes(), Format(6, 1, 8000)), 0);
    // SourceBufferSize is already doubled here, and this buffer is four times that. The 11 below
    // therefore comes from the stream's own source buffer and not from the caller's span.
    Bytes buffer(4 * quiet.SourceBufferSize);
    int32_t tooMuch = static_cast<int32_t>(buffer.size());
    EXPECT_EQ(UseConversionStream(quiet, buffer, tooMuch), 11);
    EXPECT_EQ(CloseConversionStream(quiet), 0);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(ConversionStream, NothingToDoLeavesTheBufferAlone) {
    Bytes buffer = {1, 2, 3, 4};
    StreamInfo closed;
    int32_t size = 4;
    // On a closed stream the call succeeds and leaves data and size as they are, so the caller
    // goes on with its unconverted bytes.
    EXPECT_EQ(UseConversionStream(closed, buffer, size), 0);
    EXPECT_EQ(size, 4);
    StreamInfo info;
    info.SourceBufferSize = 100;
    ASSERT_EQ(OpenConversionStream(info, Pcm16Format(8000, 1).Bytes(), Format(6, 1, 8000)), 0);
    for (const int32_t none : {0, -5}) {
        size = none;
        EXPECT_EQ(UseConversionStream(info, buffer, size), 0);
        EXPECT_EQ(size, none);
    }
    size = 4;
    // An empty span with size 4 is nothing to do and gives 0. A span that has bytes, but fewer
    // than size, gives 11 instead, so the empty check has to come first.
    EXPECT_EQ(UseConversionStream(info, std::span<uint8_t>(), size), 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(buffer, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(info.BufferUsed, 0);
}

TEST(ConversionStream, AShortFirstCallIsKeptAsTheTailAndConvertedFirstNextTime) {
    const Bytes pcm = test::TonePcm16(8000, 1, 600);  // 505 samples make one IMA block
    StreamInfo info;
    info.SourceBufferSize = 1200;
    ASSERT_EQ(OpenConversionStream(info, Pcm16Format(8000, 1).Bytes(), Format(17, 1, 8000)), 0);
    Bytes buffer(1200);
    // 800 bytes are 400 samples, short of the 505 samples or 1010 bytes of a block. The call has
    // to keep them and report success with no output.
    std::copy_n(pcm.begin(), 800, buffer.begin());
    int32_t size = 800;
    ASSERT_EQ(UseConversionStream(info, buffer, size), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(info.BufferUsed, 800);
    std::copy(pcm.begin() + 800, pcm.end(), buffer.begin());
    size = 400;
    ASSERT_EQ(UseConversionStream(info, buffer, size), 0);
    EXPECT_EQ(size, 256);  // one block, from the tail and the new bytes
    // The tail of 800 and the new 400 make 1200 bytes. One block takes 1010 of them and 190 stay
    // for the next call.
    EXPECT_EQ(info.BufferUsed, 1200 - 1010);
    const Bytes block(buffer.begin(), buffer.begin() + 256);
    // The same block as one call of all the bytes gives.
    const Bytes whole =
        ConvertInPieces(Pcm16Format(8000, 1).Bytes(), Format(17, 1, 8000), pcm, pcm.size());
    // Only the first block is compared, because the whole conversion also holds the last 95
    // samples, flushed at its close.
    EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 256), block);
    CloseConversionStream(info);
}

TEST(ConversionStream, ABlockSourceKeepsItsIncompleteBlockAsTheTail) {
    const Bytes ima = Format(17, 2, 22050);  // 1024-byte blocks
    StreamInfo info;
    info.SourceBufferSize = 3000;
    ASSERT_EQ(OpenConversionStream(info, ima, Pcm16Format(22050, 2).Bytes()), 0);
    Bytes buffer(static_cast<size_t>(info.estDestBufferSize));
    int64_t passed = 0;
    int64_t consumed = 0;
    // Traced with 1024-byte blocks: 3000 gives two blocks and a tail of 952, 1 more gives none and
    // 953, 2500 gives three and 381, 700 gives one and 57.
    for (const int32_t n : {3000, 1, 2500, 700}) {
        int32_t size = n;
        const int32_t before = info.BufferUsed;
        ASSERT_EQ(UseConversionStream(info, buffer, size), 0);
        passed += n;
        // What a call consumes is the old tail plus the new bytes less the new tail. Over the four
        // calls that is 6201 - 57 = 6144, or six blocks.
        consumed += before + n - info.BufferUsed;
        EXPECT_EQ(size % (1017 * 4), 0) << "whole decoded blocks";
        EXPECT_LT(info.BufferUsed, 1024);
    }
    EXPECT_EQ(consumed, passed - info.BufferUsed);
    EXPECT_EQ(consumed % 1024, 0);
    CloseConversionStream(info);
}

TEST(ConversionStream, TwoSecondPiecesGiveWhatOneCallGives) {
    // The capture hand-over: about two seconds of 44.1 kHz stereo, into the archive formats.
    const Bytes capture = Pcm16Format(44100, 2).Bytes();
    // The extra 123 frames keep the input from being a whole number of seconds, so the last piece
    // is a short one.
    const Bytes input = test::TonePcm16(44100, 2, 44100 * 9 + 123);
    const size_t twoSeconds = 44100 * 4 * 2;
    const std::pair<const char*, Bytes> targets[] = {
        {"IMA ADPCM", Format(17, 2, 44100)},
        {"MPEG Layer-3", Format(85, 2, 44100)},
        {"PCM 22.05 kHz mono", Pcm16Format(22050, 1).Bytes()},
        {"A-law", Format(6, 2, 44100)},
    };
    for (const auto& [name, target] : targets) {
        SCOPED_TRACE(name);
        const Bytes once = ConvertInPieces(capture, target, input, input.size());
        EXPECT_EQ(ConvertInPieces(capture, target, input, twoSeconds), once);
        // 12345 is one more than a multiple of 4, so pieces end inside a sample. The odd byte must
        // be carried over, or all later samples would be shifted.
        EXPECT_EQ(ConvertInPieces(capture, target, input, 12345), once);
    }
}

TEST(ConversionStream, TheCloseFlushLosesNoAudio) {
    // Ten samples past three IMA blocks, and an encoder that holds frames back.
    const Bytes pcm8k = test::TonePcm16(8000, 1, 505 * 3 + 10);
    const Bytes coded =
        ConvertInPieces(Pcm16Format(8000, 1).Bytes(), Format(17, 1, 8000), pcm8k, 2000);
    // 1525 samples fill three blocks of 505, and the remaining 10 come out at the close as a full
    // fourth block.
    EXPECT_EQ(coded.size(), 4u * 256);

    const Bytes mp3 = Format(85, 2, 44100);
    const Bytes pcm = test::TonePcm16(44100, 2, 44100 * 3);
    const Bytes frames = ConvertInPieces(Pcm16Format(44100, 2).Bytes(), mp3, pcm, 44100 * 4);
    // Pieces of 4000 bytes need not end where an MPEG frame ends, so the decoder meets split
    // frames here as well.
    const Bytes back = ConvertInPieces(mp3, Pcm16Format(44100, 2).Bytes(), frames, 4000);
    // Decoded: the codec delay the format states, then at least all the samples.
    const size_t delay = platform::GetLE16(mp3.data() + 28);
    // The delay is the 16-bit nCodecDelay field at offset 28, after the 18-byte common header and
    // ten bytes of MPEG fields. Dividing by 4 turns bytes into stereo frames.
    EXPECT_GE(back.size() / 4, 44100 * 3 + delay);
    const auto ref = test::Samples16(pcm);
    const auto dec = test::Samples16(back);
    // MPEG coding is lossy, so the end of the signal is judged by its signal-to-noise ratio and
    // not by equal bytes. Silence or missing frames there would fail it.
    EXPECT_GE(test::SnrDb(ref, dec, 2, delay, 44100 * 3 - 3000, 2900), 15) << "the last frames";
}

TEST(ConversionStream, NeverWritesPastTheCallersBuffer) {
    MsgBoxRecorder boxes;
    const Bytes ima = Format(17, 1, 8000);
    const Bytes pcm = Pcm16Format(8000, 1).Bytes();
    const Bytes coded = ConvertInPieces(pcm, ima, test::TonePcm16(8000, 1, 8000 * 3), 16000);
    // The reference has room for all its output. With a 1024-byte buffer, a piece of four 256-byte
    // blocks decodes to 4040 bytes, so a backlog builds up that the close must deliver in order.
    const Bytes whole = ConvertInPieces(ima, pcm, coded, coded.size());
    // Decoding grows the data fourfold: buffers of the input's size get what fits, the rest
    // comes first in the next call and at the close.
    EXPECT_EQ(ConvertInPieces(ima, pcm, coded, 1024, 1024), whole);
    EXPECT_TRUE(boxes.boxes().empty());

    StreamInfo info;
    info.SourceBufferSize = 1024;
    ASSERT_EQ(OpenConversionStream(info, ima, pcm), 0);
    Bytes buffer(1024, 0x77);
    int32_t size = 1025;  // more than the buffer holds
    EXPECT_EQ(UseConversionStream(info, buffer, size), 11);
    // A refused call leaves size as it was, so the caller cannot take it for a count of converted
    // bytes.
    EXPECT_EQ(size, 1025);
    Bytes big(5000, 0);
    // The source buffer holds 2 * 1024 = 2048 bytes, so 2049 is refused although the caller's 5000
    // bytes would hold it.
    size = 2049;  // more than the source buffer holds
    EXPECT_EQ(UseConversionStream(info, big, size), 11);
    // Neither refused call may leave part of its input in the tail, or it would be converted ahead
    // of the next good piece.
    EXPECT_EQ(info.BufferUsed, 0);
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].title, platform::App().title + " - GlideCompress Convert");
    CloseConversionStream(info);
}

TEST(ConversionStream, TracesItsStepsAtTheirLevels) {
    test::TempDir dir;
    setenv("CORVANE_TRACE_DIR", dir.path().c_str(), 1);
    SetTraceStem("Halvard");
    ResetTraceDepth();
    // The fixed date names the log file read below, so the test does not depend on the day it
    // runs.
    platform::TestClock clock(platform::DaySerialFromCivil(2004, 3, 5), 3600);
    SetTraceLevel(5);
    StreamInfo info;
    info.SourceBufferSize = 100;
    ASSERT_EQ(OpenConversionStream(info, Pcm16Format(8000, 1).Bytes(), Format(6, 1, 8000)), 0);
    Bytes buffer(100);
    int32_t size = 100;
    UseConversionStream(info, buffer, size);  // level 10: not at 5
    CloseConversionStream(info);
    SetTraceLevel(0);
    std::istringstream in(test::ReadFile(dir.file("Halvard.20040305.log")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // substr throws when a line is shorter than 9 characters, so a line without its time fails
        // the test.
        lines.push_back(line.substr(9));  // after the time
    }
    // The open gives a start line, four indented detail lines and an end line, and the close gives
    // a start and an end. The lines end in CR LF; getline removes the LF, hence the \r in the
    // expected texts.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Start OpenConversionStream\r");
    EXPECT_EQ(lines[1].rfind("    ptrwfmtxsource=", 0), 0u);
    EXPECT_EQ(lines[3].rfind("    ptrwfmtxsource=", 0), 0u);
    EXPECT_EQ(lines[5], "End OpenConversionStream\r");
    EXPECT_EQ(lines[6], "Start CloseConversionStream\r");
    EXPECT_EQ(lines[7], "End CloseConversionStream\r");
    // Depth is back at 0 when each start has met its end, also for the conversion call whose lines
    // were filtered out.
    EXPECT_EQ(TraceDepth(), 0);
}

}  // namespace
}  // namespace corvane
