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
