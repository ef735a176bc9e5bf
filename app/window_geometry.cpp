#include "app/window_geometry.h"

#include "qtshared/program_settings.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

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

bool KeepFrameOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr || !window.isWindow() || window.isMaximized() || window.isFullScreen())
        return false;
    const QRect available = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (available.contains(frame))
        return false;
    const QSize frameExtra = frame.size() - window.size();
    const QSize client =
        window.size().boundedTo(available.size() - frameExtra).expandedTo(window.minimumSize());
    if (client != window.size())
        window.resize(client);
    const QSize frameSize = client + frameExtra;
    // move() places the frame's top left corner.
    const int x = std::clamp(frame.x(), available.left(),
                             std::max(available.left(), available.right() + 1 - frameSize.width()));
    const int y =
        std::clamp(frame.y(), available.top(),
                   std::max(available.top(), available.bottom() + 1 - frameSize.height()));
    window.move(x, y);
    return true;
}
