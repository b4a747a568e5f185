// A stop writes everything captured up to it: the capture's last, partial hand-over reaches the
// log's file before the file is closed, whether the log is stopped or the program closes.
#include <gtest/gtest.h>

#include "logengine/clsCvEvent.h"
#include "logengine/clsLog.h"
#include "platform/clock.h"
#include "tests/logengine/segmentfixture.h"
#include "tests/server/startuptest.h"
#include "tests/support/audiosignals.h"
#include "tests/support/wavetest.h"

namespace corvane {
namespace {

constexpr int32_t kDay = 45000;
constexpr size_t kBufferFrames = 441;  // 0.01 s at 44.1 kHz: wave buffers of the settings below

class StopOrderTest : public test::StartupTest {
  protected:
    // Returns the next wave buffer of the numbered input; `handled` waits until the control has
    // taken it and queued it again.
    std::vector<uint8_t> Capture(bool handled) {
        const std::vector<uint8_t> buffer =
            test::SequenceAudio(kBufferFrames * buffers++, kBufferFrames, 2);
        EXPECT_TRUE(wave.in()->Fill(buffer));
        if (handled) {
            EXPECT_TRUE(test::WaitFor([&] { return wave.in()->Queued() == 2; }, 5000));
        }
        return buffer;
    }
    size_t buffers = 0;

    // Records from the 10:59 switch on and stops after six wave buffers, the last one returned
    // by the device but not yet handled: the 10:59 file then holds buffers 2 to 5, every one
    // that followed the switch.
    void Run(bool closeProgram) {
        platform::TestClock clock(kDay, 10 * 3600 + 58 * 60 + 50);
        // Hand-overs of two wave buffers of 0.01 s.
        WriteIni(
            "[General]\r\nLogCount=1\r\n[Calibration]\r\nBufferRatio=0.01\r\n"
            "GWNumBuffers=2\r\n" +
            LogSection(1, 1, true, true));
        frmHalvard& main = LoadMain();
        clsLog& log = *main.GetLog(1);
        ASSERT_TRUE(log.Stream().Running);
        log.AudioSettings(0).BuildFormat(44100, 2, 1);
        clock.Set(kDay, 10 * 3600 + 59 * 60 + 0.5);
        log.tmrServerActive_Timer();  // opens the 10:59 file
        ASSERT_TRUE(log.NextRecordEvent().Prepared);
        Capture(true);
        Capture(true);
        Capture(true);  // hands over the first two: the switch to the 10:59 file
        ASSERT_NE(log.CurrentRecordEvent().AudioFile().hAudioFile(), 0);
        Capture(true);
        Capture(true);   // hands over the next two, into the file
        Capture(false);  // returned by the device, not yet handled when the stop comes
        const std::string file = log.CurrentRecordEvent().AudioFile().AudioFileName();
        if (closeProgram) {
            main.UnloadForm();
        } else {
            log.StopLogging();
        }
        EXPECT_EQ(test::ReadWithSndfile(file).samples,
                  test::Samples16(test::SequenceAudio(kBufferFrames * 2, kBufferFrames * 4, 2)));
    }
};

TEST_F(StopOrderTest, AStoppedLogsLastFileEndsWithTheLastBufferCaptured) {
    Run(false);
}

TEST_F(StopOrderTest, AClosingProgramsLastFileEndsWithTheLastBufferCaptured) {
    Run(true);
}

}  // namespace
}  // namespace corvane
