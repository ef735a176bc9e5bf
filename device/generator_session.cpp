#include "device/generator_session.h"

#include "device/operation_texts.h"
#include "device/register_map.h"

std::string FirmwareReadResult::VersionText() const
{
    return "Firmware version " + std::to_string(m_wVersion >> 8) + "." +
           std::to_string(m_wVersion & 0xFF);
}

CGeneratorSession::CGeneratorSession(CSequencerHost& host,
                                     std::unique_ptr<CCommTransport> pTransport)
    : m_master(std::move(pTransport)), m_link(m_master), m_sequencer(host, m_link, m_calibration)
{
    m_sequencer.SetOtherWorkUnderWay(
        [this] { return m_pFirmwareRead != nullptr || m_pRegisterRead != nullptr; });
}

CGeneratorSession::~CGeneratorSession()
{
    Cancel();
}

void CGeneratorSession::OnBytesArrived()
{
    Pump(&COperationSequencer::Advance);
}

void CGeneratorSession::OnTimer()
{
    Pump(&COperationSequencer::Tick);
}

// A read of the session's own runs alone; otherwise the sequencer takes the turn. A message box
// of a step runs a nested event loop, whose turns must not step the same request again.
void CGeneratorSession::Pump(void (COperationSequencer::*fnSequencerTurn)())
{
    if (m_bPumping)
        return;
    m_bPumping = true;
    if (m_pFirmwareRead)
        StepFirmwareRead();
    else if (m_pRegisterRead)
        StepRegisterRead();
    else
        (m_sequencer.*fnSequencerTurn)();
    m_bPumping = false;
}

bool CGeneratorSession::StartReadFirmware(int nAttemptLimit,
                                          std::function<void(const FirmwareReadResult&)> fnEnded)
{
    if (IsBusy())
        return false;
    m_fnFirmwareEnded = std::move(fnEnded);
    if (!m_link.EnsureOpen()) {
        EndFirmwareRead({PortFailureKind(), m_link.OpenFailureText()});
        return true;
    }
    m_pFirmwareRead = std::make_unique<CFirmwareVersionRead>(m_master, nAttemptLimit);
    m_pFirmwareRead->Step(); // sent now, not a tick later
    return true;
}

void CGeneratorSession::StepFirmwareRead()
{
    if (!m_master.IsOpen()) {
        EndFirmwareRead({OutcomeKind::connectionLost, ConnectionLostText()});
        return;
    }
    m_master.Poll();
    m_pFirmwareRead->Step();
    if (m_pFirmwareRead->IsRead())
        EndFirmwareRead({OutcomeKind::done, {}, m_pFirmwareRead->Version()});
    else if (m_pFirmwareRead->WasRefused())
        EndFirmwareRead({OutcomeKind::exceptionReply,
                         OperationTexts::ExceptionReplyText(m_pFirmwareRead->ExceptionCode())});
    else if (m_pFirmwareRead->HasFailed())
        EndFirmwareRead({OutcomeKind::requestFailed, OperationTexts::kRequestFailed});
}

void CGeneratorSession::EndFirmwareRead(FirmwareReadResult result)
{
    m_pFirmwareRead.reset();
    const auto fnEnded = std::move(m_fnFirmwareEnded);
    m_fnFirmwareEnded = nullptr;
    if (fnEnded)
        fnEnded(result);
}

std::string CGeneratorSession::ConnectionLostText() const
{
    return OperationTexts::kConnectionLost + m_link.ChosenPort().OpenedName() + ": " +
           m_master.LastError();
}

bool CGeneratorSession::StartReadRegister(std::uint16_t wRegister,
                                          std::function<void(const RegisterReadResult&)> fnEnded)
{
    if (IsBusy())
        return false;
    m_fnRegisterEnded = std::move(fnEnded);
    if (!m_link.EnsureOpen()) {
        EndRegisterRead({PortFailureKind(), m_link.OpenFailureText()});
        return true;
    }
    m_pRegisterRead = std::make_unique<CModbusRequest>(m_master);
    if (!m_pRegisterRead->Read(kDeviceAddress, wRegister, 1))
        EndRegisterRead({OutcomeKind::requestFailed, OperationTexts::kRequestFailed});
    return true;
}

void CGeneratorSession::StepRegisterRead()
{
    if (!m_master.IsOpen()) {
        EndRegisterRead({OutcomeKind::connectionLost, ConnectionLostText()});
        return;
    }
    m_master.Poll();
    switch (m_pRegisterRead->Check()) {
    case RequestState::answered:
        EndRegisterRead({OutcomeKind::done, {}, m_pRegisterRead->Register(0)});
        return;
    case RequestState::refused:
        EndRegisterRead({OutcomeKind::exceptionReply,
                         OperationTexts::ExceptionReplyText(m_pRegisterRead->ExceptionCode())});
        return;
    case RequestState::waiting:
        return;
    default:
        EndRegisterRead({OutcomeKind::requestFailed, OperationTexts::kRequestFailed});
        return;
    }
}

void CGeneratorSession::EndRegisterRead(RegisterReadResult result)
{
    m_pRegisterRead.reset();
    const auto fnEnded = std::move(m_fnRegisterEnded);
    m_fnRegisterEnded = nullptr;
    if (fnEnded)
        fnEnded(result);
}

void CGeneratorSession::Cancel()
{
    m_sequencer.Cancel();
    m_pFirmwareRead.reset();
    m_fnFirmwareEnded = nullptr;
    m_pRegisterRead.reset();
    m_fnRegisterEnded = nullptr;
    m_master.Close();
}

std::optional<std::string> CGeneratorSession::HalfWritten() const
{
    switch (m_sequencer.Operation()) {
    case DeviceOp::writePreset:
        return OperationTexts::PresetName(m_sequencer.PresetInWrite());
    case DeviceOp::writeCalibration:
        return std::string("the calibration");
    default:
        return std::nullopt;
    }
}

OutcomeKind CGeneratorSession::PortFailureKind()
{
    return m_master.Transport().PortInUse() ? OutcomeKind::portInUse : OutcomeKind::portUnavailable;
}
