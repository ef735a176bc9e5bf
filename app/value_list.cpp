#include "app/value_list.h"

#include "app/list_row_delegate.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr unsigned char kFlagNormal = 0;
constexpr unsigned char kFlagBold = 1;

} // namespace

CValueList::CValueList(QWidget* parent) : QTableWidget(parent)
{
    setItemDelegate(new CListRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(true);
    // One tab stop for the whole list: Tab leaves it, the arrows move within it.
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    MakeFonts();
    connect(this, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { emit RowDoubleClicked(row); });
}

QSize CValueList::sizeHint() const
{
    const int width =
        horizontalHeader()->length() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
    return QSize(std::max(width, QTableWidget::sizeHint().width()),
                 QTableWidget::sizeHint().height());
}

int CValueList::InsertColumn(int position, const QString& heading, Qt::Alignment alignment,
                             int width)
{
    ++m_nColumns;
    insertColumn(position);
    auto* header = new QTableWidgetItem(heading);
    header->setTextAlignment(alignment | Qt::AlignVCenter);
    setHorizontalHeaderItem(position, header);
    setColumnWidth(position, width);
    return position;
}

int CValueList::InsertItem(int row, const QString& label)
{
    insertRow(row);
    SetItemText(row, 0, label);
    return row;
}

void CValueList::SetItemText(int row, int column, const QString& text)
{
    QTableWidgetItem* cell = item(row, column);
    if (cell == nullptr) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    cell->setText(text);
}

QString CValueList::GetItemText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell == nullptr ? QString() : cell->text();
}

void CValueList::DeleteAllItems()
{
    setRowCount(0);
}

void CValueList::SetCellFlag(int row, int column, unsigned char flag)
{
    if (row < 0 || column < 0)
        return;
    const auto rowIndex = static_cast<std::size_t>(row);
    const auto columnIndex = static_cast<std::size_t>(column);
    if (rowIndex >= m_arCellFlags.size())
        m_arCellFlags.resize(rowIndex + 1);
    std::vector<unsigned char>& flags = m_arCellFlags[rowIndex];
    if (columnIndex >= flags.size())
        flags.resize(columnIndex + 1, kFlagNormal);
    flags[columnIndex] = flag;
    viewport()->update();
}

const QFont* CValueList::GetCellFont(int row, int column) const
{
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= m_arCellFlags.size())
        return nullptr;
    const std::vector<unsigned char>& flags = m_arCellFlags[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= flags.size())
        return nullptr;
    switch (flags[static_cast<std::size_t>(column)]) {
    case kFlagBold:
        return &m_fontBold;
    case kFlagNormal:
        return &m_fontNormal;
    default:
        return nullptr;
    }
}

// Enter and F2 edit the current row, as a double click does; Enter is taken here so that it
// does not also reach the dialog's default button.
void CValueList::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool opens = (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (opens && currentRow() >= 0) {
        event->accept();
        emit RowDoubleClicked(currentRow());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

void CValueList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        MakeFonts();
    QTableWidget::changeEvent(event);
}

// Both fonts follow the list's own font and differ from it only in weight.
void CValueList::MakeFonts()
{
    m_fontBold = font();
    m_fontBold.setWeight(QFont::Bold);
    m_fontNormal = font();
    m_fontNormal.setWeight(QFont::Normal);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}
