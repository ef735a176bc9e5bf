#include "app/f4_key_watch.h"

#include <QCoreApplication>
#include <QKeyEvent>

CF4KeyWatch::CF4KeyWatch(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

CF4KeyWatch::~CF4KeyWatch()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

bool CF4KeyWatch::TakeIsDown()
{
    const bool bDown = m_bHeld || m_bPressed;
    m_bPressed = false;
    return bDown;
}

bool CF4KeyWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F4 && !key->isAutoRepeat()) {
            m_bHeld = event->type() == QEvent::KeyPress;
            m_bPressed = m_bPressed || m_bHeld;
        }
        break;
    }
    case QEvent::ApplicationDeactivate:
        // A release made in another program's window never reaches this one: the key counts
        // as released when the program loses the keyboard.
        m_bHeld = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
