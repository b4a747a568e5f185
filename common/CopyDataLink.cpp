// The window-message text link.
#include "common/CopyDataLink.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/vberr.h"

namespace corvane {

namespace {
// Carries one text from window to window in a tagged copy-data record. The sender finds its
// target, checks the length and sends the text with a closing NUL; the reader checks the tag,
// copies the record into a zeroed buffer and cuts it at the first NUL.
constexpr size_t kBufferBytes = 1024;
constexpr char kSendSource[] = "SendCopyDataString";
constexpr char kReadSource[] = "ReadCopyDataString";
}  // namespace

int32_t SendCopyDataString(int32_t hWnd, const std::string& caption, const std::string& text,
                           int32_t senderHwnd) {
    (void)senderHwnd;
    platform::CopyDataConnection window = hWnd != 0
                                              ? platform::CopyDataConnection::ToHandle(hWnd)
                                              : platform::CopyDataConnection::ToCaption(caption);
    // Tested before the length, so an overlong text to an absent window returns 0 and raises
    // nothing.
    if (!window.IsOpen()) {
        return 0;
    }
    if (text.size() > kCopyDataMaxTextLength) {
        RaiseError(vberr::SubscriptOutOfRange, kSendSource);
    }
    std::array<uint8_t, kBufferBytes> buffer{};
    std::copy(text.begin(), text.end(), buffer.begin());
    buffer[text.size()] = 0;
    // The NUL is sent too: "hello" goes out as 6 bytes.
    return window.Send(kCopyDataTextTag, std::span<const uint8_t>(buffer.data(), text.size() + 1));
}

std::string ReadCopyDataString(const platform::CopyDataRecord* lParam) {
    if (lParam == nullptr) {
        RaiseError(vberr::InvalidProcedureCall, kReadSource);
    }
    if (lParam->dwData != kCopyDataTextTag) {
        return std::string(256, ' ');
    }
    std::array<char, kBufferBytes> buffer{};
    // The smallest of the three bounds the copy, whatever size the record states.
    const size_t count =
        std::min({static_cast<size_t>(lParam->cbData), lParam->available, kBufferBytes});
    if (count > 0 && lParam->lpData != nullptr) {
        std::memcpy(buffer.data(), lParam->lpData, count);
    }
    // The buffer starts zeroed, so a shorter record without a NUL still ends properly; 1024 bytes
    // without one raise the error.
    const auto nul = std::find(buffer.begin(), buffer.end(), '\0');
    if (nul == buffer.end()) {
        RaiseError(vberr::InvalidProcedureCall, kReadSource);
    }
    return std::string(buffer.begin(), nul);
}

}  // namespace corvane
