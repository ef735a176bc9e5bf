#include "tools/scpi_connection.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// A peer that has gone without a word (a powered-off PC, a pulled cable) is found after about
// two minutes of silence instead of the system's two hours, so its place is freed.
constexpr int kKeepAliveIdleSeconds = 60;
constexpr int kKeepAliveIntervalSeconds = 10;
constexpr int kKeepAliveProbes = 6;
// One send call at most (Winsock takes an int).
constexpr std::size_t kMostSent = 1024 * 1024;

// The few calls that differ between Winsock and POSIX sockets.
#ifdef Q_OS_WIN
using SocketHandle = SOCKET;
constexpr int kNoSignal = 0; // Winsock raises no signal on a closed connection
bool WouldBlock()
{
    return WSAGetLastError() == WSAEWOULDBLOCK;
}
void SetNonBlocking(SocketHandle nSocket)
{
    u_long nOn = 1;
    ::ioctlsocket(nSocket, FIONBIO, &nOn);
}
int WaitingBytes(SocketHandle nSocket)
{
    u_long nWaiting = 0;
    return ::ioctlsocket(nSocket, FIONREAD, &nWaiting) == 0 ? static_cast<int>(nWaiting) : 0;
}
int PollOne(pollfd* pWaitFor, int nMs)
{
    return ::WSAPoll(pWaitFor, 1, nMs);
}
void CloseSocket(SocketHandle nSocket)
{
    ::closesocket(nSocket);
}
#else
using SocketHandle = int;
constexpr int kNoSignal = MSG_NOSIGNAL;
bool WouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}
void SetNonBlocking(SocketHandle nSocket)
{
    ::fcntl(nSocket, F_SETFL, ::fcntl(nSocket, F_GETFL) | O_NONBLOCK);
}
int WaitingBytes(SocketHandle nSocket)
{
    int nWaiting = 0;
    return ::ioctl(nSocket, FIONREAD, &nWaiting) == 0 ? nWaiting : 0;
}
int PollOne(pollfd* pWaitFor, int nMs)
{
    return ::poll(pWaitFor, 1, nMs);
}
void CloseSocket(SocketHandle nSocket)
{
    ::close(nSocket);
}
#endif

SocketHandle Handle(qintptr nDescriptor)
{
    return static_cast<SocketHandle>(nDescriptor);
}

void SetOption(qintptr nDescriptor, int nLevel, int nOption, int nValue)
{
    // A refused option leaves the connection usable as it was: nothing to tell the client.
    (void)::setsockopt(Handle(nDescriptor), nLevel, nOption, reinterpret_cast<const char*>(&nValue),
                       sizeof nValue);
}

QString PeerOf(qintptr nDescriptor)
{
    sockaddr_storage address{};
    socklen_t nLength = sizeof address;
    if (::getpeername(Handle(nDescriptor), reinterpret_cast<sockaddr*>(&address), &nLength) != 0)
        return QStringLiteral("an unknown peer");
    QHostAddress peer(reinterpret_cast<const sockaddr*>(&address));
    if (peer.protocol() == QAbstractSocket::IPv6Protocol) {
        bool bIsV4 = false;
        const QHostAddress v4(peer.toIPv4Address(&bIsV4));
        if (bIsV4)
            peer = v4;
    }
    return peer.toString();
}

} // namespace

CScpiConnection::CScpiConnection(qintptr nDescriptor)
    : m_nDescriptor(nDescriptor), m_strPeer(PeerOf(nDescriptor))
{
    SetNonBlocking(Handle(m_nDescriptor));
    SetSocketOptions();
    m_pReadNotifier = std::make_unique<QSocketNotifier>(nDescriptor, QSocketNotifier::Read);
    m_pWriteNotifier = std::make_unique<QSocketNotifier>(nDescriptor, QSocketNotifier::Write);
    m_pWriteNotifier->setEnabled(false);
    QObject::connect(m_pReadNotifier.get(), &QSocketNotifier::activated, &m_context, [this] {
        if (m_fnReadable)
            m_fnReadable();
    });
    QObject::connect(m_pWriteNotifier.get(), &QSocketNotifier::activated, &m_context, [this] {
        Flush();
        if (m_fnWritten) // also when the client turned out gone, so that it is forgotten
            m_fnWritten();
    });
}

CScpiConnection::~CScpiConnection()
{
    Close();
}

// Keepalive on every connection; no Nagle delay on the answers, which are whole lines.
void CScpiConnection::SetSocketOptions()
{
    SetOption(m_nDescriptor, SOL_SOCKET, SO_KEEPALIVE, 1);
#if defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL) && defined(TCP_KEEPCNT)
    SetOption(m_nDescriptor, IPPROTO_TCP, TCP_KEEPIDLE, kKeepAliveIdleSeconds);
    SetOption(m_nDescriptor, IPPROTO_TCP, TCP_KEEPINTVL, kKeepAliveIntervalSeconds);
    SetOption(m_nDescriptor, IPPROTO_TCP, TCP_KEEPCNT, kKeepAliveProbes);
#endif
    SetOption(m_nDescriptor, IPPROTO_TCP, TCP_NODELAY, 1);
}

// A command that answers nothing sends nothing the acknowledgement could ride on: delayed, it
// holds the client's next message (its Nagle waits for it) for up to 40 ms. The system turns
// this off again by itself, so it is set after every read.
void CScpiConnection::AcknowledgeAtOnce()
{
#ifdef TCP_QUICKACK
    SetOption(m_nDescriptor, IPPROTO_TCP, TCP_QUICKACK, 1);
#endif
}

void CScpiConnection::SetHandlers(std::function<void()> fnReadable, std::function<void()> fnWritten)
{
    m_fnReadable = std::move(fnReadable);
    m_fnWritten = std::move(fnWritten);
}

void CScpiConnection::PauseReading(bool bPause)
{
    m_bReadingPaused = bPause;
    if (m_pReadNotifier && !m_bInputEnded && !IsGone())
        m_pReadNotifier->setEnabled(!bPause);
}

CScpiConnection::ReadResult CScpiConnection::Read(std::string& strInto, std::size_t nMost)
{
    if (IsGone())
        return ReadResult::failed;
    if (m_bInputEnded)
        return ReadResult::ended;
    const std::size_t nBefore = strInto.size();
    strInto.resize(nBefore + nMost);
    const auto nRead =
        ::recv(Handle(m_nDescriptor), strInto.data() + nBefore, static_cast<int>(nMost), 0);
    strInto.resize(nBefore + static_cast<std::size_t>(nRead > 0 ? nRead : 0));
    if (nRead > 0) {
        AcknowledgeAtOnce();
        return ReadResult::data;
    }
    if (nRead == 0) {
        m_bInputEnded = true;
        m_pReadNotifier->setEnabled(false);
        return ReadResult::ended;
    }
    if (WouldBlock())
        return ReadResult::nothing;
    m_bFailed = true;
    Close();
    return ReadResult::failed;
}

std::size_t CScpiConnection::Waiting() const
{
    const int nWaiting = IsGone() ? 0 : WaitingBytes(Handle(m_nDescriptor));
    return nWaiting > 0 ? static_cast<std::size_t>(nWaiting) : 0;
}

void CScpiConnection::Write(std::string_view bytes)
{
    if (IsGone() || bytes.empty())
        return;
    if (m_nOutSent == m_strOut.size()) {
        m_strOut.clear();
        m_nOutSent = 0;
    }
    m_strOut.append(bytes);
    Flush();
}

void CScpiConnection::Flush()
{
    while (!IsGone() && m_nOutSent < m_strOut.size()) {
        const auto nSent =
            ::send(Handle(m_nDescriptor), m_strOut.data() + m_nOutSent,
                   static_cast<int>(std::min<std::size_t>(m_strOut.size() - m_nOutSent, kMostSent)),
                   kNoSignal);
        if (nSent > 0) {
            m_nOutSent += static_cast<std::size_t>(nSent);
            continue;
        }
        if (nSent < 0 && WouldBlock()) {
            m_pWriteNotifier->setEnabled(true);
            DropSent();
            return;
        }
        m_bFailed = true; // the client is gone: nobody takes the rest
        Close();
        return;
    }
    if (m_pWriteNotifier)
        m_pWriteNotifier->setEnabled(false);
    DropSent();
}

void CScpiConnection::FlushWithin(int nMs)
{
    QDeadlineTimer deadline(nMs);
    while (!IsGone() && Unsent() > 0 && !deadline.hasExpired()) {
        pollfd waitFor{Handle(m_nDescriptor), POLLOUT, 0};
        PollOne(&waitFor, static_cast<int>(deadline.remainingTime()));
        Flush();
    }
}

// What was sent no longer takes memory, also while the client takes the rest slowly.
void CScpiConnection::DropSent()
{
    if (m_nOutSent == m_strOut.size()) {
        std::string().swap(m_strOut);
        m_nOutSent = 0;
    } else if (m_nOutSent > m_strOut.size() / 2) {
        m_strOut.erase(0, m_nOutSent);
        m_strOut.shrink_to_fit();
        m_nOutSent = 0;
    }
}

// Called also from within a notifier's own signal: the notifiers are deleted once it returns.
void CScpiConnection::Close()
{
    if (m_nDescriptor < 0)
        return;
    for (std::unique_ptr<QSocketNotifier>* ppNotifier : {&m_pReadNotifier, &m_pWriteNotifier}) {
        (*ppNotifier)->setEnabled(false);
        ppNotifier->release()->deleteLater();
    }
    CloseSocket(Handle(m_nDescriptor));
    m_nDescriptor = -1;
    std::string().swap(m_strOut);
    m_nOutSent = 0;
}
