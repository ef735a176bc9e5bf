#include "app/window_geometry.h"

#include "qtshared/program_settings.h"

#include <QScreen>
#include <QWidget>

QSize OpeningSize(QSize wanted, QSize available)
{
    return wanted.boundedTo(available * 95 / 100);
}

void RestoreWindowGeometry(QWidget& window, const char* key)
{
    if (window.restoreGeometry(ProgramSettings().value(key).toByteArray()))
        return;
    const QSize wanted = window.sizeHint().expandedTo(window.minimumSizeHint());
    const QScreen* screen = window.screen();
    window.resize(screen != nullptr ? OpeningSize(wanted, screen->availableGeometry().size())
                                    : wanted);
}

void SaveWindowGeometry(const QWidget& window, const char* key)
{
    ProgramSettings().setValue(key, window.saveGeometry());
}
