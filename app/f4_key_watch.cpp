#include "app/f4_key_watch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>

#include <algorithm>
#include <memory>

namespace {

// The window a release waits in is at least this long, so that a repeat's press that the
// system delivers a little late still finds its release; an operator cannot notice 50 ms.
constexpr qint64 kMinimumRepeatWindowMs = 50;

CF4KeyWatch::Clock SteadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}

// The interval between two repeats of a held key, as the platform reports its repeat rate.
qint64 RepeatWindowMs()
{
    int nRate = 0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
        nRate = QGuiApplication::styleHints()->keyboardAutoRepeatRate();
    const qint64 nInterval = nRate > 0 ? (1000 + nRate - 1) / nRate : 0;
    return std::max(nInterval, kMinimumRepeatWindowMs);
}

} // namespace

CF4KeyWatch::CF4KeyWatch(QObject* parent, Clock clock)
    : QObject(parent), m_clock(clock ? std::move(clock) : SteadyClock()),
      m_nRepeatWindowMs(::RepeatWindowMs())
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
    SettleRelease();
    const bool bDown = m_bHeld || m_bPressed;
    m_bPressed = false;
    return bDown;
}

void CF4KeyWatch::ForgetPress()
{
    m_bPressed = false;
    if (m_bReleasePending) {
        m_bReleasePending = false;
        m_bHeld = false;
    }
}

// A release that no press followed within the window was a real one.
void CF4KeyWatch::SettleRelease()
{
    if (m_bReleasePending && m_clock() - m_nReleaseAt > m_nRepeatWindowMs) {
        m_bReleasePending = false;
        m_bHeld = false;
    }
}

void CF4KeyWatch::OnPress(quint64 nStamp)
{
    // The second half of a repeat's release/press pair: the key never came up. Events made
    // up by software may carry no time stamp at all; a stamp of 0 matches nothing.
    const bool bSameStamp = nStamp != 0 && nStamp == m_nReleaseStamp;
    if (m_bReleasePending && (bSameStamp || m_clock() - m_nReleaseAt <= m_nRepeatWindowMs)) {
        m_bReleasePending = false;
        return;
    }
    SettleRelease();
    if (!m_bHeld)
        m_bPressed = true;
    m_bHeld = true;
}

void CF4KeyWatch::OnRelease(quint64 nStamp)
{
    if (!m_bHeld)
        return;
    m_bReleasePending = true;
    m_nReleaseAt = m_clock();
    m_nReleaseStamp = nStamp;
}

bool CF4KeyWatch::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F4 || key->isAutoRepeat())
            break;
        if (event->type() == QEvent::KeyPress)
            OnPress(key->timestamp());
        else
            OnRelease(key->timestamp());
        break;
    }
    case QEvent::ApplicationDeactivate:
        // A release made in another program's window never reaches this one: the key counts
        // as released when the program loses the keyboard.
        m_bHeld = false;
        m_bReleasePending = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
