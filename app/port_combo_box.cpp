#include "app/port_combo_box.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

constexpr int kLabelMargins = 2; // pixels: the style draws the label 1 pixel in from each side

} // namespace

CPortComboBox::CPortComboBox(QWidget* parent) : QComboBox(parent)
{
    // The whole name of the chosen port, which the box may shorten; what the box is for while
    // it lists none.
    const auto showName = [this](const QString& name) {
        setToolTip(name.isEmpty() ? QStringLiteral("The serial port of the generator.") : name);
    };
    connect(this, &QComboBox::currentTextChanged, this, showName);
    showName(QString());
}

QString CPortComboBox::DisplayedText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, field.width() - kLabelMargins);
}

// Styles whose list drops down below the box give it the box's width; the longest entry
// decides here.
void CPortComboBox::showPopup()
{
    view()->setMinimumWidth(view()->sizeHintForColumn(0) +
                            view()->verticalScrollBar()->sizeHint().width());
    QComboBox::showPopup();
}

void CPortComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = DisplayedText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
