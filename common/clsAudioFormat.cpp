// The audio format object.
#include "common/clsAudioFormat.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/FileHelpers.h"
#include "common/MultimediaAPI.h"
#include "platform/acm.h"
#include "platform/mmresult.h"
#include "platform/rounding.h"
#include "platform/vberr.h"

namespace corvane {

namespace {
// Whether a block's header keeps its codec bytes inside the block.
bool FitsInBlock(std::span<const uint8_t> block) {
    // cbSize comes from the data itself and counts the codec bytes after the header. The block
    // must hold at least the header; ReadFromFile checks that before calling.
    const platform::WaveFormatEx h = platform::WaveFormatEx::Read(block);
    return platform::kWaveFormatHeaderSize + h.cbSize <= block.size();
}
}  // namespace

clsAudioFormat::clsAudioFormat() : block_(std::make_unique<std::array<uint8_t, kBlockSize>>()) {
    block_->fill(0);
    BuildFormat(44100, 2, 17);
    // Has to follow BuildFormat, which sets the flag from the resulting tag.
    bCodecReentrant = false;
}

// record_ is the decoded header of block_. Each change to the block is followed by this call, and
// only then by the event, so that listeners read the new values.
void clsAudioFormat::RefreshRecord() {
    record_ = platform::WaveFormatEx::Read(*block_);
}

void clsAudioFormat::RaiseAudioRateChanged() {
    if (events_ != nullptr) {
        events_->AudioRateChanged();
    }
}

// A shorter destination gets just the first bytes and the result is still true, so a caller that
// wants the codec bytes too must offer kBlockSize.
bool clsAudioFormat::GetFormat(std::span<uint8_t> dest) const {
    const size_t n = std::min<size_t>(kBlockSize, dest.size());
    std::copy_n(block_->begin(), n, dest.begin());
    return true;
}

bool clsAudioFormat::SetFormat(std::span<const uint8_t> source) {
    if (source.size() > static_cast<size_t>(kBlockSize)) {
        return false;
    }
    // Judge the block as it would be, so that a refused one changes nothing.
    std::array<uint8_t, kBlockSize> next = *block_;
    // A source shorter than the block replaces only its start; the bytes behind keep their
    // previous values.
    std::copy(source.begin(), source.end(), next.begin());
    if (!FitsInBlock(next)) {
        return false;
    }
    *block_ = next;
    RefreshRecord();
    RaiseAudioRateChanged();
    return true;
}

// Passes a format only if its details can be found, its byte rate is plausible and a conversion to
// it really opens. The cheap tests come first.
bool clsAudioFormat::IsRecordable() const {
    namespace acm = platform::acm;
    std::string text;
    if (acm::GetFormatDetails(*block_, text) != platform::mmr::NoError) {
        return false;
    }
    const platform::WaveFormatEx& f = record_;
    // A byte rate of 0 is what BuildFormat leaves when no codec was found.
    if (f.nAvgBytesPerSec == 0 || f.nAvgBytesPerSec > static_cast<uint32_t>(INT32_MAX)) {
        return false;
    }
    const bool fixedRate = f.wFormatTag == platform::wavetag::PCM ||
                           f.wFormatTag == platform::wavetag::ALaw ||
                           f.wFormatTag == platform::wavetag::MuLaw;
    // For these tags the byte rate follows from the header: 8000 samples of 1 byte make 8000. The
    // product is taken in 64 bits so that it can't wrap into a false match.
    if (fixedRate && f.nAvgBytesPerSec != uint64_t{f.nSamplesPerSec} * f.nBlockAlign) {
        return false;
    }
    std::unique_ptr<acm::Stream> stream;
    const std::vector<uint8_t> source =
        platform::Pcm16Format(f.nSamplesPerSec, f.nChannels).Bytes();
    // The trial converts from 16-bit PCM of the same rate and channels; the stream is released on
    // return.
    return acm::Stream::Open(source, *block_, stream) == platform::mmr::NoError;
}

bool clsAudioFormat::AudioFormatDifferent(const clsAudioFormat& other) const {
    return Bits() != other.Bits() || Channels() != other.Channels() || format() != other.format() ||
           SampleRate() != other.SampleRate();
}

std::unique_ptr<clsAudioFormat> clsAudioFormat::Copy() const {
    auto copy = std::make_unique<clsAudioFormat>();
    // The whole block is passed, so nothing of the default format remains. SetFormat leaves
    // bCodecReentrant alone, hence the separate line, and the listener is not carried over.
    copy->SetFormat(*block_);
    copy->bCodecReentrant = bCodecReentrant;
    return copy;
}

std::string clsAudioFormat::GetHumanFormat() const {
    return GetFormatDescription(*block_);
}

void clsAudioFormat::BuildFormat(int32_t rate, int16_t channels, int32_t tag) {
    // The checked conversions of the 16- and 32-bit fields.
    const int16_t tag16 = CInt(tag);
    // Two bytes per sample: 2 channels give blocks of 4 bytes, and 44100 Hz then 176400 bytes per
    // second. These conversions run before the block is written, so a value out of range leaves
    // the current format in place.
    const int16_t blockAlign = CInt(16.0 / 8.0 * channels);
    const int32_t avgBytes = CLng(static_cast<double>(rate) * blockAlign);

    platform::WaveFormatEx source;
    source.wFormatTag = platform::wavetag::PCM;
    source.nChannels = static_cast<uint16_t>(channels);
    source.nSamplesPerSec = static_cast<uint32_t>(rate);
    source.wBitsPerSample = 16;
    source.nBlockAlign = static_cast<uint16_t>(blockAlign);
    source.nAvgBytesPerSec = static_cast<uint32_t>(avgBytes);

    platform::WaveFormatEx partial;
    partial.wFormatTag = static_cast<uint16_t>(tag16);
    partial.nChannels = static_cast<uint16_t>(channels);
    partial.nSamplesPerSec = static_cast<uint32_t>(rate);
    partial.Write(*block_);
    // No codec for it: the partial header stays, which callers see as a byte rate of 0.
    platform::acm::FormatSuggest(source.Bytes(), *block_, platform::acm::kSuggestTagChannelsRate);
    RefreshRecord();
    // Read from the record after the suggestion, so the flag describes the format actually held.
    bCodecReentrant = record_.wFormatTag != platform::wavetag::MpegLayer3;
    RaiseAudioRateChanged();
}

void clsAudioFormat::ReadFromFile(const std::string& path) {
    // The spare byte lets a file longer than a block show up as too long instead of passing as a
    // full one.
    std::vector<uint8_t> bytes(kBlockSize + 1);
    const int64_t n = ReadFileBytes(path, bytes);
    if (n >= static_cast<int64_t>(platform::kWaveFormatHeaderSize) && n <= kBlockSize) {
        bytes.resize(static_cast<size_t>(n));
        if (FitsInBlock(bytes)) {
            std::copy(bytes.begin(), bytes.end(), block_->begin());
        }
    }
    // Runs for a refused file too: the former format stays and listeners are still told.
    RefreshRecord();
    RaiseAudioRateChanged();
}

void clsAudioFormat::SaveToFile(const std::string& path) const {
    WriteFileBytes(path, *block_);
}

// Byte rate, block size and codec bytes are not compared, so formats differing only there count as
// the same.
bool clsAudioFormat::IsWaveFormatDifferent(const platform::WaveFormatEx& record) const {
    return record.nSamplesPerSec != record_.nSamplesPerSec ||
           record.wFormatTag != record_.wFormatTag || record.nChannels != record_.nChannels ||
           record.wBitsPerSample != record_.wBitsPerSample;
}

}  // namespace corvane
