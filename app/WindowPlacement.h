#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace q840 {

// The scale the main window uses on a monitor of this size (the whole monitor, not the work
// area): 144 when it is wider than 1500 and higher than 960 pixels, 96 otherwise.
int ChooseWindowScale(QSize monitor);
// The same on a screen of this logical size whose pixels are `pixelRatio` device pixels (the
// user's QT_SCALE_FACTOR times the desktop's own scale): the choice for the screen's device
// size, which the toolkit then enlarges by the ratio, as far as the window still fits the
// screen (in steps of 12), and never below the choice for the logical size.
int ChooseWindowScale(QSize screen, double pixelRatio);
// A scale the layouts support (48 to 192 in steps of 12); anything else becomes 96 (the caller
// writes the debug line when that happens).
bool IsSupportedScale(int scale);

// Where the tray menu opens: at the cursor, menu's left/top corner there (alignment 6), unless a
// panel (the strip of the screen that the available area leaves out; on Windows the taskbar) sits
// at an edge. Then the menu keeps clear of it:
//   panel at the top    -> anchor y = panel height + 1, alignment 12 (top|right: opens down-left)
//   panel at the left   -> anchor x = panel width + 1,  alignment 18 (left|bottom: opens up-right)
//   panel at the bottom -> anchor y = panel top - 20,   alignment 24 (right|bottom: opens up-left)
//   panel at the right  -> anchor x = panel left - 1,   alignment 24
struct MenuPlacement {
    QPoint anchor;
    int alignment = 6;
};
MenuPlacement PlaceTrayMenu(QPoint cursor, QRect screen, QRect available);

}  // namespace q840
