#include "tools/interrupt_guard.h"

#include <csignal>
#include <iterator>

namespace {

volatile std::sig_atomic_t g_nSignal = 0;

// The signals that end a command run from a terminal or a service manager. Windows knows
// neither SIGHUP nor, for console programs, SIGTERM delivered from outside.
constexpr int kSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
};

extern "C" void OnSignal(int nSignal)
{
    g_nSignal = nSignal;
}

} // namespace

CInterruptGuard::CInterruptGuard()
{
    g_nSignal = 0;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        m_apfnPrevious[i] = std::signal(kSignals[i], OnSignal);
}

CInterruptGuard::~CInterruptGuard()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        std::signal(kSignals[i], m_apfnPrevious[i] == SIG_ERR ? SIG_DFL : m_apfnPrevious[i]);
}

bool CInterruptGuard::Requested()
{
    return g_nSignal != 0;
}

int CInterruptGuard::ExitStatus()
{
    return 128 + g_nSignal;
}
