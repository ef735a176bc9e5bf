// What the dialogs' Qt Designer forms share: their numbered controls (qtshared/control_names)
// and the widths of edits and list columns that follow the font in use.
#pragma once

#include "qtshared/control_names.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTableWidget;

// The width of an edit that shows the sample text whole in its font, with the frame and margins
// the style draws around it.
int EditWidthFor(const QLineEdit& edit, const QString& sample);

// The pixel width of a column whose widest text is the given one: the text starts 2 pixels
// into the column and a few pixels stay free after it. Every digit of the text is measured
// as the font's widest digit, so that the width holds for any digits in that place.
int ColumnWidthFor(const QFontMetrics& metrics, const QString& widestText);

// The table asks for the room its columns and up to `maxRows` of its rows (at least one) take
// in the font in use, so that its figures never hide behind a scroll bar; more rows scroll.
void FitTableToContents(QTableWidget& table, int maxRows);

// The label below a field that says why its value is refused: shown, taking its row, only
// while there is a reason.
void SetProblemText(QLabel& label, const QString& text);

// The dialog's control with that number, or null: for tests, which see a dialog as the
// operator does. The dialogs themselves hold typed members.
template <class T> T* FindControl(const QWidget* dialog, int id)
{
    return dialog->findChild<T*>(ControlName(id));
}
