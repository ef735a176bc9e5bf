#include "app/app_icon.h"

#include <QString>

// The resources live in a static library: they must be registered by name once.
static void RegisterIconResources()
{
    Q_INIT_RESOURCE(quarvex);
}

QIcon LoadAppIcon()
{
    static const bool registered = (RegisterIconResources(), true);
    (void)registered;
    // Drawn sizes first, so that small icons are not scaled down from the vector form.
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/quarvex%1.png").arg(size), QSize(size, size));
    icon.addFile(QStringLiteral(":/icons/quarvex.svg"));
    return icon;
}
