// The folder dialog on a QTreeView over the file system's folders.
#include "common/BrowseForFolder.h"

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/FileHelpers.h"
#include "common/WindowHelpers.h"
#include "platform/cp1252.h"
#include "platform/folders.h"

namespace corvane {

namespace {

// Shows a modal folder tree and returns the chosen path as a CP1252 string, or an empty one on
// cancel. The dialog reports to one callback, first when it is shown and then on each change of
// selection, and the callback steers it through SetSelection, SetStatusText and EnableOK.
// SelectionChanged sets OK by its own rule before it calls the callback, so the callback has the
// last word. The two entry functions differ in their callbacks: one accepts the caller's or a
// simple default, the other installs the log folder check.
constexpr int kWidthTwips = 4800;
constexpr int kHeightTwips = 5400;

}  // namespace

// Builds the widgets as children of the dialog, so Qt deletes them with it. The callback isn't
// called from here; its first message waits for showEvent, when the dialog is complete.
FolderBrowser::FolderBrowser(QWidget* owner, const std::string& prompt, int32_t flags,
                             Callback callback, const std::string& startFolder)
    : QDialog(owner), flags_(flags), callback_(std::move(callback)), startFolder_(startFolder) {
    setObjectName(QStringLiteral("FolderBrowser"));
    lblPrompt_ = new QLabel(FromCp1252(prompt), this);
    lblPrompt_->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt_->setWordWrap(true);
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    lblStatus_->setWordWrap(true);

    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    // Setting a root path makes the model start reading the file system; the view itself still
    // begins at the model's top level.
    model_->setRootPath(QStringLiteral("/"));
    tvwFolders_ = new QTreeView(this);
    tvwFolders_->setObjectName(QStringLiteral("tvwFolders"));
    tvwFolders_->setModel(model_);
    tvwFolders_->setHeaderHidden(true);
    // Column 0 holds the folder name; the file details in the later columns are hidden.
    for (int column = 1; column < model_->columnCount(); ++column) {
        tvwFolders_->hideColumn(column);
    }

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons_->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    // QDialog::accept is virtual, so this connection reaches the override below and its check of
    // the OK button.
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Nothing is selected yet, so OK starts disabled until SelectionChanged or a callback enables
    // it.
    EnableOK(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt_);
    layout->addWidget(lblStatus_);
    layout->addWidget(tvwFolders_, 1);
    layout->addWidget(buttons_);

    const QSize size(kWidthTwips / kTwipsPerPixel, kHeightTwips / kTwipsPerPixel);
    if ((flags & BIF_NEWDIALOGSTYLE) != 0) {
        resize(size);
        setSizeGripEnabled(true);
    } else {
        setFixedSize(size);
    }
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would listen to the wrong object.
    connect(tvwFolders_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { SelectionChanged(); });
}

void FolderBrowser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!initialized_) {
        // Set before the callback runs, so hiding and showing the dialog again, even from within
        // the callback, doesn't send Initialized twice.
        initialized_ = true;
        if (callback_) {
            callback_(*this, bffm::Initialized, startFolder_);
        }
    }
}

// Guards against an accept() that doesn't come from the button, so a folder the callback has
// refused can't be returned.
void FolderBrowser::accept() {
    if (buttons_->button(QDialogButtonBox::Ok)->isEnabled()) {
        QDialog::accept();
    }
}

void FolderBrowser::SelectionChanged() {
    // OK needs a selection; a callback may narrow that down.
    const std::string path = SelectedPath();
    EnableOK(!path.empty());
    if (callback_) {
        callback_(*this, bffm::SelChanged, path);
    }
}

// A path the model doesn't know leaves the selection as it is. Otherwise, a changed current index
// runs SelectionChanged at once, so a callback that calls this is entered again with SelChanged
// before the call returns.
void FolderBrowser::SetSelection(const std::string& path) {
    const QModelIndex index = model_->index(FromCp1252(path));
    if (!index.isValid()) {
        return;
    }
    tvwFolders_->setCurrentIndex(index);
    tvwFolders_->scrollTo(index);
}

void FolderBrowser::SetStatusText(const std::string& text) {
    lblStatus_->setText(FromCp1252(text));
}

void FolderBrowser::EnableOK(bool enable) {
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(enable);
}

std::string FolderBrowser::SelectedPath() const {
    const QModelIndex index = tvwFolders_->currentIndex();
    return index.isValid() ? ToCp1252(model_->filePath(index)) : std::string();
}

// "C:\" becomes "C:", while "C:\Logs" is returned unchanged. The length test comes first because
// size() - 2 would wrap round on a shorter string.
std::string BrowsedPath(const std::string& path) {
    if (path.size() >= 2 && path.compare(path.size() - 2, 2, ":\\") == 0) {
        return path.substr(0, path.size() - 1);
    }
    return path;
}

namespace {

// The selection is read after exec() has returned, which works because the caller's dialog object,
// with its tree and model, still exists.
std::string RunBrowser(FolderBrowser& dialog) {
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return BrowsedPath(dialog.SelectedPath());
}

// Selecting the start folder triggers SelChanged in turn, and that is how the status line gets its
// first text.
void DefaultCallback(FolderBrowser& dialog, int32_t message, const std::string& path) {
    if (message == bffm::Initialized) {
        dialog.SetSelection(path);
    } else if (message == bffm::SelChanged) {
        dialog.SetStatusText(path);
    }
}

}  // namespace

std::string BrowseForFolder(QWidget* owner, const std::string& prompt,
                            const std::string& startFolder, bool newStyle,
                            FolderBrowser::Callback callback) {
    // With neither a callback nor a start folder the callback stays empty: the status line remains
    // blank and OK follows the selection alone.
    if (!callback && !startFolder.empty()) {
        callback = DefaultCallback;
    }
    const int32_t flags = BIF_RETURNONLYFSDIRS | (newStyle ? BIF_NEWDIALOGSTYLE : 0);
    FolderBrowser dialog(owner, prompt, flags, std::move(callback), startFolder);
    dialog.setObjectName(QStringLiteral("BrowseForFolder"));
    return RunBrowser(dialog);
}

bool IsLogFolder(const std::string& folder) {
    // The empty name is turned away first, so no settings file is looked up without a folder.
    return !folder.empty() && GetFileLength(platform::JoinPath(folder, kLogSettingsFileName)) > 0;
}

void LogFolderBrowserCallback(FolderBrowser& dialog, int32_t message, const std::string& path) {
    if (message == bffm::Initialized) {
        // OK is disabled before the start folder is selected, because that selection sends
        // SelChanged, which enables OK again for a log folder. In the reverse order a valid start
        // folder would open with OK disabled.
        dialog.EnableOK(false);
        if (!path.empty()) {
            dialog.SetSelection(path);
        }
    } else if (message == bffm::SelChanged) {
        dialog.SetStatusText(path);
        // Overrides the state SelectionChanged has just set, under which any selected folder would
        // do. An empty path disables OK too.
        dialog.EnableOK(IsLogFolder(path));
    }
}

// The callback is fixed here, so a caller can't replace the log folder check, and accept() then
// lets only a folder that passed it through.
std::string BrowseForDirectory(QWidget* owner, const std::string& prompt,
                               const std::string& startFolder, bool newStyle) {
    const int32_t flags = newStyle ? BIF_NEWDIALOGSTYLE : 0;
    FolderBrowser dialog(owner, prompt, flags, LogFolderBrowserCallback, startFolder);
    dialog.setObjectName(QStringLiteral("BrowseForDirectory"));
    return RunBrowser(dialog);
}

}  // namespace corvane
