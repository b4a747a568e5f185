// Tests of the server settings loader: defaults, the capture and calibration values with their
// out-of-range fallbacks, the device lists, the I/O units and the small setters.
#include <gtest/gtest.h>

#include "platform/wave_fake.h"
#include "tests/server/servertest.h"

namespace corvane {
namespace {

using test::ServerTest;

// Each test prepares halvard.ini or the fake's device lists, calls LoadServerSettings and then
// reads the process-wide Server(), HardwareUnits() and HeartbeatLine(). ServerTest has reset those
// values before the test starts, so what a test reads comes from its own load. Lines the loader
// reports reach `problems` only when Keep() is passed as its sink.
class ServerSettingsTest : public ServerTest {
  protected:
    platform::FakeWaveBackend wave;
};

// No ini is written here, so the expected values are the loader's own defaults. The fallback table
// and the ComPortNo test below rely on the same numbers.
TEST_F(ServerSettingsTest, AnEmptyFileGivesTheDefaultsEverywhere) {
    LoadServerSettings(Keep());
    const ServerValues& values = Server();
    EXPECT_EQ(values.InputSampleRate, 44100);
    EXPECT_EQ(values.InputChannels, 2);
    EXPECT_FLOAT_EQ(values.BufferRatio, 0.25f);
    EXPECT_EQ(values.BufferReturnMultiple, 4);
    EXPECT_EQ(values.GWNumBuffers, 8);
    for (int16_t n = 1; n <= 3; ++n) {
        const HardwareUnit& unit = HardwareUnits(n);
        EXPECT_EQ(unit.CardType, 0);
        EXPECT_EQ(unit.CardBaseAddress, 0);
        EXPECT_EQ(unit.ComPortNo, 2);
        for (int16_t i = 1; i <= 16; ++i) {
            EXPECT_EQ(unit.Lines(i).PortType, 0);
            EXPECT_EQ(unit.Lines(i).PortActiveLow, 1);
            EXPECT_EQ(unit.Lines(i).Description, "Line " + std::to_string(i));
        }
    }
    // With card type 0 in all three units none has a heartbeat line, and 0 stands for that.
    EXPECT_EQ(HeartbeatLine(), 0);
    // A missing key is not a problem: only values that are present but unusable are reported.
    EXPECT_TRUE(problems.empty());
    // The loader writes no defaults out.
    EXPECT_FALSE(test::FileExists(settings.file("halvard.ini")));
}

// BufferRatio may carry text after its number: "0.5 seconds" reads as 0.5 without a report. A
// decimal comma, as in "0,5" of the fallback table, is refused instead.
TEST_F(ServerSettingsTest, StoredCaptureAndCalibrationValuesAreRead) {
    WriteIni(
        "[StreamInputSettings]\r\nSampleRate=22050\r\nChannels=1\r\n"
        "[Calibration]\r\nBufferRatio=0.5 seconds\r\nBufferReturnMultiple=6\r\nGWNumBuffers=4\r\n");
    LoadServerSettings(Keep());
    EXPECT_EQ(Server().InputSampleRate, 22050);
    EXPECT_EQ(Server().InputChannels, 1);
    EXPECT_FLOAT_EQ(Server().BufferRatio, 0.5f);
    EXPECT_EQ(Server().BufferReturnMultiple, 6);
    EXPECT_EQ(Server().GWNumBuffers, 4);
    EXPECT_TRUE(problems.empty());
}

// One ini text with the five values expected after loading it. The number of reported lines is not
// a field, since it is one for each row.
struct FallbackCase {
    const char* ini;
    int32_t rate;
    int16_t channels;
    float ratio;
    int16_t returnMultiple;
    int16_t numBuffers;
};

// A bad value is reported (one line) and its default used; the load goes on.
TEST_F(ServerSettingsTest, ValuesOutOfRangeFallBackToTheirDefaultsAndAreReported) {
    // GWNumBuffers=70000 does not fit an int16_t, so it must be refused before it is narrowed. The
    // last two rows hold values that fail through the buffer size they give: 1000 s of 16-bit
    // stereo at 44100 Hz is 176.4 MB, times 16 buffers about 2.8 GB, and 0.00001 s is 0.441 of a
    // frame.
    const FallbackCase cases[] = {
        {"[Calibration]\r\nBufferRatio=0,5\r\n", 44100, 2, 0.25f, 4, 8},
        {"[Calibration]\r\nBufferRatio=-1\r\n", 44100, 2, 0.25f, 4, 8},
        {"[Calibration]\r\nBufferRatio=abc\r\n", 44100, 2, 0.25f, 4, 8},
        {"[Calibration]\r\nGWNumBuffers=0\r\n", 44100, 2, 0.25f, 4, 8},
        {"[Calibration]\r\nGWNumBuffers=70000\r\n", 44100, 2, 0.25f, 4, 8},
        {"[Calibration]\r\nBufferReturnMultiple=-3\r\n", 44100, 2, 0.25f, 4, 8},
        {"[StreamInputSettings]\r\nSampleRate=96000\r\n", 44100, 2, 0.25f, 4, 8},
        {"[StreamInputSettings]\r\nChannels=3\r\n", 44100, 2, 0.25f, 4, 8},
        // Buffers beyond 2 GB, or less than one frame: both geometry values fall back.
        {"[Calibration]\r\nBufferRatio=1000\r\nGWNumBuffers=16\r\n", 44100, 2, 0.25f, 4, 8},
        {"[Calibration]\r\nBufferRatio=0.00001\r\n", 44100, 2, 0.25f, 4, 8},
    };
    for (const FallbackCase& c : cases) {
        // The values are process-wide and Keep() only appends, so both are cleared for each row;
        // lines left from the row before would spoil the count of one.
        ResetServerValues();
        problems.clear();
        WriteIni(c.ini);
        LoadServerSettings(Keep());
        EXPECT_EQ(Server().InputSampleRate, c.rate) << c.ini;
        EXPECT_EQ(Server().InputChannels, c.channels) << c.ini;
        EXPECT_FLOAT_EQ(Server().BufferRatio, c.ratio) << c.ini;
        EXPECT_EQ(Server().BufferReturnMultiple, c.returnMultiple) << c.ini;
        EXPECT_EQ(Server().GWNumBuffers, c.numBuffers) << c.ini;
        // Exactly one line is expected even where the ratio and the buffer count fall back
        // together.
        EXPECT_EQ(problems.size(), 1u) << c.ini;
    }
}

// Each fake device is a pair of display name and driver identifier. The trace level decides which
// of the two the capture list shows, and it is looked at during the load, so the lists change only
// after a second LoadServerSettings.
TEST_F(ServerSettingsTest, DeviceListsNumberTheDevicesFromOne) {
    wave.inputs = {{"Card A", "hw:A"}, {"Card B", "hw:B"}};
    wave.outputs = {{"Speakers", "hw:S"}};
    LoadServerSettings();
    const DeviceNameList& in = Server().WaveInDeviceNames;
    EXPECT_EQ(in.LBound(), 1);
    EXPECT_EQ(in.UBound(), 2);
    EXPECT_EQ(in[1], "Card A");
    EXPECT_EQ(in[2], "Card B");
    EXPECT_EQ(Server().WaveOutDeviceNames.UBound(), 1);
    EXPECT_EQ(Server().WaveOutDeviceNames[1], "Speakers");

    // Tracing names the capture devices by their driver identifiers; playback keeps names.
    SetTraceLevel(5);
    LoadServerSettings();
    EXPECT_EQ(Server().WaveInDeviceNames[2], "PID = hw:B : MID = 0");
    EXPECT_EQ(Server().WaveOutDeviceNames[1], "Speakers");
}

// An empty list still has bounds 0 to 0 and one empty string, so a loop from LBound to UBound runs
// once, on an entry that is no device. Real devices start at 1.
TEST_F(ServerSettingsTest, NoDeviceLeavesTheSingleEmptyEntryZero) {
    wave.inputs.clear();
    wave.outputs.clear();
    LoadServerSettings();
    for (const DeviceNameList* list : {&Server().WaveInDeviceNames, &Server().WaveOutDeviceNames}) {
        EXPECT_EQ(list->LBound(), 0);
        EXPECT_EQ(list->UBound(), 0);
        EXPECT_EQ((*list)[0], "");
    }
}

TEST_F(ServerSettingsTest, UnitsAreReadWithTheirLinesAndHeartbeat) {
    WriteIni(
        "[Hardware2]\r\nCardType=3\r\nComPortNo=4\r\nPortType3=1\r\nPortActiveLow3=0\r\n"
        "Description3=Studio door\r\n"
        "[Hardware3]\r\nCardType=4\r\nCardBaseAddress=-1\r\n");
    LoadServerSettings(Keep());
    const HardwareUnit& serial = HardwareUnits(2);
    EXPECT_EQ(serial.CardType, 3);
    EXPECT_EQ(serial.ComPortNo, 4);
    // The number of lines follows from the card type, not from an ini key: 8 for type 3, 32 for
    // type 4 below.
    EXPECT_EQ(serial.NumLines, 8);
    EXPECT_EQ(serial.Lines(3).PortType, 1);
    EXPECT_EQ(serial.Lines(3).PortActiveLow, 0);
    EXPECT_EQ(serial.Lines(3).Description, "Studio door");
    EXPECT_EQ(serial.Lines(8).PortType, 1);

    const HardwareUnit& card = HardwareUnits(3);
    EXPECT_EQ(card.NumLines, 32);
    for (int16_t i = 17; i <= 32; ++i) {
        EXPECT_EQ(card.Lines(i).PortType, 1) << i;
    }
    EXPECT_EQ(card.Lines(16).PortType, 0);
    // The last unit with a heartbeat line gives it, as a full line id.
    EXPECT_EQ(HeartbeatLine(), 232);
    EXPECT_TRUE(problems.empty());
}

TEST_F(ServerSettingsTest, ASerialBoxInTheSecondSlotGivesItsOwnLineEight) {
    WriteIni("[Hardware2]\r\nCardType=3\r\n");
    LoadServerSettings();
    EXPECT_EQ(HeartbeatLine(), 108);
}

TEST_F(ServerSettingsTest, AUnitThatDoesNotOpenIsReportedAndTheLoadGoesOn) {
    WriteIni(
        "[Hardware1]\r\nCardType=9\r\n[Hardware2]\r\nComPortNo=99999\r\n"
        "[Calibration]\r\nGWNumBuffers=5\r\n");
    LoadServerSettings(Keep());
    // An assertion, because the next lines index `problems`.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "I/O unit 1 (card type 9) could not be opened; its lines may not work.");
    EXPECT_NE(problems[1].find("ComPortNo"), std::string::npos);
    // 99999 is out of range, so the port falls back to 2, and the report names the key.
    EXPECT_EQ(HardwareUnits(2).ComPortNo, 2);
    EXPECT_EQ(Server().GWNumBuffers, 5);
}

// The first call writes 0 although nothing was stored before, so the reset state must not count as
// a stored 0. After that a call with the value already held leaves the file alone.
TEST_F(ServerSettingsTest, PurgelStartIsWrittenOnlyForANewMinuteOfTheHour) {
    SetPurgelStart(0);
    EXPECT_EQ(IniValue("General", "PurgelStart"), "0");
    // What this run stored counts, not the file.
    platform::WritePrivateProfileString("General", "PurgelStart", "33", "halvard.ini");
    SetPurgelStart(0);
    EXPECT_EQ(IniValue("General", "PurgelStart"), "33");
    // Only minutes 0 to 59 are taken; 60 and -1 lie just outside and change nothing.
    SetPurgelStart(60);
    SetPurgelStart(-1);
    EXPECT_EQ(IniValue("General", "PurgelStart"), "33");
    SetPurgelStart(15);
    EXPECT_EQ(IniValue("General", "PurgelStart"), "15");
    EXPECT_EQ(Server().PurgelStart, 15);
}

TEST_F(ServerSettingsTest, UseSetupWizardIsKeptAndWritten) {
    EXPECT_FALSE(GetUseSetupWizard());
    SetUseSetupWizard(true);
    EXPECT_TRUE(GetUseSetupWizard());
    EXPECT_EQ(IniValue("General", "UseSetupWizard"), "1");
    SetUseSetupWizard(false);
    EXPECT_EQ(IniValue("General", "UseSetupWizard"), "0");
}

}  // namespace
}  // namespace corvane
