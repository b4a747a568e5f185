// Tests of the delete-log dialog against a fake main window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <map>

#include "settings/frmDisableLog.h"

namespace corvane {
namespace {

// Logs are keyed by number, and a number without an entry counts as having no log. Deleting only
// records the number and leaves the map alone, so a list that shrinks does so by the dialog's own
// work.
class FakeHost : public DeleteLogHost {
  public:
    std::map<int16_t, LogListing> logs;
    int32_t count = 0;
    // Chooses what the next deletion reports: false plays a refusal, after which the dialog must
    // stay open with its list unchanged.
    bool deleteResult = true;
    std::vector<int16_t> deleted;
    int activity = 0;

    int32_t GetLogCount() override { return count; }
    std::optional<LogListing> DescribeLog(int16_t n) override {
        const auto it = logs.find(n);
        return it == logs.end() ? std::nullopt : std::optional<LogListing>(it->second);
    }
    bool DeleteLog(int16_t& n) override {
        deleted.push_back(n);
        return deleteResult;
    }
    void NoteOperatorActivity() override { ++activity; }
};

FakeHost ThreeLogs() {
    FakeHost host;
    host.count = 4;  // number 4 has no log
    host.logs[1] = {"Morning Feed", "/logs/Log1", true};
    host.logs[2] = {"Spare", "/logs/Log2", false};
    host.logs[3] = {"Night", "/logs/Log3", true};
    return host;
}

TEST(DisableLog, ListsTheEnabledLogsAndDeletesTheChosenNumber) {
    FakeHost host = ThreeLogs();
    frmDisableLog dialog(host);
    EXPECT_EQ(dialog.windowTitle(), "Delete Log");
    auto* list = dialog.findChild<QComboBox*>("cboStreams");
    // Four numbers give two entries: log 2 is disabled and number 4 has no log. The item data
    // keeps the real number, so index 1 deletes log 3, not log 2.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "Morning Feed (/logs/Log1)");
    EXPECT_EQ(list->itemData(0).toInt(), 1);
    EXPECT_EQ(list->itemText(1), "Night (/logs/Log3)");
    EXPECT_EQ(list->itemData(1).toInt(), 3);
    EXPECT_EQ(list->currentIndex(), 0);

    dialog.show();
    host.deleteResult = false;  // refused at one of the main window's questions
    list->setCurrentIndex(1);
    dialog.findChild<QPushButton*>("cmdDisable")->click();
    EXPECT_EQ(host.deleted, std::vector<int16_t>{3});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(list->count(), 2);

    host.deleteResult = true;
    dialog.findChild<QPushButton*>("cmdDisable")->click();
    // The refused attempt was recorded as well, so the same number appears twice.
    EXPECT_EQ(host.deleted, (std::vector<int16_t>{3, 3}));
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentIndex(), 0);
    // One for each press of the delete button, the refused one included.
    EXPECT_EQ(host.activity, 2);
}

TEST(DisableLog, AnEmptyListDeletesNothingAndCloseCloses) {
    FakeHost host;
    host.count = 1;
    host.logs[1] = {"Off", "/logs/Log1", false};
    frmDisableLog dialog(host);
    dialog.show();
    EXPECT_EQ(dialog.findChild<QComboBox*>("cboStreams")->count(), 0);
    dialog.findChild<QPushButton*>("cmdDisable")->click();
    EXPECT_TRUE(host.deleted.empty());
    EXPECT_TRUE(dialog.isVisible());
    dialog.findChild<QPushButton*>("cmdClose")->click();
    EXPECT_FALSE(dialog.isVisible());
    // Both clicks count as activity, so the delete button still responds when the list starts out
    // empty, though it deletes nothing.
    EXPECT_EQ(host.activity, 2);

    // Deleting the last entry disables the button.
    FakeHost one;
    one.count = 1;
    one.logs[1] = {"Only", "/logs/Log1", true};
    frmDisableLog last(one);
    last.show();
    // The deletion succeeds by default, so the dialog closes and its list is left empty.
    last.findChild<QPushButton*>("cmdDisable")->click();
    EXPECT_FALSE(last.findChild<QPushButton*>("cmdDisable")->isEnabled());
    EXPECT_FALSE(last.isVisible());
}

}  // namespace
}  // namespace corvane
