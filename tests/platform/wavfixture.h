// WAV files for the codec and chunk tests, written and read through the RIFF chunk I/O.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/lebytes.h"
#include "platform/riff.h"
#include "platform/waveformat.h"

namespace corvane::platform {

using Bytes = std::vector<uint8_t>;

// A WAV file as the segment files lay it out: fmt with 18 + cbSize bytes, fact for a codec, data.
inline void WriteWav(const std::string& path, const Bytes& format, const Bytes& data,
                     uint32_t samples = 0) {
    using namespace riff;
    auto size = [](const Bytes& b) { return static_cast<int32_t>(b.size()); };
    std::unique_ptr<RiffFile> f;
    ASSERT_EQ(RiffFile::Open(path, OpenMode::Create, f), 0);
    ChunkInfo wave;
    wave.fccType = FourCC("WAVE");
    ASSERT_EQ(f->CreateChunk(wave, kCreateRiff), 0);
    ChunkInfo fmt;
    fmt.ckid = FourCC("fmt ");
    ASSERT_EQ(f->CreateChunk(fmt, 0), 0);
    ASSERT_EQ(f->Write(format.data(), size(format)), size(format));
    ASSERT_EQ(f->Ascend(fmt), 0);
    if (WaveFormatEx::Read(format).wFormatTag != wavetag::PCM) {
        ChunkInfo fact;
        fact.ckid = FourCC("fact");
        ASSERT_EQ(f->CreateChunk(fact, 0), 0);
        Bytes count(4);
        PutLE32(count.data(), samples);
        ASSERT_EQ(f->Write(count.data(), 4), 4);
        ASSERT_EQ(f->Ascend(fact), 0);
    }
    ChunkInfo chunk;
    chunk.ckid = FourCC("data");
    ASSERT_EQ(f->CreateChunk(chunk, 0), 0);
    ASSERT_EQ(f->Write(data.data(), size(data)), size(data));
    ASSERT_EQ(f->Ascend(chunk), 0);
    ASSERT_EQ(f->Ascend(wave), 0);
    ASSERT_EQ(f->Close(), 0);
}

// The fmt block and the data of a WAV file, found with the chunk reader.
inline std::pair<Bytes, Bytes> ReadWav(const std::string& path) {
    using namespace riff;
    std::unique_ptr<RiffFile> f;
    EXPECT_EQ(RiffFile::Open(path, OpenMode::Read, f), 0);
    if (!f) {
        return {};
    }
    ChunkInfo wave;
    wave.fccType = FourCC("WAVE");
    EXPECT_EQ(f->Descend(wave, nullptr, kFindRiff), 0);
    ChunkInfo fmt;
    fmt.ckid = FourCC("fmt ");
    EXPECT_EQ(f->Descend(fmt, &wave, kFindChunk), 0);
    Bytes format(std::max<uint32_t>(fmt.cksize, 18), 0);
    f->Read(format.data(), static_cast<int32_t>(fmt.cksize));
    f->Ascend(fmt);
    ChunkInfo chunk;
    chunk.ckid = FourCC("data");
    EXPECT_EQ(f->Descend(chunk, &wave, kFindChunk), 0);
    Bytes data(chunk.cksize);
    f->Read(data.data(), static_cast<int32_t>(data.size()));
    return {format, data};
}

}  // namespace corvane::platform
