// A DAB text source that floods the server with short lines holds up neither a recording nor the
// other sources: the server answers them meanwhile and disconnects the flood.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QThread>
#include <atomic>
#include <thread>

#include "capture/GwaveRecord.h"
#include "common/RegistryHelpers.h"
#include "dablink/DABServer.h"
#include "platform/registry.h"
#include "platform/wave.h"
#include "tests/support/tcppeer.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

// Writes `total` bytes of one line repeated to 127.0.0.1:port from a thread of its own, as fast
// as the server takes them, never reading, until all is written or the server disconnects.
class FloodWriter {
  public:
    FloodWriter(int port, const std::string& line, size_t total) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        std::string chunk;
        while (chunk.size() < 65536) {
            chunk += line;
        }
        thread_ = std::thread([this, chunk, total] {
            while (connected_ && written_ < total) {
                const ssize_t n = ::send(fd_, chunk.data(), chunk.size(), MSG_NOSIGNAL);
                if (n <= 0) {
                    refused_ = true;
                    break;
                }
                written_ += static_cast<size_t>(n);
            }
            done_ = true;
        });
    }
    ~FloodWriter() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    bool connected() const { return connected_; }
    bool done() const { return done_; }
    // The server ended the connection before all was written.
    bool refused() const { return refused_; }

  private:
    int fd_ = -1;
    bool connected_ = false;
    std::atomic<size_t> written_{0};
    std::atomic<bool> refused_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct CaptureEvents : GwaveRecordEvents {
    int handOvers = 0;
    std::vector<int32_t> errors;
    void BufferReceived(const uint8_t* /*p*/, int32_t /*n*/) override { ++handOvers; }
    void PlayerError(int32_t& code) override { errors.push_back(code); }
};

TEST(DABFlood, ShortLinesWithoutEndHoldUpNeitherRecordingNorTheOtherSources) {
    test::ScopedSettingsFolder settings;
    platform::RegKey key;
    ASSERT_EQ(platform::RegCreateKey(platform::HKEY_LOCAL_MACHINE, kProductRegKey, key), 0);
    ASSERT_EQ(platform::RegSetValue(
                  key, "WaveInDevices",
                  {platform::REG_MULTI_SZ, std::string("corvane-test:tone=1000\0\0", 24)}),
              0);
    // A recording of the built-in tone in real time, handed over every 200 ms.
    CaptureEvents capture;
    GwaveRecord record(&capture);
    record.setWaveDeviceNumber(platform::WaveDeviceCount(platform::WaveDirection::Input));
    record.setSampleRate(8000);
    record.setNumberChannels(1);
    record.setWaveBufferLength(800);
    record.setNumberWaveBuffers(4);
    ASSERT_EQ(record.StartGlidewave(), 0);

    DABServer server;
    server.setListenPort(0);
    server.Listen();
    ASSERT_TRUE(server.AddService("News", "secret", "News default"));
    test::ScriptedPeer source(server.BoundPort());
    source.Send("SERVICE News\rPASSWORD secret\r");
    ASSERT_TRUE(source.WaitLines(1));
    ASSERT_EQ(source.lines().back(), "OK");

    // A peer that never logs on sends 16 MB of lines that get no reply.
    FloodWriter flood(server.BoundPort(), "SERVICE x\r", 16 << 20);
    ASSERT_TRUE(flood.connected());
    QThread::msleep(100);  // the flood fills the server's receive queue first
    const int handOversBefore = capture.handOvers;
    for (const char* request : {"RS_DLS_CLIENT\r", "SET_DLS Artist - Title\r"}) {
        const size_t before = source.lines().size();
        source.Send(request);
        EXPECT_TRUE(test::WaitFor([&] { return source.lines().size() > before; }, 1000)) << request;
    }
    EXPECT_TRUE(test::WaitFor([&] { return flood.done(); }));
    EXPECT_TRUE(flood.refused());
    EXPECT_TRUE(test::WaitFor([&] { return server.ConnectionCount() == 1; }));
    EXPECT_TRUE(source.connected());
    // The recording went on throughout.
    EXPECT_TRUE(test::WaitFor([&] { return capture.handOvers > handOversBefore; }));
    record.StopGlidewave();
    EXPECT_TRUE(capture.errors.empty());
    platform::RegDeleteValue(key, "WaveInDevices");
}

}  // namespace
}  // namespace corvane
