#include "app/list_row_delegate.h"

#include "app/value_list.h"

#include <QPainter>

namespace {

constexpr int kTextIndent = 2; // pixels between a column's left edge and its text

} // namespace

CListRowDelegate::CListRowDelegate(CValueList* list) : QStyledItemDelegate(list), m_pList(list) {}

void CListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    // The active colours also when the list lacks the focus: the selection stays visible.
    const QPalette& palette = option.palette;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QColor fill =
        palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base);
    const QColor text =
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);

    // The row is painted from 2 pixels into its first column to its right end.
    QRect fillRect = option.rect;
    if (index.column() == 0)
        fillRect.setLeft(fillRect.left() + kTextIndent);

    painter->save();
    painter->fillRect(fillRect, fill);
    const QFont* font = m_pList->GetCellFont(index.row(), index.column());
    painter->setFont(font != nullptr ? *font : m_pList->font());
    painter->setPen(text);
    painter->drawText(option.rect.adjusted(kTextIndent, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    // The current cell of a list edited cell by cell is framed, so the keys' place shows.
    if (m_pList->selectionMode() == QAbstractItemView::ContiguousSelection && index.column() > 0 &&
        index == m_pList->currentIndex() && m_pList->hasFocus()) {
        painter->setPen(QPen(text, 1.0, Qt::DashLine));
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}
