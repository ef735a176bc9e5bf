// The operation log as the main window shows it: where the file is (or why it could not be
// written) and a table of its lines, newest last.
#pragma once

#include <QWidget>

class COperationLog;
class QLabel;
class QTableWidget;

class COperationLogPanel : public QWidget
{
    Q_OBJECT

public:
    // Shows the end of the log's file as it is now.
    explicit COperationLogPanel(const COperationLog& log, QWidget* parent = nullptr);

    // A line as COperationLog::Line writes it, in its columns.
    void AddLine(const QString& line);
    // The log file could not take the last line: say so where the file is named.
    void ShowProblem(const QString& text);

    QTableWidget* Table() const { return m_pTable; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddLines(const QStringList& lines);
    void FitColumns();

    QLabel* m_pPlace = nullptr;
    QTableWidget* m_pTable = nullptr;
};
