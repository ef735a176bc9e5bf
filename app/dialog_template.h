// Helpers that turn the numbered dialog templates into Qt widgets: dialog units to pixels,
// and control identifiers carried as object names so that code and tests find a control
// by the number its dialog template gives it.
#pragma once

#include <QFontMetrics>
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

// The templates' widths are made for an 8-point font of 6 pixels a character; the fonts of
// other systems are wider. Widens every single-line label of the dialog whose text does not
// fit, keeping the edge its alignment holds it by (right-aligned grow to the left, centred
// ones both ways) and staying inside the dialog. Run once the texts are set.
void FitLabelsToText(QWidget* dialog);

// The pixel width of a column whose widest text is the given one: the text starts 2 pixels
// into the column and a few pixels stay free after it. Every digit of the text is measured
// as the font's widest digit, so that the width holds for any digits in that place.
int ColumnWidthFor(const QFontMetrics& metrics, const QString& widestText);

// The dialog's control with that identifier, or null.
template <class T> T* FindControl(const QWidget* dialog, int id)
{
    return dialog->findChild<T*>(ControlName(id));
}
