// The timer object, the channel-mode operation on 16-bit buffers and the drive type of a path.
#include <gtest/gtest.h>

#include <QTest>
#include <cstring>
#include <stdexcept>

#include "platform/ccrptimer.h"
#include "platform/disks.h"
#include "platform/sonvel.h"
#include "tests/support/testsupport.h"

namespace corvane::platform {
namespace {

class Ticks : public ccrpTimerEvents {
  public:
    int count = 0;
    int32_t lastMs = -1;
    bool fail = false;
    void Timer(int32_t ms) override {
        ++count;
        lastMs = ms;
        if (fail) {
            throw std::runtime_error("handler failed");
        }
    }
};

TEST(CcrpTimer, StartsDisabledPeriodicAtOneSecond) {
    ccrpTimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.EventType(), TimerPeriodic);
    EXPECT_EQ(timer.Interval(), 1000);
    timer.setEventType(7);
    timer.setInterval(-1);
    EXPECT_EQ(timer.EventType(), TimerPeriodic);
    EXPECT_EQ(timer.Interval(), 1000);
}

TEST(CcrpTimer, TicksFromTheEventLoopWhileEnabled) {
    Ticks ticks;
    ccrpTimer timer(&ticks);
    timer.setInterval(1);
    timer.setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.count >= 3; }, 10000));
    EXPECT_EQ(ticks.lastMs, 1);
    EXPECT_TRUE(timer.Enabled());
    timer.setEnabled(false);
    const int stopped = ticks.count;
    QTest::qWait(20);
    EXPECT_EQ(ticks.count, stopped);
}

TEST(CcrpTimer, AOneShotTimerDisablesItself) {
    Ticks ticks;
    ccrpTimer timer(&ticks);
    timer.setEventType(TimerOneShot);
    timer.setInterval(1);
    timer.setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks.count == 1; }, 10000));
    EXPECT_FALSE(timer.Enabled());
    QTest::qWait(20);
    EXPECT_EQ(ticks.count, 1);
}

TEST(CcrpTimer, AFailingHandlerDoesNotStopTheTimer) {
    Ticks ticks;
    ticks.fail = true;
    ccrpTimer timer(&ticks);
    timer.setEnabled(true);
    timer.Fire();
    timer.Fire();
    EXPECT_EQ(ticks.count, 2);
    EXPECT_TRUE(timer.Enabled());
}

std::vector<uint8_t> Frames(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

TEST(Sonvel, ChannelModePutsOneChannelOnBoth) {
    struct Case {
        int32_t channels;
        int32_t mode;
        std::vector<int16_t> expected;
    };
    const std::vector<int16_t> stereo = {1, -2, 300, -400, 32767, -32768};
    for (const Case& c : {Case{2, 0, {1, 1, 300, 300, 32767, 32767}},
                          Case{2, 1, {-2, -2, -400, -400, -32768, -32768}}, Case{2, 2, stereo},
                          Case{2, 5, stereo}, Case{1, 0, stereo}}) {
        auto bytes = Frames(stereo);
        SetBufferChannelMode(bytes, c.channels, c.mode);
        EXPECT_EQ(bytes, Frames(c.expected)) << c.channels << " " << c.mode;
    }
}

TEST(Sonvel, APartFrameAtTheEndIsLeftAlone) {
    auto bytes = Frames({10, 20, 30, 40});
    bytes.resize(7);  // one whole frame and three bytes of the next
    const auto before = bytes;
    EXPECT_EQ(SetBufferChannelMode(bytes, 2, 1), 1);
    EXPECT_EQ(bytes.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.end()),
              std::vector<uint8_t>(before.begin() + 4, before.end()));
    EXPECT_EQ(bytes[0], 20);
}

TEST(DriveTypeOfPath, FollowsTheMountThatHoldsThePath) {
    test::TempDir dir;
    const int32_t type = DriveTypeOfPath(dir.path());
    EXPECT_NE(type, drivetype::NoRootDir);
    EXPECT_NE(type, drivetype::CdRom);
    // A path that does not exist yet is measured on its nearest existing parent.
    EXPECT_EQ(DriveTypeOfPath(dir.file("not/there/yet")), type);
    // Kernel file systems hold no user files.
    EXPECT_EQ(DriveTypeOfPath("/proc/self"), drivetype::Unknown);
}

}  // namespace
}  // namespace corvane::platform
