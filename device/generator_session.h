// One generator on one port, as every program holds it: the link (the chosen port and the
// master on it), the operation sequencer with its transfer engine and chains, the generator's
// calibration (the one home of its table and of the rule when it is known), the start gate
// (one action at a time, the firmware read included) and the pump. The main dialog, quarvexctl
// and serve each hold one and keep no table, loop or port of their own.
//
// The pump never blocks: OnBytesArrived() whenever the transport says bytes have arrived (the
// transfer then runs at the speed of the line), OnTimer() from a timer of about 1 ms (resends
// and time-outs, and a transport that tells nothing). A host without an event loop may call
// both in turn; nothing here waits.
#pragma once

#include "device/device_link.h"
#include "device/firmware_version_read.h"
#include "device/generator_calibration.h"
#include "device/operation_sequencer.h"
#include "device/sequencer_host.h"
#include "link/comm_transport.h"
#include "link/modbus_master.h"
#include "link/modbus_request.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// How the firmware version read ended.
struct FirmwareReadResult
{
    OutcomeKind m_kind = OutcomeKind::done; // done, requestFailed, exceptionReply,
                                            // connectionLost, portUnavailable, portInUse
    std::string m_strText;                  // the failure as the operator is told it
    std::uint16_t m_wVersion = 0;           // major in the high byte, minor in the low
    // "Firmware version 1.5"
    std::string VersionText() const;
};

// How a one-register read ended.
struct RegisterReadResult
{
    OutcomeKind m_kind = OutcomeKind::done; // as FirmwareReadResult
    std::string m_strText;
    std::uint16_t m_wValue = 0;
};

class CGeneratorSession
{
public:
    // The host (which must outlive the session) is told what the sequencer tells.
    CGeneratorSession(CSequencerHost& host, std::unique_ptr<CCommTransport> pTransport);
    ~CGeneratorSession();
    CGeneratorSession(const CGeneratorSession&) = delete;
    CGeneratorSession& operator=(const CGeneratorSession&) = delete;

    CModBusMaster& Master() { return m_master; }
    const CModBusMaster& Master() const { return m_master; }
    CDeviceLink& Link() { return m_link; }
    const CDeviceLink& Link() const { return m_link; }
    COperationSequencer& Sequencer() { return m_sequencer; }
    const COperationSequencer& Sequencer() const { return m_sequencer; }
    // The generator's calibration: what the views of a host show, and what writes use.
    const CGeneratorCalibration& Calibration() const { return m_calibration; }

    // The pump.
    void OnBytesArrived();
    void OnTimer();

    // An action or the firmware read runs: nothing else starts.
    bool IsBusy() const { return m_sequencer.IsBusy(); }

    // The eight-register read of the firmware version (the About box, quarvexctl firmware,
    // serve's identity when it opens the port), after five attempts or, with
    // CModbusRequest::kNoAttemptLimit, never given up. The port is opened first; fnEnded
    // learns how it ended (at once when the port cannot be opened). False when busy.
    bool StartReadFirmware(int nAttemptLimit,
                           std::function<void(const FirmwareReadResult&)> fnEnded);

    // One register read (five attempts), for a value no action reads (serve's frequency
    // query); the port is opened first. False when busy.
    bool StartReadRegister(std::uint16_t wRegister,
                           std::function<void(const RegisterReadResult&)> fnEnded);

    // Ends whatever runs without telling anyone, and closes the port.
    void Cancel();

    // What an action cut off now would leave half written, for the operator: "preset 3", "the
    // calibration", or nothing.
    std::optional<std::string> HalfWritten() const;

    // The failure of a port that cannot be opened: portInUse when another program holds it.
    OutcomeKind PortFailureKind();

private:
    void Pump(void (COperationSequencer::*fnSequencerTurn)());
    void StepFirmwareRead();
    void EndFirmwareRead(FirmwareReadResult result);
    void StepRegisterRead();
    void EndRegisterRead(RegisterReadResult result);
    // The failure of a read that has lost its port.
    std::string ConnectionLostText() const;

    CModBusMaster m_master;
    CDeviceLink m_link;
    CGeneratorCalibration m_calibration;
    COperationSequencer m_sequencer;
    std::unique_ptr<CFirmwareVersionRead> m_pFirmwareRead;
    std::function<void(const FirmwareReadResult&)> m_fnFirmwareEnded;
    std::unique_ptr<CModbusRequest> m_pRegisterRead;
    std::function<void(const RegisterReadResult&)> m_fnRegisterEnded;
    bool m_bPumping = false; // a pump call is under way (a nested event loop may call again)
};
