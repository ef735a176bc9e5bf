// What the operator can read in a window: the width a control's caption needs, and the columns
// of a list that lie whole in its visible part.
#pragma once

#include "app/value_list.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

// The width a control's caption needs: its text, less the mnemonic's "&", and the frame or
// indicator the style draws around it; 0 for a control without a caption.
inline int CaptionWidth(const QWidget* widget)
{
    const auto text = [widget](const QString& caption) {
        return widget->fontMetrics().horizontalAdvance(QString(caption).remove(u'&'));
    };
    if (const auto* button = qobject_cast<const QPushButton*>(widget))
        return text(button->text()) + 4;
    if (const auto* group = qobject_cast<const QGroupBox*>(widget))
        return text(group->title()) + 4;
    if (qobject_cast<const QAbstractButton*>(widget) != nullptr)
        return widget->minimumSizeHint().width(); // the box or circle and its text
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text().isEmpty() ? 0 : label->minimumSizeHint().width();
    return 0;
}

// The columns 0 ("Harmonic N") to 8 ("IN") that lie whole inside the list's visible part.
inline int WholeColumnsShown(const CValueList& list)
{
    int shown = 0;
    for (int column = 0; column < list.columnCount(); ++column) {
        const int left = list.columnViewportPosition(column);
        if (left >= 0 && left + list.columnWidth(column) <= list.viewport()->width())
            ++shown;
    }
    return shown;
}
