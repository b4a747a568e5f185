// The event history list: entry form, the cap of 32000 entries and the newest kept in view once
// the event loop is back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QListWidget>
#include <QScrollBar>

#include "platform/clock.h"
#include "server/EventHistoryList.h"

namespace corvane {
namespace {

// These tests check the text of history entries and the list widget that collects them. The entry
// functions take no time argument: a TestClock in scope supplies it, with fractions of a second
// cut off, so 59.5 stays 59.
TEST(EventHistoryTest, EntriesAreStampedWithTheClockTime) {
    platform::TestClock clock(40000, 7 * 3600 + 5 * 60 + 9.9);
    EXPECT_EQ(EventHistoryEntry("Corvane Started"), "07:05:09 Corvane Started");
    clock.Set(40000, 23 * 3600 + 59 * 60 + 59.5);
    EXPECT_EQ(EventHistoryEntry(""), "23:59:59 ");
}

TEST(EventHistoryTest, FullListDropsTheOldestAndShowsTheNewest) {
    platform::TestClock clock(40000, 3600);
    QListWidget list;
    list.resize(233, 69);
    list.show();
    for (int i = 1; i <= kEventHistoryCap + 1; ++i) {
        AppendEventHistory(&list, "line " + std::to_string(i));
    }
    // The view is checked only after pending events have run, because scrolling to the newest
    // entry waits for the event loop.
    QCoreApplication::processEvents();
    ASSERT_EQ(list.count(), kEventHistoryCap);
    EXPECT_EQ(list.item(0)->text(), "01:00:00 line 2");
    EXPECT_EQ(list.item(list.count() - 1)->text(), "01:00:00 line 32001");
    const QRect newest = list.visualItemRect(list.item(list.count() - 1));
    EXPECT_TRUE(list.viewport()->rect().contains(newest)) << newest.y();
}

TEST(EventHistoryTest, ShortListKeepsItsScrollPosition) {
    platform::TestClock clock(40000, 3600);
    QListWidget list;
    // Tall enough for three rows, so the scroll bar should stay at 0.
    list.resize(233, 400);
    list.show();
    for (int i = 0; i < 3; ++i) {
        AppendEventHistory(&list, "line");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace corvane
