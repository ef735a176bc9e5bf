#include "qtshared/control_names.h"

#include <QVariant>

namespace {

const char* const kControlIdProperty = "controlId";

} // namespace

QString ControlName(int id)
{
    return QString::number(id);
}

void NameControlsById(QObject& dialog)
{
    for (QObject* control : dialog.findChildren<QObject*>()) {
        const QVariant id = control->property(kControlIdProperty);
        if (id.isValid())
            control->setObjectName(ControlName(id.toInt()));
    }
}
