// The DLS text protocol: wire constants, the public enumerations, line framing and request parsing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/lineframer.h"

namespace corvane {

// Connection state of a DABClient.
enum DABStatus : int32_t {
    DABClosed = 0,
    DABClosing = 10,
    DABConnecting = 20,
    DABConnected = 30,
    DABLoggingOn = 80,
    DABLoggedOn = 100,
};

// Result of the DABClient calls that return one.
enum DABResult : int32_t {
    DABRSuccess = 0,
    DABRInvalidState = 1,
};

namespace dls {

inline constexpr int16_t kDefaultPort = 4000;
inline constexpr char kLineEnd = '\r';
inline constexpr std::string_view kClientHello = "RS_DLS_CLIENT";
inline constexpr std::string_view kServerHello = "RS_DLS_SERVER";
inline constexpr std::string_view kVersion = "RS_DLS_VERSION";
inline constexpr std::string_view kService = "SERVICE";
inline constexpr std::string_view kPassword = "PASSWORD";
inline constexpr std::string_view kSetDls = "SET_DLS";
inline constexpr std::string_view kClearDls = "CLEAR_DLS";
inline constexpr std::string_view kCloseDls = "CLOSE_DLS";
inline constexpr std::string_view kOk = "OK";
inline constexpr std::string_view kFail = "FAIL";
inline constexpr std::string_view kProtocolVersion = "1";
// The longest line either end takes; a peer that sends a longer one is disconnected.
inline constexpr size_t kMaxLineLength = 4096;
// How received lines are cut and bounded: a peer that leaves more than 64 KiB unhandled is
// disconnected, and at most 4 KiB of one connection's lines are handled in one turn of the event
// loop, so that one busy peer cannot hold up recording, timers or the other peers.
inline constexpr platform::LineLimits kLineLimits{kLineEnd, kMaxLineLength, 64 << 10, 4096};

// The text followed by the line end.
std::string Line(std::string_view text);

// One line as the server reads it, in the protocol's order of tests.
struct Request {
    enum Kind { ClientHello, Version, Service, Password, SetDls, ClearDls, Unknown, CloseDls };
    Kind kind = Unknown;
    std::string argument;  // version, service name, password or text
};

Request ParseRequest(std::string_view line);

// The first word of a line (leading spaces skipped, up to the next space) and its argument
// (everything after that space; the whole line when no space follows the word).
struct WordSplit {
    std::string_view word;
    std::string_view argument;
};
WordSplit SplitFirstWord(std::string_view line);

// `block` as shown to the host: `pending` is what the connection held before the block came.
// The password of every PASSWORD line within the block is replaced by a placeholder.
std::string MaskPasswords(std::string_view pending, std::string_view block);

inline constexpr std::string_view kPasswordPlaceholder = "********";

}  // namespace dls
}  // namespace corvane
