// The menu entry table, greyed icons, and owner-drawn menu items on a Qt style proxy.
#include "controls/grab/MenuItems.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <map>

#include "controls/grab/PaintEffects.h"
#include "controls/grab/QuickGDI.h"
#include "platform/cp1252.h"
#include "platform/syscolor.h"
#include "platform/vberr.h"

namespace corvane {

namespace {
using platform::StdPicture;
using platform::SysColorRef;
namespace syscolor = platform::syscolor;

// Keeps a table of menu entries and makes Qt menus draw the matching items from it. AddPopup fills
// a slot and builds its greyed icon; FinaliseEntries later gives each new entry's action a marker
// icon and its menu an IconMenuStyle. When the menu asks that style for a size or a drawing, the
// style looks up the marker's cache key, gets the table index and calls MeasureItem or DrawItem.
// The index links all these steps, so an entry must keep its slot while a menu refers to it.
constexpr int kSurface = 16;  // the work surfaces are 240 twips, 16 pixels, square

uint32_t ValueOf(QRgb pixel) {
    return platform::RGBColour(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

QRgb PixelOf(uint32_t value) {
    return qRgb(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

// Draws the menu items of the entries it knows as their entries say; every other item, and
// everything else, is drawn by the menu's own style. Items are known by the marker icon that
// making them owner-drawn gave them, which the menu hands to the style with each request.
class IconMenuStyle : public QProxyStyle {
  public:
    IconMenuStyle(const MenuTable& table, const QWidget* receiver, QStyle* base)
        : QProxyStyle(base), table_(table), receiver_(receiver) {}

    void Mark(qint64 marker, int32_t index) { items_[marker] = index; }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem) {
            if (const std::optional<int32_t> index = IndexOf(option)) {
                // The receiver is held by a QPointer, so once it is destroyed the option's own
                // font metrics are used.
                const QFontMetrics metrics =
                    receiver_ != nullptr ? receiver_->fontMetrics() : option->fontMetrics;
                const QSize measured = table_.MeasureItem(*index, metrics);
                // MeasureItem gives an invalid size for an index outside the table, and the base
                // style then measures the item.
                if (measured.isValid()) {
                    return measured;
                }
            }
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuItem) {
            if (const std::optional<int32_t> index = IndexOf(option)) {
                DrawItemRequest item;
                item.itemData = *index;
                item.left = option->rect.left();
                item.top = option->rect.top();
                // Right and bottom are exclusive edges: left 0 and width 100 give 100, where
                // QRect::right() would give 99.
                item.right = option->rect.left() + option->rect.width();
                item.bottom = option->rect.top() + option->rect.height();
                const auto* menuItem = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
                if (option->state & State_Selected) {
                    item.itemState |= ods::Selected;
                }
                if (!(option->state & State_Enabled)) {
                    item.itemState |= ods::Grayed | ods::Disabled;
                }
                if (menuItem != nullptr && menuItem->checked) {
                    item.itemState |= ods::Checked;
                }
                if (menuItem != nullptr &&
                    menuItem->menuItemType == QStyleOptionMenuItem::DefaultItem) {
                    item.itemState |= ods::Default;
                }
                // Keeps pen, brush and other painter changes from reaching the items the menu
                // draws next.
                painter->save();
                table_.DrawItem(*painter, item, PaintEffects());
                painter->restore();
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

  private:
    std::optional<int32_t> IndexOf(const QStyleOption* option) const {
        const auto* menuItem = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // An item without an icon cannot carry a marker, so it goes to the base style.
        if (menuItem == nullptr || menuItem->icon.isNull()) {
            return std::nullopt;
        }
        const auto found = items_.find(menuItem->icon.cacheKey());
        if (found == items_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

    // Held by reference, so the table must outlive the styles made from it.
    const MenuTable& table_;
    QPointer<const QWidget> receiver_;
    std::map<qint64, int32_t> items_;
};
}  // namespace

MenuTable& MenuTable::Process() {
    // Built on the first call and shared by every caller in the process, so indexes from different
    // receivers come from one sequence.
    static MenuTable table;
    return table;
}

const MenuEntry& MenuTable::Entry(int32_t index) const {
    if (index < 0 || index > LastIndex()) {
        RaiseError(vberr::SubscriptOutOfRange, "MenuItems");
    }
    return entries_[static_cast<size_t>(index)];
}

// ---- the table -----------------------------------------------------------------------------

int32_t MenuTable::AddPopup(QWidget* hMenu, QMenu* hSubMenu, QAction* menuItemID,
                            const std::string& caption, const std::optional<StdPicture>& icon) {
    if (entries_.empty()) {
        entries_.resize(1);
    }
    // Grows the table by one when the free slot lies just past its end: with entries 0 and 1
    // taken, nextFree_ is 2 and the size becomes 3. If the slot is the last existing one, the
    // resize changes nothing.
    if (nextFree_ >= LastIndex()) {
        entries_.resize(static_cast<size_t>(nextFree_) + 1);
    }
    MenuEntry& entry = entries_[static_cast<size_t>(nextFree_)];
    entry.Caption = caption;
    entry.Icon = icon;
    entry.MenuHandle = hMenu;
    entry.SubMenuHandle = hSubMenu;
    entry.CommandId = menuItemID;
    // Reads the icon back from the entry, so it must follow the assignments above.
    BuildDisabledIcon(nextFree_);
    // Saved first, because AdvanceNextFree moves nextFree_ on.
    const int32_t index = nextFree_;
    AdvanceNextFree();
    return index;
}

void MenuTable::AdvanceNextFree() {
    // A slot counts as taken when it holds a picture object, even an empty one. The loop may stop
    // one past the end, and the next AddPopup then grows the table.
    while (nextFree_ <= LastIndex() && entries_[static_cast<size_t>(nextFree_)].Icon) {
        ++nextFree_;
    }
}

void MenuTable::ClearMenuItem(int32_t& hClear) {
    if (hClear < 0 || hClear > LastIndex()) {
        return;
    }
    MenuEntry& entry = entries_[static_cast<size_t>(hClear)];
    entry.Icon.reset();
    entry.DisabledIcon.reset();
    entry.Caption.clear();
    entry.MenuHandle = nullptr;
    entry.SubMenuHandle = nullptr;
    entry.CommandId = nullptr;
    entry.Finalised = false;
    // Keeps nextFree_ at the lowest known gap. With slots 0 to 4 taken and nextFree_ 5, clearing 2
    // sets it to 2; the next AddPopup with a picture fills slot 2 and moves on past 3 and 4 to 5.
    if (hClear < nextFree_) {
        nextFree_ = hClear;
    }
    hClear = 0;
}

bool MenuTable::FinaliseEntries(const QWidget* receiver) {
    if (!Exists()) {
        return false;
    }
    for (int32_t i = 0; i <= LastIndex(); ++i) {
        // Entries already handled are skipped, so repeated calls only pick up those added since.
        if (!entries_[static_cast<size_t>(i)].Finalised) {
            MakeItemOwnerDrawn(i, receiver);
        }
    }
    return true;
}

void MenuTable::MakeItemOwnerDrawn(int32_t index, const QWidget* receiver) {
    MenuEntry& entry = entries_.at(static_cast<size_t>(index));
    QMenu* menu = entry.SubMenuHandle;
    QAction* item = entry.CommandId;
    if (menu != nullptr && item != nullptr && menu->actions().contains(item)) {
        // The item keeps its identity (its action) and carries the entry's index; a marker
        // icon lets the menu's style recognise it in every measure and draw request.
        item->setData(index);
        QPixmap marker(1, 1);
        marker.fill(Qt::transparent);
        const QIcon markerIcon(marker);
        item->setIcon(markerIcon);
        // The menu passes an action's icon to the style only when it is visible in menus; without
        // this, IndexOf would find nothing.
        item->setIconVisibleInMenu(true);
        // One style serves a whole menu: further items only add their markers to it, and it keeps
        // the receiver it was built with.
        auto* style = menu->findChild<IconMenuStyle*>(QString(), Qt::FindDirectChildrenOnly);
        if (style == nullptr) {
            style = new IconMenuStyle(*this, receiver, nullptr);
            // setStyle does not take ownership, so the menu is made the parent and deletes the
            // style with itself.
            style->setParent(menu);
            menu->setStyle(style);
        }
        style->Mark(markerIcon.cacheKey(), index);
    }
    // Set even when the menu or action was missing or did not match, so such an entry is not tried
    // again.
    entry.Finalised = true;
}

bool MenuTable::IsSeparatorItem(int32_t index) const {
    if (index < 0 || index > LastIndex()) {
        return false;
    }
    const QAction* item = entries_[static_cast<size_t>(index)].CommandId;
    return item != nullptr && item->isSeparator();
}

// ---- greyed icons --------------------------------------------------------------------------

uint32_t MenuTable::GreyedColour(uint32_t colour) {
    // White and the mask colour both end up transparent in the greyed icon.
    if (colour == 0xFFFFFF || colour == kMenuIconMask) {
        return kMenuIconMask;
    }
    // The tests compare the whole number, with red in the lowest byte, not the brightness. Pure
    // red, 0x0000FF, falls here and becomes 0x808080; pure blue, 0xFF0000, becomes 0xC0C0C1; cyan,
    // 0xFFFF00, becomes 0xE0E0E0.
    if (colour <= 0x808080) {
        return 0x808080;
    }
    if (colour <= 0xFF0000) {
        return 0xC0C0C1;
    }
    return 0xE0E0E0;
}

QImage MenuTable::BuildDisabledImage(const std::optional<StdPicture>& icon) {
    // The work surfaces start in the transparent colour; the icon is shown at the top left.
    QImage source(kSurface, kSurface, QImage::Format_RGB32);
    source.fill(PixelOf(kMenuIconMask));
    // A missing or empty picture leaves the surface in the mask colour, giving a fully transparent
    // result. Larger icons are cut off at 16 pixels.
    if (icon && !icon->IsEmpty()) {
        QPainter onSource(&source);
        onSource.drawImage(0, 0, icon->Image());
    }
    QImage dest(kSurface, kSurface, QImage::Format_RGB32);
    dest.fill(PixelOf(kMenuIconMask));
    for (int x = 0; x < kSurface; ++x) {
        for (int y = 0; y < kSurface; ++y) {
            dest.setPixel(x, y, PixelOf(GreyedColour(ValueOf(source.pixel(x, y)))));
        }
    }
    // Highlight: a transparent pixel below and right of a drawn one turns white. Walking from
    // the bottom right keeps whitened pixels from feeding later tests; the top row and the
    // left column have no neighbour inside the picture and stay as they are.
    for (int x = kSurface - 1; x >= 1; --x) {
        for (int y = kSurface - 1; y >= 1; --y) {
            // With (3,3) drawn and (4,4) and (5,5) transparent, (5,5) is tested first and stays;
            // then (4,4) turns white. The opposite order would whiten both.
            if (ValueOf(dest.pixel(x, y)) == kMenuIconMask &&
                ValueOf(dest.pixel(x - 1, y - 1)) != kMenuIconMask) {
                dest.setPixel(x, y, qRgb(255, 255, 255));
            }
        }
    }
    return dest;
}

void MenuTable::BuildDisabledIcon(int32_t index) {
    MenuEntry& entry = entries_.at(static_cast<size_t>(index));
    entry.DisabledIcon = StdPicture::Bitmap(BuildDisabledImage(entry.Icon));
}

// ---- measuring and drawing -----------------------------------------------------------------

QSize MenuTable::MeasureItem(int32_t index, const QFontMetrics& receiverFont) const {
    if (index < 0 || index > LastIndex()) {
        return {};
    }
    const MenuEntry& entry = entries_[static_cast<size_t>(index)];
    // The 23 pixels match the offset at which DrawItem starts its fill beside a picture. A caption
    // 80 pixels wide gives 103.
    const int width = receiverFont.horizontalAdvance(FromCp1252(entry.Caption)) + 23;
    return {width, IsSeparatorItem(index) ? 5 : 20};
}

bool MenuTable::DrawItem(QPainter& hdc, const DrawItemRequest& item,
                         const PaintEffects& painter) const {
    if (item.itemData < 0 || item.itemData > LastIndex()) {
        return false;
    }
    const MenuEntry& entry = entries_[static_cast<size_t>(item.itemData)];
    const bool separator = IsSeparatorItem(item.itemData);
    const bool selected = (item.itemState & ods::Selected) != 0;
    const bool grayed = (item.itemState & (ods::Grayed | ods::Disabled)) != 0;
    const uint32_t fill = SysColorRef(selected ? syscolor::Highlight : syscolor::Menu);
    const uint32_t textColour =
        SysColorRef(selected ? syscolor::HighlightText : syscolor::MenuText);

    QuickGDI gdi;
    gdi.SetDrawingDC(&hdc);
    hdc.save();
    hdc.setBrush(platform::ToQColor(fill));
    hdc.setPen(QuickGDI::MakePen(1, fill));
    // A selected item skips this fill; one with a picture gets a frame around the icon instead.
    if (!selected) {
        gdi.DrawRectangle(item.left, item.top, 22, item.bottom);  // the icon column
    }
    if (!entry.Icon) {
        hdc.restore();
        return false;  // no picture object: the item cannot be drawn past its icon column
    }
    const bool hasPicture = !entry.Icon->IsEmpty();
    if (!separator) {
        // With a picture the fill starts beside the icon column, leaving it in its own colour;
        // without one it covers the item from its left edge.
        gdi.DrawRectangle(hasPicture ? item.left + 23 : item.left, item.top, item.right,
                          item.bottom);
        const std::string text = " " + entry.Caption;
        if (grayed && (item.itemState & ods::Default)) {
            // A greyed default item is written twice, first in the window colour one pixel right
            // and down, then in grey on top, which makes the text look engraved.
            gdi.DrawTextAt(item.left + 25, item.top + 3, text, SysColorRef(syscolor::Window));
            gdi.DrawTextAt(item.left + 24, item.top + 2, text, SysColorRef(syscolor::GrayText));
        } else if (grayed) {
            gdi.DrawTextAt(item.left + 24, item.top + 2, text, SysColorRef(syscolor::GrayText));
        } else {
            gdi.DrawTextAt(item.left + 24, item.top + 2, text, textColour);
        }
    }
    // Drops the fill pen and brush before the icon, frame or check mark is painted.
    hdc.restore();

    if (hasPicture) {
        // The greyed copy replaces the icon here. An entry lacking that copy shows no picture
        // while greyed.
        if (grayed && entry.DisabledIcon) {
            painter.PaintTransparentStdPic(hdc, 4, item.top + 2, 16, 16, *entry.DisabledIcon, 0, 0,
                                           kMenuIconMask);
        } else if (!grayed) {
            painter.PaintTransparentStdPic(hdc, 4, item.top + 2, 16, 16, *entry.Icon, 0, 0,
                                           kMenuIconMask);
            if (selected) {
                gdi.Draw3DFrame(1, item.top, 21, item.bottom - 1, false);
            }
        }
    } else if (item.itemState & ods::Checked) {
        // A check mark appears only when the picture is empty, since both use the icon column.
        gdi.DrawCheckMark(1, item.top, 21, item.bottom - 1, selected);
    }
    if (separator) {
        // For a separator at top 0 with its measured height of 5, the frame spans y 2 to 3, the
        // middle of the item.
        gdi.Draw3DFrame(item.left, item.top + 2, item.right - 1, item.bottom - 2, true);
    }
    return true;
}

}  // namespace corvane
