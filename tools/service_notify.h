// The service manager's readiness and watchdog protocol (systemd's sd_notify), spoken without
// its library: one datagram per state on the AF_UNIX socket named by $NOTIFY_SOCKET. The unit
// packaging/quarvex-scpi@.service is Type=notify with WatchdogSec=, so systemd knows when the
// server listens and restarts it when its event loop stops turning. Without $NOTIFY_SOCKET (run
// by hand) nothing is sent.
#pragma once

#include <QTimer>

#include <string>

class CServiceNotify
{
public:
    // Says "READY=1" (the server listens) and, when the manager asks for a watchdog
    // ($WATCHDOG_USEC, for this process when $WATCHDOG_PID names one), says "WATCHDOG=1" at half
    // its interval from the event loop the caller then runs.
    CServiceNotify();
    // Says "STOPPING=1".
    ~CServiceNotify();
    CServiceNotify(const CServiceNotify&) = delete;
    CServiceNotify& operator=(const CServiceNotify&) = delete;

    // The watchdog's interval in ms, 0 when none was asked for.
    int WatchdogIntervalMs() const { return m_watchdog.isActive() ? m_watchdog.interval() : 0; }

    // One state datagram to $NOTIFY_SOCKET (a path, or "@name" in the abstract namespace);
    // false when there is none or it cannot be reached.
    static bool Send(const std::string& strState);

private:
    QTimer m_watchdog;
};
