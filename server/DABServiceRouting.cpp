// DAB service routing and the remote-control relay of the main window.
#include "server/DABServiceRouting.h"

#include <exception>

#include "common/TraceLog.h"
#include "server/frmDABLog.h"
#include "server/frmRemoteAccess.h"

namespace corvane {

// Events of the DAB text server are matched to a log by service name, handed to that log's window
// and then written to the transaction log. The record follows the pass-on even when no window took
// the event, and a DABPassThrough target may first wait in the event loop, which delays it.
int16_t DABServiceRouting::FindLogByName(const std::string& sName) const {
    const int16_t count = host_.GetLogCount();
    for (int16_t n = 1; n <= count; ++n) {
        // A number without a log gives no name and is passed over, so a gap does not end the
        // search.
        const std::optional<std::string> name = host_.LogName(n);
        if (name && *name == sName) {
            return n;
        }
    }
    return 0;
}

template <typename Call>
void DABServiceRouting::PassOn(const std::string& service, Call&& call) {
    const int16_t logNum = FindLogByName(service);
    if (logNum <= 0) {
        return;
    }
    DABServiceTarget* target = host_.FindLogControl(logNum);
    if (target == nullptr) {
        return;
    }
    try {
        // Runs before PassOn returns, so the callers' lambdas can capture their text by reference.
        call(*target);
    } catch (const std::exception& e) {
        TraceLog("DAB event for service " + service + " failed in its log window: " + e.what(), 5);
    }
}

void DABServiceRouting::ClientLogin(const std::string& service, bool Successfull,
                                    const std::string& SourceIP, std::string& SourceName) {
    // A refused log-on is recorded but not passed on, so it leaves the pass-through client's
    // log-on state alone.
    if (Successfull) {
        PassOn(service, [](DABServiceTarget& t) { t.BounceClientLogin(); });
    }
    host_.DABLog().WriteClientLogon(Successfull, SourceIP, SourceName, service);
}

void DABServiceRouting::ClientTerminate(const std::string& service) {
    PassOn(service, [](DABServiceTarget& t) { t.BounceClientTerminate(); });
    host_.DABLog().WriteClientLogOff(service);
}

void DABServiceRouting::SetDLS(const std::string& service, const std::string& DLSText) {
    PassOn(service, [&](DABServiceTarget& t) { t.BounceSetDLS(DLSText); });
    host_.DABLog().WriteSetDLS(service, DLSText);
}

void DABServiceRouting::ClearDLS(const std::string& service, const std::string& DefaultText) {
    PassOn(service, [&](DABServiceTarget& t) { t.BounceClearDLS(DefaultText); });
    host_.DABLog().WriteClearDLS(service);
}

void SendRemoteAccessMessage(frmRemoteAccess* window, const std::string& sMsg) {
    // The null test comes first because LoggedOn is called through the pointer.
    if (window != nullptr && window->LoggedOn()) {
        window->OutLine(sMsg, true);
    }
}

}  // namespace corvane
