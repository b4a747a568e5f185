// Windows wildcard matching of file names.
#include "platform/wildcard.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vbstr.h"

namespace corvane::platform {

namespace {

// The pattern's characters as the Windows file system reads them.
enum class Op : uint8_t {
    Literal,
    Star,     // any run of characters
    DosStar,  // "*" before a dot: any run that leaves the name's last dot unmatched
    DosQm,    // "?": one character, or nothing at a dot or at the end of the name
    DosDot,   // a dot before "*" or "?" (or at the end): a dot, or the end of the name
};

struct Token {
    Op op;
    char c;
};

std::vector<Token> Compile(const std::string& pattern) {
    std::vector<Token> tokens;
    if (pattern == "*.*") {
        return {{Op::Star, 0}};
    }
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c == '?') {
            tokens.push_back({Op::DosQm, 0});
        } else if (c == '*') {
            tokens.push_back({next == '.' ? Op::DosStar : Op::Star, 0});
        } else if (c == '.' && (next == '*' || next == '?' || next == '\0')) {
            tokens.push_back({Op::DosDot, 0});
        } else {
            tokens.push_back({Op::Literal, c});
        }
    }
    return tokens;
}

class Matcher {
  public:
    Matcher(std::string name, std::vector<Token> tokens)
        : name_(std::move(name)),
          tokens_(std::move(tokens)),
          lastDot_(name_.rfind('.')),
          memo_((tokens_.size() + 1) * (name_.size() + 1), kUnknown) {}

    bool Match(size_t p, size_t n) {
        int8_t& known = memo_[p * (name_.size() + 1) + n];
        if (known == kUnknown) {
            known = Compute(p, n) ? 1 : 0;
        }
        return known == 1;
    }

  private:
    static constexpr int8_t kUnknown = -1;

    bool Compute(size_t p, size_t n) {
        const size_t end = name_.size();
        if (p == tokens_.size()) {
            return n == end;
        }
        const Token& t = tokens_[p];
        switch (t.op) {
            case Op::Literal:
                return n < end && name_[n] == t.c && Match(p + 1, n + 1);
            case Op::Star:
                for (size_t k = n; k <= end; ++k) {
                    if (Match(p + 1, k)) {
                        return true;
                    }
                }
                return false;
            case Op::DosStar:
                for (size_t k = n; k <= end; ++k) {
                    if (Match(p + 1, k)) {
                        return true;
                    }
                    if (k < end && k == lastDot_) {
                        return false;  // may not swallow the last dot
                    }
                }
                return false;
            case Op::DosQm:
                if (n < end && name_[n] != '.') {
                    return Match(p + 1, n + 1);
                }
                while (p < tokens_.size() && tokens_[p].op == Op::DosQm) {
                    ++p;
                }
                return Match(p, n);
            case Op::DosDot:
                if (n == end) {
                    return Match(p + 1, n);
                }
                return name_[n] == '.' && Match(p + 1, n + 1);
        }
        return false;
    }

    std::string name_;
    std::vector<Token> tokens_;
    size_t lastDot_;
    std::vector<int8_t> memo_;
};

}  // namespace

bool HasWildcard(std::string_view pattern) {
    return pattern.find_first_of("*?") != std::string_view::npos;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
    if (name.empty() || pattern.empty()) {
        return false;
    }
    Matcher matcher(UCase(name), Compile(UCase(pattern)));
    return matcher.Match(0, 0);
}

}  // namespace corvane::platform
