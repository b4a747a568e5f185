// The wave services' error texts.
#include "platform/mmresult.h"

namespace corvane::platform {

// Turns a wave service result code into a fixed English sentence with a single switch over the mmr
// constants. It keeps no state, so calls can come in any order. The labels are compared by number:
// 32, for instance, matches WaveBadFormat and gives the sentence about the requested wave format.
std::string WaveErrorText(int32_t code) {
    switch (code) {
        case mmr::Error:
            return "An unspecified error occurred in the multimedia system.";
        case mmr::BadDeviceId:
            return "The audio device number is out of range.";
        case mmr::NotEnabled:
            return "The audio driver is not enabled.";
        case mmr::Allocated:
            return "The audio device is already in use by another program.";
        case mmr::InvalidHandle:
            return "The audio device handle is not valid.";
        case mmr::NoDriver:
            return "No audio driver is installed for this device.";
        case mmr::NoMem:
            return "There is not enough memory for this audio operation.";
        case mmr::NotSupported:
            return "The audio device does not support this function.";
        case mmr::BadErrNum:
            return "The error number is not known to the multimedia system.";
        case mmr::InvalidFlag:
            return "An invalid flag was passed to the multimedia system.";
        case mmr::InvalidParam:
            return "An invalid parameter was passed to the multimedia system.";
        case mmr::HandleBusy:
            return "The audio device is busy in another thread.";
        case mmr::WaveBadFormat:
            return "The audio device cannot use the requested wave format.";
        case mmr::WaveStillPlaying:
            return "The audio device is still playing or recording.";
        case mmr::WaveUnprepared:
            return "The wave buffer has not been prepared.";
        case mmr::WaveSync:
            return "The audio device can only be opened synchronously.";
        // Success (0), the codes 13 to 20 and everything above 35 end here, so an empty text does
        // not tell success from a failure without a sentence. A caller that must show something
        // has to supply its own text when the result is empty.
        default:
            return {};
    }
}

}  // namespace corvane::platform
