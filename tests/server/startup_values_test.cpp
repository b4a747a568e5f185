// Tests of the command-line switches.
#include <gtest/gtest.h>

#include "tests/server/servertest.h"

namespace corvane {
namespace {

using test::ServerTest;

// One command line and the state expected after it is parsed. The flags are compared with
// Startup() and traceLevel with TraceLevel(), so a row states every value, even those its text
// leaves alone.
struct SwitchCase {
    const char* line;
    bool ignoreAutoLogon;
    bool skipIniMigration;
    bool unfloatSplash;
    int32_t traceLevel;
};

class CommandLineTest : public ServerTest {};

TEST_F(CommandLineTest, SwitchesAreFoundAnywhereInAnyCase) {
    // A switch matches as plain text at any position: "/INIDEX" and "/DEBUGX" count, "/INI DE"
    // does not. "/DEBUGFULL" also contains "/DEBUG", yet 10 wins in either order.
    const SwitchCase cases[] = {
        {"", false, false, false, 0},
        {"/DEBUG", false, false, false, 5},
        {"/debugfull", false, false, false, 10},
        {"/DEBUG /DEBUGFULL", false, false, false, 10},
        {"/DEBUGFULL /DEBUG", false, false, false, 10},
        {"/DEBUGX", false, false, false, 5},
        {"/INIDEX", false, true, false, 0},
        {"x/IgnoreAutoLogony", true, false, false, 0},
        {"/UNFLOATSPLASH/INIDE", false, true, true, 0},
        {"/IGNOREAUTOLOGON /INIDE /UNFLOATSPLASH /DEBUG", true, true, true, 5},
        {"/INI DE /DEBU G", false, false, false, 0},
    };
    for (const SwitchCase& c : cases) {
        // Flags and trace level outlive a parse. Without both resets the 5 from "/DEBUGX" would
        // still stand when the "/INIDEX" row expects 0.
        ResetStartupValues();
        SetTraceLevel(0);
        ParseCommandLineText(c.line);
        EXPECT_EQ(Startup().IgnoreAutoLogon, c.ignoreAutoLogon) << c.line;
        EXPECT_EQ(Startup().SkipIniMigration, c.skipIniMigration) << c.line;
        EXPECT_EQ(Startup().UnfloatSplash, c.unfloatSplash) << c.line;
        EXPECT_EQ(TraceLevel(), c.traceLevel) << c.line;
        EXPECT_FALSE(Startup().QuitFlag) << c.line;
    }
}

TEST_F(CommandLineTest, AParseNeverClearsWhatAnEarlierOneSet) {
    ParseCommandLineText("/INIDE /DEBUGFULL");
    // The level is replaced, even by a lower one (10 becomes 5), while the flag from the first
    // parse stays.
    ParseCommandLineText("/DEBUG");
    EXPECT_TRUE(Startup().SkipIniMigration);
    EXPECT_EQ(TraceLevel(), 5);
    ParseCommandLineText("");
    EXPECT_TRUE(Startup().SkipIniMigration);
    EXPECT_EQ(TraceLevel(), 5);
}

TEST_F(CommandLineTest, TheProgramsCommandLineIsParsed) {
    SetCommandLine("/unfloatsplash");
    ParseCommandLine();
    EXPECT_TRUE(Startup().UnfloatSplash);
}

}  // namespace
}  // namespace corvane
