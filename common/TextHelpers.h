// Character filters, number helpers, base conversion, byte helpers and network names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// Always true here: the path helpers the folder procedures need are part of this system.
bool CheckInternetExplorerVersion(bool showMessage);

// Character classes: 1 digits, 2 digits and letters, 3 letters, 4 digits, letters and space,
// 5 digits and space; any other mode accepts everything.
bool ValidateCharacters(std::string_view text, int32_t mode);
std::string FilterCharacters(std::string_view text, int32_t mode);
// True for a text of one or more of the digits 0 to 9.
bool AllDigits(std::string_view text);
// The key code when it is full stop, backspace, tab, escape, return or passes the mode; else 0.
int32_t FilterKeyPress(int32_t keyCode, int32_t mode);

// Both lower-cased; the rest of the text after the prefix, or "" when it does not start with it.
std::string StripPrefixText(std::string_view text, std::string_view prefix);
std::string TrimAtNull(std::string_view text);

int32_t MinLong(int32_t a, int32_t b);
int32_t MaxLong(int32_t a, int32_t b);
double MinDouble(double a, double b);
int32_t ClampLong(int32_t value, int32_t low, int32_t high);

// Digits of `number` in `base` (2..36, else raises 0x80040400 "Bases must be between 2 and 36").
std::string ConvertToBase(int32_t number, int32_t base);
// Value of the digits; a digit outside the base raises Invalid procedure call (5), a value
// beyond 32 bits Overflow (6).
int32_t ConvertFromBase(std::string_view digits, int32_t base);

// Copies the text's bytes and a terminating 0 into `out`; too small raises Subscript (9).
void StringToByteArray(std::span<uint8_t> out, std::string_view text);
std::string ByteArrayToHex(std::span<const uint8_t> bytes, std::string_view separator);

// This computer's network name: the first label of the host name, upper case, at most 15 chars.
std::string GetLocalComputerName();

// The sockets library needs no start or clean-up here; both succeed.
bool SocketsInitialize();
void SocketsCleanup();

// Reverse look-up of a dotted IPv4 address, limited to about 2 seconds and run off the calling
// thread. Failures are traced and give "": a remote peer can never open a box on the server.
std::string GetHostNameFromIP(const std::string& address);

}  // namespace corvane
