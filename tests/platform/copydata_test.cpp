// Tests of the copy-data transport: delivery, answers, caption names, bounds, peers and time-outs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/copydata.h"
#include "platform/folders.h"
#include "platform/vberr.h"

namespace corvane::platform {
namespace {

// Exercises the copy-data transport over Unix stream sockets. Apart from the forked client in
// PeerAs, sender and receiver share one process. A typical test gives an endpoint a Recorder that
// fills a Seen on the stack, sends a record, then compares the answer and what Seen kept. Send
// returns the handler's answer without the test serving the endpoint, whereas RawPeer and PeerAs
// use the bare socket, so ServeCopyDataEndpoints must be called for them in a loop. A Seen is
// declared before its endpoint because the handler holds a reference to it.
std::span<const uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

struct Seen {
    uint32_t dwData = 0;
    // Kept apart from bytes because the count a peer announces and the bytes the handler receives
    // can differ.
    uint32_t cbData = 0;
    std::string bytes;
    int calls = 0;
};

CopyDataHandler Recorder(Seen& seen, int32_t answer) {
    return [&seen, answer](const CopyDataRecord& r) {
        seen.dwData = r.dwData;
        seen.cbData = r.cbData;
        // The length is available, not cbData: with an announced 0xFFFFFFFF, copying cbData bytes
        // would run far past the data held.
        seen.bytes.assign(reinterpret_cast<const char*>(r.lpData), r.available);
        ++seen.calls;
        return answer;
    };
}

// A raw client of a receiving window's socket, as another program would be.
class RawPeer {
  public:
    explicit RawPeer(const std::string& caption) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = CopyDataSocketPath(caption);
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        // The kernel completes a connect from the listen queue, so this works before the endpoint
        // has accepted anything. Failure is thrown because the ASSERT macros return, which a
        // constructor does not allow.
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            throw std::runtime_error("connect failed");
        }
    }
    ~RawPeer() { Close(); }
    void Close() {
        if (fd_ >= 0) {
            ::close(fd_);
            // Makes a second Close do nothing, so the destructor cannot close a descriptor number
            // that has since been reused.
            fd_ = -1;
        }
    }
    void Write(const std::vector<uint8_t>& bytes) {
        // The receiver is not running during this call, so the frame must fit the socket buffer;
        // 2000 payload bytes make 2008. MSG_NOSIGNAL turns a closed connection into an error
        // instead of a fatal SIGPIPE.
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Serves the receivers until the answer (or the end of the connection) is there.
    bool ReadAnswer(int32_t& answer) {
        uint8_t reply[4];
        size_t got = 0;
        for (int round = 0; round < 2000; ++round) {  // a safety net, not a time
            // Receiver and client share this thread, so each round serves first and then polls; a
            // blocking recv would wait for an answer that nobody is producing.
            ServeCopyDataEndpoints(10);
            const ssize_t n = ::recv(fd_, reply + got, sizeof reply - got, MSG_DONTWAIT);
            if (n > 0) {
                got += static_cast<size_t>(n);
                if (got == sizeof reply) {
                    std::memcpy(&answer, reply, sizeof answer);  // little-endian host
                    return true;
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                // Zero bytes means the receiver closed the connection; answer keeps the caller's
                // value.
                return false;
            }
        }
        return false;
    }

  private:
    int fd_ = -1;
};

// The header is dwData at offset 0 and cbData at offset 4, with the payload from offset 8. The
// count is written as given, so it may disagree with the payload: Frame(3, 100, ten bytes) is 18
// bytes long but announces 100.
std::vector<uint8_t> Frame(uint32_t dwData, uint32_t cbData, const std::string& bytes) {
    std::vector<uint8_t> out(8 + bytes.size());
    std::memcpy(out.data(), &dwData, 4);  // little-endian host
    std::memcpy(out.data() + 4, &cbData, 4);
    std::copy(bytes.begin(), bytes.end(), out.begin() + 8);
    return out;
}

TEST(CopyData, RecordArrivesAndAnswerReturnsWithCaseIgnored) {
    Seen seen;
    CopyDataEndpoint window("Log Processor", Recorder(seen, 77));
    // The explicit length keeps the closing NUL: eight letters and one zero byte give the 9
    // expected in cbData.
    const std::string text("SHUTDOWN\0", 9);
    EXPECT_EQ(CopyDataConnection::ToCaption("log processor").Send(3, Bytes(text)), 77);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.dwData, 3u);
    EXPECT_EQ(seen.cbData, 9u);
    EXPECT_EQ(seen.bytes, text);

    struct stat st {};
    // A third spelling of the caption must lead to the same path. lstat does not follow links, so
    // a link to a socket would fail the type check below.
    ASSERT_EQ(::lstat(CopyDataSocketPath("LOG PROCESSOR").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::filesystem::path(CopyDataSocketPath("x")).parent_path().string(),
              RuntimeFolder());
}

TEST(CopyData, MissingWindowAnswersZero) {
    CopyDataConnection none = CopyDataConnection::ToCaption("Nobody Listens Here");
    EXPECT_FALSE(none.IsOpen());
    // Sending on a closed connection is allowed and gives 0, the same answer as a handler that
    // fails.
    EXPECT_EQ(none.Send(3, Bytes("x")), 0);
    EXPECT_FALSE(CopyDataConnection::ToHandle(0).IsOpen());
    EXPECT_FALSE(CopyDataConnection::ToHandle(4242).IsOpen());
}

TEST(CopyData, WindowReachedByHandle) {
    Seen seen;
    // The third argument supplies the handle by which ToHandle finds this window; without such an
    // endpoint, 4242 reaches nothing.
    CopyDataEndpoint window("Handled", Recorder(seen, 12), [] { return 4242; });
    EXPECT_EQ(CopyDataConnection::ToHandle(4242).Send(9, Bytes("abc")), 12);
    EXPECT_EQ(seen.dwData, 9u);
    EXPECT_EQ(seen.bytes, "abc");
}

TEST(CopyData, HandlerErrorAnswersZero) {
    CopyDataEndpoint window(
        "Failing", [](const CopyDataRecord&) -> int32_t { throw VBError(5, "test", "boom"); });
    EXPECT_EQ(CopyDataConnection::ToCaption("Failing").Send(3, Bytes("x")), 0);
}

TEST(CopyData, HandlerMaySendToAnotherWindowWhileHandling) {
    Seen inner;
    CopyDataEndpoint second("Second", Recorder(inner, 5));
    CopyDataEndpoint first("First", [](const CopyDataRecord&) {
        // The nested send runs before the outer record has its answer, so serving must be
        // re-entrant. The inner 5 plus 10 gives the outer 15.
        return 10 + CopyDataConnection::ToCaption("Second").Send(3, Bytes("nested"));
    });
    EXPECT_EQ(CopyDataConnection::ToCaption("First").Send(3, Bytes("outer")), 15);
    EXPECT_EQ(inner.bytes, "nested");
}

TEST(CopyData, NewestWindowOfACaptionTakesTheName) {
    Seen olderSeen;
    Seen newerSeen;
    auto older = std::make_unique<CopyDataEndpoint>("Same Caption", Recorder(olderSeen, 1));
    // The captions differ only in case, so both windows compete for one socket path. Heap
    // ownership lets the test destroy the older one while the newer still lives.
    auto newer = std::make_unique<CopyDataEndpoint>("same caption", Recorder(newerSeen, 2));
    EXPECT_EQ(CopyDataConnection::ToCaption("Same Caption").Send(3, Bytes("a")), 2);
    older.reset();  // must not remove the newer window's name
    EXPECT_EQ(CopyDataConnection::ToCaption("Same Caption").Send(3, Bytes("b")), 2);
    EXPECT_EQ(olderSeen.calls, 0);
    newer.reset();
    EXPECT_FALSE(std::filesystem::exists(CopyDataSocketPath("Same Caption")));
    EXPECT_EQ(CopyDataConnection::ToCaption("Same Caption").Send(3, Bytes("c")), 0);
}

TEST(CopyData, ReceiverHoldsAtMostTheLimitWhateverCountThePeerGives) {
    struct Case {
        uint32_t cbData;
        size_t sent;
        // In the first case only 2000 of the announced 1000000 bytes ever come, so the receiver
        // must answer once it holds the limit instead of waiting for the rest. A count of 0 is
        // still a complete record and reaches the handler.
        size_t held;
    } cases[] = {{1000000, 2000, kCopyDataMaxBytes},
                 {0xFFFFFFFFu, kCopyDataMaxBytes, kCopyDataMaxBytes},
                 {1025, 1025, kCopyDataMaxBytes},
                 {1024, 1024, 1024},
                 {0, 0, 0}};
    for (const Case& c : cases) {
        Seen seen;
        CopyDataEndpoint window("Bounded", Recorder(seen, 31));
        RawPeer peer("Bounded");
        peer.Write(Frame(3, c.cbData, std::string(c.sent, 'A')));
        int32_t answer = 0;
        ASSERT_TRUE(peer.ReadAnswer(answer)) << c.cbData;
        EXPECT_EQ(answer, 31);
        EXPECT_EQ(seen.cbData, c.cbData);
        EXPECT_EQ(seen.bytes, std::string(c.held, 'A'));
    }
}

TEST(CopyData, IncompleteFrameIsNeverHandled) {
    Seen seen;
    CopyDataEndpoint window("Partial", Recorder(seen, 1));
    {
        RawPeer peer("Partial");
        // Ten bytes are short of both the announced 100 and the holding limit, so the record can
        // neither complete nor be cut off early.
        peer.Write(Frame(3, 100, std::string(10, 'x')));
        ServeCopyDataEndpoints(50);
        ServeCopyDataEndpoints(50);
        EXPECT_EQ(window.PendingConnections(), 1u);
        window.DropStaleConnections();  // not stale yet: still waiting for its bytes
        EXPECT_EQ(window.PendingConnections(), 1u);
    }
    ServeCopyDataEndpoints(50);  // the peer gave up
    EXPECT_EQ(window.PendingConnections(), 0u);
    EXPECT_EQ(seen.calls, 0);
}

TEST(CopyData, SilentReceiverGivesZeroAfterTheTimeLimit) {
    // A listener that never accepts: the send gives up and answers 0 as for a missing window.
    const std::string path = CopyDataSocketPath("Silent");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    CopyDataConnection link = CopyDataConnection::ToCaption("Silent", 200);
    // The listen queue accepts the connection by itself, so the link counts as open although no
    // program will ever read from it.
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.Send(3, Bytes("anyone?")), 0);
    ::close(fd);
    ::unlink(path.c_str());
}

// Connects as another user and reports: 0 refused (no answer), 1 answered, 2 could not connect.
int PeerAs(uid_t uid, const std::string& path) {
    // Everything the child needs is made before the fork: it only makes system calls.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const std::vector<uint8_t> frame = Frame(3, 2, std::string("x\0", 2));
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: after setuid the process would no longer have the right to change
        // it.
        if (uid != ::geteuid() && (::setgid(uid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(3);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::_exit(2);
        }
        (void)::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        uint8_t reply[4];
        // Blocks until four bytes or the end of the connection; a refusal shows as fewer than
        // four.
        const ssize_t n = ::recv(fd, reply, sizeof reply, MSG_WAITALL);
        ::_exit(n == 4 ? 1 : 0);
    }
    int status = 0;
    for (int round = 0; round < 3000; ++round) {  // a safety net, not a time
        ServeCopyDataEndpoints(10);
        // WNOHANG keeps the parent serving; a plain wait would deadlock, since the child is itself
        // waiting for this process to answer.
        if (::waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

TEST(CopyData, PeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a peer as another user";
    }
    Seen seen;
    CopyDataEndpoint window("Guarded", Recorder(seen, 99));
    const std::string path = CopyDataSocketPath("Guarded");
    const std::string folder = RuntimeFolder();
    // Open the way for the other user, so that only the peer check stands between them.
    std::vector<std::string> opened;
    for (std::filesystem::path p = folder; p != p.root_path(); p = p.parent_path()) {
        opened.push_back(p.string());
    }
    std::vector<mode_t> modes;
    for (const std::string& p : opened) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        // The mask 07777 also keeps the set-id and sticky bits, so the restore below brings back
        // the full mode.
        modes.push_back(st.st_mode & 07777);
        ::chmod(p.c_str(), (st.st_mode & 07777) | 0711);
    }
    ::chmod(path.c_str(), 0666);

    EXPECT_EQ(PeerAs(65534, path), 0);
    EXPECT_EQ(seen.calls, 0);
    // The same path and frame from the own user are answered, which shows that the refusal above
    // came from the user and not from the setup.
    EXPECT_EQ(PeerAs(::geteuid(), path), 1);
    EXPECT_EQ(seen.calls, 1);

    ::chmod(path.c_str(), 0600);
    for (size_t i = 0; i < opened.size(); ++i) {
        ::chmod(opened[i].c_str(), modes[i]);
    }
}

}  // namespace
}  // namespace corvane::platform
