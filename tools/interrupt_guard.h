// Ctrl-C while a device command runs. The signal handler only sets a flag; the command's loop
// looks at it between steps and stops cleanly itself: port closed, no export file left behind.
#pragma once

class CInterruptGuard
{
public:
    CInterruptGuard();  // catches SIGINT from now on
    ~CInterruptGuard(); // the handler that was there before comes back
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;

    static bool Requested();

private:
    void (*m_pfnPrevious)(int) = nullptr;
};
