// The event loop's side of a generator session (device/generator_session.h) for quarvexctl and
// serve: the serial transport's "bytes have arrived" and a 1 ms timer feed the session's pump,
// which never blocks. quarvexctl waits in RunUntilIdle; serve runs its own event loop and the
// pump works beside its sockets, so no client waits while a transfer runs.
#pragma once

#include "device/generator_session.h"

#include <QObject>
#include <QTimer>

#include <functional>

class CSessionPump
{
public:
    // The session must outlive the pump.
    explicit CSessionPump(CGeneratorSession& session);
    ~CSessionPump();
    CSessionPump(const CSessionPump&) = delete;
    CSessionPump& operator=(const CSessionPump&) = delete;

    // Called after every turn of the pump: a reply may have ended an action.
    void SetAfterPump(std::function<void()> fnAfter) { m_fnAfter = std::move(fnAfter); }

    // Something was started on the session: the timer runs until it is idle again.
    void Kick();

    // Pumps until the session is idle (true) or fnStop says so (false), looked at on every
    // turn; for a program with nothing else to do.
    bool RunUntilIdle(const std::function<bool()>& fnStop);

private:
    void AfterPump();

    CGeneratorSession& m_session;
    QObject m_context;
    QTimer m_timer;
    std::function<void()> m_fnAfter;
    std::function<void()> m_fnQuitCheck; // of a RunUntilIdle under way
};
