// The audio format object: one WAVEFORMATEX block of any codec in a 4096-byte block of its own,
// built from a rate, channel count and format tag, compared, copied, described and stored whole.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/waveformat.h"

namespace corvane {

class clsAudioFormatEvents {
  public:
    virtual ~clsAudioFormatEvents() = default;
    // The format changed (SetFormat, BuildFormat, ReadFromFile).
    virtual void AudioRateChanged() {}
};

class clsAudioFormat {
  public:
    static constexpr int32_t kBlockSize = 4096;

    // Builds the default format: IMA ADPCM, 44100 Hz, stereo.
    clsAudioFormat();
    clsAudioFormat(const clsAudioFormat&) = delete;
    clsAudioFormat& operator=(const clsAudioFormat&) = delete;

    // The owner that hears AudioRateChanged (none by default); the caller keeps ownership.
    void SetEvents(clsAudioFormatEvents* events) { events_ = events; }

    // Whether the format's codec may serve more than one conversion at a time.
    bool bCodecReentrant = false;

    int32_t SampleRate() const { return static_cast<int32_t>(record_.nSamplesPerSec); }
    int16_t Channels() const { return static_cast<int16_t>(record_.nChannels); }
    int16_t Bits() const { return static_cast<int16_t>(record_.wBitsPerSample); }
    int32_t format() const { return static_cast<int16_t>(record_.wFormatTag); }
    int32_t AvgBytesPerSec() const { return static_cast<int32_t>(record_.nAvgBytesPerSec); }
    const uint8_t* lpBuffer() const { return block_->data(); }
    int32_t lBufferSize() const { return kBlockSize; }
    // The whole block, as format blocks are passed to the codec layer.
    std::span<const uint8_t> Block() const { return *block_; }

    // Copies the smaller of 4096 and dest.size() bytes of the block; true.
    bool GetFormat(std::span<uint8_t> dest) const;
    // Copies the bytes to the start of the block (bytes behind them keep their contents). False,
    // with nothing changed and no event, for more than 4096 bytes or a result whose cbSize would
    // reach past the block.
    bool SetFormat(std::span<const uint8_t> source);
    // Whether audio can be recorded in this format: the codec layer converts 16-bit PCM of its
    // rate and channels into it, and its byte rate is one a buffer can be sized by (for PCM,
    // A-law and mu-law the one its rate and block alignment give).
    bool IsRecordable() const;
    // True when Bits, Channels, format or SampleRate differ.
    bool AudioFormatDifferent(const clsAudioFormat& other) const;
    // A new object with the whole block and bCodecReentrant of this one.
    std::unique_ptr<clsAudioFormat> Copy() const;
    // The codec's name and text for the format ("IMA ADPCM 44.100 kHz, 4 Bit, Stereo").
    std::string GetHumanFormat() const;
    // The format the codec suggests for 16-bit PCM of that rate and channels turned into `tag`;
    // when none, the block keeps a header of rate, channels and tag with the rest 0. A tag
    // beyond 16 bits or a byte rate beyond 32 bits raises Overflow.
    void BuildFormat(int32_t rate, int16_t channels, int32_t tag);
    // Reads a format file into the block; a file that cannot be read, is longer than the block or
    // shorter than 18 + its cbSize leaves the format as it was. Raises AudioRateChanged.
    void ReadFromFile(const std::string& path);
    // Writes the whole block, 4096 bytes, replacing the file; failures are not reported.
    void SaveToFile(const std::string& path) const;

    void GetWaveFormatRecord(platform::WaveFormatEx& record) const { record = record_; }
    bool IsWaveFormatDifferent(const platform::WaveFormatEx& record) const;

  private:
    void RefreshRecord();
    void RaiseAudioRateChanged();

    std::unique_ptr<std::array<uint8_t, kBlockSize>> block_;
    platform::WaveFormatEx record_;
    clsAudioFormatEvents* events_ = nullptr;
};

}  // namespace corvane
