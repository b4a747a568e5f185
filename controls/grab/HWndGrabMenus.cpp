// The receiver's menu methods: entries of the process's menu table for items of its form's
// menu bar, made owner-drawn when the menus are finalised.
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "controls/grab/HWndGrab.h"
#include "controls/grab/MenuItems.h"

namespace corvane {

namespace {
// The form's menu bar: a main window's own, else the first menu bar on the form.
QMenuBar* MenuBarOf(QWidget* form) {
    if (form == nullptr) {
        return nullptr;
    }
    if (auto* main = qobject_cast<QMainWindow*>(form)) {
        return main->menuBar();
    }
    return form->findChild<QMenuBar*>();
}

// The form the receiver is sited on.
QWidget* FormOf(const HWndGrab& receiver) {
    return receiver.parentWidget() != nullptr ? receiver.window() : nullptr;
}
}  // namespace

int32_t HWndGrab::AddPopup(QWidget* hMenu, QMenu* hSubMenu, QAction* menuItemID,
                           const std::string& Caption,
                           const std::optional<platform::StdPicture>& Icon,
                           const std::optional<platform::StdPicture>& /*disIcon*/) {
    return MenuTable::Process().AddPopup(hMenu, hSubMenu, menuItemID, Caption, Icon);
}

void HWndGrab::AddMenuItem(int32_t subMenu, int32_t menuNum, const std::string& Caption,
                           const std::optional<platform::StdPicture>& Icon,
                           const std::optional<platform::StdPicture>& disIcon) {
    QMenuBar* bar = MenuBarOf(FormOf(*this));
    QMenu* menu = nullptr;
    QAction* item = nullptr;
    if (bar != nullptr) {
        const QList<QAction*> menus = bar->actions();
        if (subMenu >= 0 && subMenu < menus.size()) {
            menu = menus[subMenu]->menu();
        }
    }
    if (menu != nullptr) {
        const QList<QAction*> items = menu->actions();
        if (menuNum >= 0 && menuNum < items.size()) {
            item = items[menuNum];
        }
    }
    AddPopup(bar, menu, item, Caption, Icon, disIcon);
}

void HWndGrab::ClearMenuItem(int32_t& hClear) {
    MenuTable::Process().ClearMenuItem(hClear);
}

void HWndGrab::FinaliseMenus() {
    if (!MenuTable::Process().FinaliseEntries(this)) {
        return;  // no entry yet: nothing, not even attaching
    }
    if (AttachedWindow() == nullptr && FormOf(*this) != nullptr) {
        AttachToWindow(FormOf(*this));
    }
}

}  // namespace corvane
