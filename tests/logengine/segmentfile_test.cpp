// The segment WAV file: byte layout, buffered writes, the temporary file and its rename, the
// reader, archive conversion and the failures reported on the recording path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <cmath>

#include "common/FileHelpers.h"
#include "logengine/clsCvLogAudio.h"
#include "platform/filelock.h"
#include "platform/msgbox.h"
#include "platform/vberr.h"
#include "platform/wildcard.h"
#include "tests/logengine/segmentfixture.h"
#include "tests/support/audiosignals.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/fulldisk.h"
#include "tests/support/raised.h"
#include "tests/support/segmentwriter.h"

namespace corvane {
namespace {

using test::Bytes;
using test::CodecFormat;
using test::Le32At;
using test::OpenWriter;
using test::Pcm16;
using test::TextAt;

// Hands the audio over in pieces of `piece` bytes.
void WriteInPieces(clsCvLogAudio& writer, const Bytes& audio, size_t piece) {
    // The last piece is whatever remains, so 1000 bytes in pieces of 300 go over as 300, 300, 300
    // and 100. `piece` must not be zero, or `at` would never advance. The result of WriteAudioData
    // is dropped here; a test sees a failed write through the owner's reports or the finished
    // file.
    for (size_t at = 0; at < audio.size(); at += piece) {
        const size_t n = std::min(piece, audio.size() - at);
        writer.WriteAudioData(std::span<const uint8_t>(audio).subspan(at, n));
    }
}

// Builds a format block whose cbSize agrees with the codec bytes behind it. Cutting to 18 bytes
// first drops codec bytes the block already had, so `extra` starts right after the header; one
// extra byte on a PCM block gives 19 bytes.
Bytes WithCbSize(Bytes block, std::initializer_list<uint8_t> extra) {
    platform::WaveFormatEx h = platform::WaveFormatEx::Read(block);
    h.cbSize = static_cast<uint16_t>(extra.size());
    block.resize(18);
    h.Write(block);
    block.insert(block.end(), extra);
    return block;
}

class SegmentFile : public testing::Test {
  protected:
    // The order of the members matters: `wav` is built from `dir`, so `dir` must come first.
    // Writers are locals of the test bodies and hold a pointer to `owner`, which as a fixture
    // member outlives them, so a destructor that closes a file can still report.
    test::TempDir dir;
    test::AudioOwner owner;
    MsgBoxRecorder boxes;  // nothing on the recording path may show a box
    std::string wav = dir.file("4500010AA.WAV");

    // Runs after the test body has returned, so a box shown by a writer's destructor counts as
    // well.
    void TearDown() override { EXPECT_TRUE(boxes.boxes().empty()); }
};

// ---- The byte layout -------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    Bytes record;
    Bytes write;
    Bytes input;
    size_t factAt;      // F: 38 + cbSize rounded up to even
    uint32_t dataSize;  // bytes of audio in the write format
    uint32_t samples;   // the fact chunk's count
    int64_t minFrames;  // what an independent reader decodes at least
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name on a
// failure; without it the message would be a dump of the struct's raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class WavLayout : public SegmentFile, public testing::WithParamInterface<LayoutCase> {};

// Writes one case in pieces of 4000 bytes, closes it and checks the chunks in file order. With f
// as the offset of "fact", its count is at f + 8, "data" at f + 12, the data size at f + 16 and
// the audio at f + 20. libsndfile then reads the same file, so the layout is not judged by these
// offsets alone.
TEST_P(WavLayout, HeaderChunksAndDataAtTheirOffsets) {
    const LayoutCase& c = GetParam();
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, c.record, c.write, 0.5, wav), 0);
    WriteInPieces(writer, c.input, 4000);
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    // The streamed report is evaluated only when the assertion fails, that is when there is at
    // least one, so index 0 is valid.
    ASSERT_TRUE(owner.reports.empty()) << owner.reports[0].Description;

    const Bytes file = test::FileBytes(wav);
    const uint16_t cbSize = platform::WaveFormatEx::Read(c.write).cbSize;
    const size_t f = c.factAt;
    EXPECT_EQ(TextAt(file, 0), "RIFF");
    EXPECT_EQ(Le32At(file, 4), file.size() - 8);
    EXPECT_EQ(TextAt(file, 8), "WAVE");
    EXPECT_EQ(TextAt(file, 12), "fmt ");
    EXPECT_EQ(Le32At(file, 16), 18u + cbSize);
    EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 38 + cbSize),
              Bytes(c.write.begin(), c.write.begin() + 18 + cbSize));
    // With a cbSize of 1 the fmt body takes bytes 20 to 38, the pad byte is at 39 and "fact"
    // starts at 40. The chunk size checked above stays 19: padding is not counted in it.
    if (cbSize % 2 == 1) {
        EXPECT_EQ(file[38 + cbSize], 0) << "pad byte of the fmt chunk";
    }
    EXPECT_EQ(TextAt(file, f), "fact");
    EXPECT_EQ(Le32At(file, f + 4), 4u);
    EXPECT_EQ(Le32At(file, f + 8), c.samples);
    EXPECT_EQ(TextAt(file, f + 12), "data");
    EXPECT_EQ(Le32At(file, f + 16), c.dataSize);
    // The pad byte is part of the file and of the RIFF size but not of the data size. In the
    // odd_data case the data size is 1001 and the file is 38 + 20 + 1001 + 1 = 1060 bytes, which
    // makes the RIFF size 1052.
    EXPECT_EQ(file.size(), f + 20 + c.dataSize + (c.dataSize & 1));
    if (c.dataSize & 1) {
        EXPECT_EQ(file.back(), 0) << "pad byte of the data chunk";
    }
    EXPECT_EQ(writer.lDataSize(), static_cast<int32_t>(c.dataSize));

    const test::SndView view = test::ReadWithSndfile(wav);
    ASSERT_TRUE(view.opened);
    const platform::WaveFormatEx h = platform::WaveFormatEx::Read(c.write);
    EXPECT_EQ(view.rate, static_cast<int>(h.nSamplesPerSec));
    EXPECT_EQ(view.channels, h.nChannels);
    // A lower bound, because a block codec pads its last block: the five ADPCM blocks can hold 5 *
    // 1017 = 5085 frames where 5000 were recorded.
    EXPECT_GE(view.frames, c.minFrames);
}

// 500 frames of 16-bit mono are 1000 bytes, the data size that many tests below expect; kTone22k
// is 10000 bytes.
const Bytes kTone8k = test::TonePcm16(8000, 1, 500);
const Bytes kTone22k = test::TonePcm16(22050, 1, 5000);

// The ADPCM sizes follow from its blocks: 5000 / 1017 rounds up to five, and 2560 / 5 is 512 bytes
// a block. The names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, WavLayout,
    testing::Values(
        // PCM: fmt of 18 bytes, "fact" at 38, the audio from offset 58.
        LayoutCase{"pcm", Pcm16(8000, 1), Pcm16(8000, 1), kTone8k, 38, 1000, 500, 500},
        // An odd cbSize: a pad byte after the fmt chunk, "fact" at the next even offset.
        LayoutCase{"odd_cbsize", Pcm16(8000, 1), WithCbSize(Pcm16(8000, 1), {0x5A}), kTone8k, 40,
                   1000, 500, 500},
        // 8-bit PCM of an odd number of frames: the true size, then a pad byte.
        LayoutCase{"odd_data", Pcm16(8000, 1), test::Pcm8(8000, 1), test::TonePcm16(8000, 1, 1001),
                   38, 1001, 1001, 1001},
        // IMA ADPCM (cbSize 2): 5000 samples make five blocks of 1017, the last one padded;
        // the fact chunk counts the 5000 encoded, not the padding.
        LayoutCase{"ima_adpcm", Pcm16(22050, 1), CodecFormat(17, 1, 22050), kTone22k, 40, 2560,
                   5000, 5000}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(SegmentFile, PcmAudioReachesTheFileUnchanged) {
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.5, wav), 0);
    WriteInPieces(writer, kTone8k, 300);
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    const Bytes file = test::FileBytes(wav);
    // The audio starts at 58: "fact" is at 38 for a cbSize of 0, its chunk takes 12 bytes and the
    // header of the data chunk 8.
    EXPECT_EQ(Bytes(file.begin() + 58, file.end()), kTone8k);
}

TEST_F(SegmentFile, ResampledAndEncodedAudioKeepsItsLengthAcrossTheClose) {
    // 44.1 kHz stereo capture into 22.05 kHz mono IMA ADPCM: nothing the resampler or the encoder
    // still holds at the close is dropped.
    const size_t frames = 44100 * 3 + 123;
    // The 123 odd frames keep the input from ending on a whole second. The pieces below are 88200
    // bytes, half a second of stereo.
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(44100, 2), CodecFormat(17, 1, 22050), 2.0, wav), 0);
    WriteInPieces(writer, test::TonePcm16(44100, 2, frames), 44100 * 4 / 2);
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    const test::SndView view = test::ReadWithSndfile(wav);
    ASSERT_TRUE(view.opened);
    EXPECT_EQ(view.format, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM);
    // Halving the rate halves the frames: 132423 / 2 gives 66211. The file may exceed that by less
    // than one block of 1017: 65 blocks hold 66105 frames, too few, so it takes 66 with 67122,
    // inside the bound of 67228.
    const int64_t expected = static_cast<int64_t>(frames / 2);
    EXPECT_GE(view.frames, expected);
    EXPECT_LT(view.frames, expected + 1017);
}

struct MpegCountCase {
    const char* name;
    uint16_t tag;
    uint16_t channels;
    uint32_t rate;
    uint32_t samplesPerFrame;
};

void PrintTo(const MpegCountCase& c, std::ostream* os) {
    *os << c.name;
}

class MpegSampleCount : public SegmentFile, public testing::WithParamInterface<MpegCountCase> {};

TEST_P(MpegSampleCount, TheFactChunkCountsTheSamplesOfTheFramesInTheFile) {
    // A byte rate cannot give an MPEG file's sample count: its frames, less the encoder's delay
    // at the start of the run, give it.
    const MpegCountCase& c = GetParam();
    // The extra 777 frames make the length no multiple of the MPEG frame in the three cases, so
    // the last frame is only partly filled. For instance, 44100 + 777 = 44877 is 38 frames of 1152
    // and a remainder of 1101.
    const size_t frames = c.rate + 777;
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(c.rate, c.channels), CodecFormat(c.tag, c.channels, c.rate),
                         1.0, wav),
              0);
    // Pieces of `rate` bytes are a quarter of a second in stereo and half a second in mono.
    WriteInPieces(writer, test::TonePcm16(c.rate, c.channels, frames), c.rate);
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    const Bytes file = test::FileBytes(wav);
    // cbSize is at byte 16 of the format, which starts at 20 in the file. `f` rounds 38 + cbSize
    // up to even: a cbSize of 12 gives 51 / 2 * 2 = 50.
    const uint16_t cbSize = platform::GetLE16(&file[36]);
    const size_t f = (38u + cbSize + 1u) / 2u * 2u;
    EXPECT_EQ(TextAt(file, f), "fact");
    const int64_t inFile = test::MpegFramesByFfprobe(wav);
    // The helper answers -1 when the prober cannot run or cannot read the file; going on with that
    // would compare the count against a meaningless product.
    ASSERT_GT(inFile, 0);
    // Layer 3 carries its delay in the codec bytes, at byte 28 of the format and so at 48 in the
    // file. For layer 2 nothing is subtracted.
    const uint32_t delay =
        c.tag == platform::wavetag::MpegLayer3 ? platform::GetLE16(&file[48]) : 0;
    EXPECT_EQ(Le32At(file, f + 8), inFile * c.samplesPerFrame - delay);
    // The encoder's last frames hold all that was given to it.
    EXPECT_GE(Le32At(file, f + 8), frames);
}

TEST_F(SegmentFile, AnMpegFileCutShortByAFullDiskCountsOnlyTheFramesItHolds) {
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(44100, 2), CodecFormat(85, 2, 44100), 0.25, wav), 0);
    {
        test::FullDisk full(20000);  // some 1.2 s of the 3 s given
        ASSERT_TRUE(full.ok());
        WriteInPieces(writer, test::TonePcm16(44100, 2, 3 * 44100), 44100);
        // Waiting for the disk makes the close refuse and keep what it could not write, so that it
        // can be tried again. With waiting off, the second close finishes with what fits. Its
        // result is not checked; what counts is the file found under the final name.
        writer.setWaitForDisk(true);
        EXPECT_NE(writer.CloseAudioFile(), 0) << "waits for the disk";
        writer.setWaitForDisk(false);  // a stop: the last chance
        writer.CloseAudioFile();
    }
    const Bytes file = test::FileBytes(wav);
    const int64_t inFile = test::MpegFramesByFfprobe(wav);
    ASSERT_GT(inFile, 0);
    // For this format "fact" is at 50, so its count is at 58. It must agree with the frames an
    // independent program finds in the file.
    EXPECT_EQ(Le32At(file, 58), inFile * 1152 - platform::GetLE16(&file[48]));
    // Three seconds, 132300 samples, were handed over. A count of what was encoded rather than
    // what reached the disk would pass the two-second bound of 88200.
    EXPECT_LT(Le32At(file, 58), 2 * 44100u);
}

INSTANTIATE_TEST_SUITE_P(Formats, MpegSampleCount,
                         testing::Values(MpegCountCase{"layer3_44k_stereo", 85, 2, 44100, 1152},
                                         MpegCountCase{"layer3_22k_mono", 85, 1, 22050, 576},
                                         MpegCountCase{"layer2_48k_stereo", 80, 2, 48000, 1152}),
                         [](const testing::TestParamInfo<MpegCountCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SegmentFile, AFormatBlockOfTheLogsFullSizeWritesOnlyItsFormat) {
    Bytes block = CodecFormat(17, 1, 22050);
    // The header's cbSize stays 2, so 18 + 2 = 20 bytes are the format and the filler must not
    // reach the file. "fact" at 40 shows that. The writer still gives back the block at its full
    // 4096 bytes.
    block.resize(4096, 0xEE);  // the filler of a format object's block
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(22050, 1), block, 0.5, wav), 0);
    WriteInPieces(writer, kTone22k, 4000);
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    const Bytes file = test::FileBytes(wav);
    EXPECT_EQ(Le32At(file, 16), 20u);
    EXPECT_EQ(TextAt(file, 40), "fact");
    Bytes held(4096);
    EXPECT_EQ(writer.GetWriteFormat(held), 4096u);
    EXPECT_EQ(Bytes(held.begin(), held.begin() + 20), Bytes(block.begin(), block.begin() + 20));
}

// ---- While recording -------------------------------------------------------------------------

TEST_F(SegmentFile, WhileRecordingOnlyALockedTemporaryFileExists) {
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.5, wav), 0);
    writer.WriteAudioData(kTone8k);
    EXPECT_FALSE(test::FileExists(wav));
    // While the file is open the audio goes to a temporary name in the same folder as the final
    // one, so the close needs no more than a rename within that folder.
    const std::string temp = writer.RecordedFileName();
    EXPECT_EQ(QFileInfo(QString::fromStdString(temp)).absolutePath().toStdString(),
              QFileInfo(QString::fromStdString(wav)).absolutePath().toStdString());
    EXPECT_EQ(temp.substr(temp.size() - 4), ".WAV");
    // Not a name the log processor would take for one of the hour's segments.
    EXPECT_FALSE(platform::MatchesWildcard(GetFileNameFromPath(temp), "4500010??.WAV"));
    EXPECT_TRUE(platform::IsFileInUse(temp));
    const Bytes partial = test::FileBytes(temp);
    // Placeholders until the close fills them in. "fact" is at 38 here, which puts the sample
    // count at 46 and the data size at 54. The 1000 bytes handed over show neither in the header
    // nor in lDataSize yet.
    EXPECT_EQ(Le32At(partial, 4), 0u);            // RIFF size
    EXPECT_EQ(Le32At(partial, 46), 0xFFFFFFFFu);  // sample count
    EXPECT_EQ(Le32At(partial, 54), 0u);           // data size
    EXPECT_NE(writer.hAudioFile(), 0);
    EXPECT_EQ(writer.lDataSize(), 0);

    ASSERT_EQ(writer.CloseAudioFile(), 0);
    // A handle of 0 and a position of -1 mark a writer with no open file. The lock is gone as
    // well, although the writer itself still exists.
    EXPECT_EQ(writer.hAudioFile(), 0);
    EXPECT_EQ(writer.lFilePos(), -1);
    EXPECT_FALSE(test::FileExists(temp));
    EXPECT_TRUE(test::FileExists(wav));
    EXPECT_FALSE(platform::IsFileInUse(wav));
}

TEST_F(SegmentFile, AnEmptySegmentLeavesNoFile) {
    test::WriteFile(wav, "");  // an empty file of the name goes at open
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), CodecFormat(17, 1, 8000), 0.5, wav), 0);
    // An empty file holds nothing worth keeping, so it is removed without a kept copy and without
    // a report, unlike the recording in the next test.
    EXPECT_FALSE(test::FileExists(wav));
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    // No audio was handed over, so the close succeeds but takes the temporary file away instead of
    // renaming it.
    EXPECT_TRUE(test::Names(dir.path()).empty());
    EXPECT_TRUE(owner.reports.empty());
}

TEST_F(SegmentFile, AnExistingRecordingIsKeptUnderANameThatIsNoSegment) {
    test::WriteFile(wav, "an earlier recording of this hour");
    test::WriteFile(dir.file("4500010AA.kept1.WAV"), "kept before");
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.5, wav), 0);
    // kept1 is taken, so the next free number is used and the earlier kept file is not
    // overwritten.
    const std::string kept = dir.file("4500010AA.kept2.WAV");
    EXPECT_EQ(test::ReadFile(kept), "an earlier recording of this hour");
    EXPECT_EQ(test::ReadFile(dir.file("4500010AA.kept1.WAV")), "kept before");
    // The report is a notice, not a failure: the open has succeeded and recording goes on under
    // the wanted name.
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_EQ(owner.reports[0].Number, vberr::FileAlreadyExists);
    EXPECT_EQ(owner.reports[0].Source, "clsCvLogAudio.OpenWriteFile");
    EXPECT_EQ(owner.reports[0].Description, "Existing audio file kept: " + wav + " is now " + kept);
    writer.WriteAudioData(kTone8k);
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    EXPECT_EQ(Le32At(test::FileBytes(wav), 54), 1000u);
}

TEST_F(SegmentFile, ARecordingThatAppearsWhileWritingIsKeptAtTheClose) {
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.5, wav), 0);
    writer.WriteAudioData(kTone8k);
    // The name was free at the open, so the check made there cannot catch this file. The close has
    // to look again before its rename, and the report's source tells the two places apart.
    test::WriteFile(wav, "written by someone else meanwhile");
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    EXPECT_EQ(test::ReadFile(dir.file("4500010AA.kept1.WAV")), "written by someone else meanwhile");
    EXPECT_EQ(Le32At(test::FileBytes(wav), 54), 1000u);
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_EQ(owner.reports[0].Source, "clsCvLogAudio.CloseAudioFile");
}

TEST_F(SegmentFile, AFailedRenameKeepsTheCompleteTemporaryFileAndIsReported) {
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.5, wav), 0);
    writer.WriteAudioData(kTone8k);
    const std::string temp = writer.RecordedFileName();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(wav)));  // a folder holds the WAV name
    EXPECT_NE(writer.CloseAudioFile(), 0);
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_EQ(owner.reports[0].Source, "clsCvLogAudio.CloseAudioFile");
    EXPECT_EQ(owner.reports[0].Description,
              "Cannot rename the temporary file:\r\n" + temp + "\r\nto:\r\n" + wav);
    // The temporary file reads as a complete WAV with 500 frames, so its header was filled in
    // before the rename was tried. A failed rename costs the name, not the audio.
    const test::SndView view = test::ReadWithSndfile(temp);
    ASSERT_TRUE(view.opened);
    EXPECT_EQ(view.frames, 500);
}

// ---- Buffered writes --------------------------------------------------------------------------

TEST_F(SegmentFile, TheRecordBufferGoesToDiskWhenTheNextPieceWouldOverflowIt) {
    // 16-bit mono at 8 kHz is 16000 bytes a second; one buffer length of 1/16 s and a multiple
    // of 1 make a flush threshold of 1000 bytes.
    owner.multiple = 1;
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.0625, wav), 0);
    // The owner is asked for the multiple once, during the open.
    EXPECT_EQ(owner.multipleAsked, 1);
    const std::string temp = writer.RecordedFileName();
    const Bytes piece(kTone8k.begin(), kTone8k.begin() + 400);
    EXPECT_EQ(writer.WriteAudioData(piece), 0);
    EXPECT_EQ(writer.WriteAudioData(piece), 0);
    EXPECT_EQ(test::FileBytes(temp).size(), 58u);
    // Two pieces make 800 bytes, which fit under 1000; a third would make 1200. The 800 held are
    // written first and the new 400 take their place in the buffer. The result is the number of
    // bytes that went to disk, so it is 0 for the first two calls.
    EXPECT_EQ(writer.WriteAudioData(piece), 800);
    EXPECT_EQ(test::FileBytes(temp).size(), 58u + 800u);
    EXPECT_EQ(writer.lFilePos(), 58 + 800);
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    // The close writes the 400 bytes still buffered: 800 + 400 = 1200.
    EXPECT_EQ(Le32At(test::FileBytes(wav), 54), 1200u);
}

TEST_F(SegmentFile, AudioThatAFullDiskRefusesStaysBufferedAndIsWrittenOnceThereIsRoom) {
    owner.multiple = 1;
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.0625, wav), 0);
    const Bytes audio = test::TonePcm16(8000, 1, 800);  // four pieces of 400 bytes
    const auto piece = [&](size_t n) {
        return std::span<const uint8_t>(audio).subspan(n * 400, 400);
    };
    {
        // 501 bytes are 250 whole frames of two bytes and one byte of the next. The file must be
        // cut back to 500, or audio written later would be shifted by a byte and every sample
        // after it garbled.
        test::FileSizeLimit full(58 + 501);  // room for half a frame more
        ASSERT_TRUE(full.ok());
        writer.WriteAudioData(piece(0));
        writer.WriteAudioData(piece(1));
        writer.WriteAudioData(piece(2));  // the flush of 800 bytes finds room for 501
        ASSERT_EQ(owner.reports.size(), 1u);
        EXPECT_EQ(owner.reports[0].Description, "Failed to write data");
        // Only whole frames stay in the file; the torn one waits with the rest.
        EXPECT_EQ(test::FileBytes(writer.RecordedFileName()).size(), 58u + 500u);
        // 300 bytes of the refused flush and the 400 of the third piece are still held. Once the
        // limit is lifted they must go out in order, ahead of the fourth piece.
        full.Lift();
        writer.WriteAudioData(piece(3));
    }
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    const Bytes file = test::FileBytes(wav);
    EXPECT_EQ(Le32At(file, 54), audio.size());
    // Comparing content as well as size shows that the torn byte was neither lost nor written
    // twice.
    EXPECT_EQ(Bytes(file.begin() + 58, file.end()), audio);
}

TEST_F(SegmentFile, AHandOverLargerThanTheBuffersIsWrittenWhole) {
    // A hand-over of several buffer lengths, with no multiple answered: nothing is dropped.
    owner.multiple = 0;
    // A buffer length of 0.01 s is 160 bytes, and a multiple of 0 would make that nothing. The
    // hand-over below is 16000 bytes, a hundred buffer lengths at once.
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.01, wav), 0);
    const Bytes big = test::TonePcm16(8000, 1, 8000);
    writer.WriteAudioData(big);
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    const Bytes file = test::FileBytes(wav);
    EXPECT_EQ(Bytes(file.begin() + 58, file.end()), big);
    EXPECT_TRUE(owner.reports.empty());
}

TEST_F(SegmentFile, ABufferLengthSetWhileOpenWaitsForTheClose) {
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.5, wav), 0);
    writer.setdBufLenSecs(2.0);
    // The getter goes on showing the length the open file works with; the new one takes over at
    // the close.
    EXPECT_EQ(writer.dBufLenSecs(), 0.5);
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    EXPECT_EQ(writer.dBufLenSecs(), 2.0);
}

// ---- Formats ------------------------------------------------------------------------------------

TEST_F(SegmentFile, FormatMembersRefuseWhatCannotBeCopied) {
    clsCvLogAudio writer(&owner);
    // Runs a call and gives the number of the VBError it raises, with source and text joined by a
    // bar. No error gives -1 and not 0, because 0 is itself an expected number below.
    auto numberOf = [](const std::function<void()>& call, std::string* text = nullptr) {
        try {
            call();
        } catch (const VBError& e) {
            if (text != nullptr) {
                *text = e.Source + "|" + e.Description;
            }
            return e.Number;
        }
        return -1;
    };
    std::string text;
    EXPECT_EQ(numberOf([&] { writer.setRecordFormatSize(-1); }, &text), 2);
    EXPECT_EQ(text, "RecordFormatSize(Let)|The Record format size cannot be less than zero.");
    EXPECT_EQ(numberOf([&] { writer.setWriteFormatSize(-1); }, &text), 2);
    EXPECT_EQ(text, "WriteFormatSize(Let)|The Write format size cannot be less than zero.");
    // A refused size leaves the earlier one in place.
    EXPECT_EQ(writer.WriteFormatSize(), 0);
    EXPECT_EQ(numberOf([&] { writer.SetWriteFormat({}); }, &text), 0);
    EXPECT_EQ(
        text,
        "clsCvLogAudio.SetWriteFormat|The passed pointer was zero.  Unable to copy the format!");
    // A block shorter than its header and codec bytes would be read past its end.
    const Bytes ima = CodecFormat(17, 1, 22050);
    // The span holds the full 20 bytes, but the size set beforehand says 18 while the header
    // promises 2 codec bytes more. The size that was set has to cover the format, so the copy is
    // refused.
    writer.setWriteFormatSize(18);
    EXPECT_EQ(numberOf([&] { writer.SetWriteFormat(ima); }), vberr::InvalidProcedureCall);
    Bytes huge = Pcm16(8000, 1);
    // Byte 16 is cbSize. The block really is 18 + 40000 bytes long, so this refusal is not about a
    // short block: 40000 exceeds 32767, the largest signed 16-bit value.
    platform::PutLE16(&huge[16], 40000);
    huge.resize(18 + 40000);
    writer.setWriteFormatSize(static_cast<int32_t>(huge.size()));
    EXPECT_EQ(numberOf([&] { writer.SetWriteFormat(huge); }), vberr::Overflow);
    writer.setRecordFormatSize(18);
    EXPECT_EQ(numberOf([&] { writer.SetRecordFormat(Bytes(10)); }), vberr::InvalidProcedureCall);
    // Setting formats must not reach the owner; the multiple is asked for when a file is opened.
    EXPECT_EQ(owner.multipleAsked, 0);
}

TEST_F(SegmentFile, OpenModesOtherThanReadAndWriteDoNothing) {
    clsCvLogAudio writer(&owner);
    // The result is 0 although nothing was opened, so a caller has to look at hAudioFile to know
    // whether there is a file. The name is not taken over either.
    EXPECT_EQ(writer.OpenAudioFile(wav, 2), 0);
    EXPECT_EQ(writer.hAudioFile(), 0);
    EXPECT_EQ(writer.AudioFileName(), "");
    EXPECT_TRUE(test::Names(dir.path()).empty());
}

// ---- Failures on the recording path ------------------------------------------------------------

TEST_F(SegmentFile, AMissingFolderIsReportedOnceAcrossRetries) {
    const std::string day = dir.file("AUDIO/45000");
    const std::string path = day + "/4500010AA.WAV";
    clsCvLogAudio writer(&owner);
    EXPECT_NE(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.5, path), 0);
    writer.CloseAudioFile();  // the next attempt closes the earlier one first
    // The second attempt fails in the same way but adds no report; otherwise a recorder that keeps
    // trying would flood its owner.
    EXPECT_NE(writer.OpenAudioFile(path, 1), 0);
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_EQ(owner.reports[0].Number, 2);
    EXPECT_EQ(owner.reports[0].Source, "clsCvLogAudio.OpenWriteFile");
    // rfind from position 0 is a test for the start of the text; what follows the prefix is left
    // open.
    EXPECT_EQ(owner.reports[0].Description.rfind("Failed to Open file:\r\n", 0), 0u);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(day)));
    writer.CloseAudioFile();
    // The formats are not set again: they survive the failed opens and the closes between them.
    ASSERT_EQ(writer.OpenAudioFile(path, 1), 0);
    writer.WriteAudioData(kTone8k);
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    EXPECT_TRUE(test::FileExists(path));
    EXPECT_EQ(owner.reports.size(), 1u);
}

TEST_F(SegmentFile, AFormatWithoutACodecFailsTheOpenAndLeavesNoFile) {
    Bytes unknown = Pcm16(8000, 1);
    // The first byte is the low half of the tag; the high half is 0 in a PCM block, so the tag
    // becomes 0x0099.
    unknown[0] = 0x99;  // a tag no codec handles
    clsCvLogAudio writer(&owner);
    EXPECT_NE(OpenWriter(writer, Pcm16(8000, 1), unknown, 0.5, wav), 0);
    EXPECT_EQ(writer.hAudioFile(), 0);
    // No temporary file may be left behind when the codec cannot be set up.
    EXPECT_TRUE(test::Names(dir.path()).empty());
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_EQ(owner.reports[0].Number, 3);
    EXPECT_EQ(owner.reports[0].Source, "clsCvLogAudio.InitialiseCompression");
    EXPECT_EQ(owner.reports[0].Description, "acmFormatSuggest returned the error: 512");
}

TEST_F(SegmentFile, WritingWithoutAnOpenFileIsReportedNotLostSilently) {
    clsCvLogAudio writer(&owner);
    // Both calls fail, which tells the caller that the audio was not taken, but the failure is
    // reported just once.
    EXPECT_NE(writer.WriteAudioData(kTone8k), 0);
    EXPECT_NE(writer.WriteAudioData(kTone8k), 0);
    ASSERT_EQ(owner.reports.size(), 1u);
    EXPECT_EQ(owner.reports[0].Source, "clsCvLogAudio.WriteAudioData");
    EXPECT_EQ(owner.reports[0].Description, "Failed to Get Wave information");
}

// ---- Copies -------------------------------------------------------------------------------------

TEST_F(SegmentFile, ACopyDoesNotOwnTheFile) {
    clsCvLogAudio writer(&owner);
    ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.5, wav), 0);
    writer.WriteAudioData(kTone8k);
    {
        std::unique_ptr<clsCvLogAudio> copy = writer.Copy();
        EXPECT_EQ(copy->AudioFileName(), wav);
        EXPECT_EQ(copy->RecordedFileName(), writer.RecordedFileName());
        EXPECT_EQ(copy->hAudioFile(), writer.hAudioFile());
        // The copy shows the writer's names and handle but may not close the file: the call fails
        // and nothing is renamed.
        EXPECT_NE(copy->CloseAudioFile(), 0);
        EXPECT_FALSE(test::FileExists(wav));
    }  // the copy goes: the file stays open for the writer
    // Writing on after the copy is destroyed shows that its destructor left the shared handle
    // open. The total of 2000 bytes includes the 1000 handed over before the copy was made.
    writer.WriteAudioData(kTone8k);
    ASSERT_EQ(writer.CloseAudioFile(), 0);
    EXPECT_EQ(Le32At(test::FileBytes(wav), 54), 2000u);
}

TEST_F(SegmentFile, DestroyingAWriterCompletesItsFile) {
    {
        // The inner scope ends before the file is read, so the destructor has to do the work of
        // CloseAudioFile, rename included.
        clsCvLogAudio writer(&owner);
        ASSERT_EQ(OpenWriter(writer, Pcm16(8000, 1), Pcm16(8000, 1), 0.5, wav), 0);
        writer.WriteAudioData(kTone8k);
    }
    EXPECT_EQ(test::ReadWithSndfile(wav).frames, 500);
}

// ---- Reading and archive conversion -------------------------------------------------------------

class SegmentReader : public SegmentFile {
  protected:
    // A closed segment file of `seconds` of a tone in the write format.
    void Record(const Bytes& write, uint32_t rate, double seconds) {
        // The writer is local, so the file is closed and under its final name when the helper
        // returns. A failed ASSERT in here leaves only the helper; the calling test runs on.
        clsCvLogAudio writer(&owner);
        ASSERT_EQ(OpenWriter(writer, Pcm16(rate, 1), write, 1.0, wav), 0);
        WriteInPieces(writer, test::TonePcm16(rate, 1, static_cast<size_t>(rate * seconds)), rate);
        ASSERT_EQ(writer.CloseAudioFile(), 0);
    }
};

TEST_F(SegmentReader, AMissingOrEmptyFileOpensNothing) {
    clsCvLogAudio reader(&owner);
    reader.setdBufLenSecs(4);
    // As with an unknown mode, the result is 0 for a missing or empty file. hAudioFile of 0 and
    // lFilePos of -1 tell the caller that there is nothing to read, and a read then gives 0 bytes.
    EXPECT_EQ(reader.OpenAudioFile(dir.file("missing.WAV"), 0), 0);
    EXPECT_EQ(reader.hAudioFile(), 0);
    EXPECT_EQ(reader.lFilePos(), -1);
    test::WriteFile(wav, "");
    EXPECT_EQ(reader.OpenAudioFile(wav, 0), 0);
    EXPECT_EQ(reader.hAudioFile(), 0);
    EXPECT_EQ(reader.lFilePos(), -1);
    Bytes buffer(16);
    EXPECT_EQ(reader.ReadAudioData(buffer), 0);
}

TEST_F(SegmentReader, AReadOnlyFileIsReadAndItsCloseChangesNothing) {
    Record(CodecFormat(17, 1, 22050), 22050, 1.0);
    const Bytes before = test::FileBytes(wav);
    // Without write permission, an open that asked for write access would normally fail.
    ASSERT_EQ(::chmod(wav.c_str(), 0444), 0);
    clsCvLogAudio reader(&owner);
    reader.setdBufLenSecs(4);
    ASSERT_EQ(reader.OpenAudioFile(wav, 0), 0);
    EXPECT_EQ(reader.RecordedFileName(), "");
    // An ADPCM format has a cbSize of 2, so "fact" is at 40, the data size at 56 and the audio at
    // 60. The open leaves the position at the first byte of audio.
    EXPECT_EQ(reader.lFilePos(), 60);
    EXPECT_EQ(reader.lDataSize(), static_cast<int32_t>(Le32At(before, 56)));
    EXPECT_EQ(reader.GetWriteWaveFormat(),
              platform::WaveFormatEx::Read(Bytes(before.begin() + 20, before.begin() + 40)));
    EXPECT_EQ(reader.GetWritePcmFormat(), platform::Pcm16Format(22050, 1));
    Bytes data(static_cast<size_t>(reader.lDataSize()));
    EXPECT_EQ(reader.ReadAudioData(data), reader.lDataSize());
    EXPECT_EQ(data, Bytes(before.begin() + 60, before.begin() + 60 + data.size()));
    EXPECT_EQ(reader.CloseAudioFile(), 0);
    EXPECT_EQ(reader.hAudioFile(), 0);
    EXPECT_EQ(test::FileBytes(wav), before);
    EXPECT_TRUE(owner.reports.empty());
}

TEST_F(SegmentReader, FilesOfOtherProgramsWithChunksBeforeTheFormatAreRead) {
    // RIFF WAVE with a LIST chunk first and a plain 16-byte PCM format.
    Bytes file = {'R', 'I', 'F', 'F', 0,   0,   0,   0,   'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T',
                  4,   0,   0,   0,   'I', 'N', 'F', 'O', 'f', 'm', 't', ' ', 16,  0,   0,   0};
    const Bytes pcm = Pcm16(8000, 1);
    // Just 16 bytes, so the format has no cbSize field at all; the reader has to treat it as 0 and
    // must not read into the next chunk.
    file.insert(file.end(), pcm.begin(), pcm.begin() + 16);
    file.insert(file.end(), {'d', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4});
    // The RIFF size can be set only when the length is known: 32 + 16 + 12 = 60 bytes, less 8,
    // gives 52.
    platform::PutLE32(&file[4], static_cast<uint32_t>(file.size() - 8));
    test::WriteFile(wav, std::string(file.begin(), file.end()));
    clsCvLogAudio reader(&owner);
    reader.setdBufLenSecs(4);
    ASSERT_EQ(reader.OpenAudioFile(wav, 0), 0);
    EXPECT_EQ(reader.WriteFormatSize(), 16);
    EXPECT_EQ(reader.GetWriteWaveFormat(), platform::Pcm16Format(8000, 1));
    EXPECT_EQ(reader.lDataSize(), 4);
    Bytes data(4);
    EXPECT_EQ(reader.ReadAudioData(data), 4);
    EXPECT_EQ(data, (Bytes{1, 2, 3, 4}));
}

TEST_F(SegmentReader, ReadFailuresNameTheChunkThatIsMissing) {
    struct Case {
        std::string contents;
        std::string description;
    };
    const Bytes pcm = Pcm16(8000, 1);
    // Each case gets one chunk further than the one before. The lengths are passed explicitly
    // because the texts contain zero bytes, at which a plain conversion to a string would stop.
    // The last case is consistent in itself: 0x1e is 30, which is 4 for "WAVE", 8 for the chunk
    // header and 18 for the format.
    const Case cases[] = {
        {"not a wave file at all", "Unable to Create the RIFF Chunk!"},
        {std::string("RIFF\x04\0\0\0WAVE", 12), "Unable to Create the fmt Chunk!"},
        {std::string("RIFF\x1e\0\0\0WAVEfmt \x12\0\0\0", 20) + std::string(pcm.begin(), pcm.end()),
         "Unable to Create the data chunk"},
    };
    for (const Case& c : cases) {
        // The owner is shared by the cases, so an earlier report would spoil the count of one
        // below.
        owner.reports.clear();
        test::WriteFile(wav, c.contents);
        clsCvLogAudio reader(&owner);
        reader.setdBufLenSecs(4);
        EXPECT_NE(reader.OpenAudioFile(wav, 0), 0) << c.description;
        EXPECT_EQ(reader.hAudioFile(), 0);
        ASSERT_EQ(owner.reports.size(), 1u) << c.description;
        EXPECT_EQ(owner.reports[0].Number, 4);
        EXPECT_EQ(owner.reports[0].Source, "clsCvLogAudio.OpenReadFile");
        EXPECT_EQ(owner.reports[0].Description, c.description);
        // A file that cannot be read must be left exactly as it was.
        EXPECT_EQ(test::ReadFile(wav), c.contents);
    }
}

TEST_F(SegmentReader, ArchiveConversionMakesAFileOfTheSameDuration) {
    // As the log processor re-encodes: read the segment, convert to the archive PCM, write it
    // through a second file whose write format is the archive format.
    Record(Pcm16(22050, 1), 22050, 3.3);
    const Bytes archive = CodecFormat(17, 1, 11025);
    clsCvLogAudio in(&owner);
    in.setdBufLenSecs(4);
    ASSERT_EQ(in.OpenAudioFile(wav, 0), 0);
    ASSERT_EQ(in.InitialiseArchiveCompression(archive), 0);
    EXPECT_EQ(in.GetArchivePcmFormat(), platform::Pcm16Format(11025, 1));
    EXPECT_EQ(in.GetArchiveWaveFormat(), platform::WaveFormatEx::Read(archive));

    const std::string arc = dir.file("4500010AA.arc");
    // A second owner keeps the reports of the two files apart.
    test::AudioOwner outOwner;
    clsCvLogAudio out(&outOwner);
    out.setdBufLenSecs(4);
    // The size comes before the format, because SetWriteFormat checks the block against it. No
    // record format is set: what arrives is already the PCM that belongs to the archive format.
    out.setWriteFormatSize(static_cast<int32_t>(archive.size()));
    out.SetWriteFormat(archive);
    ASSERT_EQ(out.OpenAudioFile(arc, 1), 0);

    const size_t chunk = 22050 * 2;  // one second of the file's format
    // The conversion works in place, so the buffer is given more room than one read fills; `got`
    // tells how much of it is input.
    Bytes buffer(2 * chunk);
    int32_t read = 0;
    while (read < in.lDataSize()) {
        // 3.3 s are 145530 bytes: three reads of 44100 and a last one of 13230.
        const auto n = std::min<int32_t>(static_cast<int32_t>(chunk), in.lDataSize() - read);
        const int32_t got = in.ReadAudioData(std::span<uint8_t>(buffer).first(n));
        // Besides catching a failed read, this ends the loop when nothing comes back, since `read`
        // would no longer grow.
        ASSERT_GT(got, 0);
        const int32_t converted = in.ArchiveAudioBuffer(buffer, got);
        // A negative result is a failure and would be no valid length for the span below. Zero is
        // allowed.
        ASSERT_GE(converted, 0);
        out.WriteAudioData(std::span<const uint8_t>(buffer).first(converted));
        read += got;
    }
    ASSERT_EQ(out.CloseAudioFile(), 0);
    ASSERT_EQ(in.CloseAudioFile(), 0);
    const test::SndView view = test::ReadWithSndfile(arc);
    ASSERT_TRUE(view.opened);
    EXPECT_EQ(view.rate, 11025);
    // The tolerance of 0.1 s, some 1100 frames, leaves room for the padding of the last block.
    EXPECT_NEAR(static_cast<double>(view.frames) / 11025.0, 3.3, 0.1);
    EXPECT_TRUE(owner.reports.empty());
    EXPECT_TRUE(outOwner.reports.empty());
}

TEST_F(SegmentReader, TheArchiveFormatIsKeptWhole) {
    Record(Pcm16(22050, 1), 22050, 0.5);
    Bytes archive = CodecFormat(17, 1, 11025);
    // The filler lies beyond the bytes that cbSize covers, yet the whole block of 50 must come
    // back, even after a second initialisation.
    archive.resize(50, 0x77);
    clsCvLogAudio in(&owner);
    in.setdBufLenSecs(4);
    ASSERT_EQ(in.OpenAudioFile(wav, 0), 0);
    ASSERT_EQ(in.InitialiseArchiveCompression(archive), 0);
    ASSERT_EQ(in.InitialiseArchiveCompression(archive), 0);  // again: starts afresh
    Bytes copy(64, 0);
    EXPECT_EQ(in.GetArchiveFormat(copy), 50u);
    EXPECT_EQ(Bytes(copy.begin(), copy.begin() + 50), archive);
    in.TerminateArchiveCompression();
    // After the conversion is ended there is no archive format left to copy.
    EXPECT_EQ(in.GetArchiveFormat(copy), 0u);
}

TEST_F(SegmentReader, ArchiveConversionNeedsAFileThatCanBeDecoded) {
    clsCvLogAudio idle(&owner);
    idle.setdBufLenSecs(4);
    // No file is open, so there is no source format to convert from. The second call also passes a
    // block shorter than a format header; both must fail with a result and not with an exception.
    EXPECT_NE(idle.InitialiseArchiveCompression(CodecFormat(17, 1, 11025)), 0);
    EXPECT_NE(idle.InitialiseArchiveCompression(Bytes(10)), 0);
}

}  // namespace
}  // namespace corvane
