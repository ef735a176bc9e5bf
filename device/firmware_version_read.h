// The one read that asks the generator for its firmware version: the eight registers from
// 0x0000, of which the last holds the major version in its high byte and the minor version in
// its low byte. Resent every 1000 ms while unanswered; the About box sets no limit, the
// command-line tool gives up after five attempts.
#pragma once

#include "link/modbus_master.h"
#include "link/modbus_request.h"

#include <cstdint>
#include <string>

class CFirmwareVersionRead
{
public:
    // nAttemptLimit CModbusRequest::kNoAttemptLimit: no limit. The master must outlive the read.
    explicit CFirmwareVersionRead(CModBusMaster& modbus,
                                  int nAttemptLimit = CModbusRequest::kNoAttemptLimit);

    // One tick's work, whenever the owner likes (the master hands the reply to the read when
    // it parses it): send the read, or look at it, resend it once more than 1000 ms have
    // passed. Nothing is sent while the port is closed.
    void Step();

    bool IsRead() const { return m_request.State() == RequestState::answered; }
    // Unanswered after the last attempt, or refused by an exception reply (WasRefused).
    bool HasFailed() const { return m_request.State() == RequestState::failed || WasRefused(); }
    bool WasRefused() const { return m_request.State() == RequestState::refused; }
    std::uint8_t ExceptionCode() const { return m_request.ExceptionCode(); }
    std::uint16_t Version() const { return m_wVersion; }
    // "Firmware version %d.%d" (0x0105 gives "Firmware version 1.5").
    std::string VersionText() const;
    int Attempts() const { return m_request.Attempts(); }

private:
    CModBusMaster& m_modbus;
    CModbusRequest m_request;
    std::uint16_t m_wVersion = 0;
};
