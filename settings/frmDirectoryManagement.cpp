// The directory file editor.
#include "settings/frmDirectoryManagement.h"

#include <unistd.h>

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "common/CommonDialog.h"
#include "common/DirectoryFile.h"
#include "common/FileHelpers.h"
#include "common/ServerSettingsFile.h"
#include "common/TextHelpers.h"
#include "common/WindowHelpers.h"
#include "common/frmAbout.h"
#include "platform/atomicfile.h"
#include "platform/cp1252.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "platform/rounding.h"
#include "platform/vbstr.h"
#include "settings/DirectoryTables.h"
#include "settings/frmDirWizard.h"

namespace corvane {

namespace {

// Edits a directory file: loads its records into a two-column grid, lets the user add, remove and
// reorder rows, and writes them back. The grid is the only store of the list. sCurrentFile_ names
// the file, and empty means none is chosen; bSaved_ is false while changes are pending. Opening a
// file and starting a new list call OfferToSave before they change sCurrentFile_, since saving
// writes to that name. Toolbar buttons trigger the menu actions, which lead to the methods. A flag
// file beside the directory file holds the client upgrade choice.
constexpr const char* kSection = "DirManage";
const std::string& Filter() {
    static const std::string filter("*.dir (Directory files)\0*.dir\0*.* (All Files)\0*.*\0", 48);
    return filter;
}
constexpr const char* kSaveQuestion = "Do you want to save the current directory?";

std::string OpenWithDialog(QWidget* owner, const std::string& /*startFolder*/) {
    std::string title;
    return ShowOpenFileDialog(owner, title, "", Filter(), "", "DIR", 0, "Open File");
}

std::string SaveWithDialog(QWidget* owner, const std::string& startFolder) {
    std::string title;
    return ShowSaveFileDialog(owner, title, startFolder, Filter(), 0, "", "DIR", "Save File");
}

// The outcome comes back through DirEntryBuffer, not through exec(): a cancelled run leaves a
// marker in the name, which AddLogEntry looks for.
void RunWizard(QWidget* owner) {
    frmDirWizard wizard(owner);
    wizard.exec();
}

QAction* Action(QObject* parent, const char* name, const char* caption) {
    auto* action = new QAction(QString::fromLatin1(caption), parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QTableWidgetItem* Cell(const std::string& text) {
    auto* item = new QTableWidgetItem(FromCp1252(text));
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

}  // namespace

frmDirectoryManagement::frmDirectoryManagement(QWidget* owner)
    : frmDirectoryManagement(owner, OpenWithDialog, SaveWithDialog, RunWizard) {}

frmDirectoryManagement::frmDirectoryManagement(QWidget* owner, FileChooser openChooser,
                                               FileChooser saveChooser, AddLogWizard wizard)
    : QDialog(owner),
      openChooser_(std::move(openChooser)),
      saveChooser_(std::move(saveChooser)),
      wizard_(std::move(wizard)) {
    // Form_Load fills and checks widgets that BuildWindow creates, so the order is fixed. It may
    // already open a file here.
    BuildWindow();
    Form_Load();
}

void frmDirectoryManagement::BuildWindow() {
    setObjectName(QStringLiteral("frmDirectoryManagement"));
    setWindowTitle(QStringLiteral("Directory Management"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The window is still hidden, so Qt holds the resize event back until it is shown. By then
    // grdLogs_ exists, which resizeEvent uses through LayoutColumns.
    resize(9000 / kTwipsPerPixel, 5400 / kTwipsPerPixel);

    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* mnuFileNew = Action(this, "mnuFileNew", "&New");
    QAction* mnuFileOpen = Action(this, "mnuFileOpen", "&Open");
    QAction* mnuFileSave = Action(this, "mnuFileSave", "&Save");
    QAction* mnuFileSaveAs = Action(this, "mnuFileSaveAs", "Save &As ...");
    file->addActions({mnuFileNew, mnuFileOpen, mnuFileSave, mnuFileSaveAs});
    file->addSeparator();
    QMenu* upgrades = file->addMenu(QStringLiteral("Client &Upgrades"));
    upgrades->setObjectName(QStringLiteral("mnuFileClientUpg"));
    mnuFileClientUpgPrompt_ = Action(this, "mnuFileClientUpgPrompt", "&Ask Users for upgrade");
    mnuFileClientUpgAlways_ = Action(this, "mnuFileClientUpgAlways", "&Automatically upgrade");
    // A click flips the clicked entry's own mark; the two handlers then set both marks, so exactly
    // one ends up checked, even when the checked entry is clicked again.
    for (QAction* entry : {mnuFileClientUpgPrompt_, mnuFileClientUpgAlways_}) {
        entry->setCheckable(true);
        upgrades->addAction(entry);
    }
    file->addSeparator();
    QAction* mnuFileExit = Action(this, "mnuFileExit", "&Close");
    file->addAction(mnuFileExit);

    QMenu* logs = menuBar_->addMenu(QStringLiteral("&Logs"));
    logs->setObjectName(QStringLiteral("mnuLogs"));
    QAction* mnuLogsAdd = Action(this, "mnuLogsAdd", "&Add Log");
    mnuLogsRemove_ = Action(this, "mnuLogsRemove", "&Remove Log");
    QAction* mnuLogsMoveUp = Action(this, "mnuLogsMoveUp", "Move &Up");
    QAction* mnuLogsMoveDown = Action(this, "mnuLogsMoveDown", "Move &Down");
    mnuLogsOpenLast_ = Action(this, "mnuLogsOpenLast", "Open Last Directory on startup");
    mnuLogsOpenLast_->setCheckable(true);
    logs->addActions({mnuLogsAdd, mnuLogsRemove_});
    logs->addSeparator();
    logs->addActions({mnuLogsMoveUp, mnuLogsMoveDown});
    logs->addSeparator();
    logs->addAction(mnuLogsOpenLast_);

    QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction* mnuHelpCHM = Action(this, "mnuHelpCHM", "Corvane Directory Help");
    mnuHelpCHM->setEnabled(false);
    QAction* mnuHelpAbout = Action(this, "mnuHelpAbout", "&About");
    help->addAction(mnuHelpCHM);
    help->addSeparator();
    help->addAction(mnuHelpAbout);

    Toolbar1_ = new QToolBar(this);
    Toolbar1_->setObjectName(QStringLiteral("Toolbar1"));
    struct Button {
        const char* key;
        const char* tip;
        QStyle::StandardPixmap icon;
        QAction* same;
    };
    const Button buttons[] = {
        {"NEW", "New Directory", QStyle::SP_FileIcon, mnuFileNew},
        {"OPEN", "Open Directory", QStyle::SP_DialogOpenButton, mnuFileOpen},
        {"SAVE", "Save Directory", QStyle::SP_DialogSaveButton, mnuFileSave},
        {"ADD", "Add Log", QStyle::SP_FileDialogNewFolder, mnuLogsAdd},
        {"REMOVE", "Remove Log", QStyle::SP_TrashIcon, mnuLogsRemove_},
        {"MOVEUP", "Move Entry Up", QStyle::SP_ArrowUp, mnuLogsMoveUp},
        {"MOVEDOWN", "Move Entry Down", QStyle::SP_ArrowDown, mnuLogsMoveDown},
    };
    for (const Button& b : buttons) {
        QAction* tool = Toolbar1_->addAction(style()->standardIcon(b.icon), QString());
        tool->setObjectName(QString::fromLatin1(b.key));
        tool->setToolTip(QString::fromLatin1(b.tip));
        // Each tool triggers its menu action and has no handler of its own, so a menu action that
        // is disabled also stops the tool.
        connect(tool, &QAction::triggered, b.same, &QAction::trigger);
        if (b.same == mnuLogsRemove_) {
            tbrRemove_ = tool;
        }
    }

    grdLogs_ = new QTableWidget(0, 2, this);
    grdLogs_->setObjectName(QStringLiteral("grdLogs"));
    grdLogs_->setHorizontalHeaderLabels({QStringLiteral("Log Name"), QStringLiteral("Location")});
    grdLogs_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grdLogs_->verticalHeader()->hide();
    grdLogs_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLogs_->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLogs_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    StatusBar1_ = new QStatusBar(this);
    StatusBar1_->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1_->setSizeGripEnabled(false);
    panelCaption_ = new QLabel(QStringLiteral("Current Directory File:"), StatusBar1_);
    panelCaption_->setObjectName(QStringLiteral("Panel1"));
    panelFile_ = new QLabel(StatusBar1_);
    panelFile_->setObjectName(QStringLiteral("Panel2"));
    StatusBar1_->addWidget(panelCaption_);
    StatusBar1_->addWidget(panelFile_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(Toolbar1_);
    layout->addWidget(grdLogs_, 1);
    layout->addWidget(StatusBar1_);

    connect(mnuFileNew, &QAction::triggered, this, &frmDirectoryManagement::NewDirectory);
    connect(mnuFileOpen, &QAction::triggered, this, [this] { OpenDirectory(""); });
    connect(mnuFileSave, &QAction::triggered, this, [this] { SaveDirectory(false); });
    connect(mnuFileSaveAs, &QAction::triggered, this, [this] { SaveDirectory(true); });
    connect(mnuFileClientUpgPrompt_, &QAction::triggered, this,
            &frmDirectoryManagement::AskUsersForUpgrade);
    connect(mnuFileClientUpgAlways_, &QAction::triggered, this,
            &frmDirectoryManagement::UpgradeAutomatically);
    connect(mnuFileExit, &QAction::triggered, this, &frmDirectoryManagement::reject);
    connect(mnuLogsAdd, &QAction::triggered, this, &frmDirectoryManagement::AddLogEntry);
    connect(mnuLogsRemove_, &QAction::triggered, this, [this] { RemoveLogEntry(SelectedRow()); });
    connect(mnuLogsMoveUp, &QAction::triggered, this, [this] { MoveEntryUp(SelectedRow()); });
    connect(mnuLogsMoveDown, &QAction::triggered, this, [this] { MoveEntryDown(SelectedRow()); });
    // The triggered signal, unlike toggled, does not fire on setChecked, so Form_Load can set the
    // mark without writing the setting back.
    connect(mnuLogsOpenLast_, &QAction::triggered, this, &frmDirectoryManagement::StoreOpenLast);
    connect(mnuHelpAbout, &QAction::triggered, this, [this] {
        frmAbout about(this);
        about.exec();
    });
}

void frmDirectoryManagement::Form_Load() {
    mnuLogsOpenLast_->setChecked(
        platform::GetPrivateProfileInt(kSection, "AutoOpenLastDir", 1, kServerSettingsFile) == 1);
    ClearList();
    LayoutColumns();
    bSaved_ = true;
    const std::string last =
        platform::GetPrivateProfileString(kSection, "LastDir", "", kServerSettingsFile, 256);
    if (!last.empty()) {
        OpenDirectory(last);
    }
}

// Gives the name column 1/3.5 of the width and the location the rest. The sum is done in twips and
// turned back to pixels: a grid 700 pixels wide gets about 200 and 500.
void frmDirectoryManagement::LayoutColumns() {
    const double width = grdLogs_->width() * kTwipsPerPixel;
    const double first = RoundHalfEven(width / 3.5);
    grdLogs_->setColumnWidth(0, static_cast<int>(first / kTwipsPerPixel));
    grdLogs_->setColumnWidth(1, static_cast<int>((width - first) / kTwipsPerPixel));
}

void frmDirectoryManagement::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LayoutColumns();
}

// Each row must have an item in both columns, as AppendRow makes them; a missing one would be a
// null pointer here.
std::vector<std::pair<std::string, std::string>> frmDirectoryManagement::Entries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int row = 0; row < grdLogs_->rowCount(); ++row) {
        entries.emplace_back(ToCp1252(grdLogs_->item(row, 0)->text()),
                             ToCp1252(grdLogs_->item(row, 1)->text()));
    }
    return entries;
}

// Rows are numbered from 1 here, and 0 means no selection, which the remove and move methods turn
// away. Their grid calls subtract one again.
int frmDirectoryManagement::SelectedRow() const {
    const int row = grdLogs_->currentRow();
    return row >= 0 ? row + 1 : 0;
}

void frmDirectoryManagement::ClearList() {
    grdLogs_->setRowCount(0);
    SetRemoveEnabled();
}

// Does not touch bSaved_, since loading a file uses it as well as adding a log.
void frmDirectoryManagement::AppendRow(const std::string& name, const std::string& location) {
    const int row = grdLogs_->rowCount();
    grdLogs_->insertRow(row);
    grdLogs_->setItem(row, 0, Cell(name));
    grdLogs_->setItem(row, 1, Cell(location));
}

void frmDirectoryManagement::SetRemoveEnabled() {
    const bool any = grdLogs_->rowCount() > 0;
    mnuLogsRemove_->setEnabled(any);
    if (tbrRemove_ != nullptr) {
        tbrRemove_->setEnabled(any);
    }
}

void frmDirectoryManagement::ShowCurrentFile(const std::string& text) {
    panelFile_->setText(FromCp1252(text));
}

// False means the user chose Cancel and the caller must stop. No goes on and leaves the changes
// unsaved. savedFirst, if given, tells that Yes was chosen and a save was tried; it does not tell
// how the save ended.
bool frmDirectoryManagement::OfferToSave(bool* savedFirst) {
    if (savedFirst != nullptr) {
        *savedFirst = false;
    }
    if (bSaved_) {
        return true;
    }
    const int32_t answer = MsgBox(kSaveQuestion, mb::YesNoCancel | mb::Question);
    if (answer == mb::Cancel) {
        return false;
    }
    if (answer == mb::Yes) {
        SaveDirectory(false);
        if (savedFirst != nullptr) {
            *savedFirst = true;
        }
    }
    return true;
}

// An empty path asks with the open dialog; a given one is used as it is. After the save question
// nothing changes until a file is chosen, so cancelling the dialog keeps the current list and its
// file name.
void frmDirectoryManagement::OpenDirectory(const std::string& path) {
    if (!OfferToSave()) {
        return;
    }
    if (!path.empty()) {
        sCurrentFile_ = path;
    } else {
        const std::string chosen = TrimAtNull(openChooser_ ? openChooser_(this, "") : "");
        if (chosen.empty()) {
            return;
        }
        sCurrentFile_ = chosen;
    }
    ClearList();
    bSaved_ = true;

    DirectoryFile file;
    try {
        file.Open(sCurrentFile_);
    } catch (const std::exception&) {
        // The list is already empty at this point. Without a current file the next save asks for a
        // name instead of writing to one that could not be opened.
        sCurrentFile_.clear();
        return;
    }
    try {
        const int32_t count = file.RecordCount();
        for (int32_t number = 1; number <= count; ++number) {
            const DirectoryRecord record = file.ReadRecord(number);
            std::string location = record.path;
            // NUL characters become blanks so that Trim can remove them; a record whose location
            // is all NULs then counts as empty and is skipped. Skipped records vanish from the
            // file on the next save, which writes only the grid's rows.
            std::replace(location.begin(), location.end(), '\0', ' ');
            if (Trim(location).empty()) {
                continue;
            }
            AppendRow(Trim(record.name), Trim(location));
        }
    } catch (const std::exception&) {
        // A read failure ends the reading; what was read stays.
    }
    try {
        file.Close();
    } catch (const std::exception&) {
    }
    ShowCurrentFile(sCurrentFile_);
    SetRemoveEnabled();
    // Must come after sCurrentFile_ is final, because the flag's path is built from it. The chosen
    // call sets the menu marks and also rewrites or deletes the flag file, which confirms the
    // state just found.
    if (GetFileLength(FlagFilePath()) > 0) {
        UpgradeAutomatically();
    } else {
        AskUsersForUpgrade();
    }
}

// Asks for a name when there is none or asNewFile is set. Cancelling that dialog leaves
// sCurrentFile_ and bSaved_ as they were, and QueryClose uses the still empty name to see that a
// new list was not saved.
void frmDirectoryManagement::SaveDirectory(bool asNewFile) {
    if (sCurrentFile_.empty() || asNewFile) {
        const std::string chosen =
            TrimAtNull(saveChooser_ ? saveChooser_(this, sCurrentFile_) : "");
        if (chosen.empty()) {
            return;
        }
        sCurrentFile_ = chosen;
    }
    std::string contents;
    for (const auto& [name, location] : Entries()) {
        const auto bytes = DirectoryRecord::Make(name, location).Encode();
        contents.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The new list replaces the old file in one step, so a failed save leaves the old one whole.
    const int err = platform::RewriteFileLocked(
        sCurrentFile_, platform::DefaultFileMode(),
        [&](const std::string&, bool) { return std::optional<std::string>(contents); });
    ShowCurrentFile(sCurrentFile_);
    if (err != 0) {
        MsgBox("Could not save the Directory information!", mb::Critical | mb::OKOnly);
        // Set even when no changes were pending before, so that closing asks again after a failed
        // save.
        bSaved_ = false;
        return;
    }
    bSaved_ = true;
}

void frmDirectoryManagement::AddLogEntry() {
    if (wizard_) {
        wizard_(this);
    }
    // A copy, because the shared buffer is cleared on each way out below. An entry left there
    // could be taken for the result of a later run.
    const DirectoryRecord result = DirEntryBuffer();
    if (Trim(result.name) == kDirWizardCancelled) {
        ClearDirEntryBuffer();
        return;
    }
    // A log counts as the same when its trimmed location matches without regard to case: "/logs/A"
    // and "/Logs/a" are one. Names are not compared, so two entries may share a name.
    const std::string location = UCase(Trim(result.path));
    for (const auto& entry : Entries()) {
        if (UCase(Trim(entry.second)) == location) {
            MsgBox("This log is already in the directory", mb::OKOnly);
            ClearDirEntryBuffer();
            return;
        }
    }
    AppendRow(Trim(result.name), Trim(result.path));
    ClearDirEntryBuffer();
    SetRemoveEnabled();
    bSaved_ = false;
}

void frmDirectoryManagement::RemoveLogEntry(int row) {
    bSaved_ = false;
    if (row < 1 || row > grdLogs_->rowCount()) {
        return;
    }
    if (MsgBox("Are you sure that you want to remove this log from the directory?",
               mb::YesNo | mb::Question | mb::DefaultButton2) != mb::Yes) {
        return;
    }
    // With 4 rows and row 2 chosen, last is 3: grid row 1 moves to grid row 3 and is removed
    // there.
    const int last = grdLogs_->rowCount() - 1;
    MoveGridRow(grdLogs_, row - 1, last);
    grdLogs_->removeRow(last);
    SetRemoveEnabled();
}

// Both numbers count from 1. Row 3 gives target 2, so grid row 2 moves to grid row 1; row 1 gives
// target 0 and nothing happens, not even a change of bSaved_.
void frmDirectoryManagement::MoveEntryUp(int row) {
    const int target = row - 1;
    if (row < 1 || row > grdLogs_->rowCount() || target < 1) {
        return;
    }
    bSaved_ = false;
    MoveGridRow(grdLogs_, row - 1, target - 1);
    grdLogs_->setCurrentCell(target - 1, 0);
    grdLogs_->selectRow(target - 1);
}

void frmDirectoryManagement::MoveEntryDown(int row) {
    const int target = row + 1;
    if (row < 1 || target > grdLogs_->rowCount()) {
        return;
    }
    bSaved_ = false;
    MoveGridRow(grdLogs_, row - 1, target - 1);
    // The selection follows the moved entry, so repeated clicks carry the same log further down.
    grdLogs_->setCurrentCell(target - 1, 0);
    grdLogs_->selectRow(target - 1);
}

void frmDirectoryManagement::NewDirectory() {
    if (!OfferToSave()) {
        return;
    }
    ClearList();
    bSaved_ = true;
    // Cleared only after OfferToSave, which may still have to write the old list to the old file.
    // Left empty, it makes the next save ask for a name.
    sCurrentFile_.clear();
    ShowCurrentFile("New Directory");
}

// Directory files in the same folder share one flag. Callers see to it that sCurrentFile_ is not
// empty, as the folder comes from it.
std::string frmDirectoryManagement::FlagFilePath() const {
    return GetFolderFromPath(sCurrentFile_) + "/" + kClientUpgradeFile;
}

// With no current file only the marks change, as there is no folder for the flag yet.
// OpenDirectory later looks just at the flag's length, and anything above 0 means automatic.
void frmDirectoryManagement::UpgradeAutomatically() {
    mnuFileClientUpgAlways_->setChecked(true);
    mnuFileClientUpgPrompt_->setChecked(false);
    if (sCurrentFile_.empty()) {
        return;
    }
    const std::string text = kClientUpgradeText;
    WriteFileBytes(FlagFilePath(),
                   std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// A missing flag file means asking, so the flag is deleted here. The result of unlink is not used,
// as the flag may be gone already.
void frmDirectoryManagement::AskUsersForUpgrade() {
    mnuFileClientUpgPrompt_->setChecked(true);
    mnuFileClientUpgAlways_->setChecked(false);
    if (!sCurrentFile_.empty()) {
        ::unlink(FlagFilePath().c_str());
    }
}

void frmDirectoryManagement::ToggleOpenLast() {
    // Going through the action flips the mark first and then runs StoreOpenLast, which writes the
    // new state.
    mnuLogsOpenLast_->trigger();
}

void frmDirectoryManagement::StoreOpenLast() {
    // The entry has toggled its check mark already when it is triggered.
    platform::WritePrivateProfileString(kSection, "AutoOpenLastDir",
                                        mnuLogsOpenLast_->isChecked() ? "1" : "0",
                                        kServerSettingsFile);
}

bool frmDirectoryManagement::QueryClose() {
    if (!sCurrentFile_.empty()) {
        platform::WritePrivateProfileString(kSection, "LastDir", Trim(sCurrentFile_),
                                            kServerSettingsFile);
    }
    bool savedFirst = false;
    if (!OfferToSave(&savedFirst)) {
        return false;
    }
    // A new directory whose save dialog was cancelled keeps the window open.
    return !savedFirst || !sCurrentFile_.empty();
}

// QDialog also calls this for Escape and the close box, so they meet the same save question as the
// Close menu entry; without the base call the window stays open.
void frmDirectoryManagement::reject() {
    if (QueryClose()) {
        QDialog::reject();
    }
}

}  // namespace corvane
