// A report list that draws its rows itself and shows each cell in a bold or a normal font
// by a per-cell flag: the harmonic lists of the main dialog and the calibration list. Its
// first column (the row labels) stays in place while the others scroll sideways, so a row
// keeps its name in a narrow window.
#pragma once

#include <QFont>
#include <QTableWidget>

#include <vector>

class CValueList : public QTableWidget
{
    Q_OBJECT

public:
    explicit CValueList(QWidget* parent = nullptr);
    ~CValueList() override;
    CValueList(const CValueList&) = delete;
    CValueList& operator=(const CValueList&) = delete;

    // Adds a column of the given pixel width; returns its position.
    int InsertColumn(int position, const QString& heading, Qt::Alignment alignment, int width);
    int Columns() const { return m_nColumns; }

    // Inserts a row whose column 0 holds the label; returns its index.
    int InsertItem(int row, const QString& label);
    void SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    // Removes every row; the cell flags stay, as a refill overwrites them.
    void DeleteAllItems();

    // Flag 1 shows the cell bold, 0 in the normal weight; cells never flagged keep the
    // list's own font.
    void SetCellFlag(int row, int column, unsigned char flag);
    // The cell's font by its flag, or null when the cell has no flag of 0 or 1.
    const QFont* GetCellFont(int row, int column) const;
    // The font of cells flagged 1.
    const QFont& BoldFont() const { return m_fontBold; }

    // As wide as all its columns, so that a layout with the room shows every channel; it
    // scrolls sideways when given less.
    QSize sizeHint() const override;

    // The view that shows column 0 over the list's left edge: it shares the list's rows,
    // selection and vertical scrolling and takes no focus, so the list stays one tab stop.
    QTableView* FrozenColumn() const { return m_pFrozenColumn; }

    // Keeps a cell the list scrolls to clear of the frozen column; column 0 itself is always
    // in view, so going to it scrolls only up or down.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    // A double click on a cell of this row, or Enter or F2 on the current row: the row is
    // opened for editing.
    void RowDoubleClicked(int row);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;

private:
    void MakeFonts();
    void SetUpFrozenColumn();
    void ShowOnlyFirstColumnFrozen();
    void PlaceFrozenColumn();

    int m_nColumns = 0;
    std::vector<std::vector<unsigned char>> m_arCellFlags; // [row][column], grows only
    QFont m_fontBold;
    QFont m_fontNormal;
    QTableView* m_pFrozenColumn = nullptr;
};
