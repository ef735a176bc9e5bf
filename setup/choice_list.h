// A list whose choice the user can change but not take away: a click on empty space keeps the
// current entry, and so do Ctrl+click and Ctrl+Space on it. The option list must keep an option
// while Run is enabled, and the language list a language whose texts the dialog shows.
#pragma once

#include <QListWidget>

class CChoiceList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* pEvent) const override
    {
        const QItemSelectionModel::SelectionFlags command =
            QListWidget::selectionCommand(index, pEvent);
        if (!index.isValid() ||
            (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)) != 0)
            return QItemSelectionModel::NoUpdate;
        return command;
    }
};
