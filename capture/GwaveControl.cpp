// The shared part of the capture and playback controls.
#include "capture/GwaveControl.h"

#include <QCoreApplication>
#include <algorithm>

namespace corvane {

using platform::WaveHeader;

// Holds the settings, levels and buffer headers that capture and playback share, and carries
// driver notifications to the derived class. A notification goes through PostDriverMessage to the
// window, arrives in fnWindowProc, is posted again as the buffer message and ends in HandleBuffer
// if its header is known. Levels measured there go through UpdateLevels to the host, at once or by
// a further message. SetUpHeader and ReleaseHeaders manage the memory, and a derived class must
// unprepare the headers before calling either.
GwaveControl::GwaveControl(uint32_t driverMessage, uint32_t bufferMessage)
    : driverMessage_(driverMessage),
      bufferMessage_(bufferMessage),
      window_([this](intptr_t h, uint32_t m, uintptr_t w, intptr_t l) {
          return fnWindowProc(h, m, w, l);
      }) {}

void GwaveControl::setSampleRate(int32_t value) {
    if (CheckSampleRate(value, reportErrors_)) {
        sampleRate_ = value;
    }
}

void GwaveControl::setNumberChannels(int32_t value) {
    if (CheckNumberChannels(value, reportErrors_)) {
        numberChannels_ = value;
    }
}

int32_t GwaveControl::fnWindowProc(intptr_t /*hWnd*/, uint32_t uMsg, uintptr_t wParam,
                                   intptr_t lParam) {
    if (uMsg == driverMessage_) {
        window_.Post(bufferMessage_, wParam, lParam);
    } else if (uMsg == bufferMessage_) {
        auto* header = reinterpret_cast<WaveHeader*>(lParam);
        if (IsOwnHeader(header)) {
            HandleBuffer(static_cast<intptr_t>(wParam), header);
        }
    } else if (uMsg == gwmsg::LevelReport) {
        int16_t left = 0;
        int16_t right = 0;
        UnpackLevels(static_cast<int32_t>(wParam), left, right);
        RaiseAudioLevelUpdate(left, right);
    }
    return 0;
}

bool GwaveControl::IsOwnHeader(const WaveHeader* header) const {
    // Only the addresses are compared; the pointer is not read through.
    return std::any_of(headers_.begin(), headers_.end(),
                       [&](const auto& h) { return h.get() == header; });
}

void GwaveControl::PostDriverMessage(intptr_t device, WaveHeader* header) {
    window_.Post(driverMessage_, static_cast<uintptr_t>(device),
                 reinterpret_cast<intptr_t>(header));
}

void GwaveControl::HandleWaitingMessages() {
    // A driver message posts its buffer message, which the next round handles.
    for (int round = 0; round < 3; ++round) {
        // Three rounds cover the longest chain: driver message, buffer message, then the level
        // report it may post.
        QCoreApplication::sendPostedEvents(&window_, 0);
    }
}

void GwaveControl::UpdateLevels(int16_t left, int16_t right) {
    if (!StoreLevels(raiseAudioLevelEvents_, left, right, leftLevel_, rightLevel_)) {
        return;
    }
    if (synchronousAudioLevelEvents_) {
        RaiseAudioLevelUpdate(leftLevel_, rightLevel_);
    } else {
        // The values travel in the message, so a later buffer cannot change them. The cast through
        // uint32_t keeps a negative packed value from filling the upper half of a 64-bit wParam.
        window_.Post(gwmsg::LevelReport, static_cast<uint32_t>(PackLevels(leftLevel_, rightLevel_)),
                     0);
    }
}

bool GwaveControl::Step(int32_t code, const std::string& context) {
    if (ReportMmError(code, reportErrors_, context) == 0) {
        return true;
    }
    RaisePlayerError(code);
    return false;
}

bool GwaveControl::SetUpHeader(size_t index, int64_t bytes, int32_t dwUser, const char* failure) {
    // Both vectors grow together, so a header and its block share an index.
    while (headers_.size() <= index) {
        headers_.push_back(std::make_unique<WaveHeader>());
        blocks_.emplace_back();
    }
    ReleaseBlock(blocks_[index]);
    WaveHeader& header = *headers_[index];
    // Assigned in place to keep the address that posted messages carry.
    header = WaveHeader{};
    header.dwUser = dwUser;
    if (!AllocateBlock(blocks_[index], bytes)) {
        if (reportErrors_) {
            GlidewaveBox(failure);
        }
        return false;
    }
    header.lpData = blocks_[index].data();
    header.dwBufferLength = static_cast<uint32_t>(bytes);
    return true;
}

void GwaveControl::ReleaseHeaders(bool clear) {
    for (size_t i = 0; i < headers_.size(); ++i) {
        ReleaseBlock(blocks_[i]);
        headers_[i]->lpData = nullptr;
        if (clear) {
            *headers_[i] = WaveHeader{};
        }
    }
}

}  // namespace corvane
