// The copy, move and delete progress on the progress window and message boxes.
#include "common/ShellProgress.h"

#include <QCoreApplication>

#include "common/progress.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"

namespace corvane {

ShellProgressWindow::ShellProgressWindow() = default;
// Defined here, where the full type behind the window pointer is known, as deleting the window
// needs it.
ShellProgressWindow::~ShellProgressWindow() = default;

void ShellProgressWindow::Begin(QWidget* owner, const std::string& title, int32_t /*operation*/,
                                int64_t items) {
    title_ = title;
    items_ = items;
    // The same object serves one operation after another, so the count starts again each time.
    done_ = 0;
    window_ = std::make_unique<progress>(owner);
    window_->setWindowTitle(FromCp1252(title));
    window_->setCaption(title);
    window_->setMin("0");
    window_->setMax(std::to_string(items));
    window_->setDisplay("0");
    // True means go on: Step returns this option as its answer, and the operation stops once it
    // reads false.
    window_->setCancelOption(true);
    window_->show();
}

bool ShellProgressWindow::Step(const std::string& /*source*/, const std::string& /*target*/) {
    if (!window_) {
        return true;
    }
    // Shows the items finished before this one: 0 for the first, 2 for the third. End shows the
    // full count.
    window_->setDisplay(std::to_string(done_++));
    // Waiting clicks are handled before the option is read, so a cancel takes effect at this item.
    QCoreApplication::processEvents();
    return window_->CancelOption();
}

bool ShellProgressWindow::ConfirmReplace(const std::string& target) {
    return MsgBox(target + " already exists.\n\nDo you want to replace it?",
                  mb::YesNo | mb::Question, title_) == mb::Yes;
}

bool ShellProgressWindow::ConfirmCreateFolder(const std::string& folder) {
    return MsgBox("The folder " + folder + " does not exist.\n\nDo you want to create it?",
                  mb::YesNo | mb::Question, title_) == mb::Yes;
}

void ShellProgressWindow::End() {
    // Without an open window there is nothing to close.
    if (window_) {
        window_->setDisplay(std::to_string(items_));
        window_.reset();
    }
}

void InstallShellProgressWindow() {
    // Static, because only its address is handed over and it must outlive this call.
    static ShellProgressWindow window;
    SetShellOperationUi(&window);
}

}  // namespace corvane
