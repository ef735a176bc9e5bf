// Ctrl-C, SIGTERM and SIGHUP while quarvexctl runs. The signal handler only notes the signal;
// the command's loop looks at it between steps and stops cleanly itself: port closed, no
// temporary or half-written file left behind. The program then exits with 128 + the signal,
// as a shell reports a program that the signal ended.
#pragma once

class CInterruptGuard
{
public:
    CInterruptGuard();  // catches the signals from now on
    ~CInterruptGuard(); // the handlers that were there before come back
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;

    static bool Requested();
    // 128 + the signal that arrived: 130 for Ctrl-C, 143 for SIGTERM, 129 for SIGHUP.
    static int ExitStatus();

private:
    using Handler = void (*)(int);
    Handler m_apfnPrevious[3] = {}; // SIGINT, SIGTERM, SIGHUP
};
