// The copy-data window-message transport: one Unix-domain socket per receiving window caption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace corvane::platform {

// A receiver never holds more than this many bytes of one record, whatever count the peer gives.
inline constexpr size_t kCopyDataMaxBytes = 1024;
// A blocking send gives up after this long and answers 0, as for a missing window.
inline constexpr int kCopyDataTimeoutMs = 5000;

// One received copy-data record, valid only while the receiver's handler runs.
struct CopyDataRecord {
    uint32_t dwData = 0;  // the sender's tag
    uint32_t cbData = 0;  // the byte count as the sender gave it
    const uint8_t* lpData = nullptr;
    size_t available = 0;  // bytes at lpData: min(cbData, kCopyDataMaxBytes)
};

// Answers one record with the 32-bit return code of the message.
using CopyDataHandler = std::function<int32_t(const CopyDataRecord&)>;

// The socket path of the window with this caption (8-bit system text), named from the
// case-folded caption, in the private runtime folder.
std::string CopyDataSocketPath(const std::string& caption);

// A receiving window: listens on its caption's socket while it lives and hands every record
// to its handler on the user-interface thread. Only peers of this user are served. The newest
// window of a caption takes the name over, as the top window is the one a caption search finds.
class CopyDataEndpoint {
  public:
    // `handleOf` gives the window's handle for sends addressed by handle (none: not reachable
    // by handle). Raises a VBError when the socket cannot be set up.
    CopyDataEndpoint(const std::string& caption, CopyDataHandler handler,
                     std::function<int32_t()> handleOf = {});
    ~CopyDataEndpoint();
    CopyDataEndpoint(const CopyDataEndpoint&) = delete;
    CopyDataEndpoint& operator=(const CopyDataEndpoint&) = delete;

    const std::string& caption() const;
    // Connections that have not finished their frame (tests).
    size_t PendingConnections() const;
    // Drops connections whose frame did not complete within the time limit (its timer's handler).
    void DropStaleConnections();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// One blocking send to a receiving window: connects on construction; Send writes one frame
// and waits for the answer while serving this process's own receiving windows, so that two
// programs sending to each other at once never deadlock.
class CopyDataConnection {
  public:
    // The window with this caption (case ignored); not open when there is none.
    static CopyDataConnection ToCaption(const std::string& caption,
                                        int timeoutMs = kCopyDataTimeoutMs);
    // A receiving window of this process by its handle; not open when there is none.
    static CopyDataConnection ToHandle(int32_t handle, int timeoutMs = kCopyDataTimeoutMs);

    ~CopyDataConnection();
    CopyDataConnection(CopyDataConnection&& other) noexcept;
    CopyDataConnection& operator=(CopyDataConnection&& other) noexcept;
    CopyDataConnection(const CopyDataConnection&) = delete;
    CopyDataConnection& operator=(const CopyDataConnection&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // The receiver's answer; 0 when the connection is not open, the receiver refused or closed,
    // or no answer came before the deadline (set when the connection was made). Closes.
    int32_t Send(uint32_t dwData, std::span<const uint8_t> data);

  private:
    CopyDataConnection(int fd, int64_t deadlineMs) : fd_(fd), deadlineMs_(deadlineMs) {}
    void Close();

    int fd_ = -1;
    int64_t deadlineMs_ = 0;
};

// Serves whatever this process's receiving windows have pending, waiting at most `waitMs`
// for something to arrive. The event loop does this through socket notifiers; a blocking
// send and tests call it directly.
void ServeCopyDataEndpoints(int waitMs);

}  // namespace corvane::platform
