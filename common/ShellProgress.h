// The progress window of copy, move and delete (ShellFileOps.h): the shell's simple progress
// window with its Cancel button, and its questions before a file is replaced or a folder made.
#pragma once

#include <memory>
#include <string>

#include "common/ShellFileOps.h"

namespace corvane {

class progress;

class ShellProgressWindow : public ShellOperationUi {
  public:
    ShellProgressWindow();
    ~ShellProgressWindow() override;

    // Shows the window titled with the operation's progress title, owned by `owner`.
    void Begin(QWidget* owner, const std::string& title, int32_t operation, int64_t items) override;
    // Moves the bar to the items done so far and lets the window handle its events; false once
    // Cancel was pressed.
    bool Step(const std::string& source, const std::string& target) override;
    // Yes/No questions in message boxes.
    bool ConfirmReplace(const std::string& target) override;
    bool ConfirmCreateFolder(const std::string& folder) override;
    // Shows the bar full and closes the window.
    void End() override;

    // The window while an operation runs, else nullptr.
    progress* Window() const { return window_.get(); }

  private:
    std::unique_ptr<progress> window_;
    std::string title_;
    int64_t items_ = 0;
    int64_t done_ = 0;
};

// Installs one progress window for the copy, move and delete operations of the program.
void InstallShellProgressWindow();

}  // namespace corvane
