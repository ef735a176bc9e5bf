// Helpers that turn the numbered dialog templates into Qt widgets: dialog units to pixels,
// and control identifiers carried as object names so that code and tests find a control
// by the number its dialog template gives it.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

// Dialog units of an 8-point dialog font at 96 dpi: 4 x-units are 6 pixels, 8 y-units 13.
QRect DialogUnitRect(int x, int y, int width, int height);
QSize DialogUnitSize(int width, int height);

// Names the control by its identifier (0: a control without one) and places it at the
// template's position, given in dialog units.
void PlaceControl(QWidget* control, int id, int x, int y, int width, int height);

QString ControlName(int id);

// The dialog's control with that identifier, or null.
template <class T> T* FindControl(const QWidget* dialog, int id)
{
    return dialog->findChild<T*>(ControlName(id));
}
