#include "app/message_box.h"

#include <QMessageBox>

void ShowMessageBox(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("Quarvex"), text, QMessageBox::Ok);
}
