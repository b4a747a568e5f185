// Window helpers of the support-file builders: centring over a window and the folder dialog
// seam.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace corvane {

// Moves `window` so that it is centred over `over` (its size unchanged); nothing when either is
// missing.
void CentreOver(QWidget* window, const QWidget* over);

// Asks for a folder: owner, title, and the resizable style that offers a new folder; returns the
// chosen folder, or "" when the dialog is cancelled.
using FolderChooser =
    std::function<std::string(QWidget* owner, const std::string& title, bool newStyle)>;

// The program's folder dialog, opened with no start folder.
std::string ChooseFolder(QWidget* owner, const std::string& title, bool newStyle);

}  // namespace corvane
