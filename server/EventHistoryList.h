// A log window's event history list: one time-stamped entry per history line, at most 32000, the
// newest kept in view.
#pragma once

#include <string>

class QListWidget;

namespace corvane {

inline constexpr int kEventHistoryCap = 32000;

// The entry for a history line at the clock's current time: "hh:mm:ss " and the text.
std::string EventHistoryEntry(const std::string& text);

// Appends the entry for the text, first dropping the oldest when the list is full; then, when the
// list holds more entries than fit in its height, scrolls so that the newest is the last shown
// (once the event loop is back, for all the lines added until then).
void AppendEventHistory(QListWidget* list, const std::string& text);

}  // namespace corvane
