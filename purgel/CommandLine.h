// The log processor's command line: the token reader and the settings path with its debug switch.
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// The token of `text` from the 1-based position `start` (raised to 1 when below, in the caller's
// variable too): with `skipBlanks` it begins at the first non-blank character from there (empty
// when there is none), and it ends just before `delimiter` (searched case-sensitively from the
// token's beginning; none or not found: the end of the text). `found` receives the delimiter's
// 1-based position, 0 when it is not there. With `trim` blanks are removed from both ends.
std::string GetToken(const std::string& text, int32_t& start, const std::string& delimiter,
                     int32_t& found, bool trim, bool skipBlanks);

struct PurgelCommandLine {
    std::string serverIni;  // empty: ask for it
    bool debug = false;     // "/DEBUG" anywhere (case-sensitive): trace every level
};

// The whole command line as one text: the settings file's path, optionally followed by " /DEBUG".
PurgelCommandLine ParsePurgelCommandLine(const std::string& commandLine);

}  // namespace corvane
