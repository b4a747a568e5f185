// The "Directory Management" editor: builds and keeps directory files (lists of logs for client
// programs) by hand, and the client-upgrade flag file beside the open one.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QMenuBar;
class QStatusBar;
class QTableWidget;
class QToolBar;

namespace corvane {

// The flag file beside a directory file and its one line.
inline constexpr const char* kClientUpgradeFile = "corvane.upg";
inline constexpr const char* kClientUpgradeText =
    "This file forces Corvane Clients to automatically upgrade themselves.\r\n";

class frmDirectoryManagement : public QDialog {
  public:
    // The open and save dialogs give the chosen path, or "" when cancelled.
    using FileChooser = std::function<std::string(QWidget* owner, const std::string& startFolder)>;
    // Runs the Add Log wizard modally over the editor.
    using AddLogWizard = std::function<void(QWidget* owner)>;

    // The window is loaded when it is created: settings read and the last file opened.
    explicit frmDirectoryManagement(QWidget* owner = nullptr);
    // The same with replaced dialogs (tests), set before the load.
    frmDirectoryManagement(QWidget* owner, FileChooser openChooser, FileChooser saveChooser,
                           AddLogWizard wizard);

    const std::string& sCurrentFile() const { return sCurrentFile_; }
    bool bSaved() const { return bSaved_; }
    // The entries as listed: name and location, in order.
    std::vector<std::pair<std::string, std::string>> Entries() const;

    void OpenDirectory(const std::string& path);
    void SaveDirectory(bool asNewFile);
    void AddLogEntry();
    // Rows count from 1 (the first entry).
    void RemoveLogEntry(int row);
    void MoveEntryUp(int row);
    void MoveEntryDown(int row);
    void NewDirectory();
    void UpgradeAutomatically();
    void AskUsersForUpgrade();
    void ToggleOpenLast();
    // The selected entry's row (from 1); 0 when none.
    int SelectedRow() const;

    // File > Close, Escape and the close box: may keep the window open.
    void reject() override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildWindow();
    void Form_Load();
    void LayoutColumns();
    void ClearList();
    void AppendRow(const std::string& name, const std::string& location);
    void SetRemoveEnabled();
    void ShowCurrentFile(const std::string& text);
    // The save question of New, Open and Close, asked while there are unsaved changes: false
    // when the operator cancelled; `savedFirst` tells whether Yes ran the save.
    bool OfferToSave(bool* savedFirst = nullptr);
    void StoreOpenLast();
    bool QueryClose();
    std::string FlagFilePath() const;

    QMenuBar* menuBar_ = nullptr;
    QToolBar* Toolbar1_ = nullptr;
    QTableWidget* grdLogs_ = nullptr;
    QStatusBar* StatusBar1_ = nullptr;
    QLabel* panelCaption_ = nullptr;
    QLabel* panelFile_ = nullptr;
    QAction* mnuFileClientUpgPrompt_ = nullptr;
    QAction* mnuFileClientUpgAlways_ = nullptr;
    QAction* mnuLogsRemove_ = nullptr;
    QAction* tbrRemove_ = nullptr;
    QAction* mnuLogsOpenLast_ = nullptr;

    std::string sCurrentFile_;
    bool bSaved_ = true;
    FileChooser openChooser_;
    FileChooser saveChooser_;
    AddLogWizard wizard_;
};

}  // namespace corvane
