// Marking an edit whose text would be refused: a tinted background and the reason as its
// tooltip, so the operator sees the problem while typing and not only when a command fails.
#pragma once

#include <QString>

class QLineEdit;

// Marks the edit with the problem, or clears the mark when the problem is empty. The edit's
// own tooltip (what it holds, its units) comes back when the mark goes.
void MarkFieldProblem(QLineEdit* edit, const QString& problem);
// The problem the edit is marked with; empty when it is not.
QString FieldProblem(const QLineEdit* edit);
