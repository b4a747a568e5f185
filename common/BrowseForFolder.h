// The folder dialog: a tree of the file system's folders with a prompt, a status line and an
// OK button that a callback may enable and disable, as the shell's folder browser offers.
// BrowseForFolder picks any folder; BrowseForDirectory picks only folders of logs.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QTreeView;

namespace corvane {

// Dialog flags.
inline constexpr int32_t BIF_RETURNONLYFSDIRS = 0x1;
inline constexpr int32_t BIF_NEWDIALOGSTYLE = 0x40;  // a resizable dialog

// Messages to the callback.
namespace bffm {
inline constexpr int32_t Initialized = 1;  // the dialog is shown; the path is the start folder
inline constexpr int32_t SelChanged = 2;   // the path is the newly selected folder
}  // namespace bffm

// The log settings file whose presence makes a folder a log folder.
inline constexpr const char* kLogSettingsFileName = "Corvane.ini";

class FolderBrowser : public QDialog {
  public:
    using Callback =
        std::function<void(FolderBrowser& dialog, int32_t message, const std::string& path)>;

    FolderBrowser(QWidget* owner, const std::string& prompt, int32_t flags, Callback callback,
                  const std::string& startFolder);

    // What a callback may do: select a folder, set the status text, enable or disable OK.
    void SetSelection(const std::string& path);
    void SetStatusText(const std::string& text);
    void EnableOK(bool enable);

    // The selected folder's path; "" when none is selected.
    std::string SelectedPath() const;
    int32_t Flags() const { return flags_; }

    // Closes the dialog with the selection only while OK is enabled.
    void accept() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void SelectionChanged();

    QLabel* lblPrompt_ = nullptr;
    QTreeView* tvwFolders_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QFileSystemModel* model_ = nullptr;
    int32_t flags_ = 0;
    Callback callback_;
    std::string startFolder_;
    bool initialized_ = false;
};

// The path a chosen folder is given back as: a drive root ending in ":\" loses its "\".
std::string BrowsedPath(const std::string& path);

// Shows the folder dialog and returns the chosen folder, or "" when cancelled. Without a
// callback of the caller's, a given start folder is selected when the dialog opens and the
// status text follows the selection.
std::string BrowseForFolder(QWidget* owner, const std::string& prompt,
                            const std::string& startFolder, bool newStyle,
                            FolderBrowser::Callback callback = {});

// True when the folder holds a log settings file (Corvane.ini) longer than 0 bytes.
bool IsLogFolder(const std::string& folder);

// Shows the folder dialog for choosing a log folder: OK is enabled only while the selected
// folder is a log folder, and the status text shows the selected path. Returns the chosen
// folder, or "" when cancelled. With no start folder nothing is selected at first.
std::string BrowseForDirectory(QWidget* owner, const std::string& prompt,
                               const std::string& startFolder, bool newStyle);

// The callback of BrowseForDirectory.
void LogFolderBrowserCallback(FolderBrowser& dialog, int32_t message, const std::string& path);

}  // namespace corvane
