// The log processor's list of enabled logs, keyed by each log's name, in the order they were added.
#include "purgel/clsLogList.h"

#include <algorithm>

#include "common/Corvane_API.h"
#include "common/TraceLog.h"
#include "platform/profile.h"
#include "platform/vberr.h"

namespace corvane {

namespace {

// Log numbers are 16-bit.
constexpr int32_t kMostLogs = 32767;

}  // namespace

void clsLogList::Add(std::unique_ptr<clsLog> log) {
    const std::string key = log->Name();
    Add(std::move(log), key);
}

void clsLogList::Add(std::unique_ptr<clsLog> log, const std::string& key) {
    if (HasKey(key)) {
        RaiseError(kDuplicateKeyError, "clsLogList.Add",
                   "This key is already associated with an element of this collection");
    }
    logs_.push_back({key, std::move(log)});
}

bool clsLogList::HasKey(const std::string& key) const {
    return std::any_of(logs_.begin(), logs_.end(), [&key](const Entry& e) { return e.key == key; });
}

void clsLogList::Insert(const clsLog& log) {
    Add(log.Copy());
}

clsLog* clsLogList::item(int16_t index) const {
    if (index < 1 || index > Count()) {
        return nullptr;
    }
    return logs_[static_cast<size_t>(index) - 1].log.get();
}

void clsLogList::Clear() {
    while (!logs_.empty()) {
        logs_.pop_back();
    }
}

std::unique_ptr<clsLogList> clsLogList::Copy() const {
    auto copy = std::make_unique<clsLogList>();
    for (const Entry& e : logs_) {
        copy->Add(e.log->Copy(), e.key);
    }
    return copy;
}

void LoadLogList(clsLogList& list, const std::string& serverIni) {
    TraceLogEx("Start LoadLogList", 5, trace::Indent);
    list.Clear();
    const int32_t count =
        std::min(platform::GetPrivateProfileInt("General", "LogCount", 0, serverIni), kMostLogs);
    for (int32_t i = 1; i <= count; ++i) {
        const auto n = static_cast<int16_t>(i);
        std::string folder;
        try {
            auto log = std::make_unique<clsLog>();
            // Numbered first, so that the log reports under its own number.
            log->setlogNum(n);
            // The server tells the values it passes over; every hourly pass would repeat them.
            log->setTellsPassedOver(false);
            if (!log->Stream().ReadFromFile(n) || !log->Stream().Enabled()) {
                continue;
            }
            folder = log->Stream().logPath();
            log->LoadFromFile(folder);
            std::string key = log->Name();
            if (list.HasKey(key)) {
                key += " (" + std::to_string(i) + ")";
                TraceLog("LoadLogList: a second log named " + log->Name() + ", number " +
                             std::to_string(i),
                         1);
            }
            list.Add(std::move(log), key);
        } catch (const VBError& e) {
            // A log whose settings cannot be read is left alone: nothing of it is deleted on a
            // guess of its layout.
            TraceLog("LoadLogList: log " + std::to_string(i) + " left out: " + e.Description, 1);
            try {
                AddToServerLog(folder,
                               "Log settings could not be read, log left out: " + e.Description);
            } catch (const VBError&) {
                TraceLog("LoadLogList: server log not written", 1);
            }
        }
    }
    TraceLogEx("End LoadLogList", 5, trace::Outdent);
}

}  // namespace corvane
