/*
 * Carries out the operator's actions by starting reads, register writes and calibration writes on
 * the transfer engine. Each request has a callback that either chains the next request or ends the
 * action. Every start passes the busy gate and PrepareStart, then OpenPortForStart, before
 * anything is queued. Results come back through EndAction, ReportDone and Tell. Tell adds what the
 * action read (m_pTaken) and, when the calibration changed since the start, a copy of its table
 * before the host gets the outcome. Tick and Advance pump the engine, guarded by m_bInTimer.
 */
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

// Members are built in declaration order, so m_engine exists before m_writeChain and m_batch take
// it. m_batch and m_calibrationEdit get this object as their CActionContext.
COperationSequencer::COperationSequencer(CSequencerHost& host, CDeviceLink& link,
                                         CGeneratorCalibration& cal)
    : m_host(host), m_link(link), m_modbus(link.Master()), m_cal(cal),
      m_engine(host, link.Master()), m_writeChain(m_engine, m_cal), m_batch(*this, m_writeChain),
      m_calibrationEdit(*this)
{
    // The engine's "under way" question is answered by IsBusy, so it also covers batches and the
    // session's other work, not only the engine's own run.
    m_engine.SetActionUnderWay([this] { return IsBusy(); });
}

namespace {

bool HasPresetArea(const WaveformDefinition& def)
{
    // Only a positive area counts; zero or less is treated as "no preset chosen" by every caller.
    return PresetArea(def.m_nPreset) > 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The operator's actions

// Calibration (when unread), the selected preset, then its definition; the status line keeps
// "Reading preset selection" until the last read ends.
bool COperationSequencer::StartUpRead(const WaveformDefinition& def)
{
    // The busy check comes before PrepareStart, so a running action never has its CRC flag, taken
    // result or calibration baseline reset under it.
    if (IsBusy() || !PrepareStart())
        return false;
    if (!OpenPortForStart())
        return false;
    // After a calibration read the status line keeps its text.
    const char* szStatus = m_cal.IsKnown() ? OperationTexts::kReadingPresetSelection : "";
    // def is captured by value because the reads end on later ticks, after the caller's reference
    // may be gone.
    WithCalibration(OperationTexts::kReadingPresetSelection, [this, def, szStatus] {
        m_engine.Read(MakeSelectedPresetReadRequest(), szStatus,
                      [this, def](const Outcome& outcome) {
                          // With true, the selection read goes on to read the selected preset's
                          // block.
                          OnSelectedPresetRead(outcome, def, /*bReadPresetAfter=*/true);
                      });
    });
    return true;
}

// The calibration read when it is unknown (its table taken in), then fnThen, which starts the
// next request on the tick the read ended; a failed read ends the action.
void COperationSequencer::WithCalibration(const char* szStatus, std::function<void()> fnThen)
{
    if (m_cal.IsKnown()) {
        // Known calibration: fnThen runs at once, inside the start call.
        fnThen();
        return;
    }
    // fnThen is moved into the callback because it runs only when the calibration read ends, on a
    // later tick.
    m_engine.Read(MakeCalibrationReadRequest(m_cal.Table()), szStatus,
                  [this, fnThen = std::move(fnThen)](const Outcome& outcome) {
                      if (!Succeeded(outcome)) {
                          // A failed calibration read ends the action; fnThen never runs, so the
                          // chained request is never started.
                          EndAction(outcome);
                          return;
                      }
                      // The table is taken in before fnThen, so the request it starts works with
                      // the generator's calibration.
                      m_cal.TakeRead(outcome.m_pRead->m_cal);
                      fnThen();
                  });
}

// The selection is what the action has read so far; the preset read then decodes over def
// with the selected preset.
void COperationSequencer::OnSelectedPresetRead(const Outcome& outcome,
                                               const WaveformDefinition& def, bool bReadPresetAfter)
{
    if (!Succeeded(outcome)) {
        EndAction(outcome);
        return;
    }
    // Kept so that any later Tell in this action carries the selection, even if the preset read
    // after it fails.
    m_pTaken = outcome.m_pRead;
    if (!bReadPresetAfter) {
        EndAction(outcome);
        return;
    }
    // Only the preset number is replaced. E.g. def for preset 2 with the generator on preset 5
    // builds the read of preset 5 with def's other fields.
    WaveformDefinition selected = def;
    selected.m_nPreset = outcome.m_pRead->m_nPreset;
    m_engine.Read(MakePresetReadRequest(selected), "",
                  [this](const Outcome& preset) { OnPresetRead(preset); });
}

bool COperationSequencer::StartSelectNone(const WaveformDefinition& def)
{
    return !IsBusy() && PrepareStart() && BeginSelect(def, OperationTexts::kDisablingPreset);
}

bool COperationSequencer::StartSelectPreset(const WaveformDefinition& def)
{
    return !IsBusy() && PrepareStart() && BeginSelect(def, OperationTexts::kSelectingPreset);
}

bool COperationSequencer::BeginSelect(const WaveformDefinition& def, const char* szStatus)
{
    // A refusal here still goes through Refuse, so the host is told and a running batch stops at
    // its preset.
    if (!HasPresetArea(def))
        return Refuse(OperationTexts::kChoosePresetFirst, OutcomeKind::noPresetChosen);
    if (!OpenPortForStart())
        return false;
    m_engine.Read(MakePresetReadRequest(def), szStatus,
                  [this](const Outcome& outcome) { OnPresetRead(outcome); });
    return true;
}

// The preset's definition goes to the host with the outcome (also after a CRC error: what the
// block held is kept).
void COperationSequencer::OnPresetRead(const Outcome& outcome)
{
    if (!Succeeded(outcome)) {
        EndAction(outcome);
        return;
    }
    // TakeDefinition replaces the taken result, so the outcome ReportDone sends carries this
    // definition rather than an earlier selection.
    TakeDefinition(outcome.m_pRead->m_def);
    m_engine.SetStatus(OperationTexts::kDone);
    // ReportDone turns the outcome into crcError when the engine showed a CRC error during the
    // action.
    ReportDone();
}

bool COperationSequencer::StartWriteWaveforms(const WaveformDefinition& def)
{
    if (IsBusy() || !PrepareStart())
        return false;
    // All value checks come before OpenPortForStart, so a refused definition never opens the port.
    if (!HasPresetArea(def))
        return Refuse(OperationTexts::kChoosePresetFirst, OutcomeKind::noPresetChosen);
    if (const std::vector<std::string> arProblems = PresetWriteProblems(def); !arProblems.empty())
        return RefuseProblems(arProblems);
    if (!OpenPortForStart())
        return false;
    // The three texts are the status for the chain's calibration read, data write and
    // verification, in that order. The verification runs only with m_bVerifyAfterWrite.
    m_writeChain.Start(def,
                       {OperationTexts::kReadingCalibration, OperationTexts::kSendingWaveformData,
                        OperationTexts::kVerifyingWaveformData},
                       m_bVerifyAfterWrite, [this](const Outcome& outcome) { EndAction(outcome); });
    return true;
}

bool COperationSequencer::StartTrigger(const WaveformDefinition& def)
{
    if (IsBusy() || !PrepareStart())
        return false;
    // The check yields at most one problem, wrapped into a one-entry list for RefuseProblems.
    if (auto problem = TriggerRegisterProblem(def))
        return RefuseProblems({*problem});
    if (!OpenPortForStart())
        return false;
    m_engine.WriteRegister(DeviceOp::trigger, kRegTrigger, TriggerRegisterValue(def),
                           OperationTexts::kWritingTransientData,
                           [this](const Outcome& outcome) { EndAction(outcome); });
    return true;
}

bool COperationSequencer::StartSelectOnly(int nPreset)
{
    if (IsBusy() || !PrepareStart() || !OpenPortForStart())
        return false;
    // No range check here: nPreset goes through PresetArea and SelectPresetValue as given, and the
    // status names it, e.g. "Selecting preset 3".
    m_engine.WriteRegister(DeviceOp::selectPreset, kRegSelectedPreset,
                           SelectPresetValue(PresetArea(nPreset)),
                           "Selecting preset " + std::to_string(nPreset),
                           [this](const Outcome& outcome) { EndAction(outcome); });
    return true;
}

bool COperationSequencer::StartSetFrequency(double fFrequency)
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (auto problem = FrequencyRegisterProblem(fFrequency))
        return RefuseProblems({*problem});
    if (!OpenPortForStart())
        return false;
    m_engine.WriteRegister(DeviceOp::setFrequency, kRegFrequency,
                           FrequencyRegisterValue(fFrequency), OperationTexts::kSettingFrequency,
                           [this](const Outcome& outcome) { EndAction(outcome); });
    return true;
}

void COperationSequencer::StartCalibrate()
{
    // Nothing starts here. RunDeferred at the end of every Tick and Advance lets the request go on
    // once the sequencer allows it.
    m_calibrationEdit.Request();
}

// The table is the generator's once it is written; after a write that fails nobody knows what
// the generator holds (the old table, the new one, or pages of each), so it is read again
// before anything needs it.
bool COperationSequencer::StartWriteCalibration(const CalibrationTable& cal)
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (auto arProblems = CalibrationBlockProblems(cal); !arProblems.empty())
        return RefuseProblems(arProblems);
    if (!OpenPortForStart())
        return false;
    // cal is captured by value, so the table taken on success is exactly the one sent.
    m_engine.WriteCalibration(cal, OperationTexts::kWritingCalibration,
                              [this, cal](const Outcome& outcome) {
                                  // Success makes cal the known table. Failure forgets it, so the
                                  // next WithCalibration reads it again before use.
                                  if (Succeeded(outcome))
                                      m_cal.TakeWritten(cal);
                                  else
                                      m_cal.Forget();
                                  EndAction(outcome);
                              });
    return true;
}

bool COperationSequencer::StartExport(const WaveformDefinition& def)
{
    // CPresetBatch reaches back through the CActionContext members below for its start checks and
    // outcomes.
    return m_batch.StartExport(def);
}

bool COperationSequencer::StartImport(CLineList lines, const WaveformDefinition& def)
{
    return m_batch.StartImport(std::move(lines), def);
}

bool COperationSequencer::StartReadStatus()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (!OpenPortForStart())
        return false;
    m_engine.Read(MakeSelectedPresetReadRequest(), OperationTexts::kReadingPresetSelection,
                  [this](const Outcome& outcome) {
                      // An empty definition is enough because no preset read follows. The action
                      // ends right after the selection is taken.
                      OnSelectedPresetRead(outcome, {}, /*bReadPresetAfter=*/false);
                  });
    return true;
}

bool COperationSequencer::StartReadSamples(int nPreset)
{
    if (IsBusy() || !PrepareStart())
        return false;
    // The same test as HasPresetArea, applied to a bare preset number.
    if (PresetArea(nPreset) <= 0)
        return Refuse(OperationTexts::kChoosePresetFirst, OutcomeKind::noPresetChosen);
    if (!OpenPortForStart())
        return false;
    WithCalibration(OperationTexts::kReadingCalibration, [this, nPreset] { ReadSamples(nPreset); });
    return true;
}

void COperationSequencer::ReadSamples(int nPreset)
{
    m_engine.Read(MakeSampleReadRequest(nPreset), OperationTexts::kVerifyingWaveformData,
                  [this](const Outcome& outcome) {
                      // Only a successful read replaces m_arSamplesRead; a failed one leaves the
                      // samples of the last successful read.
                      if (Succeeded(outcome))
                          m_arSamplesRead = outcome.m_pRead->m_arSamples;
                      EndAction(outcome);
                  });
}

// ---------------------------------------------------------------------------------------------
// Starting and ending

// Every operator action starts here; a CRC error counts for the action that meets it.
bool COperationSequencer::PrepareStart()
{
    // Resetting the CRC flag, the taken result and the calibration baseline here confines all
    // three to the action about to start.
    m_engine.ClearCrcErrorShown();
    m_pTaken.reset();
    m_nCalibrationChangesAtStart = m_cal.Changes();
    // A missing timer is refused through Refuse, so the host is told and a batch stops like any
    // other refusal.
    if (m_bTickAvailable)
        return true;
    return Refuse(OperationTexts::kNoTimer, OutcomeKind::noTimer);
}

bool COperationSequencer::Refuse(const std::string& strText, OutcomeKind kind)
{
    // No read result is passed, so Tell attaches the action's taken one if there is one.
    Tell({kind, strText, nullptr});
    if (m_batch.IsActive())
        m_batch.StopAtPresetInWork();
    return false;
}

bool COperationSequencer::RefuseProblems(const std::vector<std::string>& arProblems)
{
    // E.g. two problems give kValuesDoNotFit followed by each problem on a line of its own.
    std::string strText = OperationTexts::kValuesDoNotFit;
    for (const std::string& strProblem : arProblems)
        strText += "\n" + strProblem;
    return Refuse(strText, OutcomeKind::valuesRefused);
}

// A port that cannot be opened ends the action at once: the status line names the port and
// the reason, and the controls come back, so that the operator can choose another port.
bool COperationSequencer::OpenPortForStart()
{
    // EnsureOpen runs before the openings count is compared, so an opening made by this very call
    // is noticed at once.
    const bool bOpen = m_link.EnsureOpen();
    // A changed count means the port was opened again, possibly to another generator. The known
    // table is forgotten, even when this opening failed.
    if (m_nOpeningsSeen != m_link.Openings()) {
        m_nOpeningsSeen = m_link.Openings();
        m_cal.Forget();
    }
    if (bOpen) {
        m_engine.SetPortName(m_link.ChosenPort().OpenedName());
        return true;
    }
    const std::string strStatus = m_link.OpenFailureText();
    // Unlike Refuse, a port failure aborts a batch outright instead of stopping it at its preset.
    m_engine.Cancel();
    if (m_batch.IsActive())
        m_batch.Abort();
    m_engine.SetStatus(strStatus);
    Tell({OutcomeKind::portUnavailable, strStatus, nullptr});
    return false;
}

void COperationSequencer::TakeDefinition(const WaveformDefinition& def)
{
    // A fresh result of target preset replaces whatever the action had taken before.
    auto pTaken = std::make_shared<ReadResult>();
    pTaken->m_target = ReadTarget::preset;
    pTaken->m_def = def;
    pTaken->m_nPreset = def.m_nPreset;
    m_pTaken = std::move(pTaken);
}

void COperationSequencer::EndAction(const Outcome& outcome)
{
    // For done and crcError, ReportDone decides the kind again from the engine's CRC flag. The
    // verify outcomes put their own text on the status line. Every other kind goes to the host
    // unchanged.
    switch (outcome.m_kind) {
    case OutcomeKind::done:
    case OutcomeKind::crcError:
        m_engine.SetStatus(OperationTexts::kDone);
        ReportDone();
        return;
    case OutcomeKind::verified:
    case OutcomeKind::readBackDiffers:
    case OutcomeKind::notVerified:
        m_engine.SetStatus(outcome.m_strText);
        Tell(outcome);
        return;
    default:
        Tell(outcome);
        return;
    }
}

void COperationSequencer::Tell(Outcome outcome)
{
    // An outcome without its own read result gets the action's taken one, which may be null.
    if (!outcome.m_pRead)
        outcome.m_pRead = m_pTaken;
    // The table travels with the outcome only when its change count moved during this action, e.g.
    // after a calibration read was taken in.
    if (m_cal.Changes() != m_nCalibrationChangesAtStart)
        outcome.m_pCalibration = std::make_shared<const CalibrationTable>(m_cal.Table());
    m_host.OperationEnded(outcome);
}

void COperationSequencer::ReportDone(std::shared_ptr<const ReadResult> pRead,
                                     std::vector<WaveformDefinition> arExported)
{
    Outcome done{OutcomeKind::done, OperationTexts::kDone, std::move(pRead)};
    // The flag is cleared in PrepareStart, so a CRC error anywhere in this action turns Done into
    // crcError, with a text built from the engine's failed blocks.
    if (m_engine.CrcErrorShown()) {
        done.m_kind = OutcomeKind::crcError;
        done.m_strText = OperationTexts::CrcErrorText(m_engine.CrcFailedBlocks());
    }
    done.m_arExported = std::move(arExported);
    Tell(std::move(done));
}

// ---------------------------------------------------------------------------------------------
// Ticks

void COperationSequencer::Tick()
{
    // A call made from inside PollAndStep, e.g. by a callback, returns at once instead of stepping
    // again.
    if (m_bInTimer)
        return;
    if (!m_modbus.IsOpen()) {
        // With the port closed, the engine is told to end instead of being polled.
        m_engine.EndOnClosedPort();
    } else {
        m_bInTimer = true;
        m_engine.PollAndStep();
        m_bInTimer = false;
    }
    // This runs on every tick, after m_bInTimer is cleared again, so a deferred calibration read
    // gets a chance to start.
    m_calibrationEdit.RunDeferred();
}

void COperationSequencer::Advance()
{
    if (m_bInTimer)
        return;
    // The loop stops at the first step that waits, at a closed port, or after kMaxStepsPerAdvance
    // rounds. E.g. steps that keep moving hand back the thread after 256 of them.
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
    // The engine's request, a deferred calibration read and any batch are all dropped, and nothing
    // is told to the host.
    m_engine.Cancel();
    m_calibrationEdit.Forget();
    m_batch.Abort();
}
