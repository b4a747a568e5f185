// The log processor's command line and its token reader.
#include <gtest/gtest.h>

#include "purgel/CommandLine.h"

namespace corvane {
namespace {

// Checks the two parsers on fixed inputs: a command line gives a path and a debug flag, while
// GetToken counts positions from 1 and reports through its start and found arguments.
TEST(PurgelCommandLine, PathAndDebugSwitch) {
    struct Case {
        const char* text;
        const char* path;
        bool debug;
    };
    // The switch is matched by case, so /debug stays in the path. Text after the switch is
    // dropped, and outer blanks are cut while inner ones remain.
    const Case cases[] = {
        {"/srv/corvane/halvard.ini /DEBUG", "/srv/corvane/halvard.ini", true},
        {"/srv/corvane/halvard.ini", "/srv/corvane/halvard.ini", false},
        // No blank before the switch: the whole text is the path.
        {"/DEBUG", "/DEBUG", true},
        {"   /my logs/halvard.ini   ", "/my logs/halvard.ini", false},
        {"/a/halvard.ini /debug", "/a/halvard.ini /debug", false},
        {"/a/halvard.ini /DEBUG trailing", "/a/halvard.ini", true},
        {"", "", false},
        {"     ", "", false},
    };
    for (const Case& c : cases) {
        const PurgelCommandLine parsed = ParsePurgelCommandLine(c.text);
        EXPECT_EQ(parsed.serverIni, c.path) << c.text;
        EXPECT_EQ(parsed.debug, c.debug) << c.text;
    }
}

TEST(PurgelCommandLine, GetTokenPositions) {
    int32_t start = -3;
    int32_t found = 99;
    EXPECT_EQ(GetToken("  ab,cd", start, ",", found, false, true), "ab");
    EXPECT_EQ(start, 1);  // raised in the caller's variable
    EXPECT_EQ(found, 5);

    // Position 4 is the c, and the comma that ends this token is at 6.
    start = 4;
    EXPECT_EQ(GetToken("ab,cd,ef", start, ",", found, false, false), "cd");
    EXPECT_EQ(found, 6);

    // An empty delimiter takes the rest of the text and sets found to 0. Blanks are cut here only
    // when the fifth argument is true.
    start = 1;
    EXPECT_EQ(GetToken(" x  ", start, "", found, false, false), " x  ");
    EXPECT_EQ(found, 0);
    EXPECT_EQ(GetToken(" x  ", start, "", found, true, false), "x");

    start = 2;
    EXPECT_EQ(GetToken("a    ", start, ",", found, true, true), "");
    start = 20;
    EXPECT_EQ(GetToken("short", start, ",", found, true, true), "");
}

}  // namespace
}  // namespace corvane
