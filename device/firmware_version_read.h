// The one read that asks the generator for its firmware version: the eight registers from
// 0x0000, of which the last holds the major version in its high byte and the minor version in
// its low byte. Resent every 1000 ms while unanswered; the About box sets no limit, the
// command-line tool gives up after five attempts.
#pragma once

#include "link/modbus_master.h"

#include <cstdint>
#include <string>

class CFirmwareVersionRead
{
public:
    static constexpr int kReplyTimeoutMs = 1000;

    // nAttemptLimit 0: no limit. The master must outlive the read.
    explicit CFirmwareVersionRead(CModBusMaster& modbus, int nAttemptLimit = 0);

    // One tick's work after the master has polled: send the read, or look for its reply and
    // resend it once more than 1000 ms have passed. Nothing is sent while the port is closed.
    void Step();

    bool IsRead() const { return m_nStep == kFinished; }
    bool HasFailed() const { return m_nStep == kGivenUp; }
    std::uint16_t Version() const { return m_wVersion; }
    // "Firmware version %d.%d" (0x0105 gives "Firmware version 1.5").
    std::string VersionText() const;
    int Attempts() const { return m_nAttempts; }
    // 0 send, 1 await the reply, 2 read, 3 given up.
    int StepNumber() const { return m_nStep; }

private:
    enum Steps
    {
        kSend = 0,
        kAwait = 1,
        kFinished = 2,
        kGivenUp = 3
    };

    void Send();

    CModBusMaster& m_modbus;
    int m_nAttemptLimit;
    int m_nStep = kSend;
    int m_nAttempts = 0;
    std::uint16_t m_wVersion = 0;
};
