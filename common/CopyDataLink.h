// The window-message text link between the programs: one short 8-bit text per copy-data message.
#pragma once

#include <cstdint>
#include <string>

#include "platform/copydata.h"

namespace corvane {

// The tag that marks a copy-data record as a text of this link.
inline constexpr uint32_t kCopyDataTextTag = 3;
// The longest text the link carries (the 1024-byte buffer held it in its two-byte form).
inline constexpr size_t kCopyDataMaxTextLength = 512;

// Sends `text` (8-bit system text; narrow other text with ToCp1252, which replaces what the code
// page lacks with '?') to the window `hWnd`, or, when it is 0, to the window whose caption equals
// `caption` ignoring case. Returns the receiver's answer; 0 when there is no such window or it
// does not answer within 5 seconds. A text longer than 512 characters raises Subscript out of
// range (9) and nothing is sent. `senderHwnd` names the sending window; the transport carries
// only the record, so the receiver does not learn it.
int32_t SendCopyDataString(int32_t hWnd, const std::string& caption, const std::string& text,
                           int32_t senderHwnd);

// The text of a received record: up to its first NUL, read from at most 1024 bytes. A record
// with another tag gives 256 spaces; no NUL among the first 1024 bytes raises Invalid procedure
// call or argument (5).
std::string ReadCopyDataString(const platform::CopyDataRecord* lParam);

}  // namespace corvane
