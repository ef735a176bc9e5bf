// Standard output as a reader that has gone leaves it (`| head -c 10` once head has its bytes,
// `| true`): a pipe whose reading end is closed before the program starts, so its every write
// fails with EPIPE, whatever the timing. The signal's disposition is reset in the child, as a
// shell leaves it, so a program that does not guard against SIGPIPE dies of it here too.
#pragma once

#include <QProcess>

#include <csignal>
#include <unistd.h>

class CClosedPipe
{
public:
    CClosedPipe()
    {
        int anEnds[2];
        if (::pipe(anEnds) == 0) {
            ::close(anEnds[0]);
            m_nWriteEnd = anEnds[1];
        }
    }
    ~CClosedPipe()
    {
        if (m_nWriteEnd >= 0)
            ::close(m_nWriteEnd);
    }
    CClosedPipe(const CClosedPipe&) = delete;
    CClosedPipe& operator=(const CClosedPipe&) = delete;

    bool IsValid() const { return m_nWriteEnd >= 0; }

    // Makes it the standard output of the process's next start.
    void BecomeStandardOutputOf(QProcess& process) const
    {
        const int nWriteEnd = m_nWriteEnd;
        process.setChildProcessModifier([nWriteEnd] {
            std::signal(SIGPIPE, SIG_DFL);
            ::dup2(nWriteEnd, STDOUT_FILENO);
        });
    }

private:
    int m_nWriteEnd = -1;
};
