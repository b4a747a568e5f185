// Line framing, request parsing and password masking of the DLS text protocol.
#include "dablink/DLSProtocol.h"

#include <utility>
#include <vector>

namespace corvane::dls {

// Turns raw text into the protocol's terms: Line ends an outgoing text with CR, ParseRequest sorts
// one received line into a request, and MaskPasswords hides passwords in a received block. Parsing
// and masking both rely on SplitFirstWord, so the mask covers what the server would take as the
// password.
std::string Line(std::string_view text) {
    std::string out(text);
    out.push_back(kLineEnd);
    return out;
}

// The returned views point into the caller's text, which must outlive them. Further spaces belong
// to the argument: "SERVICE  A B" gives SERVICE and " A B".
WordSplit SplitFirstWord(std::string_view line) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return {std::string_view(), line};
    }
    const size_t space = line.find(' ', start);
    if (space == std::string_view::npos) {
        return {line.substr(start), line};
    }
    return {line.substr(start, space - start), line.substr(space + 1)};
}

Request ParseRequest(std::string_view line) {
    if (line == kClientHello) {
        return {Request::ClientHello, {}};
    }
    const WordSplit split = SplitFirstWord(line);
    const std::string argument(split.argument);
    if (split.word == kVersion) {
        return {Request::Version, argument};
    }
    if (split.word == kService) {
        return {Request::Service, argument};
    }
    if (split.word == kPassword) {
        return {Request::Password, argument};
    }
    // Matched as a prefix, without skipping leading spaces; "SET_DLS" alone gives an empty text.
    if (line.substr(0, kSetDls.size()) == kSetDls) {
        // The eighth character (normally the space) is skipped, whatever it is.
        const size_t textStart = kSetDls.size() + 1;
        return {Request::SetDls,
                line.size() > textStart ? std::string(line.substr(textStart)) : std::string()};
    }
    if (line == kClearDls) {
        return {Request::ClearDls, {}};
    }
    if (line != kCloseDls) {
        return {Request::Unknown, {}};
    }
    return {Request::CloseDls, {}};
}

std::string MaskPasswords(std::string_view pending, std::string_view block) {
    std::string all(pending);
    all.append(block);
    // The password ranges, in positions of `all`.
    std::vector<std::pair<size_t, size_t>> hidden;
    size_t lineStart = 0;
    while (lineStart < all.size()) {
        size_t cr = all.find(kLineEnd, lineStart);
        const bool whole = cr != std::string::npos;
        if (!whole) {
            cr = all.size();
        }
        const std::string_view line(all.data() + lineStart, cr - lineStart);
        const WordSplit split = SplitFirstWord(line);
        // An unfinished PASSWORD with no space yet holds no password and stays visible. A whole
        // line of that one word is hidden, since ParseRequest takes the entire line as its
        // argument.
        const bool argumentStarted = whole || split.argument.size() < line.size();
        if (split.word == kPassword && argumentStarted) {
            const size_t from =
                lineStart + static_cast<size_t>(split.argument.data() - line.data());
            hidden.emplace_back(from, cr);
        }
        lineStart = cr + 1;
    }
    std::string out;
    // Output starts where the block does: pending "PASS" and block "WORD abc" give "WORD
    // ********".
    size_t pos = pending.size();
    for (const auto& [from, to] : hidden) {
        if (to <= pos) {
            continue;
        }
        const size_t start = from > pos ? from : pos;
        out.append(all, pos, start - pos);
        if (to > start) {
            out.append(kPasswordPlaceholder);
        }
        pos = to;
    }
    out.append(all, pos, std::string::npos);
    return out;
}

}  // namespace corvane::dls
