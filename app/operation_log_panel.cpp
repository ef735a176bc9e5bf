#include "app/operation_log_panel.h"

#include "app/operation_log.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QStringList kColumns = {"Time", "Operation", "Port",     "Preset",
                              "File", "Outcome",   "Verified", "Message"};
// The panel shows the end of the file as it opens: enough for a day's work.
constexpr int kLinesShown = 500;
constexpr int kRowsInView = 6;

} // namespace

COperationLogPanel::COperationLogPanel(const COperationLog& log, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("operationLogPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pPlace = new QLabel(
        QStringLiteral("Operation log, kept in %1").arg(QDir::toNativeSeparators(log.Path())));
    m_pPlace->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pTable = new QTableWidget(0, static_cast<int>(kColumns.size()));
    m_pTable->setObjectName(QStringLiteral("operationLog"));
    m_pTable->setHorizontalHeaderLabels(kColumns);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->verticalHeader()->hide();
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pTable->setMinimumHeight(m_pTable->verticalHeader()->defaultSectionSize() * kRowsInView);
    layout->addWidget(m_pPlace);
    layout->addWidget(m_pTable);
    AddLines(log.Tail(kLinesShown));
}

// The columns are fitted when they are seen, not while the window starts.
void COperationLogPanel::showEvent(QShowEvent* event)
{
    FitColumns();
    QWidget::showEvent(event);
}

// Each column as wide as its widest text, so the time and the port are never cut; the message
// takes what is left.
void COperationLogPanel::FitColumns()
{
    m_pTable->resizeColumnsToContents();
    m_pTable->horizontalHeader()->setStretchLastSection(true);
}

void COperationLogPanel::AddLine(const QString& line)
{
    AddLines({line});
}

// Rows made at once and one scroll: the window waits for the file's 500 lines as it starts.
void COperationLogPanel::AddLines(const QStringList& lines)
{
    int row = m_pTable->rowCount();
    m_pTable->setRowCount(row + static_cast<int>(lines.size()));
    for (const QString& line : lines) {
        const QStringList fields = COperationLog::Fields(line);
        for (int column = 0; column < m_pTable->columnCount() && column < fields.size(); ++column) {
            auto* item = new QTableWidgetItem(fields[column]);
            item->setToolTip(fields[column]); // a long message or path whole
            m_pTable->setItem(row, column, item);
        }
        ++row;
    }
    m_pTable->scrollToBottom();
    if (isVisible())
        FitColumns();
}

void COperationLogPanel::ShowProblem(const QString& text)
{
    m_pPlace->setText(text);
}
