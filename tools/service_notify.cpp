#include "tools/service_notify.h"

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// $WATCHDOG_USEC when it is meant for this process, else 0.
long long WatchdogMicroseconds()
{
#ifdef Q_OS_LINUX
    const QByteArray pid = qgetenv("WATCHDOG_PID");
    if (!pid.isEmpty() && pid.toLongLong() != static_cast<long long>(::getpid()))
        return 0;
#endif
    bool bNumber = false;
    const long long nMicroseconds = qgetenv("WATCHDOG_USEC").toLongLong(&bNumber);
    return bNumber && nMicroseconds > 0 ? nMicroseconds : 0;
}

} // namespace

CServiceNotify::CServiceNotify()
{
    if (!Send("READY=1"))
        return;
    if (const long long nMicroseconds = WatchdogMicroseconds(); nMicroseconds > 0) {
        // Half the interval, as the manager asks, and at least every millisecond's tick.
        const long long nMs = std::max(1LL, nMicroseconds / 2000);
        m_watchdog.setInterval(static_cast<int>(std::min<long long>(nMs, 24LL * 3600 * 1000)));
        QObject::connect(&m_watchdog, &QTimer::timeout, [] { Send("WATCHDOG=1"); });
        m_watchdog.start();
    }
}

CServiceNotify::~CServiceNotify()
{
    Send("STOPPING=1");
}

bool CServiceNotify::Send(const std::string& strState)
{
#ifdef Q_OS_LINUX
    const QByteArray path = qgetenv("NOTIFY_SOCKET");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Room for the name; an abstract name ("@...") has no closing zero.
    if (path.size() < 2 || static_cast<std::size_t>(path.size()) >= sizeof(address.sun_path) ||
        (path[0] != '/' && path[0] != '@'))
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    if (path[0] == '@')
        address.sun_path[0] = '\0';
    const int nSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (nSocket < 0)
        return false;
    const auto nLength = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) +
                                                static_cast<std::size_t>(path.size()));
    const bool bSent = ::sendto(nSocket, strState.data(), strState.size(), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&address),
                                nLength) == static_cast<ssize_t>(strState.size());
    ::close(nSocket);
    return bSent;
#else
    (void)strState;
    return false;
#endif
}
