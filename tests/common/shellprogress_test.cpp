// Tests of the copy, move and delete progress window: its bar and caption, Cancel, and the
// questions it asks.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cerrno>
#include <filesystem>

#include "common/ShellProgress.h"
#include "common/progress.h"
#include "platform/floodpanel.h"
#include "platform/msgbox.h"
#include "tests/support/testsupport.h"

namespace corvane {
namespace {

using test::FileExists;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Installs a window for the scope.
class Installed {
  public:
    explicit Installed(ShellOperationUi* ui) { SetShellOperationUi(ui); }
    // Has to run before the window is destroyed, so the tests declare the window first and this
    // object after it.
    ~Installed() { SetShellOperationUi(nullptr); }
};

// Notes what the window shows at each step of an operation.
class WatchedWindow : public ShellProgressWindow {
  public:
    bool Step(const std::string& source, const std::string& target) override {
        // The base class goes first, so that the readings below show the state for this item and
        // not for the one before.
        const bool go = ShellProgressWindow::Step(source, target);
        seen.push_back(Window()->findChild<platform::FloodPanel*>("FloodPanel")->FloodPercent());
        captions.push_back(Window()->findChild<QLabel*>("lblCaption")->text().toStdString());
        // Once false it stays false, so a single step with a hidden window fails the test at the
        // end.
        visible = visible && Window()->isVisible();
        return go;
    }
    std::vector<int> seen;
    std::vector<std::string> captions;
    bool visible = true;
};

TEST(ShellProgress, CopyShowsTheTitleAndFillsTheBarPerItem) {
    TempDir dir;
    for (const char* n : {"a.wav", "b.wav", "c.wav", "d.wav"}) {
        WriteFile(dir.file(n), n);
    }
    WatchedWindow window;
    Installed scope(&window);
    ASSERT_EQ(ShellFileCopyMove(dir.file("*.wav"), dir.file("out"), "Copying logs", nullptr, false,
                                false),
              0);
    // The bar shows what is finished when a step begins: with four items that is 0/4, 1/4, 2/4 and
    // 3/4. A full bar is not seen by any step.
    EXPECT_EQ(window.seen, (std::vector<int>{0, 25, 50, 75}));
    EXPECT_EQ(window.captions, std::vector<std::string>(4, "Copying logs"));
    EXPECT_TRUE(window.visible);
    EXPECT_EQ(window.Window(), nullptr);  // closed at the end
    EXPECT_EQ(ReadFile(dir.file("out/d.wav")), "d.wav");
}

TEST(ShellProgress, CancelStopsTheOperationBeforeTheNextItem) {
    TempDir dir;
    WriteFile(dir.file("a.txt"), "a");
    WriteFile(dir.file("b.txt"), "b");
    ShellProgressWindow window;
    Installed scope(&window);
    // Runs while the first step lets the window handle its events.
    QTimer::singleShot(0, [&] {
        // The window exists only while an operation runs. A failed ASSERT leaves just this lambda,
        // and the operation then goes on without being cancelled.
        ASSERT_NE(window.Window(), nullptr);
        window.Window()->findChild<QPushButton*>("cmdCancel")->click();
    });
    // The click is handled inside the first Step, and that same Step already reports the stop. So
    // even a.txt, the item being shown, is not deleted.
    EXPECT_EQ(ShellFileDelete(dir.file("*.txt"), "Deleting", nullptr, false), ECANCELED);
    EXPECT_TRUE(FileExists(dir.file("a.txt")));
    EXPECT_TRUE(FileExists(dir.file("b.txt")));
    EXPECT_EQ(window.Window(), nullptr);
}

TEST(ShellProgress, AsksBeforeReplacingAndBeforeMakingAFolder) {
    TempDir dir;
    WriteFile(dir.file("a.txt"), "new");
    WriteFile(dir.file("b.txt"), "new");
    std::filesystem::create_directory(dir.file("to"));
    WriteFile(dir.file("to/a.txt"), "old");
    WriteFile(dir.file("to/b.txt"), "old");
    ShellProgressWindow window;
    Installed scope(&window);
    {
        // No to a.txt, Yes to b.txt.
        MsgBoxRecorder boxes([](const MsgBoxRecord& r) {
            // Chooses by the text of the question, so the answers do not depend on the order in
            // which the files are visited.
            return r.prompt.find("a.txt") != std::string::npos ? mb::No : mb::Yes;
        });
        // Refusing one replacement skips that file only; the operation goes on with b.txt and
        // still returns 0.
        EXPECT_EQ(
            ShellFileCopyMove(dir.file("*.txt"), dir.file("to"), "Copy", nullptr, false, true), 0);
        // ASSERT, since the lines below index into the list.
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].prompt,
                  dir.file("to/a.txt") + " already exists.\n\nDo you want to replace it?");
        // The question box takes its title from the operation's own title.
        EXPECT_EQ(boxes.boxes()[0].style, mb::YesNo | mb::Question);
        EXPECT_EQ(boxes.boxes()[0].title, "Copy");
    }
    EXPECT_EQ(ReadFile(dir.file("to/a.txt")), "old");
    EXPECT_EQ(ReadFile(dir.file("to/b.txt")), "new");
    {
        MsgBoxRecorder boxes([](const MsgBoxRecord&) { return mb::No; });
        // The trailing slash makes the target a folder, and with confirmation on a missing folder
        // is asked about first. A No here leaves nowhere to copy to, so the whole operation ends
        // with ECANCELED, unlike a No to a single file.
        EXPECT_EQ(ShellFileCopyMove(dir.file("a.txt"), dir.file("new folder/"), "Copy", nullptr,
                                    false, true),
                  ECANCELED);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        // The question names the folder without the trailing slash that was passed in.
        EXPECT_EQ(boxes.boxes()[0].prompt, "The folder " + dir.file("new folder") +
                                               " does not exist.\n\nDo you want to create it?");
    }
    EXPECT_FALSE(FileExists(dir.file("new folder")));
}

}  // namespace
}  // namespace corvane
