// The DAB pass-through of a log window.
#include "server/DABPassThrough.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace corvane {

namespace {

// How often a wait with nothing else to do looks at the time again.
constexpr int kWaitTick = 50;  // milliseconds

}  // namespace

DABPassThrough::DABPassThrough(DABPassThroughHost& host)
    : host_(host),
      alive_(std::make_shared<bool>(true)),
      client_(std::make_unique<DABClient>(static_cast<DABClientEvents*>(this))) {}

DABPassThrough::~DABPassThrough() {
    *alive_ = false;
    client_.reset();
}

void DABPassThrough::setDABTimeOut(int32_t seconds) {
    timeOut_ = seconds < 0 ? 0 : seconds;
}

void DABPassThrough::BounceSetDLS(const std::string& text) {
    host_.ShowDLSText(text);
    host_.AppendDlsLog(text);
    const std::optional<DABPassThroughSettings> settings = PassThroughOn();
    if (!settings) {
        return;
    }
    if (!loggedOn_) {
        done_ = false;
        // Connected but not logged on (a log-on that went unanswered): log on again, since a
        // connect would be refused and nothing would pass.
        const bool reports =
            client_->State() == DABConnected ? (Login(*settings), true) : Connect(*settings);
        if (reports && !Wait()) {
            return;
        }
    }
    if (loggedOn_) {
        client_->SetDLS(text);
    }
}

void DABPassThrough::BounceClearDLS(const std::string& text) {
    host_.ShowDLSText(text);
    host_.AppendDlsLog(text);
    const std::optional<DABPassThroughSettings> settings = PassThroughOn();
    if (!settings) {
        return;
    }
    if (!loggedOn_) {
        done_ = false;
        const bool reports = Connect(*settings);
        Login(*settings);  // acts only on a connection that is open already
        if (reports && !Wait()) {
            return;
        }
    }
    if (loggedOn_) {
        client_->ClearDLS();
    }
}

void DABPassThrough::BounceClientLogin() {
    std::optional<DABPassThroughSettings> settings = PassThroughOn();
    if (!settings) {
        return;
    }
    loggedOn_ = false;
    const bool reports = Connect(*settings);
    done_ = false;
    // A connection that is open already is refused a connect; the wait then runs its whole
    // time and the log-on below goes out on the open connection.
    if (reports && !Wait()) {
        return;
    }
    settings = host_.PassThroughSettings();
    if (settings) {
        Login(*settings);
    }
}

void DABPassThrough::BounceClientTerminate() {
    client_->CloseConnection();
}

std::optional<DABPassThroughSettings> DABPassThrough::PassThroughOn() const {
    std::optional<DABPassThroughSettings> settings = host_.PassThroughSettings();
    if (settings && !settings->DABPassThru) {
        settings.reset();
    }
    return settings;
}

bool DABPassThrough::Connect(const DABPassThroughSettings& settings) {
    client_->Connect(settings.DABPassIPAddr, serverPort_);
    return client_->State() != DABClosed;
}

void DABPassThrough::Login(const DABPassThroughSettings& settings) {
    client_->ServiceLogin(settings.DABPassServiceName, settings.DABPassServicePassword);
}

bool DABPassThrough::Wait() {
    const std::shared_ptr<bool> alive = alive_;
    const platform::SteadyClock& clock = platform::SystemSteadyClock();
    const int64_t start = clock.Milliseconds();
    const int64_t limit = static_cast<int64_t>(timeOut_) * 1000;
    QTimer tick;  // wakes the yield while nothing else happens
    tick.start(kWaitTick);
    while (*alive && !done_ && clock.Milliseconds() - start <= limit) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (*alive && !host_.PassThroughSettings()) {
            return false;
        }
    }
    return *alive;
}

void DABPassThrough::Reported(bool loggedOn) {
    loggedOn_ = loggedOn;
    done_ = true;
}

void DABPassThrough::Connected() {
    if (std::optional<DABPassThroughSettings> settings = host_.PassThroughSettings()) {
        Login(*settings);
    }
}

void DABPassThrough::ConnectFailure() {
    Reported(false);
}

void DABPassThrough::Closed() {
    Reported(false);
}

void DABPassThrough::LoginSuccess() {
    Reported(true);
}

void DABPassThrough::LoginFailure() {
    Reported(false);
}

void DABPassThrough::ClearDLSSuccess() {
    done_ = true;
}

void DABPassThrough::ClearDLSFailure() {
    done_ = true;
}

}  // namespace corvane
