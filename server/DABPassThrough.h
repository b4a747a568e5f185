// A log window's DAB pass-through: the texts set or cleared at the log's DAB service are shown,
// filed and passed on to a second DAB text server through the window's own DABClient, with
// bounded waits for that client's reports.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dablink/DABClient.h"
#include "platform/steadyclock.h"

namespace corvane {

// The pass-on operations of a log window, which the main window calls for the log's service.
class DABServiceTarget {
  public:
    virtual ~DABServiceTarget() = default;
    // A source set the service's text.
    virtual void BounceSetDLS(const std::string& text) = 0;
    // The service's text went back to its default text.
    virtual void BounceClearDLS(const std::string& text) = 0;
    // A source logged on to the service.
    virtual void BounceClientLogin() = 0;
    // The service's source went away.
    virtual void BounceClientTerminate() = 0;
};

// The log's pass-through settings, read afresh for every step.
struct DABPassThroughSettings {
    bool DABPassThru = false;
    std::string DABPassIPAddr;
    std::string DABPassServiceName;
    std::string DABPassServicePassword;  // in clear, as the far server takes it
};

// What the pass-through needs of its log window.
class DABPassThroughHost {
  public:
    virtual ~DABPassThroughHost() = default;
    // The settings of the window's log; nullopt once the window has no log.
    virtual std::optional<DABPassThroughSettings> PassThroughSettings() const = 0;
    // Clears the current-text box `picDLS` and prints the text at its top left.
    virtual void ShowDLSText(const std::string& text) = 0;
    // Appends the text to the log's DLS text file.
    virtual void AppendDlsLog(const std::string& text) = 0;
};

class DABPassThrough : public DABServiceTarget, private DABClientEvents {
  public:
    static constexpr int32_t kDefaultTimeOut = 10;  // seconds

    // The host (the log window) owns this object and outlives it.
    explicit DABPassThrough(DABPassThroughHost& host);
    // Closes the client without events; a wait still running inside one of the operations ends
    // without touching the object again.
    ~DABPassThrough() override;
    DABPassThrough(const DABPassThrough&) = delete;
    DABPassThrough& operator=(const DABPassThrough&) = delete;

    void BounceSetDLS(const std::string& text) override;
    void BounceClearDLS(const std::string& text) override;
    void BounceClientLogin() override;
    void BounceClientTerminate() override;

    // The client is logged on to the pass-through service.
    bool bPassThruLoggedOn() const { return loggedOn_; }
    // The client has reported since the current wait began.
    bool bPassThruDone() const { return done_; }
    // The longest wait for a report, in seconds (negative values count as 0).
    int32_t DABTimeOut() const { return timeOut_; }
    void setDABTimeOut(int32_t seconds);
    // The far server's port (only its address is a setting): the client's default, 4000.
    int16_t ServerPort() const { return serverPort_; }
    void setServerPort(int16_t port) { serverPort_ = port; }

    // The client `dbcPassThru`.
    DABClient& dbcPassThru() { return *client_; }

  private:
    void Connected() override;
    void ConnectFailure() override;
    void Closed() override;
    void ClearDLSSuccess() override;
    void ClearDLSFailure() override;
    void LoginSuccess() override;
    void LoginFailure() override;

    // The log's settings while its pass-through is on.
    std::optional<DABPassThroughSettings> PassThroughOn() const;
    // Starts the connection when the client is closed. False when the client stays closed (an
    // empty address), so that no report can come and no wait is worth making.
    bool Connect(const DABPassThroughSettings& settings);
    void Login(const DABPassThroughSettings& settings);
    // Yields to the event loop until the client reports or DABTimeOut seconds pass. False when
    // the object or its log went away meanwhile: the caller then returns at once.
    bool Wait();
    void Reported(bool loggedOn);

    DABPassThroughHost& host_;
    bool loggedOn_ = false;
    bool done_ = false;
    int32_t timeOut_ = kDefaultTimeOut;
    int16_t serverPort_ = dls::kDefaultPort;
    std::shared_ptr<bool> alive_;
    std::unique_ptr<DABClient> client_;
};

}  // namespace corvane
