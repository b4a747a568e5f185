// The event history list of a log window.
#include "server/EventHistoryList.h"

#include <QListWidget>
#include <QMetaObject>

#include "common/TimeRecord.h"
#include "common/WindowHelpers.h"
#include "platform/clock.h"
#include "platform/cp1252.h"

namespace corvane {

namespace {

constexpr const char* kScrollPending = "corvaneHistoryScrollPending";

// Makes the newest entry the last one shown, unless every entry fits.
void ShowNewest(QListWidget* list) {
    list->setProperty(kScrollPending, false);
    const int itemHeight = GetListItemHeight(list);
    if (itemHeight <= 0) {
        return;
    }
    const int visible = list->height() * kTwipsPerPixel / itemHeight;
    const int top = list->count() - visible;
    if (top >= 0 && top < list->count()) {
        list->scrollToItem(list->item(top), QAbstractItemView::PositionAtTop);
    }
}

}  // namespace

std::string EventHistoryEntry(const std::string& text) {
    const platform::ClockReading now = platform::Now();
    const int32_t seconds = now.Hour() * 3600 + now.Minute() * 60 + now.Second();
    return FormatSecondsAsTime(seconds) + " " + text;
}

void AppendEventHistory(QListWidget* list, const std::string& text) {
    if (list->count() >= kEventHistoryCap) {
        delete list->takeItem(0);
    }
    list->addItem(FromCp1252(EventHistoryEntry(text)));
    // Scrolling lays out every entry, so the lines of one handler share one scroll, made as
    // soon as the event loop is back.
    if (!list->property(kScrollPending).toBool()) {
        list->setProperty(kScrollPending, true);
        QMetaObject::invokeMethod(
            list, [list] { ShowNewest(list); }, Qt::QueuedConnection);
    }
}

}  // namespace corvane
