// The audio file copier: time ranges of WAV files of any codec decoded, converted and encoded
// into a new WAV file of a chosen rate, channel count and codec.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace corvane {

// Events of clsCopyAudioFile, raised synchronously inside its calls. A percentage passed by
// reference may be changed by the handler; the copier does not read it back.
class clsCopyAudioFileEvents {
  public:
    virtual ~clsCopyAudioFileEvents() = default;
    virtual void CopyAudioStart() {}
    virtual void CopyAudioFileProgress(int16_t& /*PercentComplete*/) {}
    virtual void CopyAudioEnd() {}
    virtual void FileScanStart() {}
    virtual void ScanningAudioFile(int16_t& /*PercentComplete*/) {}
    virtual void FileScanEnd() {}
    virtual void AddAudioFileProgress(int16_t& /*PercentComplete*/) {}
};

// Results and LastErrorCode: 0 or one of these; GetLastErrorDescription gives their texts.
namespace copyerr {
inline constexpr int32_t SourceInvalid = -1;
inline constexpr int32_t DestinationInvalid = -2;
inline constexpr int32_t SampleRateInvalid = -3;
inline constexpr int32_t ChannelsInvalid = -4;
inline constexpr int32_t SourceNotOpened = -5;
inline constexpr int32_t StartInvalid = -6;
inline constexpr int32_t EndInvalid = -7;
inline constexpr int32_t StartAfterEnd = -8;
inline constexpr int32_t CodecNotLoaded = -9;
inline constexpr int32_t DestinationNotCreated = -10;
}  // namespace copyerr

// Times are seconds from the start of the source's audio; -1 as a start means the beginning and
// -1 as an end the end of the source (the arguments are set to 0 and the duration). Destination
// rates: 8000, 11025, 22050, 32000, 33075, 44100, 48000, 96000; channels 1 or 2; in CopyAudioFile
// -1 takes the source's own rate, channels or format tag. A destination is a RIFF WAVE file with
// a "fmt " chunk, a 4-byte "fact" chunk (the sample count once finished) and the "data" chunk.
class clsCopyAudioFile {
  public:
    explicit clsCopyAudioFile(clsCopyAudioFileEvents* events = nullptr);
    // A destination still open is abandoned: its unfinished file is deleted.
    ~clsCopyAudioFile();
    clsCopyAudioFile(const clsCopyAudioFile&) = delete;
    clsCopyAudioFile& operator=(const clsCopyAudioFile&) = delete;

    // The destination after CreateAudioFile, the source after AddAudioFile and CopyAudioFile;
    // emptied by FinishDestAudioFile.
    std::string AudioFileName;
    // CopyAudioFile skips the audio before the first sample above AutoTopThreshold percent.
    bool AutoTop = false;
    int16_t AutoTopThreshold = 0;
    // CopyAudioFile first scans the range and scales the copy so that its highest level becomes
    // NormalisePercentage percent; a silent range is copied unscaled.
    bool NormaliseAudio = false;
    int16_t NormalisePercentage = 0;
    // Scans and scaling by the audio buffer library (platform/sonvel) rather than the library's
    // own procedures.
    bool UseSonvel = false;
    int32_t LastErrorCode = 0;

    // Opens a new destination (an existing file of the name is replaced). A destination still
    // open is finished first.
    int32_t CreateAudioFile(const std::string& DestFileName, int32_t dstSampleRate,
                            int32_t dstChannels, int32_t dstFormatTag);
    // Appends a range of a source to the open destination. Success keeps LastErrorCode as it was.
    int32_t AddAudioFile(const std::string& fSrc, double& srcStartTime, double& srcEndTime);
    // Writes out what the codec still holds, fixes the sizes and the sample count, closes.
    void FinishDestAudioFile();
    // Finishes the destination and deletes its file.
    void AbandonDestAudioFile();
    // Copies one range into a new file; independent of the destination of CreateAudioFile.
    int32_t CopyAudioFile(const std::string& fSrc, const std::string& fDst, int32_t dstSampleRate,
                          int32_t dstChannels, int32_t dstFormatTag, double& srcStartTime,
                          double& srcEndTime);
    std::string GetLastErrorDescription() const;

    struct AudioFile;
    struct SourceSetup;
    struct DestSetup;

  private:
    int32_t Fail(int32_t code);

    clsCopyAudioFileEvents* events_;
    std::unique_ptr<AudioFile> dest_;
    std::unique_ptr<DestSetup> destSetup_;
    std::string destName_;
};

}  // namespace corvane
