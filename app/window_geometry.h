// Where the windows' sizes and places are kept between runs, and the size a window opens at
// when none is kept.
#pragma once

#include <QSize>

class QWidget;

// The geometry is kept in the program's settings store (qtshared/program_settings), under
// "Window/...".

// What the window asks for, inside 95 % of the screen's free area: a window larger than the
// screen would put its buttons out of reach.
QSize OpeningSize(QSize wanted, QSize available);

// Restores the geometry kept under the key; without one (or with one Qt cannot use) the window
// takes its opening size on its screen.
void RestoreWindowGeometry(QWidget& window, const char* key);
void SaveWindowGeometry(const QWidget& window, const char* key);

// Moves and if need be shrinks a shown top-level window so that its frame (the title bar with
// the file name, the modified marker and the buttons), not only its client area, lies inside
// its screen's free area. The frame is known only once the window manager has framed the
// window, so this runs again when the frame changes. True when it moved or resized the window.
bool KeepFrameOnScreen(QWidget& window);
