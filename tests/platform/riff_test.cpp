// Tests of the RIFF chunk I/O: layouts written, chunks found, sizes fixed up, files read back by
// an independent WAV reader.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/lebytes.h"
#include "platform/mmresult.h"
#include "platform/riff.h"
#include "platform/waveformat.h"
#include "tests/platform/wavfixture.h"
#include "tests/support/testsupport.h"

namespace corvane::platform::riff {
namespace {

// Gives the file as a plain run of bytes, so that the tests can check fields at fixed offsets.
Bytes FileBytes(const std::string& path) {
    const std::string s = test::ReadFile(path);
    return Bytes(s.begin(), s.end());
}

TEST(Riff, WritesTheLayoutWithSizeFixUpsAndPadBytes) {
    test::TempDir dir;
    const std::string path = dir.file("a.wav");
    const Bytes format = Pcm16Format(8000, 1).Bytes();
    const Bytes data = {1, 2, 3};  // odd: a pad byte follows
    WriteWav(path, format, data);

    const Bytes b = FileBytes(path);
    // The RIFF header with its form type takes 12 bytes, the format chunk 8 + 18, and the data
    // chunk 8 + 3 and the pad byte, 50 in all.
    ASSERT_EQ(b.size(), 12u + 8 + 18 + 8 + 3 + 1);
    EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own eight-byte header but counts the pad byte: 50 - 8 = 42.
    EXPECT_EQ(GetLE32(&b[4]), b.size() - 8);
    EXPECT_EQ(std::memcmp(&b[8], "WAVEfmt ", 8), 0);
    EXPECT_EQ(GetLE32(&b[16]), 18u);
    // The data header starts at 12 + 8 + 18 = 38, its size field at 42 and the samples at 46.
    EXPECT_EQ(std::memcmp(&b[38], "data", 4), 0);
    EXPECT_EQ(GetLE32(&b[42]), 3u);  // the true size, not counting the pad
    EXPECT_EQ(b[46], 1);
    EXPECT_EQ(b.back(), 0);
}

TEST(Riff, AnIndependentReaderSeesTheFormatAndLength) {
    test::TempDir dir;
    struct Case {
        uint32_t rate;
        uint16_t channels;
        int frames;
    };
    // The rates differ from case to case because they also name the files, so no case reads what
    // another one wrote.
    for (const Case c : {Case{8000, 1, 8001}, Case{44100, 2, 44100}, Case{22050, 1, 3}}) {
        const std::string path = dir.file("b" + std::to_string(c.rate) + ".wav");
        // Two bytes per sample and one sample per channel: 44100 stereo frames make 176400 bytes.
        Bytes data(static_cast<size_t>(c.frames) * 2 * c.channels);
        for (size_t i = 0; i < data.size() / 2; ++i) {
            PutLE16(&data[2 * i], static_cast<uint16_t>(i * 37));
        }
        WriteWav(path, Pcm16Format(c.rate, c.channels).Bytes(), data);

        SF_INFO info{};
        SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
        // The test must stop here if the file cannot be opened, since the calls below would use a
        // null handle.
        ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.samplerate, static_cast<int>(c.rate));
        EXPECT_EQ(info.channels, c.channels);
        // The reader works out the length from the chunk sizes in the file, so a size that was not
        // fixed up gives a wrong count.
        EXPECT_EQ(info.frames, c.frames);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        std::vector<int16_t> back(data.size() / 2);
        EXPECT_EQ(sf_read_short(sf, back.data(), static_cast<sf_count_t>(back.size())),
                  static_cast<sf_count_t>(back.size()));
        // The last sample is the one that goes wrong if the data starts at the wrong offset or is
        // cut short.
        EXPECT_EQ(static_cast<uint16_t>(back.back()), GetLE16(&data[data.size() - 2]));
        sf_close(sf);
    }
}

TEST(Riff, DescendFindsRiffChunksWithinTheParentAndTheNextChunk) {
    test::TempDir dir;
    const std::string path = dir.file("c.wav");
    std::unique_ptr<RiffFile> f;
    ASSERT_EQ(RiffFile::Open(path, OpenMode::Create, f), 0);
    ChunkInfo riff;
    riff.fccType = FourCC("WAVE");
    f->CreateChunk(riff, kCreateRiff);
    const std::pair<uint32_t, size_t> chunks[] = {
        {FourCC("fmt "), 4}, {FourCC("fact"), 5}, {FourCC("data"), 4}};  // fact odd: padded
    for (const auto& [id, size] : chunks) {
        ChunkInfo ck;
        ck.ckid = id;
        f->CreateChunk(ck, 0);
        const Bytes body(size, 0x55);
        f->Write(body.data(), static_cast<int32_t>(body.size()));
        f->Ascend(ck);
    }
    // The RIFF chunk is closed before the stray one is written, so its size ends ahead of "junk".
    f->Ascend(riff);
    // Bytes behind the RIFF chunk that a reader must not take for a chunk of it.
    ChunkInfo stray;
    stray.ckid = FourCC("junk");
    f->CreateChunk(stray, 0);
    f->Ascend(stray);
    f->Close();

    ASSERT_EQ(RiffFile::Open(path, OpenMode::Read, f), 0);
    ChunkInfo wave;
    wave.fccType = FourCC("WAVE");
    ASSERT_EQ(f->Descend(wave, nullptr, kFindRiff), 0);
    // The data offset points at the form type, which is the first part of the chunk's content,
    // while the position is already behind it, at the first inner chunk.
    EXPECT_EQ(wave.dwDataOffset, 8u);
    EXPECT_EQ(f->Position(), 12);

    ChunkInfo data;
    data.ckid = FourCC("data");
    // From 12 the search passes fmt (8 + 4) and fact (8 + 5 and a pad byte) and finds data at 38.
    // Without the pad it would look for a header at 37.
    ASSERT_EQ(f->Descend(data, &wave, kFindChunk), 0);  // skips fmt and the padded fact
    EXPECT_EQ(data.cksize, 4u);
    EXPECT_EQ(f->Position(), data.dwDataOffset);
    ASSERT_EQ(f->Ascend(data), 0);

    ChunkInfo missing;
    missing.ckid = FourCC("junk");
    // A search runs forward from the current position, so it is set back to the first inner chunk
    // each time.
    f->Seek(12, SeekOrigin::Begin);
    // The chunk is in the file but lies behind the end of the parent, and the parent sets the
    // limit of the search.
    EXPECT_EQ(f->Descend(missing, &wave, kFindChunk), mmr::ChunkNotFound);

    // Without a flag: the chunk at the current position, one after the other.
    f->Seek(12, SeekOrigin::Begin);
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    ChunkInfo next;
    // Each ascend leaves the position at the next header, past any pad byte. The loop ends at the
    // end of the parent and does not reach "junk".
    while (f->Descend(next, &wave, 0) == 0) {
        seen.emplace_back(next.ckid, next.cksize);
        f->Ascend(next);
    }
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {FourCC("fmt "), 4}, {FourCC("fact"), 5}, {FourCC("data"), 4}};
    EXPECT_EQ(seen, expected);

    ChunkInfo other;
    other.fccType = FourCC("AVI ");
    f->Seek(0, SeekOrigin::Begin);
    // The file has a RIFF chunk, but its form type is WAVE, so the type must match too.
    EXPECT_EQ(f->Descend(other, nullptr, kFindRiff), mmr::ChunkNotFound);
}

TEST(Riff, ReadWriteAndSeekReportWhatHappened) {
    test::TempDir dir;
    const std::string path = dir.file("d.bin");
    std::unique_ptr<RiffFile> f;
    ASSERT_EQ(RiffFile::Open(path, OpenMode::CreateNew, f), 0);
    EXPECT_EQ(f->Write("abcdef", 6), 6);
    // Two back from the end at 6 is 4. Seek returns the new position counted from the start of the
    // file.
    EXPECT_EQ(f->Seek(-2, SeekOrigin::Current), 4);
    char buf[8] = {};
    EXPECT_EQ(f->Read(buf, 8), 2);  // stops at the end
    EXPECT_EQ(std::string(buf, 2), "ef");
    EXPECT_EQ(f->Read(buf, 8), 0);
    EXPECT_EQ(f->Seek(0, SeekOrigin::End), 6);
    // From position 6 this would land before the start of the file, which is an error and gives
    // -1.
    EXPECT_EQ(f->Seek(-7, SeekOrigin::Current), -1);
    EXPECT_EQ(f->Close(), 0);
    // A file that is already closed is reported and not closed twice, and a write to it fails with
    // -1.
    EXPECT_EQ(f->Close(), mmr::InvalidHandle);
    EXPECT_EQ(f->Write("x", 1), -1);

    std::unique_ptr<RiffFile> g;
    EXPECT_EQ(RiffFile::Open(path, OpenMode::CreateNew, g), mmr::CannotOpen);  // exists
    // A missing file and a missing folder give different codes, so a caller can tell them apart.
    EXPECT_EQ(RiffFile::Open(dir.file("none.wav"), OpenMode::Read, g), mmr::FileNotFound);
    EXPECT_EQ(RiffFile::Open(dir.file("no/such.wav"), OpenMode::Create, g), mmr::PathNotFound);
    // After failed opens the pointer is still empty, so there is no half-open file to use by
    // mistake.
    EXPECT_EQ(g, nullptr);
    ASSERT_EQ(::symlink(path.c_str(), dir.file("link.wav").c_str()), 0);
    // Create would normally empty an existing file. Through a link that would destroy the file it
    // points to, so the open is refused.
    EXPECT_EQ(RiffFile::Open(dir.file("link.wav"), OpenMode::Create, g), mmr::CannotOpen);
    EXPECT_EQ(test::ReadFile(path), "abcdef");  // not truncated through the link
    EXPECT_EQ(RiffFile::Open(dir.path(), OpenMode::Read, g), mmr::CannotOpen);  // a folder
}

TEST(Riff, ReadWriteOpensAnExistingFileForASizeFixUp) {
    test::TempDir dir;
    const std::string path = dir.file("e.wav");
    WriteWav(path, Pcm16Format(8000, 1).Bytes(), Bytes(10, 7));
    std::unique_ptr<RiffFile> f;
    ASSERT_EQ(RiffFile::Open(path, OpenMode::ReadWrite, f), 0);
    ChunkInfo wave;
    wave.fccType = FourCC("WAVE");
    ASSERT_EQ(f->Descend(wave, nullptr, kFindRiff), 0);
    ChunkInfo data;
    data.ckid = FourCC("data");
    ASSERT_EQ(f->Descend(data, &wave, kFindChunk), 0);
    // Append two bytes to the data chunk and mark it written so that ascend fixes the size.
    f->Seek(data.cksize, SeekOrigin::Current);
    EXPECT_EQ(f->Write("\x01\x02", 2), 2);
    data.dwFlags |= kChunkDirty;
    ASSERT_EQ(f->Ascend(data), 0);
    // The outer chunk has grown as well and needs the same mark. The inner chunk is closed first,
    // then the one around it.
    wave.dwFlags |= kChunkDirty;
    ASSERT_EQ(f->Ascend(wave), 0);
    f->Close();
    const Bytes b = FileBytes(path);
    // 10 + 2 = 12 data bytes make a file of 58 bytes, so the RIFF size goes from 48 to 50.
    EXPECT_EQ(GetLE32(&b[42]), 12u);
    EXPECT_EQ(GetLE32(&b[4]), b.size() - 8);
}

}  // namespace
}  // namespace corvane::platform::riff
