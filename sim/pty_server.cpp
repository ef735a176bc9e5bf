/*
 * Serves the virtual generator through a pseudo-terminal master in a single loop. Each pass writes
 * the bytes the generator has made due, waits on the master and a wake-up pipe, and hands incoming
 * bytes to the generator with a microsecond timestamp. On a fixed period the loop also calls an
 * idle handler. All times come from a steady clock started when the server is built, so the
 * generator's due times and NowUs share one origin. Open must succeed before Start or Serve, and
 * RequestStop and SendRaw write to the wake pipe so that a sleeping loop notices them.
 */
#include "sim/pty_server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool SetFlags(int nFd, int nStatusFlags)
{
    // Adds the status flags to those already set and also marks the descriptor close-on-exec;
    // fails if any of the three fcntl calls fails.
    int nOld = fcntl(nFd, F_GETFL);
    return nOld >= 0 && fcntl(nFd, F_SETFL, nOld | nStatusFlags) == 0 &&
           fcntl(nFd, F_SETFD, FD_CLOEXEC) == 0;
}

void CloseFd(int& nFd)
{
    // Resetting to -1 makes a second close of the same member do nothing.
    if (nFd >= 0)
        ::close(nFd);
    nFd = -1;
}

} // namespace

CPtyServer::CPtyServer(CVirtualGenerator& generator) : m_generator(generator) {}

CPtyServer::~CPtyServer()
{
    Close();
    // The wake pipe outlives Close, so a reopened port reuses it; only the destructor closes it.
    CloseFd(m_anWakePipe[0]);
    CloseFd(m_anWakePipe[1]);
}

bool CPtyServer::Open(std::string& strError)
{
    // Close first stops any serving thread and drops the old port, so Open may be called again on
    // the same object.
    Close();
    auto fail = [&](const char* szWhat) {
        strError = std::string(szWhat) + ": " + std::strerror(errno);
        CloseFd(m_nSlaveFd);
        CloseFd(m_nMasterFd);
        return false;
    };
    // The pipe is created once, with both ends nonblocking, so Wake never blocks inside a signal
    // handler and draining the read end stops when it is empty.
    if (m_anWakePipe[0] < 0 &&
        (::pipe(m_anWakePipe) != 0 || !SetFlags(m_anWakePipe[0], O_NONBLOCK) ||
         !SetFlags(m_anWakePipe[1], O_NONBLOCK)))
        return fail("pipe");
    m_nMasterFd = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_nMasterFd < 0)
        return fail("posix_openpt");
    if (grantpt(m_nMasterFd) != 0 || unlockpt(m_nMasterFd) != 0)
        return fail("grantpt");
    const char* szSlave = ptsname(m_nMasterFd);
    if (!szSlave)
        return fail("ptsname");
    m_strSlavePath = szSlave;
    if (!SetFlags(m_nMasterFd, O_NONBLOCK))
        return fail("fcntl");
    // The server holds the slave open itself, so the line stays up between clients.
    m_nSlaveFd = ::open(m_strSlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_nSlaveFd < 0)
        return fail(m_strSlavePath.c_str());
    // Raw: no echo, no line editing, no CR/LF translation; the frames pass byte for byte.
    termios settings{};
    if (tcgetattr(m_nSlaveFd, &settings) != 0)
        return fail("tcgetattr");
    cfmakeraw(&settings);
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    if (tcsetattr(m_nSlaveFd, TCSANOW, &settings) != 0)
        return fail("tcsetattr");
    // Drops bytes meant for an earlier client and resets the generator's line, so a reopened port
    // starts with no half-received frame.
    m_arUnsent.clear();
    m_generator.ResetLine();
    return true;
}

std::uint64_t CPtyServer::NowUs() const
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - m_start)
                                          .count());
}

bool CPtyServer::Start()
{
    // Refuses while the port is closed or a serving thread already runs.
    if (!IsOpen() || m_thread.joinable())
        return false;
    m_bStop = false;
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void CPtyServer::RequestStop() noexcept
{
    // The flag is set before the wake byte is written, so the loop sees it as soon as the wait
    // returns.
    m_bStop = true;
    Wake();
}

void CPtyServer::Wake() noexcept
{
    if (m_anWakePipe[1] >= 0) {
        char ch = 1;
        [[maybe_unused]] auto n = ::write(m_anWakePipe[1], &ch, 1);
    }
}

void CPtyServer::Stop()
{
    if (!m_thread.joinable())
        return;
    RequestStop();
    m_thread.join();
    // Cleared after the join, so a later Serve in the calling thread does not stop at once.
    m_bStop = false;
}

void CPtyServer::Close()
{
    Stop();
    CloseFd(m_nSlaveFd);
    CloseFd(m_nMasterFd);
}

void CPtyServer::SendRaw(const std::string& strBytes)
{
    m_generator.SendRaw(strBytes, NowUs());
    Wake();
}

void CPtyServer::SetIdleHandler(std::function<void()> fnIdle, int nPeriodMs)
{
    m_fnIdle = std::move(fnIdle);
    m_nIdlePeriodMs = std::max(1, nPeriodMs);
}

void CPtyServer::WriteDue()
{
    m_generator.TakeDue(NowUs(), m_arUnsent);
    while (!m_arUnsent.empty()) {
        // Writes as much as the nonblocking master accepts and erases only what went out: 40 of
        // 100 bytes leaves 60 to retry on a later pass.
        ssize_t n = ::write(m_nMasterFd, m_arUnsent.data(), m_arUnsent.size());
        if (n <= 0)
            return; // the client is not reading: keep the rest for later
        m_arUnsent.erase(m_arUnsent.begin(), m_arUnsent.begin() + n);
    }
}

void CPtyServer::ReadRequests()
{
    std::uint8_t abyBuffer[4096];
    for (;;) {
        // Reads until the nonblocking master has nothing left, stamping each chunk with the time
        // it arrived.
        ssize_t n = ::read(m_nMasterFd, abyBuffer, sizeof abyBuffer);
        if (n <= 0)
            return;
        m_generator.Receive(abyBuffer, static_cast<std::size_t>(n), NowUs());
    }
}

std::uint64_t CPtyServer::PollTimeoutUs() const
{
    std::uint64_t nIdleUs = 1000ull * static_cast<std::uint64_t>(m_nIdlePeriodMs);
    std::uint64_t nDue = m_generator.NextDueUs();
    // While bytes are stuck, the loop looks again after 1 ms instead of sleeping until the next
    // due time.
    if (!m_arUnsent.empty())
        return 1000; // the client is slow to read: look again soon
    if (nDue == CVirtualGenerator::kNever)
        return nIdleUs;
    std::uint64_t nNow = NowUs();
    // Otherwise it sleeps until the next due byte, capped by the idle period: a byte due 30 ms
    // ahead with a 100 ms period waits 30 ms, and an overdue byte waits 0.
    return nDue <= nNow ? 0 : std::min(nDue - nNow, nIdleUs);
}

// Waits for the port or the wake-up pipe. Linux waits to the microsecond, so that a paced line
// keeps its byte times; elsewhere to the next millisecond.
int CPtyServer::WaitForEvents(pollfd* pFds, std::uint64_t nTimeoutUs)
{
#ifdef __linux__
    // Splits the wait into seconds and nanoseconds: 1,250,000 µs becomes 1 s and 250,000,000 ns.
    timespec timeout{static_cast<time_t>(nTimeoutUs / 1000000),
                     static_cast<long>(nTimeoutUs % 1000000 * 1000)};
    return ::ppoll(pFds, 2, &timeout, nullptr);
#else
    // Rounds up, so the wait never ends before the due time: 1,500 µs waits 2 ms.
    return ::poll(pFds, 2, static_cast<int>((nTimeoutUs + 999) / 1000));
#endif
}

bool CPtyServer::Serve()
{
    auto lastIdle = std::chrono::steady_clock::now();
    while (!m_bStop && IsOpen()) {
        // Sends what is already due before sleeping, so a reply made in the previous pass does not
        // wait another timeout.
        WriteDue();
        pollfd afd[2] = {{m_nMasterFd, POLLIN, 0}, {m_anWakePipe[0], POLLIN, 0}};
        // POLLOUT is asked for only while bytes are stuck, because a writable master would
        // otherwise end every wait at once.
        if (!m_arUnsent.empty())
            afd[0].events |= POLLOUT;
        // A signal that interrupts the wait is not an error; the loop tests m_bStop again.
        if (WaitForEvents(afd, PollTimeoutUs()) < 0 && errno != EINTR)
            return false;
        if (afd[1].revents & POLLIN) {
            char abyDrain[64];
            // Drains every wake byte, so earlier wakes do not keep ending the wait.
            while (::read(m_anWakePipe[0], abyDrain, sizeof abyDrain) > 0) {
            }
        }
        if (afd[0].revents & POLLIN)
            ReadRequests();
        // POLLNVAL means the master descriptor is no longer valid, so serving ends with failure.
        if (afd[0].revents & POLLNVAL)
            return false;
        auto now = std::chrono::steady_clock::now();
        // The idle handler runs at most once per period, measured from its last call, whether or
        // not the wait timed out.
        if (m_fnIdle && now - lastIdle >= std::chrono::milliseconds(m_nIdlePeriodMs)) {
            lastIdle = now;
            m_fnIdle();
        }
    }
    return true;
}
