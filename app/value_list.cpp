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
    // Pixel steps: a column scrolled by whole columns could stop hidden under the frozen one.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    SetUpFrozenColumn();
    MakeFonts();
    connect(this, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { emit RowDoubleClicked(row); });
}

// The frozen view goes first: it refers to the list's model and selection, which the list's
// own destruction removes.
CValueList::~CValueList()
{
    delete m_pFrozenColumn;
}

// A second view over the same model, showing only column 0, laid over the list's left edge
// (the usual frozen-column arrangement of Qt's item views).
void CValueList::SetUpFrozenColumn()
{
    m_pFrozenColumn = new QTableView(this);
    m_pFrozenColumn->setObjectName(QStringLiteral("frozenColumn"));
    m_pFrozenColumn->setModel(model());
    m_pFrozenColumn->setSelectionModel(selectionModel());
    m_pFrozenColumn->setItemDelegate(itemDelegate());
    m_pFrozenColumn->setSelectionMode(selectionMode());
    m_pFrozenColumn->setSelectionBehavior(selectionBehavior());
    m_pFrozenColumn->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pFrozenColumn->setWordWrap(false);
    // A click on it gives the focus to the list (its parent): one tab stop for both.
    m_pFrozenColumn->setFocusPolicy(Qt::NoFocus);
    m_pFrozenColumn->setFrameShape(QFrame::NoFrame);
    m_pFrozenColumn->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pFrozenColumn->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pFrozenColumn->setVerticalScrollMode(verticalScrollMode());
    m_pFrozenColumn->verticalHeader()->hide();
    m_pFrozenColumn->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = m_pFrozenColumn->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    viewport()->stackUnder(m_pFrozenColumn);

    // Both views scroll their rows together; a column width set on either holds for both.
    connect(m_pFrozenColumn->verticalScrollBar(), &QAbstractSlider::valueChanged,
            verticalScrollBar(), &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged,
            m_pFrozenColumn->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(m_pFrozenColumn->verticalScrollBar(), &QAbstractSlider::rangeChanged, this, [this] {
        m_pFrozenColumn->verticalScrollBar()->setValue(verticalScrollBar()->value());
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column == 0)
            setColumnWidth(0, width);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column == 0)
            PlaceFrozenColumn();
    });
    // A restored header state changes the widths without reporting each: its only signal is
    // the sort indicator's, on which the scrolling, the frozen column and the rows follow.
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] {
        updateGeometries();
        viewport()->update();
    });
    connect(model(), &QAbstractItemModel::columnsInserted, this,
            &CValueList::ShowOnlyFirstColumnFrozen);
    connect(model(), &QAbstractItemModel::columnsRemoved, this,
            &CValueList::ShowOnlyFirstColumnFrozen);
    connect(m_pFrozenColumn, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit RowDoubleClicked(index.row()); });
    m_pFrozenColumn->hide(); // until the list has a column
}

void CValueList::ShowOnlyFirstColumnFrozen()
{
    for (int column = 0; column < columnCount(); ++column)
        m_pFrozenColumn->setColumnHidden(column, column != 0);
    m_pFrozenColumn->setVisible(columnCount() > 0);
    PlaceFrozenColumn();
}

// Over column 0 from the top of the header to the bottom of the rows, whatever the list's
// horizontal scrolling; its rows line up with the list's.
void CValueList::PlaceFrozenColumn()
{
    if (m_pFrozenColumn == nullptr || columnCount() == 0)
        return; // not made yet (the view lays itself out while it is being set up), or empty
    const int width = columnWidth(0);
    if (m_pFrozenColumn->columnWidth(0) != width)
        m_pFrozenColumn->setColumnWidth(0, width);
    const int headerHeight = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    m_pFrozenColumn->horizontalHeader()->setFixedHeight(headerHeight);
    m_pFrozenColumn->horizontalHeader()->setVisible(headerHeight > 0);
    m_pFrozenColumn->setGeometry(viewport()->x(), viewport()->y() - headerHeight,
                                 std::min(width, viewport()->width()),
                                 viewport()->height() + headerHeight);
    m_pFrozenColumn->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void CValueList::updateGeometries()
{
    QTableWidget::updateGeometries();
    PlaceFrozenColumn();
}

void CValueList::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    QTableWidget::scrollTo(index, hint);
    if (!index.isValid() || columnCount() == 0)
        return;
    if (index.column() == 0) {
        bar->setValue(before);
        return;
    }
    const int hidden = columnWidth(0) - columnViewportPosition(index.column());
    if (hidden > 0)
        bar->setValue(bar->value() - hidden);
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
    if (m_pFrozenColumn != nullptr)
        m_pFrozenColumn->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}
