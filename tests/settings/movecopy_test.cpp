// Tests of the move-or-copy question.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "settings/frmMoveCopy.h"

namespace corvane {
namespace {

// One dialog is reused for every case, so an answer left over from the previous use would show up:
// closing right after Copy must give Cancel, not Copy again.
TEST(MoveCopy, EachUseAnswersWhatItsButtonOrCloseBoxGives) {
    frmMoveCopy dialog;
    EXPECT_EQ(dialog.windowTitle(), "Move or Copy?");
    struct Case {
        const char* action;  // a button's name, "close" or "escape then close"
        const char* answer;
    };
    const Case cases[] = {
        {"cmdCopy", "Copy"},     {"close", "Cancel"}, {"cmdMove", "Move"},
        {"cmdCancel", "Cancel"}, {"cmdCopy", "Copy"}, {"escape", "Cancel"},
    };
    for (const Case& c : cases) {
        const std::string action = c.action;
        // Ask returns only once the dialog has been answered, so the action is queued beforehand
        // and runs from the event loop while the dialog is up. The lambda takes its own copy of
        // the action text.
        QTimer::singleShot(0, &dialog, [&dialog, action] {
            if (action == "close") {
                dialog.close();
            } else if (action == "escape") {
                // Escape is no button's key: the dialog stays until closed.
                QTest::keyClick(&dialog, Qt::Key_Escape);
                EXPECT_TRUE(dialog.isVisible());
                dialog.close();
            } else {
                EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QPushButton*>("cmdMove"));
                dialog.findChild<QPushButton*>(QString::fromStdString(action))->click();
            }
        });
        EXPECT_EQ(dialog.Ask(), c.answer) << c.action;
        EXPECT_FALSE(dialog.isVisible());
    }
}

}  // namespace
}  // namespace corvane
