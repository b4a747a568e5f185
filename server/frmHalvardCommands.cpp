// The main window's menu commands: autostart, the viewers, the directory file editor, the window
// arrangements, the support file, the update notice and the about box.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "common/FileHelpers.h"
#include "common/ServerSettingsFile.h"
#include "common/TraceLog.h"
#include "common/frmErrMsg.h"
#include "common/frmPrintPreview.h"
#include "logengine/clsLog.h"
#include "platform/cp1252.h"
#include "platform/filetree.h"
#include "platform/folders.h"
#include "platform/ownedwindow.h"
#include "platform/profile.h"
#include "platform/waitshown.h"
#include "server/ServerAccessWindows.h"
#include "server/ServerSupportHost.h"
#include "server/StartupValues.h"
#include "server/frmHalvard.h"
#include "server/frmLogControl.h"
#include "server/frmSplash.h"
#include "settings/DirectoryTables.h"
#include "settings/frmDirectoryManagement.h"
#include "support/frmSupportFile.h"

namespace corvane {

namespace {

// LastDir is both read and written under this section, so the check for an empty value and the
// later store must keep using the same name.
constexpr const char* kDirSection = "DirManage";
// The places of `count` tiled windows in the area, in order.
std::vector<QRect> TileRects(const QRect& area, int count, bool horizontally) {
    std::vector<QRect> rects;
    // No rectangles come back for zero windows or an empty area, and the caller, which loops over
    // the rectangles, then moves nothing.
    if (count <= 0 || area.isEmpty()) {
        return rects;
    }
    // Horizontal tiling stacks wide windows in columns; vertical tiling puts tall windows side by
    // side in rows. The later lines take the windows that do not divide evenly.
    const int lines = std::max(1, static_cast<int>(std::floor(std::sqrt(count))));
    // The number of lines never exceeds count, so base is at least 1 and the divisions by inLine
    // below never divide by zero. Five windows give 2 lines, base 2 and extra 1: the first line
    // holds 2 windows and the second 3.
    const int base = count / lines;
    const int extra = count % lines;
    // Lines run across the area; the windows of a line share its length.
    const int across = horizontally ? area.width() : area.height();
    const int along = horizontally ? area.height() : area.width();
    for (int line = 0; line < lines; ++line) {
        const int inLine = base + (line >= lines - extra ? 1 : 0);
        // Each edge is computed from the whole length and a size is the difference of two edges,
        // so rounding leaves no gap or overlap. A length of 100 over 3 lines gives edges 0, 33, 66
        // and 100, hence sizes 33, 33 and 34.
        const int lineFrom = across * line / lines;
        const int lineSize = across * (line + 1) / lines - lineFrom;
        for (int i = 0; i < inLine; ++i) {
            const int from = along * i / inLine;
            const int size = along * (i + 1) / inLine - from;
            if (horizontally) {
                rects.emplace_back(area.left() + lineFrom, area.top() + from, lineSize, size);
            } else {
                rects.emplace_back(area.left() + from, area.top() + lineFrom, size, lineSize);
            }
        }
    }
    return rects;
}

}  // namespace

// ---- Settings > Autostart ----

void frmHalvard::SetEveryAutoStart(bool autoStart) {
    // Only the logs change: their windows follow through the logs' events, and nothing is stored.
    for (int16_t n = 1; n <= GetLogCount(); ++n) {
        // A number without a log is skipped, so the logs after it are still set.
        if (clsLog* log = GetLog(n)) {
            log->setAutoStart(autoStart);
        }
    }
}

void frmHalvard::mnuAutoStartAll_Click() {
    SetEveryAutoStart(true);
}

void frmHalvard::mnuAutoStartNone_Click() {
    SetEveryAutoStart(false);
}

// ---- File ----

void frmHalvard::mnuFileViewRemote_Click() {
    access_->mnuFileViewRemote_Click();
}

void frmHalvard::mnuFileDABLog_Click() {
    access_->mnuFileDABLog_Click();
}

void frmHalvard::mnuFileViewErrorLog_Click() {
    // ErrMsg loads the window on first use, so this works even when no error has been shown yet.
    platform::ShowInFront(ErrMsg());
}

void frmHalvard::mnuFileDirectory_Click() {
    TraceLogEx("Start mnuFileDirectory_Click", 5, trace::Indent);
    const std::string last =
        platform::GetPrivateProfileString(kDirSection, "LastDir", "", kServerSettingsFile, 256);
    // A stored LastDir is kept. Otherwise the first enabled log supplies it, and with no enabled
    // log it stays empty.
    if (last.empty()) {
        for (int16_t n = 1; n <= GetLogCount(); ++n) {
            const clsLog* log = GetLog(n);
            if (log != nullptr && log->Stream().Enabled()) {
                const std::string folder = GetFolderFromPath(log->Stream().logPath());
                platform::WritePrivateProfileString(kDirSection, "LastDir", folder + "/default.dir",
                                                    kServerSettingsFile);
                break;
            }
        }
    }
    // The table must be filled before the editor runs. Every slot is written, those past the last
    // log with empty strings, so nothing stays from an earlier, longer list. Log n goes into slot
    // n - 1, and logs numbered above kLocalLogTableSize are left out.
    LocalLogTable& table = LocalLogs();
    for (int n = 1; n <= kLocalLogTableSize; ++n) {
        const clsLog* log = n <= GetLogCount() ? GetLog(static_cast<int16_t>(n)) : nullptr;
        table.LocalLogNames[n - 1] = log != nullptr ? log->Name() : std::string();
        table.LocalLogDirPaths[n - 1] = log != nullptr ? log->Stream().DirLogPath : std::string();
    }
    frmDirectoryManagement editor(nullptr);
    editor.exec();
    TraceLogEx("End mnuFileDirectory_Click", 5, trace::Outdent);
}

// ---- Window ----

void frmHalvard::ArrangeLogWindows(int16_t arrangement) {
    if (arrangement == kArrangeCascade) {
        mdiArea_->cascadeSubWindows();
        return;
    }
    // Hidden and minimised windows take no tile. The order of this list decides the places, as
    // rects[i] belongs to windows[i].
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        if (window->isVisible() && !window->isMinimized()) {
            windows.push_back(window);
        }
    }
    const std::vector<QRect> rects =
        TileRects(mdiArea_->viewport()->rect(), static_cast<int>(windows.size()),
                  arrangement == kArrangeTileHorizontal);
    // An area with no room (the main window minimised) gives no places.
    for (size_t i = 0; i < rects.size(); ++i) {
        // A maximised window must leave that state first, or it would stay marked as maximised
        // while being given a tile's geometry.
        if (windows[i]->isMaximized()) {
            windows[i]->showNormal();
        }
        windows[i]->setGeometry(rects[i]);
    }
}

void frmHalvard::mnuWindowCascade_Click() {
    ArrangeLogWindows(kArrangeCascade);
}

void frmHalvard::mnuWindowTileHoriz_Click() {
    ArrangeLogWindows(kArrangeTileHorizontal);
}

void frmHalvard::mnuWindowTileVert_Click() {
    ArrangeLogWindows(kArrangeTileVertical);
}

// ---- Help ----

ServerSupportHost& frmHalvard::SupportFileHost() {
    if (supportHost_ == nullptr) {
        supportHost_ = std::make_unique<ServerSupportHost>(
            [this] {
                // The list is built anew at each call, so logs added or removed since the host was
                // made are taken into account.
                std::vector<const clsLog*> logs;
                for (frmLogControl* window : LogWindows()) {
                    logs.push_back(&window->log());
                }
                return logs;
            },
            [this]() -> QWidget* { return this; });
    }
    return *supportHost_;
}

void frmHalvard::mnuHelpCreateSupportFile_Click() {
    auto* window = new frmSupportFile(SupportFileHost(), this);
    window->setProduct(0);
    for (int16_t n = 1; n <= GetLogCount(); ++n) {
        // The log's own number is passed on, so a skipped log does not shift the numbers of those
        // after it.
        if (const clsLog* log = GetLog(n)) {
            window->AddLog(log->Name(), log->logPath(), n);
        }
    }
    platform::ShowInFront(*window);
}

void frmHalvard::mnuHelpUpdate_Click() {
    // Events run during the wait below, so the command can be chosen again and delete the viewer
    // an outer call still waits for. The outer QPointer then reads null and its own delete does
    // nothing.
    delete updateNotice_.data();
    QPointer<frmPrintPreview> viewer = new frmPrintPreview(this);
    updateNotice_ = viewer;
    viewer->setFileName(UpdateNoticePath());
    viewer->setWindowTitle(QStringLiteral("Update Information"));
    if (auto* save = viewer->findChild<QPushButton*>(QStringLiteral("cmdSave"))) {
        save->hide();
    }
    platform::ShowInFront(*viewer);
    platform::WaitWhileShown(viewer);
    delete viewer.data();
}

void frmHalvard::mnuHelpAbout_Click() {
    // The main window may be destroyed while the splash is waited for, so no member may be touched
    // after the wait until this pointer has been checked.
    QPointer<frmHalvard> self(this);
    QPointer<frmSplash> splash = &frmSplash::Instance();
    if (auto* ok = splash->findChild<QPushButton*>(QStringLiteral("cmdOK"))) {
        ok->show();
    }
    // Asking for the id forces the native window into being. Without it windowHandle can be null
    // before the first show, and the splash would not be tied to the main window.
    splash->winId();
    if (QWindow* window = splash->windowHandle()) {
        window->setTransientParent(windowHandle());
    }
    platform::ShowInFront(*splash);
    platform::WaitWhileShown(splash);
    frmSplash::Unload();
    if (!self.isNull()) {
        activateWindow();
    }
}

}  // namespace corvane
