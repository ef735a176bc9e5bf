// Draws the rows of a CValueList: each cell's text 2 pixels into its column, in the
// cell's own font, and the selected row in the highlight colours across its full width,
// whether or not the list has the focus.
#pragma once

#include <QStyledItemDelegate>

class CValueList;

class CListRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CListRowDelegate(CValueList* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    CValueList* m_pList; // owns this delegate
};
