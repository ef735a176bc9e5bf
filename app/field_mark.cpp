/*
 * Keeps an edit's problem text, and the tooltip it had before any mark, as dynamic properties on
 * the edit itself, so marking needs no table that must follow the edit's life.
 */
#include "app/field_mark.h"

#include <QLineEdit>
#include <QPalette>
#include <QVariant>

namespace {

const char* const kProblemProperty = "quarvexProblem";
const char* const kToolTipProperty = "quarvexToolTip"; // the tooltip while unmarked

// A light red that keeps dark text readable in light and dark themes alike.
const QColor kProblemBase(255, 214, 214);
const QColor kProblemText(0, 0, 0);

} // namespace

void MarkFieldProblem(QLineEdit* edit, const QString& problem)
{
    const bool wasMarked = !FieldProblem(edit).isEmpty();
    if (problem == FieldProblem(edit))
        return;
    // Only the first mark saves the tooltip: saving again while marked would store the previous
    // problem and restore it when the mark clears.
    if (!wasMarked)
        edit->setProperty(kToolTipProperty, edit->toolTip());
    edit->setProperty(kProblemProperty, problem);
    if (problem.isEmpty()) {
        edit->setPalette(QPalette());
        edit->setToolTip(edit->property(kToolTipProperty).toString());
        return;
    }
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, kProblemBase);
    palette.setColor(QPalette::Text, kProblemText);
    edit->setPalette(palette);
    edit->setToolTip(problem);
}

QString FieldProblem(const QLineEdit* edit)
{
    return edit->property(kProblemProperty).toString();
}
