// Tests of the Windows wildcard matcher and of Val.
#include <gtest/gtest.h>

#include "platform/vbval.h"
#include "platform/wildcard.h"

namespace corvane::platform {
namespace {

TEST(Wildcard, MatchesAsTheWindowsFileSystemDoes) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        // The hour's segments of a log: "??" also reaches one-letter names and the bare prefix.
        {"3712310??.*", "3712310AB.WAV", true},
        {"3712310??.*", "3712310ab.wav", true},
        {"3712310??.*", "3712310A.WAV", true},
        {"3712310??.*", "3712310.WAV", true},
        {"3712310??.*", "3712310AB", true},
        {"3712310??.*", "3712310ABC.WAV", false},
        {"3712310??.*", "3712311AA.WAV", false},
        {"3712310??.*", "371231", false},
        // "*.*" is everything, names without a dot and dot files included.
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"*.*", ".hidden", true},
        {"*", "anything.at.all", true},
        // "?" takes one character, or none only at a dot or at the end.
        {"*.CM?", "x.cm1", true},
        {"*.CM?", "x.CM", true},
        {"*.CM?", "x.CMXY", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "a.c", false},
        {"????????.WAV", "36526.WAV", true},
        // "*" before a dot never swallows the last dot.
        {"*.txt", "a.b.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.", "noext", true},
        {"*.", "has.ext", false},
        {"*AA.LOG", "3652607AA.LOG", true},
        {"*AA.LOG", "3652607AB.LOG", false},
        // Case of 8-bit letters.
        {"\xC9T\xC9.*", "\xE9t\xE9.txt", true},
        {"abc", "abcd", false},
        {"abc", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.match)
            << "pattern " << c.pattern << " name " << c.name;
    }
    EXPECT_TRUE(HasWildcard("a*"));
    EXPECT_TRUE(HasWildcard("a?"));
    EXPECT_FALSE(HasWildcard("a.b"));
}

TEST(Val, ReadsTheLeadingNumber) {
    const std::pair<const char*, double> cases[] = {
        {"36526", 36526}, {"0000a", 0}, {"-1", -1},     {"  12 34x", 1234},
        {"abc", 0},       {"", 0},      {"1.5e2", 150}, {"2.5.1", 2.5},
        {"1e", 1},        {"+7", 7},    {"&HFF", 255},  {"&HFFFF", -1},
        {"&O17", 15},     {"-", 0},     {"3D2", 300},   {"07", 7},
    };
    for (auto [text, value] : cases) {
        EXPECT_DOUBLE_EQ(Val(text), value) << text;
    }
}

}  // namespace
}  // namespace corvane::platform
