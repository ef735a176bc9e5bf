/*
 * Measures edits and table columns in the widget's font so that forms size themselves to their
 * text, and shows or hides a field's problem label along with its text.
 */
#include "app/form_controls.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr int kColumnTextIndent = 2; // as the list rows draw their texts
constexpr int kColumnGap = 4;        // free pixels after the widest text

} // namespace

int EditWidthFor(const QLineEdit& edit, const QString& sample)
{
    // Qt's own hint is 17 "x" wide plus the frame: keep the frame, fit the text.
    const QFontMetrics metrics = edit.fontMetrics();
    // Qt's size hint is 17 advances of "x" plus the frame and margins, so taking the text part
    // away leaves the frame; it is floored at 12 pixels in case a style reports less.
    const int frame = edit.sizeHint().width() - 17 * metrics.horizontalAdvance(u'x');
    return metrics.horizontalAdvance(sample) + std::max(frame, 12);
}

int ColumnWidthFor(const QFontMetrics& metrics, const QString& widestText)
{
    // Digits can differ in width in a proportional font, so the widest is found; if "8" were
    // widest, "12.5" would be measured as "88.8" and the column fits any number of that shape.
    QChar widestDigit = u'0';
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widestDigit))
            widestDigit = QChar(digit);
    QString text = widestText;
    for (QChar& ch : text)
        if (ch.isDigit())
            ch = widestDigit;
    return kColumnTextIndent + metrics.horizontalAdvance(text) + kColumnGap;
}

void FitTableToContents(QTableWidget& table, int maxRows)
{
    table.resizeColumnsToContents();
    table.resizeRowsToContents();
    const int frame = 2 * table.frameWidth();
    // At least one row is reserved even for an empty table, and a maxRows of zero or less counts
    // as one; with 10 rows and maxRows 6, room is taken for 6.
    const int rows = std::clamp(table.rowCount(), 1, std::max(1, maxRows));
    const int rowHeight =
        table.rowCount() > 0 ? table.rowHeight(0) : table.verticalHeader()->defaultSectionSize();
    // The scroll bar only appears when there are more rows than reserved, so only then is its
    // width added.
    const int scrollBar =
        table.rowCount() > rows ? table.verticalScrollBar()->sizeHint().width() : 0;
    const int header =
        table.horizontalHeader()->isVisible() ? table.horizontalHeader()->sizeHint().height() : 0;
    table.setMinimumWidth(table.horizontalHeader()->length() + frame + scrollBar);
    table.setMinimumHeight(header + rows * rowHeight + frame);
}

void SetProblemText(QLabel& label, const QString& text)
{
    label.setText(text);
    label.setVisible(!text.isEmpty());
}
