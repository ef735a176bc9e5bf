#include "tools/session_pump.h"

#include <QEventLoop>

namespace {

constexpr int kTickMs = 1;

} // namespace

CSessionPump::CSessionPump(CGeneratorSession& session) : m_session(session)
{
    m_timer.setInterval(kTickMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
        m_session.OnTimer();
        AfterPump();
    });
    m_session.Master().Transport().SetBytesArrivedHandler([this] {
        m_session.OnBytesArrived();
        AfterPump();
    });
}

CSessionPump::~CSessionPump()
{
    m_session.Master().Transport().SetBytesArrivedHandler({});
}

void CSessionPump::Kick()
{
    if (!m_timer.isActive())
        m_timer.start();
}

// An idle session needs no timer (an idle server would otherwise wake a thousand times a
// second); the next start kicks it again.
void CSessionPump::AfterPump()
{
    if (!m_session.IsBusy())
        m_timer.stop();
    if (m_fnAfter)
        m_fnAfter();
    if (m_fnQuitCheck)
        m_fnQuitCheck();
}

bool CSessionPump::RunUntilIdle(const std::function<bool()>& fnStop)
{
    if (!m_session.IsBusy())
        return true;
    if (fnStop())
        return false;
    QEventLoop loop;
    bool bStopped = false;
    m_fnQuitCheck = [&] {
        if (fnStop())
            bStopped = true;
        if (bStopped || !m_session.IsBusy())
            loop.quit();
    };
    // A signal arrives between turns of the pump; an idle session still wakes to look.
    QTimer stopCheck;
    QObject::connect(&stopCheck, &QTimer::timeout, &m_context, [&] { m_fnQuitCheck(); });
    stopCheck.start(10);
    Kick();
    loop.exec();
    m_fnQuitCheck = nullptr;
    return !bStopped;
}
