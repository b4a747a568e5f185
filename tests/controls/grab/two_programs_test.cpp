// Two programs, each with a receiving window, sending texts to each other at the same time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>
#include <string>
#include <vector>

#include "common/CopyDataLink.h"
#include "controls/grab/HWndGrab.h"
#include "platform/copydata.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

constexpr char kParentCaption[] = "Corvane Test Parent";
constexpr char kPeerCaption[] = "Corvane Test Peer";
// A safety net against a hung peer, not a measured time.
constexpr int kGiveUpMs = 60000;

class TwoPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        window_.setWindowTitle(kParentCaption);
        grab_ = std::make_unique<HWndGrab>(&window_);
        QObject::connect(grab_.get(), &HWndGrab::CopyDataReceived,
                         [this](const platform::CopyDataRecord*& lParam, int32_t& retCode) {
                             const std::string text = ReadCopyDataString(lParam);
                             received_.push_back(text);
                             retCode = 200 + static_cast<int32_t>(text.size());
                         });
        peer_.setProgram(CORVANE_GRAB_PEER);
        peer_.setArguments({kPeerCaption});
        peer_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer_.start();
        ASSERT_TRUE(peer_.waitForStarted(kGiveUpMs));
        ASSERT_EQ(ReadLine(), "READY");
    }

    void TearDown() override {
        if (peer_.state() != QProcess::NotRunning) {
            peer_.closeWriteChannel();
            peer_.waitForFinished(kGiveUpMs);
        }
    }

    // The peer's next line, serving this program's window while waiting for it.
    std::string ReadLine() {
        QElapsedTimer waited;
        waited.start();
        while (!peer_.canReadLine() && waited.elapsed() < kGiveUpMs &&
               peer_.state() == QProcess::Running) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            peer_.waitForReadyRead(0);
        }
        return peer_.readLine().trimmed().toStdString();
    }

    QWidget window_;
    std::unique_ptr<HWndGrab> grab_;
    std::vector<std::string> received_;
    QProcess peer_;
};

TEST_F(TwoPrograms, AnswerComesBackWhileTheReceiverSendsToTheWaitingSender) {
    // The peer, while handling this message, sends "PONG" back to us; we wait inside our own
    // send meanwhile. Each answer proves the other side was served during the wait.
    const int32_t answer = SendCopyDataString(0, "corvane test PEER",
                                              std::string("CALL ") + kParentCaption + "|PONG", 0);
    EXPECT_EQ(answer, 1000 + 200 + 4);
    EXPECT_EQ(received_, std::vector<std::string>{"PONG"});
}

TEST_F(TwoPrograms, BothSendAtOnceManyTimes) {
    for (int i = 0; i < 25; ++i) {
        const std::string toUs = "ping " + std::to_string(i);
        const std::string toPeer = "hello there " + std::to_string(i);
        peer_.write(("SEND " + std::string(kParentCaption) + "|" + toUs + "\n").c_str());
        peer_.waitForBytesWritten(kGiveUpMs);
        // The peer is sending to us now (or about to); we send to it at the same time.
        EXPECT_EQ(SendCopyDataString(0, kPeerCaption, toPeer, 0),
                  100 + static_cast<int32_t>(toPeer.size()));
        EXPECT_EQ(ReadLine(), "RESULT " + std::to_string(200 + toUs.size())) << i;
    }
    EXPECT_EQ(received_.size(), 25u);
}

TEST_F(TwoPrograms, ProgramThatEndedIsAMissingWindow) {
    EXPECT_EQ(SendCopyDataString(0, kPeerCaption, "QUIT", 0), 7);
    ASSERT_TRUE(peer_.waitForFinished(kGiveUpMs));
    EXPECT_EQ(peer_.exitCode(), 0);
    EXPECT_FALSE(test::FileExists(platform::CopyDataSocketPath(kPeerCaption)));
    EXPECT_EQ(SendCopyDataString(0, kPeerCaption, "SHUTDOWN", 0), 0);
}

}  // namespace
}  // namespace corvane
