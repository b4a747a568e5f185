// Window helpers on Qt widgets.
#include "common/WindowHelpers.h"

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QRect>
#include <QTableWidget>

#include "platform/cp1252.h"
#include "platform/rounding.h"

namespace corvane {

// Adjusts Qt widgets and windows, with some lengths in twips: 37.5 twips are 2.5 pixels and round
// to 2 here, while GetListItemHeight converts the other way. The helpers that take a pointer do
// nothing, or return 0, for nullptr. UseDesignFont differs from the rest in changing the whole
// application.
int TwipsToPixels(double twips) {
    return static_cast<int>(RoundHalfEven(twips / kTwipsPerPixel));
}

void SelectAllText(QLineEdit* textBox) {
    if (textBox != nullptr) {
        textBox->setSelection(0, static_cast<int>(textBox->text().size()));
    }
}

int GetListItemHeight(const QListWidget* list) {
    if (list == nullptr) {
        return 0;
    }
    int pixels = list->count() > 0 ? list->sizeHintForRow(0) : -1;
    // An empty list has no row to measure, so the font height stands in; 13 pixels give 195 twips.
    if (pixels <= 0) {
        pixels = list->fontMetrics().height();
    }
    return pixels * kTwipsPerPixel;
}

namespace {
void SwapRows(QTableWidget* grid, int a, int b) {
    for (int col = 0; col < grid->columnCount(); ++col) {
        // Both items are taken out before either is set, because setItem deletes an item still in
        // its cell. Empty cells travel as nullptr.
        QTableWidgetItem* itemA = grid->takeItem(a, col);
        QTableWidgetItem* itemB = grid->takeItem(b, col);
        grid->setItem(a, col, itemB);
        grid->setItem(b, col, itemA);
    }
}
}  // namespace

void MoveGridRow(QTableWidget* grid, int from, int to) {
    if (grid == nullptr || grid->rowCount() == 0 || grid->columnCount() == 0) {
        return;
    }
    const int last = grid->rowCount() - 1;
    if (from < 0 || from > last) {
        return;
    }
    to = std::clamp(to, 0, last);
    const int step = from < to ? 1 : -1;
    // Swapping step by step keeps the order of the rows passed: moving row 1 to 3 turns A B C D
    // into A C D B.
    for (int row = from; row != to; row += step) {
        SwapRows(grid, row, row + step);
    }
}

bool IsFormLoaded(const std::string& name) {
    const QString wanted = FromCp1252(name);
    // The list includes hidden windows, so a window counts as loaded before it is shown.
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == wanted) {
            return true;
        }
    }
    return false;
}

void SetTopmost(QWidget* window, bool topmost) {
    if (window == nullptr || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost) {
        return;
    }
    // Changing the flags hides the window; it is shown again where it was, without activation.
    const bool shown = window->isVisible();
    const QPoint at = window->pos();
    // The attribute may be the window's own setting, so it is put back after the show.
    const bool quiet = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (shown) {
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->move(at);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    }
}

void SetOuterGeometry(QWidget& window, const QRect& outer) {
    // resize takes the size without the frame: with a frame adding 8 by 30, an outer size of 500
    // by 400 leaves 492 by 370.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    window.move(outer.topLeft());
    window.resize(outer.size() - frame);
}

void UseDesignFont() {
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    QApplication::setFont(font);
}

}  // namespace corvane
