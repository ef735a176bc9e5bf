#include "tools/interrupt_guard.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_nInterrupted = 0;

extern "C" void OnInterrupt(int)
{
    g_nInterrupted = 1;
}

} // namespace

CInterruptGuard::CInterruptGuard()
{
    g_nInterrupted = 0;
    m_pfnPrevious = std::signal(SIGINT, OnInterrupt);
}

CInterruptGuard::~CInterruptGuard()
{
    std::signal(SIGINT, m_pfnPrevious == SIG_ERR ? SIG_DFL : m_pfnPrevious);
}

bool CInterruptGuard::Requested()
{
    return g_nInterrupted != 0;
}
