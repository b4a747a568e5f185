// The log processor's list of enabled logs, keyed by each log's name, in the order they were added.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logengine/clsLog.h"

namespace corvane {

class clsLogList {
  public:
    // Adds the log under the key of its name (or `key` when given). A key already in the list
    // raises error 457 and leaves the list as it was.
    void Add(std::unique_ptr<clsLog> log);
    void Add(std::unique_ptr<clsLog> log, const std::string& key);
    bool HasKey(const std::string& key) const;
    // Adds a copy of the log (clsLog::Copy) under the key of the copy's name.
    void Insert(const clsLog& log);

    int32_t Count() const { return static_cast<int32_t>(logs_.size()); }
    // The log at the 1-based position; nullptr below 1 or above Count.
    clsLog* item(int16_t index) const;
    // Removes every log, from the last to the first.
    void Clear();
    // A new list holding a copy of every log, in order, under the same keys.
    std::unique_ptr<clsLogList> Copy() const;

    // for-each over the logs in order.
    auto begin() const { return logs_.begin(); }
    auto end() const { return logs_.end(); }

  private:
    struct Entry {
        std::string key;
        std::unique_ptr<clsLog> log;
    };
    std::vector<Entry> logs_;
};

// The key "already associated with an element of this collection".
inline constexpr int32_t kDuplicateKeyError = 457;

// Reads the enabled logs: [General] LogCount of `serverIni`, then for each number n from 1 the
// stream's section [Log<n>] (numbered before it is read), and the settings of each enabled log
// from its folder. Disabled logs, and logs whose section cannot be read, are left out; a second
// log of the same name is kept under a key of its name and number.
void LoadLogList(clsLogList& list, const std::string& serverIni);

}  // namespace corvane
