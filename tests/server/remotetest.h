// Fixtures of the remote-control and DAB routing tests: a server with scripted logs, the stored
// passwords, replies of the remote-control protocol and a log window's recorded pass-ons.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/PasswordHash.h"
#include "common/RegistryHelpers.h"
#include "platform/registry.h"
#include "platform/vberr.h"
#include "platform/vbstr.h"
#include "server/DABServiceRouting.h"
#include "server/frmRemoteAccess.h"
#include "settings/SystemPasswords.h"
#include "tests/support/tcppeer.h"
#include "tests/support/testsupport.h"

namespace corvane::test {

inline const std::string kWelcome =
    "Welcome to the Vantrel Corvane Server remote control system\r\n\r\n"
    "Type 'help' to view a list of the available commands.\r\n> ";

// Logs with scripted states; a start or stop is relayed to the operator the way the log windows
// report them.
class FakeRemoteHost : public RemoteAccessHost {
  public:
    struct Log {
        bool enabled = true;
        bool running = false;
        std::string name;
        std::string startError;  // raised by StartLog when not empty
    };
    std::vector<Log> logs;
    std::vector<std::string> calls;
    std::vector<clsQVErr> errors;
    frmRemoteAccess* window = nullptr;

    int16_t GetLogCount() const override { return static_cast<int16_t>(logs.size()); }
    std::optional<RemoteLogState> LogState(int16_t n) const override {
        if (n < 1 || n > GetLogCount()) {
            return std::nullopt;
        }
        const Log& log = logs[static_cast<size_t>(n - 1)];
        return RemoteLogState{log.enabled, log.running, log.name};
    }
    void StartLog(int16_t n) override {
        calls.push_back("start " + Str(n));
        Log& log = logs.at(static_cast<size_t>(n - 1));
        if (!log.startError.empty()) {
            throw VBError(vbObjectError + 1, "clsLog.StartLogging", log.startError);
        }
        log.running = true;
        Report("Log " + Str(n) + " started");
    }
    void StopLog(int16_t n) override {
        calls.push_back("stop " + Str(n));
        logs.at(static_cast<size_t>(n - 1)).running = false;
        Report("Log " + Str(n) + " stopped");
    }
    void DisplayError(const clsQVErr& err) override { errors.push_back(err); }

  private:
    void Report(const std::string& text) { SendRemoteAccessMessage(window, text); }
};

// A log window's pass-on operations, recorded.
class RecordingTarget : public DABServiceTarget {
  public:
    std::vector<std::string> calls;
    void BounceSetDLS(const std::string& text) override { calls.push_back("SetDLS " + text); }
    void BounceClearDLS(const std::string& text) override { calls.push_back("ClearDLS " + text); }
    void BounceClientLogin() override { calls.push_back("ClientLogin"); }
    void BounceClientTerminate() override { calls.push_back("ClientTerminate"); }
};

// Stores the passwords as the options window does: the lock password "Secret" (upper-cased
// before hashing), the remote password "Remote Pw" (case kept), each only when asked, and the
// choice between them. The hashes are made once, since hashing is slow by design.
inline void StorePasswords(bool useLock, bool lockSet, bool remoteSet) {
    static const std::string lockHash = HashPassword("SECRET");
    static const std::string remoteHash = HashPassword("Remote Pw");
    const uint32_t hklm = platform::HKEY_LOCAL_MACHINE;
    SaveRegString(hklm, kProductRegKey, kLockPassValue, lockSet ? lockHash : "", "");
    SaveRegString(hklm, kProductRegKey, kRemotePasswordValue, remoteSet ? remoteHash : "", "");
    SetRemoteUseLock(useLock);
}

// Waits for `size` new bytes after `before` and returns every byte after `before`.
inline std::string NewBytes(ScriptedPeer& peer, size_t before, size_t size) {
    WaitFor([&] { return peer.received().size() >= before + size || peer.closed(); }, 15000);
    return peer.received().substr(before);
}

// Sends the bytes and returns the reply, once it is at least as long as `expected`.
inline std::string Exchange(ScriptedPeer& peer, const std::string& bytes,
                            const std::string& expected) {
    const size_t before = peer.received().size();
    peer.Send(bytes);
    return NewBytes(peer, before, expected.size());
}

// The reply to a command: its lines with CR LF, the last one with the prompt.
inline std::string Reply(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line + "\r\n";
    }
    return out + "> ";
}

}  // namespace corvane::test
