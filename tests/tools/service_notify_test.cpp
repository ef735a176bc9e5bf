// quarvexctl serve as systemd runs it (Type=notify, WatchdogSec=): the datagrams it sends to
// $NOTIFY_SOCKET, read from a socket of the test's own. The server needs no generator to listen.
#include "tools/service_notify.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

namespace {

constexpr int kDeadlineMs = 60000;

// A datagram socket bound to a path, as the service manager's.
class CNotifySocket
{
public:
    explicit CNotifySocket(const std::string& strPath) : m_strPath(strPath)
    {
        m_nSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, strPath.c_str(), sizeof(address.sun_path) - 1);
        m_bBound = m_nSocket >= 0 && ::bind(m_nSocket, reinterpret_cast<const sockaddr*>(&address),
                                            sizeof(address)) == 0;
    }
    ~CNotifySocket()
    {
        if (m_nSocket >= 0)
            ::close(m_nSocket);
    }
    CNotifySocket(const CNotifySocket&) = delete;
    CNotifySocket& operator=(const CNotifySocket&) = delete;

    bool IsBound() const { return m_bBound; }

    // The next datagram, empty when none comes before the deadline.
    std::string Next(int nTimeoutMs = kDeadlineMs)
    {
        pollfd entry{m_nSocket, POLLIN, 0};
        if (::poll(&entry, 1, nTimeoutMs) != 1)
            return {};
        char buffer[256];
        const ssize_t nRead = ::recv(m_nSocket, buffer, sizeof(buffer), 0);
        return nRead > 0 ? std::string(buffer, static_cast<std::size_t>(nRead)) : std::string();
    }

private:
    std::string m_strPath;
    int m_nSocket = -1;
    bool m_bBound = false;
};

} // namespace

TEST(ServiceNotify, WithoutANotifySocketNothingIsSent)
{
    qunsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(CServiceNotify::Send("READY=1"));
    for (const char* pszPath : {"relative/path", "@", "/"}) {
        qputenv("NOTIFY_SOCKET", pszPath);
        EXPECT_FALSE(CServiceNotify::Send("READY=1")) << pszPath;
    }
    qunsetenv("NOTIFY_SOCKET");
}

TEST(ServiceNotify, ServeSaysReadyFeedsTheWatchdogAndSaysStopping)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string strPath = dir.filePath("notify").toStdString();
    CNotifySocket manager(strPath);
    ASSERT_TRUE(manager.IsBound());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir.path());
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    environment.insert("NOTIFY_SOCKET", QString::fromStdString(strPath));
    environment.insert("WATCHDOG_USEC", "100000");
    QProcess server;
    server.setProcessEnvironment(environment);
    server.start(QUARVEXCTL_PATH,
                 {"--port", dir.filePath("no-generator"), "serve", "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(server.waitForReadyRead(kDeadlineMs));
    EXPECT_TRUE(server.readLine().startsWith("quarvexctl serve: listening on "));
    EXPECT_EQ(manager.Next(), "READY=1");
    EXPECT_EQ(manager.Next(), "WATCHDOG=1");
    EXPECT_EQ(manager.Next(), "WATCHDOG=1") << "fed again and again while the loop turns";

    server.terminate();
    ASSERT_TRUE(server.waitForFinished(kDeadlineMs));
    std::string strLast;
    for (std::string strState = manager.Next(); !strState.empty(); strState = manager.Next(0))
        strLast = strState;
    EXPECT_EQ(strLast, "STOPPING=1");
    EXPECT_EQ(server.exitCode(), 128 + SIGTERM);
}
