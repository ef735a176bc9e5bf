// Draws the rows of a CMFCListCtrlEx: each cell's text 2 pixels into its column, in the
// cell's own font, and the selected row in the highlight colours across its full width,
// whether or not the list has the focus.
#pragma once

#include <QStyledItemDelegate>

class CMFCListCtrlEx;

class CListRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit CListRowDelegate(CMFCListCtrlEx* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    CMFCListCtrlEx* m_pList; // owns this delegate
};
