#include "app/dialog_template.h"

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
