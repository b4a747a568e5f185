// The main window's menu bar: its entries in display order and the opening of its menus.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "server/frmHalvard.h"

namespace corvane {

// Builds the menu bar from top to bottom and then wires its entries to the window's command
// methods. An entry gets its object name when it is created, and the wiring finds the entries that
// have no member pointer by that name, so creation must come first and the two spellings must
// match. Commands run inside a wrapper that turns an exception into an error display. Opening the
// File, Settings or Help menu also reports operator activity.
QAction* frmHalvard::AddEntry(QMenu* menu, const char* name, const char* caption,
                              const char* shortcut) {
    QAction* entry = menu->addAction(QString::fromLatin1(caption));
    entry->setObjectName(QString::fromLatin1(name));
    if (shortcut != nullptr) {
        entry->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    }
    return entry;
}

// The catch-all is needed because Qt does not support exceptions that leave a slot and pass
// through its event loop. The member pointer is captured by value, so it outlives this call, and
// naming this window as the context object ends the connection when the window is destroyed.
void frmHalvard::ConnectEntry(QAction* entry, void (frmHalvard::*command)()) {
    connect(entry, &QAction::triggered, this, [this, command] {
        try {
            (this->*command)();
        } catch (...) {
            DisplayError(clsQVErr::Current());
        }
    });
}

void frmHalvard::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuFileAddLog_ = AddEntry(file, "mnuFileAddLog", "Add a Log", "Ctrl+A");
    mnuFileRemoveLogs_ = AddEntry(file, "mnuFileRemoveLogs", "Remove Logs", nullptr);
    // With no log window there is nothing to remove; AddNewLog enables the entry once it has shown
    // one.
    mnuFileRemoveLogs_->setEnabled(false);
    file->addSeparator()->setObjectName(QStringLiteral("mnuFileSep1"));
    mnuFileViewRemote_ = AddEntry(file, "mnuFileViewRemote", "View &Remote Access Log", "Ctrl+R");
    // Qt also disables a hidden action, so Ctrl+R does nothing until the entry is made visible.
    // The same holds for Ctrl+D on the entry below.
    mnuFileViewRemote_->setVisible(false);
    mnuFileDABLog_ = AddEntry(file, "mnuFileDABLog", "View DAB &Transaction Log", "Ctrl+D");
    mnuFileDABLog_->setVisible(false);
    AddEntry(file, "mnuFileViewErrorLog", "View &Error Log", "Ctrl+E");
    mnuDirectorySep_ = file->addSeparator();
    mnuDirectorySep_->setObjectName(QStringLiteral("mnuDirectorySep"));
    mnuFileSysLock_ = AddEntry(file, "mnuFileSysLock", "Lock &System", "Ctrl+L");
    mnuFileDirectory_ = AddEntry(file, "mnuFileDirectory", "&Directory Management", "Ctrl+M");
    file->addSeparator()->setObjectName(QStringLiteral("mnuFileExitSep"));
    mnuExit_ = AddEntry(file, "mnuExit", "E&xit", nullptr);

    mnuSettings_ = menuBar()->addMenu(QStringLiteral("&Settings"));
    mnuSettings_->setObjectName(QStringLiteral("mnuSettings"));
    AddEntry(mnuSettings_, "mnuSettingsGeneral", "&General", "Ctrl+S");
    AddEntry(mnuSettings_, "mnuSettingsDSC", "&Disk Space Calculator", nullptr);
    QMenu* autoStart = mnuSettings_->addMenu(QStringLiteral("&Autostart"));
    autoStart->setObjectName(QStringLiteral("mnuAutoStart"));
    AddEntry(autoStart, "mnuAutoStartAll", "&All Logs", nullptr);
    AddEntry(autoStart, "mnuAutoStartNone", "&No Logs", nullptr);

    mnuWindow_ = menuBar()->addMenu(QStringLiteral("&Window"));
    mnuWindow_->setObjectName(QStringLiteral("mnuWindow"));
    AddEntry(mnuWindow_, "mnuWindowCascade", "&Cascade", nullptr);
    AddEntry(mnuWindow_, "mnuWindowTileHoriz", "Tile &Horizontally", nullptr);
    AddEntry(mnuWindow_, "mnuWindowTileVert", "Tile &Vertically", nullptr);

    mnuHelp_ = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp_->setObjectName(QStringLiteral("mnuHelp"));
    // Contents and Search have no command connected below, so enabling one of them also takes a
    // ConnectEntry call.
    AddEntry(mnuHelp_, "mnuHelpContents", "&Contents", "F1")->setEnabled(false);
    AddEntry(mnuHelp_, "mnuHelpSerch", "&Search", "F2")->setEnabled(false);
    mnuHelp_->addSeparator()->setObjectName(QStringLiteral("mnuBlank1"));
    AddEntry(mnuHelp_, "mnuHelpCreateSupportFile", "Create Vantrel Support File", "F3");
    AddEntry(mnuHelp_, "mnuHelpUpdate", "Update Information", "F4");
    mnuHelp_->addSeparator()->setObjectName(QStringLiteral("mnuHelpBlank"));
    AddEntry(mnuHelp_, "mnuHelpAbout", "&About", "F5");

    // Opening these menus counts as operator activity for the auto-lock.
    for (QMenu* menu : {file, mnuSettings_, mnuHelp_}) {
        // The signal comes before the menu appears, whether it was opened by mouse or by keyboard.
        // The Window menu is not in the list, so opening it does not count.
        connect(menu, &QMenu::aboutToShow, this, [this] { NoteOperatorActivity(); });
    }
    // The search is recursive, so it also reaches the entries of the nested Autostart menu. A name
    // that matches no entry gives null, and the connection is then not made: the entry would still
    // show but do nothing when chosen.
    const auto entry = [this](const char* name) {
        return findChild<QAction*>(QString::fromLatin1(name));
    };
    ConnectEntry(mnuFileAddLog_, &frmHalvard::mnuFileAddLog_Click);
    ConnectEntry(mnuFileRemoveLogs_, &frmHalvard::mnuFileRemoveLogs_Click);
    ConnectEntry(mnuFileViewRemote_, &frmHalvard::mnuFileViewRemote_Click);
    ConnectEntry(mnuFileDABLog_, &frmHalvard::mnuFileDABLog_Click);
    ConnectEntry(entry("mnuFileViewErrorLog"), &frmHalvard::mnuFileViewErrorLog_Click);
    ConnectEntry(mnuFileSysLock_, &frmHalvard::mnuFileSysLock_Click);
    ConnectEntry(mnuFileDirectory_, &frmHalvard::mnuFileDirectory_Click);
    ConnectEntry(mnuExit_, &frmHalvard::mnuExit_Click);
    ConnectEntry(entry("mnuSettingsGeneral"), &frmHalvard::mnuSettingsGeneral_Click);
    ConnectEntry(entry("mnuSettingsDSC"), &frmHalvard::mnuSettingsDSC_Click);
    ConnectEntry(entry("mnuAutoStartAll"), &frmHalvard::mnuAutoStartAll_Click);
    ConnectEntry(entry("mnuAutoStartNone"), &frmHalvard::mnuAutoStartNone_Click);
    ConnectEntry(entry("mnuWindowCascade"), &frmHalvard::mnuWindowCascade_Click);
    ConnectEntry(entry("mnuWindowTileHoriz"), &frmHalvard::mnuWindowTileHoriz_Click);
    ConnectEntry(entry("mnuWindowTileVert"), &frmHalvard::mnuWindowTileVert_Click);
    ConnectEntry(entry("mnuHelpCreateSupportFile"), &frmHalvard::mnuHelpCreateSupportFile_Click);
    ConnectEntry(entry("mnuHelpUpdate"), &frmHalvard::mnuHelpUpdate_Click);
    ConnectEntry(entry("mnuHelpAbout"), &frmHalvard::mnuHelpAbout_Click);
}

}  // namespace corvane
