// Item lists of the zip packaging: full paths and wildcard patterns, each in double quotes,
// separated by blanks, and the files they name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The item in double quotes.
std::string QuoteItem(const std::string& item);

// Appends a blank (unless the list is empty) and the quoted item.
void AppendItem(std::string& list, const std::string& item);

// The texts between a double quote and the next one, scanning on after each closing quote; empty
// items are left out and an unclosed last quote ends the list.
std::vector<std::string> SplitQuotedItems(std::string_view list);

// The plain files that the items name, in item order and each once: for each item the files of
// its folder whose names match its last part ("*" and "?" as the system matches them, letters
// without regard to case). Folders, links and other special files are never taken; names that
// begin with "." only when `includeHidden` is set. A folder that cannot be read names no files.
std::vector<std::string> ExpandItems(const std::vector<std::string>& items, bool includeHidden);

}  // namespace corvane
