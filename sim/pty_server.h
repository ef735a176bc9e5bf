// Serves a virtual generator on a pseudo-terminal, so that the program, the command-line tool
// and the device tests reach it through a real serial port (POSIX only). Runs in a background
// thread (Start) or in the calling thread (Serve). The server holds the slave side open itself,
// so clients may come and go; Close() takes the port away as an unplugged adapter would.
#pragma once

#ifndef _WIN32

#include "sim/virtual_generator.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class CPtyServer
{
public:
    explicit CPtyServer(CVirtualGenerator& generator);
    ~CPtyServer();
    CPtyServer(const CPtyServer&) = delete;
    CPtyServer& operator=(const CPtyServer&) = delete;

    // Creates the pseudo-terminal and puts its slave side in raw mode.
    bool Open(std::string& strError);
    // The path clients open, such as /dev/pts/3.
    const std::string& SlavePath() const { return m_strSlavePath; }
    bool IsOpen() const { return m_nMasterFd >= 0; }

    bool Start();
    // Serves until RequestStop; returns false when the pseudo-terminal failed.
    bool Serve();
    // Safe from a signal handler: only sets a flag and writes one byte to a pipe.
    void RequestStop() noexcept;
    // Stops the background thread, if any, and waits for it.
    void Stop();
    // Stops serving and closes the pseudo-terminal: clients see the port vanish.
    void Close();

    // Queues bytes for the client as if the generator had sent them (garbage, hand-made frames).
    void SendRaw(const std::string& strBytes);

    // Called from the serving thread about every nPeriodMs (the simulator saves its state here).
    void SetIdleHandler(std::function<void()> fnIdle, int nPeriodMs);

private:
    std::uint64_t NowUs() const;
    void Wake() noexcept;
    void WriteDue();
    void ReadRequests();
    std::uint64_t PollTimeoutUs() const;
    static int WaitForEvents(struct pollfd* pFds, std::uint64_t nTimeoutUs);

    CVirtualGenerator& m_generator;
    int m_nMasterFd = -1;
    int m_nSlaveFd = -1; // held so that the line stays up between clients
    int m_anWakePipe[2] = {-1, -1};
    std::string m_strSlavePath;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
    std::vector<std::uint8_t> m_arUnsent;
    std::function<void()> m_fnIdle;
    int m_nIdlePeriodMs = 100;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

#endif
