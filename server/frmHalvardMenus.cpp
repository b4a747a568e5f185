// The main window's menu bar: its entries in display order and the opening of its menus.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "server/frmHalvard.h"

namespace corvane {

QAction* frmHalvard::AddEntry(QMenu* menu, const char* name, const char* caption,
                              const char* shortcut) {
    QAction* entry = menu->addAction(QString::fromLatin1(caption));
    entry->setObjectName(QString::fromLatin1(name));
    if (shortcut != nullptr) {
        entry->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    }
    return entry;
}

void frmHalvard::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuFileAddLog_ = AddEntry(file, "mnuFileAddLog", "Add a Log", "Ctrl+A");
    mnuFileRemoveLogs_ = AddEntry(file, "mnuFileRemoveLogs", "Remove Logs", nullptr);
    mnuFileRemoveLogs_->setEnabled(false);
    file->addSeparator()->setObjectName(QStringLiteral("mnuFileSep1"));
    mnuFileViewRemote_ = AddEntry(file, "mnuFileViewRemote", "View &Remote Access Log", "Ctrl+R");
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
    AddEntry(mnuHelp_, "mnuHelpContents", "&Contents", "F1")->setEnabled(false);
    AddEntry(mnuHelp_, "mnuHelpSerch", "&Search", "F2")->setEnabled(false);
    mnuHelp_->addSeparator()->setObjectName(QStringLiteral("mnuBlank1"));
    AddEntry(mnuHelp_, "mnuHelpCreateSupportFile", "Create Vantrel Support File", "F3");
    AddEntry(mnuHelp_, "mnuHelpUpdate", "Update Information", "F4");
    mnuHelp_->addSeparator()->setObjectName(QStringLiteral("mnuHelpBlank"));
    AddEntry(mnuHelp_, "mnuHelpAbout", "&About", "F5");

    // Opening these menus counts as operator activity for the auto-lock.
    for (QMenu* menu : {file, mnuSettings_, mnuHelp_}) {
        connect(menu, &QMenu::aboutToShow, this, [this] { NoteOperatorActivity(); });
    }
    connect(mnuFileAddLog_, &QAction::triggered, this, [this] {
        try {
            mnuFileAddLog_Click();
        } catch (...) {
            DisplayError(clsQVErr::Current());
        }
    });
    connect(mnuFileRemoveLogs_, &QAction::triggered, this, [this] { mnuFileRemoveLogs_Click(); });
    connect(mnuFileSysLock_, &QAction::triggered, this, [this] { mnuFileSysLock_Click(); });
    connect(mnuExit_, &QAction::triggered, this, [this] { mnuExit_Click(); });
}

}  // namespace corvane
