// Owner-drawn icon menus: the process's one table of menu entries, the greyed picture built
// from each icon, and the measuring and drawing of the entries' menu items.
#pragma once

#include <QFontMetrics>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture.h"

class QAction;
class QMenu;
class QPainter;

namespace corvane {

class PaintEffects;

// The transparent colour of every icon, silver.
inline constexpr uint32_t kMenuIconMask = 0x00C0C0C0;

struct MenuEntry {
    std::string Caption;
    // The item's icon: nullopt when there is no picture object at all (the entry is free), an
    // empty picture when there is one without an image.
    std::optional<platform::StdPicture> Icon;
    std::optional<platform::StdPicture> DisabledIcon;
    QPointer<QWidget> MenuHandle;   // the menu bar given when the entry was added
    QPointer<QMenu> SubMenuHandle;  // the drop-down menu that holds the item
    QPointer<QAction> CommandId;    // the item in that menu
    bool Finalised = false;         // the item has been made owner-drawn
};

// Item state flags of a draw request.
namespace ods {
inline constexpr uint32_t Selected = 0x0001;
inline constexpr uint32_t Grayed = 0x0002;
inline constexpr uint32_t Disabled = 0x0004;
inline constexpr uint32_t Checked = 0x0008;
inline constexpr uint32_t Default = 0x0020;
}  // namespace ods

// One draw request: the item's state, its rectangle (right and bottom exclusive) and its data,
// the index of its entry.
struct DrawItemRequest {
    uint32_t itemState = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int32_t itemData = 0;
};

class MenuTable {
  public:
    // The one table of the process, shared by every receiver.
    static MenuTable& Process();

    // The table exists from the first add on; it then only grows.
    bool Exists() const { return !entries_.empty(); }
    int32_t LastIndex() const { return static_cast<int32_t>(entries_.size()) - 1; }
    int32_t NextFreeEntry() const { return nextFree_; }
    const MenuEntry& Entry(int32_t index) const;

    // Adds an entry at the next free place and returns its index (the item's handle); an
    // entry added without an icon object stays free and the next add overwrites it.
    int32_t AddPopup(QWidget* hMenu, QMenu* hSubMenu, QAction* menuItemID,
                     const std::string& caption, const std::optional<platform::StdPicture>& icon);
    // Empties entry `hClear` and sets the caller's handle to 0; beyond the table it does
    // nothing and leaves the handle. The menu item stays owner-drawn.
    void ClearMenuItem(int32_t& hClear);

    // Makes every entry not yet finalised owner-drawn, measured with `receiver`'s font; false
    // (and nothing done) while the table does not exist.
    bool FinaliseEntries(const QWidget* receiver);
    void MakeItemOwnerDrawn(int32_t index, const QWidget* receiver);
    bool IsSeparatorItem(int32_t index) const;
    void BuildDisabledIcon(int32_t index);

    // The item's width and height in pixels: the caption's width in the receiver's font plus
    // 23 by 20, or by 5 for a separator.
    QSize MeasureItem(int32_t index, const QFontMetrics& receiverFont) const;
    // Draws one item; false when its entry cannot be drawn (no such entry, or no icon object),
    // in which case drawing stopped after the icon column.
    bool DrawItem(QPainter& hdc, const DrawItemRequest& item, const PaintEffects& painter) const;

    // The greyed picture of an icon on the 16 by 16 work surface (see the colour table).
    static QImage BuildDisabledImage(const std::optional<platform::StdPicture>& icon);
    // The colour written for a source colour value by the greying pass.
    static uint32_t GreyedColour(uint32_t colour);

  private:
    void AdvanceNextFree();
    std::vector<MenuEntry> entries_;
    int32_t nextFree_ = 0;
};

}  // namespace corvane
