// Tests of the stored unit and line settings: the sections written into the server settings file
// and the logs' hardware files, and the line names and colours read back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "hardware/HardwareAPI.h"
#include "hardware/HardwareSettings.h"
#include "platform/profile.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using platform::GetPrivateProfileSection;

// Read through the profile functions, this bare name means the file in the test's settings folder,
// so it is the same file as settings.file(kServerFile), which the tests use for raw contents.
constexpr const char* kServerFile = "halvard.ini";

// The units behind HardwareUnits and the provider of log folders are shared by the whole process,
// so the fixture clears them on both sides of a test. Each test fills units or files, calls
// SaveHardwareSettings or LoadHardwareLineNames, and compares the other side.
class HardwareSettings : public ::testing::Test {
  protected:
    HardwareSettings() { ResetHardwareUnits(); }
    ~HardwareSettings() override {
        // The provider set by a test may hold references to that test's local variables, so it is
        // dropped before anything can ask it again.
        SetHardwareLogFolders({});
        ResetHardwareUnits();
    }

    // The entries of lines 1 to 16 as the table's default lines give them.
    static std::vector<std::string> DefaultLineEntries() {
        std::vector<std::string> entries;
        for (int i = 1; i <= 16; ++i) {
            const std::string n = std::to_string(i);
            entries.insert(entries.end(), {"Description" + n + "=", "DefaultColour" + n + "=0",
                                           "PortType" + n + "=0", "PortActiveLow" + n + "=0"});
        }
        return entries;
    }

    test::ScopedSettingsFolder settings;
    test::TempDir logs;
};

TEST_F(HardwareSettings, SavingWritesEachUnitsSectionInTheStoredLayout) {
    HardwareUnit& unit1 = HardwareUnits(1);
    unit1.CardType = cardtype::DriverCard;
    unit1.CardBaseAddress = -1;
    unit1.ComPortNo = 2;
    // The blanks around the name are there to be trimmed: the stored value is "Studio A mic".
    unit1.Lines(1) = {
        .PortType = 0, .PortActiveLow = 1, .Description = "  Studio A mic  ", .DefaultColour = 255};
    // The length 17 is needed because the text holds a NUL, at which a plain C string would end.
    // Without CR, LF and NUL, 14 characters remain.
    unit1.Lines(2) = {.PortType = 1,
                      .PortActiveLow = -1,
                      .Description = std::string("Alarm\r\n sounder\0x", 17),
                      .DefaultColour = 16777215};
    unit1.Lines(16).Description = "Last";
    unit1.Lines(17).Description = "Never stored";
    HardwareUnits(2).CardType = cardtype::SerialBox;
    HardwareUnits(2).ComPortNo = 3;

    SaveHardwareSettings();

    // Starts from the defaults and changes what the test set. PortType1 was set to its default 0,
    // so lines[2] stays as it is.
    std::vector<std::string> lines = DefaultLineEntries();
    lines[0] = "Description1=Studio A mic";
    lines[1] = "DefaultColour1=255";
    lines[3] = "PortActiveLow1=1";
    lines[4] = "Description2=Alarm sounderx";  // CR, LF and NUL removed
    lines[5] = "DefaultColour2=16777215";
    lines[6] = "PortType2=1";
    lines[7] = "PortActiveLow2=-1";
    lines[60] = "Description16=Last";
    // The three unit entries come before the line entries. The vectors are compared element by
    // element, so the order in the file counts as well as the values.
    std::vector<std::string> expected = {"CardType=4", "CardBaseAddress=-1", "ComPortNo=2"};
    expected.insert(expected.end(), lines.begin(), lines.end());
    EXPECT_EQ(GetPrivateProfileSection("Hardware1", kServerFile), expected);

    expected = {"CardType=3", "CardBaseAddress=0", "ComPortNo=3"};
    const std::vector<std::string> defaults = DefaultLineEntries();
    expected.insert(expected.end(), defaults.begin(), defaults.end());
    EXPECT_EQ(GetPrivateProfileSection("Hardware2", kServerFile), expected);
    // A unit nobody touched still gets its full section: 3 unit entries and 16 * 4 line entries
    // make 67.
    EXPECT_EQ(GetPrivateProfileSection("Hardware3", kServerFile).size(), 67u);
    EXPECT_EQ(test::ReadFile(settings.file(kServerFile)).find("Never stored"), std::string::npos);
}

TEST_F(HardwareSettings, SavingReplacesTheServerSectionsWhole) {
    // Hardware1 holds a key the program does not write and a card type that differs from the reset
    // unit's 0, so a merge instead of a replacement would show in both.
    test::WriteFile(settings.file(kServerFile),
                    "[General]\r\nSimpleMDI=1\r\n[Hardware1]\r\nStale=1\r\nCardType=9\r\n");
    SaveHardwareSettings();
    const std::vector<std::string> section = GetPrivateProfileSection("Hardware1", kServerFile);
    // A failed size check ends the test here, before section[0] is read from a possibly empty
    // vector.
    ASSERT_EQ(section.size(), 67u);
    EXPECT_EQ(section[0], "CardType=0");
    // "gone" is the default passed in, so getting it back means that the key no longer exists.
    EXPECT_EQ(platform::GetPrivateProfileString("Hardware1", "Stale", "gone", kServerFile), "gone");
    EXPECT_EQ(platform::GetPrivateProfileString("General", "SimpleMDI", "", kServerFile), "1");
}

TEST_F(HardwareSettings, EveryOpenLogGetsTheLineEntriesAndKeepsItsOwnChoices) {
    const std::string logA = logs.file("LogA");
    const std::string logB = logs.file("LogB");
    ASSERT_EQ(mkdir(logA.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(logB.c_str(), 0700), 0);
    test::WriteFile(logA + "/Hardware.ini",
                    "[Hardware1]\r\nDescription1=Old name\r\nLogging1=1\r\nDescription17=Own\r\n"
                    "Logging5=0\r\n[Hardware2]\r\nLogging16=1\r\n[Other]\r\nKeep=yes\r\n");
    const std::string missing = logs.file("NoSuchLog");
    // The empty name and the folder that does not exist stand between the two usable logs, so a
    // save that gave up at either would leave LogB without its file.
    SetHardwareLogFolders([&] { return std::vector<std::string>{logA, "", missing, logB}; });
    HardwareUnits(1).Lines(1).Description = "New name";

    SaveHardwareSettings();

    std::vector<std::string> lines = DefaultLineEntries();
    lines[0] = "Description1=New name";
    std::vector<std::string> expected = lines;
    expected.insert(expected.end(), {"Logging1=1", "Description17=Own", "Logging5=0"});
    const std::string fileA = logA + "/Hardware.ini";
    EXPECT_EQ(GetPrivateProfileSection("Hardware1", fileA), expected);
    expected = DefaultLineEntries();
    expected.push_back("Logging16=1");
    EXPECT_EQ(GetPrivateProfileSection("Hardware2", fileA), expected);
    EXPECT_EQ(GetPrivateProfileSection("Hardware3", fileA), DefaultLineEntries());
    EXPECT_EQ(GetPrivateProfileSection("Other", fileA), std::vector<std::string>{"Keep=yes"});

    // A log without a file gets one with the three sections and nothing else.
    const std::string fileB = logB + "/Hardware.ini";
    // LogB gets the same line entries as LogA, new name included, but none of LogA's kept keys.
    EXPECT_EQ(GetPrivateProfileSection("Hardware1", fileB), lines);
    EXPECT_EQ(GetPrivateProfileSection("Hardware3", fileB), DefaultLineEntries());
    EXPECT_FALSE(test::FileExists(missing));
    EXPECT_FALSE(test::FileExists(missing + "/Hardware.ini"));
    // Nothing lands in the settings folder for the log without a folder.
    EXPECT_FALSE(test::FileExists(settings.file("Hardware.ini")));
}

TEST_F(HardwareSettings, LoadingReadsNamesAndColoursOnly) {
    // The colours cover the ways a value can be read: 255 as it stands, &HFF as hexadecimal 255,
    // 12.5 cut to 12, and 0 for text, for an empty value and for 1e20, which does not fit 32 bits.
    test::WriteFile(settings.file(kServerFile),
                    "[Hardware1]\r\nDescription1=  Studio A  \r\nDefaultColour1=255\r\n"
                    "DefaultColour3=abc\r\nDefaultColour4=1e20\r\nDefaultColour6=&HFF\r\n"
                    "DefaultColour7=12.5\r\nDefaultColour8=\r\nDescription17=Beyond\r\n"
                    "PortType1=1\r\nCardType=4\r\n"
                    "[Hardware3]\r\nDescription16=Last line\r\n");
    HardwareUnits(1).Lines(5).Description = "Line 5";  // the loader's default goes
    // The file has no PortActiveLow1, and its PortType1 and CardType differ from memory. The last
    // checks expect all three fields to keep their values from before the load.
    HardwareUnits(1).Lines(1).PortActiveLow = 1;

    LoadHardwareLineNames();

    const HardwareUnit& unit1 = HardwareUnits(1);
    EXPECT_EQ(unit1.Lines(1).Description, "Studio A");
    EXPECT_EQ(unit1.Lines(5).Description, "");
    EXPECT_EQ(unit1.Lines(17).Description, "");
    EXPECT_EQ(HardwareUnits(3).Lines(16).Description, "Last line");
    const struct {
        int16_t line;
        int32_t colour;
    } colours[] = {{1, 255}, {2, 16777215}, {3, 0}, {4, 0},
                   {6, 255}, {7, 12},       {8, 0}, {16, 16777215}};
    for (const auto& c : colours) {
        EXPECT_EQ(unit1.Lines(c.line).DefaultColour, c.colour) << c.line;
    }
    EXPECT_EQ(unit1.Lines(17).DefaultColour, 0);
    EXPECT_EQ(unit1.Lines(1).PortType, 0);
    EXPECT_EQ(unit1.Lines(1).PortActiveLow, 1);
    EXPECT_EQ(unit1.CardType, 0);
}

TEST_F(HardwareSettings, SavedNamesAndColoursComeBack) {
    for (int16_t unit = 1; unit <= 3; ++unit) {
        for (int16_t i = 1; i <= 16; ++i) {
            HardwareUnits(unit).Lines(i).Description =
                "U" + std::to_string(unit) + "L" + std::to_string(i);
            HardwareUnits(unit).Lines(i).DefaultColour = unit * 1000 + i;
        }
    }
    SaveHardwareSettings();
    // Clears the memory between saving and loading, so that the values checked below can only have
    // come from the file.
    ResetHardwareUnits();
    LoadHardwareLineNames();
    for (int16_t unit = 1; unit <= 3; ++unit) {
        for (int16_t i = 1; i <= 16; ++i) {
            EXPECT_EQ(HardwareUnits(unit).Lines(i).Description,
                      "U" + std::to_string(unit) + "L" + std::to_string(i));
            EXPECT_EQ(HardwareUnits(unit).Lines(i).DefaultColour, unit * 1000 + i);
        }
    }
}

}  // namespace
}  // namespace corvane
