#include "app/dialog_template.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr int kColumnTextIndent = 2; // as the list rows draw their texts
constexpr int kColumnGap = 4;        // free pixels after the widest text

// The label's rectangle widened to the width its text needs.
QRect WidenedLabelRect(const QLabel& label, int needed, int dialogWidth)
{
    QRect rect = label.geometry();
    const int extra = needed - rect.width();
    const Qt::Alignment alignment = label.alignment();
    if (alignment & Qt::AlignRight)
        rect.setLeft(rect.left() - extra);
    else if (alignment & Qt::AlignHCenter)
        rect.adjust(-extra / 2, 0, extra - extra / 2, 0);
    else
        rect.setRight(rect.right() + extra);
    // Inside the dialog: a label pushed over an edge moves back whole.
    if (rect.left() < 0)
        rect.moveLeft(0);
    if (rect.right() >= dialogWidth)
        rect.moveRight(dialogWidth - 1);
    return rect;
}

} // namespace

QRect DialogUnitRect(int x, int y, int width, int height)
{
    const QSize origin = DialogUnitSize(x, y);
    return QRect(QPoint(origin.width(), origin.height()), DialogUnitSize(width, height));
}

QSize DialogUnitSize(int width, int height)
{
    return QSize(width * 6 / 4, height * 13 / 8);
}

void PlaceControl(QWidget* control, int id, int x, int y, int width, int height)
{
    if (id != 0)
        control->setObjectName(ControlName(id));
    control->setGeometry(DialogUnitRect(x, y, width, height));
}

QString ControlName(int id)
{
    return QString::number(id);
}

void FitLabelsToText(QWidget* dialog)
{
    for (QLabel* label : dialog->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->wordWrap() || label->text().isEmpty() || label->text().contains(u'\n'))
            continue;
        const int margins = label->width() - label->contentsRect().width() + 2 * label->margin();
        const int needed = label->fontMetrics().horizontalAdvance(label->text()) + margins;
        if (needed > label->width())
            label->setGeometry(WidenedLabelRect(*label, needed, dialog->width()));
    }
}

int ColumnWidthFor(const QFontMetrics& metrics, const QString& widestText)
{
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
