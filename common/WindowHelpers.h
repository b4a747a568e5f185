// Helpers for text boxes, list boxes, grids and the program's open windows.
#pragma once

#include <string>

class QLineEdit;
class QListWidget;
class QRect;
class QTableWidget;
class QWidget;

namespace corvane {

inline constexpr int kTwipsPerPixel = 15;
// A length in twips as whole pixels, halves to even.
int TwipsToPixels(double twips);

void SelectAllText(QLineEdit* textBox);
// The height of one list item in twips.
int GetListItemHeight(const QListWidget* list);
// Moves row `from` to `to` (clamped) by swapping its cell texts with each neighbour in turn.
void MoveGridRow(QTableWidget* grid, int from, int to);
// True when one of the program's loaded windows has exactly that object name.
bool IsFormLoaded(const std::string& name);
// Keeps the window above all others (or ends that) without moving, sizing or activating it.
void SetTopmost(QWidget* window, bool topmost);
// Places a top-level window by its outer rectangle, frame included. The frame is placed by a
// move, which holds also before the window manager has given the window its frame; a client
// geometry set then would put the title bar above the top asked for.
void SetOuterGeometry(QWidget& window, const QRect& outer);
// The programs' windows are laid out in twips for an 8-point sans-serif font of Arial's widths:
// the application font becomes such a family at that size (Liberation Sans, else whatever the
// system puts in Arial's place, else its sans-serif family), so captions fit their controls.
void UseDesignFont();

}  // namespace corvane
