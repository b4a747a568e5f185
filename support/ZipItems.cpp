// Item lists of the zip packaging and the files they name.
#include "support/ZipItems.h"

#include <map>
#include <set>

#include "common/FileHelpers.h"
#include "platform/filetree.h"
#include "platform/wildcard.h"

namespace corvane {

// Turns a list of quoted items into file paths and builds such lists. AppendItem grows a list
// through QuoteItem, SplitQuotedItems takes it apart again, and ExpandItems matches the resulting
// items against folder listings. Quotes inside an item are not escaped, so an item that holds one
// does not survive the way through the list.
std::string QuoteItem(const std::string& item) {
    return "\"" + item + "\"";
}

void AppendItem(std::string& list, const std::string& item) {
    if (!list.empty()) {
        list += ' ';
    }
    list += QuoteItem(item);
}

std::vector<std::string> SplitQuotedItems(std::string_view list) {
    std::vector<std::string> items;
    size_t pos = 0;
    while (true) {
        const size_t open = list.find('"', pos);
        if (open == std::string_view::npos) {
            break;
        }
        const size_t close = list.find('"', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        if (close > open + 1) {
            items.emplace_back(list.substr(open + 1, close - open - 1));
        }
        // Resuming behind the closing quote keeps it from being taken as the opening quote of the
        // next item.
        pos = close + 1;
    }
    return items;
}

namespace {

// The folder part of an item; "/" for an item at the root.
std::string FolderOfItem(const std::string& item) {
    const std::string folder = GetFolderFromPath(item);
    // An item that comes back unchanged has no folder part; the empty result makes ExpandItems
    // skip it.
    if (folder == item) {
        return {};
    }
    return folder.empty() ? std::string("/") : folder;
}

std::string JoinItemPath(const std::string& folder, const std::string& name) {
    // The root already ends in its slash, so adding another would give "//name".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::vector<std::string> ExpandItems(const std::vector<std::string>& items, bool includeHidden) {
    std::map<std::string, std::vector<platform::FolderEntry>> listings;
    std::set<std::string> taken;
    std::vector<std::string> files;
    for (const std::string& item : items) {
        const std::string folder = FolderOfItem(item);
        if (folder.empty()) {
            continue;  // a relative name names nothing
        }
        // Listings are kept per folder for the whole call, so several patterns in one folder work
        // on the same reading of it. A failed reading is kept as an empty list and not tried
        // again.
        auto listing = listings.find(folder);
        if (listing == listings.end()) {
            std::vector<platform::FolderEntry> entries;
            if (platform::ListMatching(folder, "*", entries) != 0) {
                entries.clear();
            }
            listing = listings.emplace(folder, std::move(entries)).first;
        }
        const std::string pattern = GetFileNameFromPath(item);
        for (const platform::FolderEntry& entry : listing->second) {
            if (entry.kind != platform::EntryKind::File ||
                (!includeHidden && entry.name.front() == '.') ||
                !platform::MatchesWildcard(entry.name, pattern)) {
                continue;
            }
            std::string path = JoinItemPath(folder, entry.name);
            // `taken` holds its own copy of the path, so moving `path` afterwards is fine. The
            // first item that names a file decides its place in the result.
            if (taken.insert(path).second) {
                files.push_back(std::move(path));
            }
        }
    }
    return files;
}

}  // namespace corvane
