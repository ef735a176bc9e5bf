#include "device/operation_sequencer.h"

#include "device/calibration_block.h"
#include "device/operation_texts.h"
#include "device/preset_read_back.h"
#include "device/register_map.h"
#include "device/transfer_request.h"

namespace {

// Advance gives the host back its thread after this many steps even if they all moved on.
constexpr int kMaxStepsPerAdvance = 256;

} // namespace

COperationSequencer::COperationSequencer(CSequencerHost& host, CModBusMaster& modbus,
                                         WaveformDefinition& def, CalibrationTable& cal)
    : m_host(host), m_modbus(modbus), m_def(def), m_cal(cal), m_engine(host, modbus),
      m_writeChain(m_engine, def, cal, m_bCalibrationUnread), m_batch(*this, m_writeChain),
      m_calibrationEdit(*this)
{
    m_engine.SetActionUnderWay([this] { return IsBusy(); });
}

// ---------------------------------------------------------------------------------------------
// The operator's actions

// Calibration (when unread), the selected preset, then its definition; the status line keeps
// "Reading preset selection" until the last read ends.
bool COperationSequencer::StartUpRead()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (!OpenPortForStart())
        return false;
    if (m_bCalibrationUnread) {
        m_engine.Read(MakeCalibrationReadRequest(m_cal), OperationTexts::kReadingPresetSelection,
                      [this](const Outcome& outcome) { OnStartUpCalibrationRead(outcome); });
    } else {
        m_engine.Read(MakeSelectedPresetReadRequest(), OperationTexts::kReadingPresetSelection,
                      [this](const Outcome& outcome) {
                          OnSelectedPresetRead(outcome, /*bReadPresetAfter=*/true);
                      });
    }
    m_host.ShowMembers();
    return true;
}

void COperationSequencer::OnStartUpCalibrationRead(const Outcome& outcome)
{
    if (!Succeeded(outcome)) {
        EndAction(outcome);
        return;
    }
    TakeCalibration(outcome.m_pRead->m_cal);
    m_engine.Read(MakeSelectedPresetReadRequest(), "", [this](const Outcome& selected) {
        OnSelectedPresetRead(selected, /*bReadPresetAfter=*/true);
    });
    m_host.ShowMembers();
}

void COperationSequencer::OnSelectedPresetRead(const Outcome& outcome, bool bReadPresetAfter)
{
    if (!Succeeded(outcome)) {
        EndAction(outcome);
        return;
    }
    m_def.m_nPreset = outcome.m_pRead->m_nPreset;
    if (!bReadPresetAfter) {
        EndAction(outcome);
        return;
    }
    m_engine.Read(MakePresetReadRequest(m_def), "",
                  [this](const Outcome& preset) { OnPresetRead(preset); });
}

bool COperationSequencer::StartSelectNone()
{
    return !IsBusy() && PrepareStart() && BeginSelect(OperationTexts::kDisablingPreset);
}

bool COperationSequencer::StartSelectPreset()
{
    return !IsBusy() && PrepareStart() && BeginSelect(OperationTexts::kSelectingPreset);
}

bool COperationSequencer::BeginSelect(const char* szStatus)
{
    if (!HasPresetArea())
        return Refuse(OperationTexts::kChoosePresetFirst, OutcomeKind::noPresetChosen);
    if (!OpenPortForStart())
        return false;
    m_engine.Read(MakePresetReadRequest(m_def), szStatus,
                  [this](const Outcome& outcome) { OnPresetRead(outcome); });
    m_host.ShowMembers();
    return true;
}

// The preset's definition goes into the editor's, and the views and lists show it.
void COperationSequencer::OnPresetRead(const Outcome& outcome)
{
    if (!Succeeded(outcome)) {
        EndAction(outcome);
        return;
    }
    TakeDefinition(outcome.m_pRead->m_def);
    m_engine.SetStatus(OperationTexts::kDone);
    m_host.FillHarmonicList();
    m_host.ShowMembers();
    ReportDone();
}

bool COperationSequencer::StartWriteWaveforms()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (!HasPresetArea())
        return Refuse(OperationTexts::kChoosePresetFirst, OutcomeKind::noPresetChosen);
    if (const std::vector<std::string> arProblems = PresetWriteProblems(m_def); !arProblems.empty())
        return RefuseProblems(arProblems);
    if (!OpenPortForStart())
        return false;
    m_writeChain.Start({OperationTexts::kReadingCalibration, OperationTexts::kSendingWaveformData,
                        OperationTexts::kVerifyingWaveformData},
                       m_bVerifyAfterWrite, [this](const Outcome& outcome) { EndAction(outcome); });
    m_host.ShowMembers();
    return true;
}

bool COperationSequencer::StartTrigger()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (auto problem = TriggerRegisterProblem(m_def))
        return RefuseProblems({*problem});
    if (!OpenPortForStart())
        return false;
    m_engine.WriteRegister(DeviceOp::trigger, kRegTrigger, TriggerRegisterValue(m_def),
                           OperationTexts::kWritingTransientData,
                           [this](const Outcome& outcome) { EndAction(outcome); });
    m_host.ShowMembers();
    return true;
}

bool COperationSequencer::StartSetFrequency()
{
    if (IsBusy() || !PrepareStart())
        return false;
    m_host.RecomputeWaveforms();
    if (auto problem = FrequencyRegisterProblem(m_def.m_fFrequency))
        return RefuseProblems({*problem});
    if (!OpenPortForStart())
        return false;
    m_engine.WriteRegister(
        DeviceOp::setFrequency, kRegFrequency, FrequencyRegisterValue(m_def.m_fFrequency),
        OperationTexts::kSettingFrequency, [this](const Outcome& outcome) { EndAction(outcome); });
    m_host.ShowMembers();
    return true;
}

void COperationSequencer::StartCalibrate()
{
    m_calibrationEdit.Request();
}

// The views follow the table the generator is about to hold.
bool COperationSequencer::StartWriteCalibration()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (auto arProblems = CalibrationBlockProblems(m_cal); !arProblems.empty())
        return RefuseProblems(arProblems);
    if (!OpenPortForStart())
        return false;
    m_engine.WriteCalibration(m_cal, OperationTexts::kWritingCalibration,
                              [this](const Outcome& outcome) { EndAction(outcome); });
    m_host.ShowMembers();
    m_host.RecomputeWaveforms();
    return true;
}

bool COperationSequencer::StartExport(const std::filesystem::path& path)
{
    return m_batch.StartExport(path);
}

bool COperationSequencer::StartImport(const std::filesystem::path& path)
{
    return m_batch.StartImport(path);
}

bool COperationSequencer::StartReadStatus()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (!OpenPortForStart())
        return false;
    m_engine.Read(MakeSelectedPresetReadRequest(), OperationTexts::kReadingPresetSelection,
                  [this](const Outcome& outcome) {
                      OnSelectedPresetRead(outcome, /*bReadPresetAfter=*/false);
                  });
    m_host.ShowMembers();
    return true;
}

bool COperationSequencer::StartReadSamples()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (!HasPresetArea())
        return Refuse(OperationTexts::kChoosePresetFirst, OutcomeKind::noPresetChosen);
    if (!OpenPortForStart())
        return false;
    if (!m_bCalibrationUnread) {
        ReadSamples();
        return true;
    }
    m_engine.Read(MakeCalibrationReadRequest(m_cal), OperationTexts::kReadingCalibration,
                  [this](const Outcome& outcome) {
                      if (!Succeeded(outcome)) {
                          EndAction(outcome);
                          return;
                      }
                      TakeCalibration(outcome.m_pRead->m_cal);
                      ReadSamples();
                      m_host.ShowMembers();
                  });
    m_host.ShowMembers();
    return true;
}

void COperationSequencer::ReadSamples()
{
    m_engine.Read(MakeSampleReadRequest(m_def.m_nPreset), OperationTexts::kVerifyingWaveformData,
                  [this](const Outcome& outcome) {
                      if (Succeeded(outcome))
                          m_arSamplesRead = outcome.m_pRead->m_arSamples;
                      EndAction(outcome);
                  });
    m_host.ShowMembers();
}

// ---------------------------------------------------------------------------------------------
// Starting and ending

// Every operator action starts here; a CRC error counts for the action that meets it.
bool COperationSequencer::PrepareStart()
{
    m_engine.ClearCrcErrorShown();
    if (m_bTickAvailable)
        return true;
    return Refuse(OperationTexts::kNoTimer, OutcomeKind::noTimer);
}

bool COperationSequencer::Refuse(const std::string& strText, OutcomeKind kind)
{
    m_host.OperationEnded({kind, strText, nullptr});
    if (m_batch.IsActive())
        m_batch.StopAtPresetInWork();
    return false;
}

bool COperationSequencer::RefuseProblems(const std::vector<std::string>& arProblems)
{
    std::string strText = OperationTexts::kValuesDoNotFit;
    for (const std::string& strProblem : arProblems)
        strText += "\n" + strProblem;
    return Refuse(strText, OutcomeKind::valuesRefused);
}

// A port that cannot be opened ends the action at once: the status line names the port and
// the reason, and the controls come back, so that the operator can choose another port.
bool COperationSequencer::OpenPortForStart()
{
    if (EnsurePortOpen())
        return true;
    const PortId& port = m_chosenPort;
    std::string strStatus = OperationTexts::kNoPortChosen;
    if (port.IsValid()) {
        strStatus = OperationTexts::kUnableToOpen + port.OpenedName();
        if (!m_modbus.LastError().empty())
            strStatus += ": " + m_modbus.LastError();
    }
    m_engine.Cancel();
    if (m_batch.IsActive())
        m_batch.Abort();
    m_engine.SetStatus(strStatus);
    m_host.ShowMembers();
    m_host.OperationEnded({OutcomeKind::portUnavailable, strStatus, nullptr});
    return false;
}

bool COperationSequencer::EnsurePortOpen()
{
    const PortId& chosen = m_chosenPort;
    if (m_modbus.IsOpen() && chosen == m_modbus.OpenPort())
        return true;
    m_bCalibrationUnread = true;
    m_modbus.Close();
    if (!chosen.IsValid() || !m_modbus.OpenAt(chosen, kLinkBaudRate)) {
        m_modbus.Close(); // an open that failed halfway leaves no port open
        return false;
    }
    m_engine.SetPortName(chosen.OpenedName());
    return true;
}

bool COperationSequencer::HasPresetArea() const
{
    return PresetArea(m_def.m_nPreset) > 0;
}

void COperationSequencer::TakeCalibration(const CalibrationTable& cal)
{
    m_cal = cal;
    m_bCalibrationUnread = false;
}

void COperationSequencer::TakeDefinition(const WaveformDefinition& def)
{
    m_def = def;
    m_bTakingIn = true;
    m_host.RecomputeWaveforms();
    m_bTakingIn = false;
}

void COperationSequencer::EndAction(const Outcome& outcome)
{
    switch (outcome.m_kind) {
    case OutcomeKind::done:
    case OutcomeKind::crcError:
        m_engine.SetStatus(OperationTexts::kDone);
        m_host.ShowMembers();
        ReportDone();
        return;
    case OutcomeKind::verified:
    case OutcomeKind::readBackDiffers:
    case OutcomeKind::notVerified:
        m_engine.SetStatus(outcome.m_strText);
        m_host.ShowMembers();
        m_host.OperationEnded(outcome);
        return;
    default:
        m_host.ShowMembers();
        m_host.OperationEnded(outcome);
        return;
    }
}

void COperationSequencer::ReportDone(std::shared_ptr<const ReadResult> pRead)
{
    if (m_engine.CrcErrorShown())
        m_host.OperationEnded({OutcomeKind::crcError,
                               OperationTexts::CrcErrorText(m_engine.CrcFailedBlocks()),
                               std::move(pRead)});
    else
        m_host.OperationEnded({OutcomeKind::done, OperationTexts::kDone, std::move(pRead)});
}

// ---------------------------------------------------------------------------------------------
// Ticks

void COperationSequencer::Tick()
{
    if (m_bInTimer)
        return;
    if (!m_modbus.IsOpen()) {
        m_engine.EndOnClosedPort();
    } else {
        m_bInTimer = true;
        m_engine.PollAndStep();
        m_bInTimer = false;
    }
    m_calibrationEdit.RunDeferred();
}

void COperationSequencer::Advance()
{
    if (m_bInTimer)
        return;
    for (int i = 0; i < kMaxStepsPerAdvance; ++i) {
        if (!m_modbus.IsOpen()) {
            m_engine.EndOnClosedPort();
            break;
        }
        m_bInTimer = true;
        const bool bMoved = m_engine.PollAndStep();
        m_bInTimer = false;
        if (!bMoved)
            break;
    }
    m_calibrationEdit.RunDeferred();
}

void COperationSequencer::Cancel()
{
    m_engine.Cancel();
    m_calibrationEdit.Forget();
    m_batch.Abort();
}
