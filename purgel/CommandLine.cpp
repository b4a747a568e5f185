// The log processor's command line: the token reader and the settings path with its debug switch.
#include "purgel/CommandLine.h"

namespace corvane {

namespace {

std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    // Text of blanks alone stops here, so the subtraction below works on two real positions. Only
    // spaces count as blanks; tabs stay.
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string GetToken(const std::string& text, int32_t& start, const std::string& delimiter,
                     int32_t& found, bool trim, bool skipBlanks) {
    // A start of 0 would otherwise wrap to a huge unsigned offset and yield an empty token.
    if (start < 1) {
        start = 1;
    }
    found = 0;
    size_t begin = static_cast<size_t>(start) - 1;
    if (begin >= text.size()) {
        return {};
    }
    if (skipBlanks) {
        begin = text.find_first_not_of(' ', begin);
        if (begin == std::string::npos) {
            return {};
        }
    }
    size_t end = text.size();
    if (!delimiter.empty()) {
        const size_t at = text.find(delimiter, begin);
        if (at != std::string::npos) {
            // Back to 1-based. `start` is not moved past the token, so a caller reading on must
            // work out the next start from `found` and the delimiter's length.
            found = static_cast<int32_t>(at) + 1;
            end = at;
        }
    }
    std::string token = text.substr(begin, end - begin);
    return trim ? TrimBlanks(token) : token;
}

PurgelCommandLine ParsePurgelCommandLine(const std::string& commandLine) {
    PurgelCommandLine parsed;
    parsed.debug = commandLine.find("/DEBUG") != std::string::npos;
    int32_t start = 1;
    int32_t found = 0;
    // For "/a.ini /DEBUG" the delimiter is at offset 6, so `found` is 7 and the path is "/a.ini".
    parsed.serverIni = GetToken(commandLine, start, " /DEBUG", found, true, true);
    return parsed;
}

}  // namespace corvane
