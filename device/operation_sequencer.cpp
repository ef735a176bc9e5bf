#include "device/operation_sequencer.h"

#include "device/calibration_block.h"
#include "device/operation_texts.h"
#include "device/preset_block.h"
#include "device/preset_read_back.h"
#include "device/register_map.h"
#include "device/transfer_request.h"
#include "files/definition_compare.h"
#include "files/definition_file.h"
#include "link/modbus_codec.h"

#include <algorithm>

namespace {

// Advance gives the host back its thread after this many steps even if they all moved on.
constexpr int kMaxStepsPerAdvance = 256;

} // namespace

COperationSequencer::COperationSequencer(CSequencerHost& host, CModBusMaster& modbus,
                                         WaveformDefinition& def, CalibrationTable& cal)
    : m_host(host), m_modbus(modbus), m_def(def), m_cal(cal), m_request(modbus)
{
    FillAbsent(m_BlockBuffer);
}

// ---------------------------------------------------------------------------------------------
// Starting operations

bool COperationSequencer::StartUpRead()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (!OpenPortForStart())
        return false;
    FillAbsent(m_BlockBuffer); // nothing received yet
    SetStatus(OperationTexts::kReadingPresetSelection);
    if (m_bCalibrationUnread) {
        // The status read follows without a word to the host.
        BeginOperation(ReadCalibrationOperation(
            [this] { FollowWith(QueryStatusOperation(/*bSelectAfterStatus=*/true)); }));
    } else {
        BeginOperation(QueryStatusOperation(/*bSelectAfterStatus=*/true));
    }
    return true;
}

bool COperationSequencer::StartSelectNone()
{
    return !IsBusy() && PrepareStart() && BeginSelect(OperationTexts::kDisablingPreset);
}

bool COperationSequencer::StartSelectPreset()
{
    return !IsBusy() && PrepareStart() && BeginSelect(OperationTexts::kSelectingPreset);
}

bool COperationSequencer::StartWriteWaveforms()
{
    return !IsBusy() && PrepareStart() && BeginWriteWaveforms();
}

bool COperationSequencer::StartTrigger()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (auto problem = TriggerRegisterProblem(m_def))
        return RefuseProblems({*problem});
    if (!OpenPortForStart())
        return false;
    SetStatus(OperationTexts::kWritingTransientData);
    BeginOperation(RegisterOperation(DeviceOp::trigger, kRegTrigger, TriggerRegisterValue(m_def)));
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
    SetStatus(OperationTexts::kSettingFrequency);
    BeginOperation(RegisterOperation(DeviceOp::setFrequency, kRegFrequency,
                                     FrequencyRegisterValue(m_def.m_fFrequency)));
    return true;
}

void COperationSequencer::StartCalibrate()
{
    // A tick in progress means a message box or dialog of a step is open: wait for it too.
    if (IsBusy() || m_bInTimer) {
        m_bCalibrateDeferred = true;
        return;
    }
    m_bCalibrateDeferred = false;
    if (PrepareStart())
        BeginCalibrate();
}

bool COperationSequencer::StartWriteCalibration()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (auto arProblems = CalibrationBlockProblems(m_cal); !arProblems.empty())
        return RefuseProblems(arProblems);
    if (!OpenPortForStart())
        return false;
    SetStatus(OperationTexts::kWritingCalibration);
    BeginOperation(WriteCalibrationOperation());
    return true;
}

bool COperationSequencer::StartExport(const std::filesystem::path& path)
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (FileResult nResult = m_batch.m_fileExport.Create(path); nResult != frOk) {
        m_batch.m_fileExport.Abandon();
        return Refuse(FileResultMessage(nResult), OutcomeKind::fileError);
    }
    BeginBatch(BatchMode::exporting);
    return BeginSelect(OperationTexts::kDisablingPreset);
}

bool COperationSequencer::StartImport(const std::filesystem::path& path)
{
    if (IsBusy() || !PrepareStart())
        return false;
    CLineList lines;
    if (FileResult nResult = ReadDefinitionFile(path, lines); nResult != frOk)
        return Refuse(FileResultMessage(nResult), OutcomeKind::fileError);
    m_batch.m_arImportLines = std::move(lines);
    BeginBatch(BatchMode::importing);
    return BeginSelect(OperationTexts::kDisablingPreset);
}

// One progress bar over the whole batch: an export reads the seven presets, an import reads
// and writes each (and reads the calibration first when the port is new, BeginSelect).
void COperationSequencer::BeginBatch(BatchMode mode)
{
    m_batch.m_mode = mode;
    m_batch.m_stage = BatchState::Stage::readPreset;
    m_batch.m_nPreset = 1;
    m_batch.m_nPagesDone = 0;
    m_batch.m_nPagesTotal = 0;
    for (int nPreset = 1; nPreset <= kExportPresetCount; ++nPreset) {
        m_batch.m_nPagesTotal += kPresetBlockPages;
        if (mode == BatchMode::importing)
            m_batch.m_nPagesTotal += SamplePageCount(nPreset) + kPresetBlockPages;
    }
    m_def.m_nPreset = 1;
    m_host.ShowMembers();
}

// The status line of an operation; within an export or import it names the preset in work.
std::string COperationSequencer::OperationStatus(const char* szStatus) const
{
    if (m_batch.m_mode == BatchMode::none)
        return szStatus;
    return (m_batch.m_mode == BatchMode::exporting ? OperationTexts::kExportingPreset
                                                   : OperationTexts::kImportingPreset) +
           std::to_string(m_batch.m_nPreset) + OperationTexts::kOfSevenPresets;
}

bool COperationSequencer::StartReadStatus()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (!OpenPortForStart())
        return false;
    SetStatus(OperationTexts::kReadingPresetSelection);
    BeginOperation(QueryStatusOperation(/*bSelectAfterStatus=*/false));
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
    auto fnReadSamples = [this] {
        SetStatus(OperationStatus(OperationTexts::kVerifyingWaveformData));
        BeginOperation(ReadSamplesOperation());
    };
    if (m_bCalibrationUnread) {
        SetStatus(OperationStatus(OperationTexts::kReadingCalibration));
        BeginOperation(ReadCalibrationOperation(fnReadSamples));
    } else {
        fnReadSamples();
    }
    return true;
}

bool COperationSequencer::BeginSelect(const char* szStatus)
{
    if (!HasPresetArea())
        return Refuse(OperationTexts::kChoosePresetFirst, OutcomeKind::noPresetChosen);
    if (!OpenPortForStart())
        return false;
    // A port opened just now has its calibration read before the first preset is written.
    if (m_batch.m_mode == BatchMode::importing && m_batch.m_nPreset == 1 && m_bCalibrationUnread)
        m_batch.m_nPagesTotal += kCalibrationBlockPages;
    SetStatus(OperationStatus(szStatus));
    BeginOperation(SelectPresetOperation());
    return true;
}

bool COperationSequencer::BeginWriteWaveforms()
{
    if (!HasPresetArea())
        return Refuse(OperationTexts::kChoosePresetFirst, OutcomeKind::noPresetChosen);
    const std::vector<std::string> arProblems = PresetWriteProblems(m_def);
    if (!arProblems.empty())
        return RefuseProblems(arProblems);
    if (!OpenPortForStart())
        return false;
    // Tested after the port check: a port opened just now has its calibration read first.
    if (m_bCalibrationUnread) {
        SetStatus(OperationStatus(OperationTexts::kReadingCalibration));
        BeginOperation(ReadCalibrationOperation([this] { StartWritePreset(); }));
    } else {
        StartWritePreset();
    }
    return true;
}

bool COperationSequencer::BeginCalibrate()
{
    if (!OpenPortForStart())
        return false;
    SetStatus(OperationTexts::kReadingCalibration);
    BeginOperation(ReadCalibrationOperation([this] {
        SetStatus(OperationTexts::kDone);
        m_host.ShowMembers();
        ReportDone();
        OpenCalibrationDialog();
    }));
    return true;
}

// What is stored is worked out here, once, with the calibration just read if it was unread.
void COperationSequencer::StartWritePreset()
{
    auto pRequest =
        std::make_shared<const PresetWriteRequest>(MakePresetWriteRequest(m_def, m_cal));
    SetStatus(OperationStatus(OperationTexts::kSendingWaveformData));
    BeginOperation(WritePresetOperation(std::move(pRequest)));
}

// Every operator action starts here; a CRC error counts for the action that meets it.
bool COperationSequencer::PrepareStart()
{
    m_bCrcErrorShown = false;
    if (m_bTickAvailable)
        return true;
    return Refuse(OperationTexts::kNoTimer, OutcomeKind::noTimer);
}

bool COperationSequencer::Refuse(const std::string& strText, OutcomeKind kind)
{
    m_host.MessageBox(strText);
    m_host.OperationEnded({kind, strText});
    if (m_batch.m_mode != BatchMode::none)
        StopBatch((m_batch.m_mode == BatchMode::exporting ? OperationTexts::kExportStopped
                                                          : OperationTexts::kImportStopped) +
                  std::to_string(m_batch.m_nPreset));
    return false;
}

bool COperationSequencer::RefuseProblems(const std::vector<std::string>& arProblems)
{
    std::string strText = OperationTexts::kValuesDoNotFit;
    for (const std::string& strProblem : arProblems)
        strText += "\n" + strProblem;
    return Refuse(strText, OutcomeKind::valuesRefused);
}

// A port that cannot be opened ends the operation at once: the status line names the port and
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
    m_pOperation.reset();
    if (m_batch.m_mode != BatchMode::none)
        AbortBatch();
    SetStatus(strStatus);
    m_host.EnableControls();
    m_host.ShowMembers();
    m_host.OperationEnded({OutcomeKind::portUnavailable, strStatus});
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
    m_portInUse = chosen;
    return true;
}

bool COperationSequencer::HasPresetArea() const
{
    return PresetArea(m_def.m_nPreset) > 0;
}

// ---------------------------------------------------------------------------------------------
// The operations

void COperationSequencer::BeginOperation(std::shared_ptr<COperation> pOperation)
{
    m_pOperation = std::move(pOperation);
    m_host.DisableAllControls();
    m_host.ShowMembers();
    if (m_pOperation->m_nPagesTotal > 0)
        ShowProgress();
}

// The same action goes on with its next operation, from the next tick and without a word to
// the host (the controls stay disabled, the status line keeps its text). Called by the end step
// of the operation before it, which has already ended.
void COperationSequencer::FollowWith(std::shared_ptr<COperation> pNext)
{
    m_pOperation = std::move(pNext);
}

// The samples into the preset's area, selecting the preset on the very tick of the last page,
// then the preset block into its own area, taken into the buffer on a tick of its own.
std::shared_ptr<COperation>
COperationSequencer::WritePresetOperation(std::shared_ptr<const PresetWriteRequest> pRequest)
{
    const int nArea = pRequest->m_nArea;
    const int nSamplePages = SamplePageCount(m_def.m_nPreset);
    const int nBlockPages = static_cast<int>(pRequest->m_arBlockPages.size()) / kPageWords;
    const auto wBlockArea = static_cast<std::uint16_t>(PresetBlockArea(nArea));
    return std::make_shared<COperation>(
        DeviceOp::writePreset, nSamplePages + kPresetBlockPages,
        std::vector<OperationStep>{
            WriteRegister(kRegTransferMode, kTransferModeOn),
            WriteRegister(kRegStorageArea, static_cast<std::uint16_t>(nArea)),
            WriteRegister(kRegFrequency, pRequest->m_wFrequency),
            SameTick(Call([this, pRequest] { LoadBuffer(pRequest->m_arSamples); })),
            TransferPages(TransferDirection::out, {PageNumber(nArea, 0), nSamplePages}),
            SameTick(WriteRegister(kRegSelectedPreset, SelectPresetValue(nArea))),
            WriteRegister(kRegStorageArea, wBlockArea),
            Call([this, pRequest] { LoadBuffer(pRequest->m_arBlockPages); }),
            TransferPages(TransferDirection::out, {PageNumber(wBlockArea, 0), nBlockPages}),
            WriteRegister(kRegTransferMode, kTransferModeOff), SameTick(End([this, pRequest] {
                if (m_bVerifyAfterWrite && m_batch.m_mode == BatchMode::none) {
                    StartReadBack(pRequest);
                    return;
                }
                Done();
                ContinueBatch(DeviceOp::writePreset);
            }))});
}

// The frames of a preset button up to the block read in: select the preset, read its block,
// then decode it (on the tick of the last page).
std::vector<OperationStep> COperationSequencer::PresetReadSteps(OperationStep decode) const
{
    const int nArea = PresetArea(m_def.m_nPreset);
    return {WriteRegister(kRegTransferMode, kTransferModeOn),
            WriteRegister(kRegSelectedPreset, SelectPresetValue(nArea)),
            TransferPages(TransferDirection::in,
                          {PageNumber(PresetBlockArea(nArea), 0), kPresetBlockPages}),
            SameTick(std::move(decode))};
}

// A preset button: the preset's definition read into the editor's.
std::shared_ptr<COperation> COperationSequencer::SelectPresetOperation()
{
    std::vector<OperationStep> steps = PresetReadSteps(
        DecodeAndCheck([this] { return DecodePresetBlock(m_BlockBuffer, m_def).m_bCrcFailed; }));
    steps.push_back(SameTick(Call([this] { m_host.RecomputeWaveforms(); })));
    steps.push_back(WriteRegister(kRegTransferMode, kTransferModeOff));
    steps.push_back(End([this] { EndSelect(); }));
    return std::make_shared<COperation>(DeviceOp::selectPreset, kPresetBlockPages,
                                        std::move(steps));
}

// The read-back of a preset just written, with the frames of a preset button, into a
// definition of its own (the editor keeps what it wrote), then its sample pages: a write cut
// off halfway can leave a block that matches in front of samples that do not.
std::shared_ptr<COperation>
COperationSequencer::ReadBackOperation(std::shared_ptr<ReadBack> pReadBack)
{
    const int nArea = PresetArea(m_def.m_nPreset);
    const int nSamplePages = SamplePageCount(m_def.m_nPreset);
    std::vector<OperationStep> steps = PresetReadSteps(DecodeAndCheck([this, pReadBack] {
        pReadBack->m_defReadBack = m_def; // the levels and the preset stay the editor's
        pReadBack->m_bCrcFailed =
            DecodePresetBlock(m_BlockBuffer, pReadBack->m_defReadBack).m_bCrcFailed;
        return pReadBack->m_bCrcFailed;
    }));
    steps.push_back(TransferPages(TransferDirection::in, {PageNumber(nArea, 0), nSamplePages}));
    steps.push_back(SameTick(Call([this, pReadBack] {
        pReadBack->m_samples = CompareSamples(pReadBack->m_pWritten->m_arSamples, m_BlockBuffer);
    })));
    steps.push_back(WriteRegister(kRegTransferMode, kTransferModeOff));
    steps.push_back(End([this, pReadBack] { EndReadBack(*pReadBack); }));
    return std::make_shared<COperation>(DeviceOp::selectPreset, kPresetBlockPages + nSamplePages,
                                        std::move(steps));
}

// The sample pages of the definition's preset, as many as a write sends, kept in
// m_arSamplesRead.
std::shared_ptr<COperation> COperationSequencer::ReadSamplesOperation()
{
    const int nArea = PresetArea(m_def.m_nPreset);
    const int nSamplePages = SamplePageCount(m_def.m_nPreset);
    return std::make_shared<COperation>(
        DeviceOp::readSamples, nSamplePages,
        std::vector<OperationStep>{
            WriteRegister(kRegTransferMode, kTransferModeOn),
            TransferPages(TransferDirection::in, {PageNumber(nArea, 0), nSamplePages}),
            SameTick(Call([this, nSamplePages] {
                m_arSamplesRead.assign(m_BlockBuffer.begin(),
                                       m_BlockBuffer.begin() + kPageWords * nSamplePages);
            })),
            WriteRegister(kRegTransferMode, kTransferModeOff), SameTick(End([this] { Done(); }))});
}

// Trigger and Set: one register, then "Done".
std::shared_ptr<COperation>
COperationSequencer::RegisterOperation(DeviceOp kind, std::uint16_t wRegister, std::uint16_t wValue)
{
    return std::make_shared<COperation>(
        kind, 0,
        std::vector<OperationStep>{WriteRegister(wRegister, wValue),
                                   SameTick(End([this] { Done(); }))});
}

// The calibration block, read after a tick spent starting the read; fnAfter says what follows.
std::shared_ptr<COperation>
COperationSequencer::ReadCalibrationOperation(std::function<void()> fnAfter)
{
    return std::make_shared<COperation>(
        DeviceOp::readCalibration, kCalibrationBlockPages,
        std::vector<OperationStep>{
            Call({}),
            TransferPages(TransferDirection::in,
                          {PageNumber(kCalibrationArea, 0), kCalibrationBlockPages}),
            SameTick(DecodeAndCheck(
                [this] { return DecodeCalibrationBlock(m_BlockBuffer, m_cal).m_bCrcFailed; })),
            End([this, fnAfter] {
                m_bCalibrationUnread = false;
                fnAfter();
                m_host.EnableControls();
                m_host.ShowMembers();
            })});
}

std::shared_ptr<COperation> COperationSequencer::WriteCalibrationOperation()
{
    return std::make_shared<COperation>(
        DeviceOp::writeCalibration, kCalibrationBlockPages,
        std::vector<OperationStep>{
            WriteRegister(kRegTransferMode, kTransferModeOn),
            WriteRegister(kRegStorageArea, kCalibrationArea), SameTick(Call([this] {
                EncodeCalibrationBlock(m_cal, m_BlockBuffer);
                m_host.RecomputeWaveforms();
            })),
            TransferPages(TransferDirection::out,
                          {PageNumber(kCalibrationArea, 0), kCalibrationBlockPages}),
            WriteRegister(kRegTransferMode, kTransferModeOff), SameTick(End([this] { Done(); }))});
}

// The selected preset; at start-up its definition is read next, the status line keeping
// "Reading preset selection" until that read ends.
std::shared_ptr<COperation> COperationSequencer::QueryStatusOperation(bool bSelectAfterStatus)
{
    return std::make_shared<COperation>(
        DeviceOp::queryStatus, 0,
        std::vector<OperationStep>{ReadRegisters(kRegFrequency, kStatusRegisterCount,
                                                 [this](const CModbusRequest& reply) {
                                                     m_def.m_nPreset =
                                                         PresetFromStatus(reply.Register(
                                                             kRegSelectedPreset - kRegFrequency));
                                                 }),
                                   SameTick(End([this, bSelectAfterStatus] {
                                       if (!bSelectAfterStatus) {
                                           Done();
                                           return;
                                       }
                                       FollowWith(SelectPresetOperation());
                                       ShowProgress();
                                   }))});
}

// ---------------------------------------------------------------------------------------------
// Ticks

void COperationSequencer::Tick()
{
    if (m_bInTimer)
        return;
    if (!m_modbus.IsOpen()) {
        EndOnClosedPort();
    } else {
        m_bInTimer = true;
        m_modbus.Poll();
        Step();
        m_bInTimer = false;
    }
    RunDeferredCalibrate();
}

void COperationSequencer::Advance()
{
    if (m_bInTimer)
        return;
    for (int i = 0; i < kMaxStepsPerAdvance; ++i) {
        if (!m_modbus.IsOpen()) {
            EndOnClosedPort();
            break;
        }
        m_bInTimer = true;
        m_modbus.Poll();
        bool bMoved = Step();
        m_bInTimer = false;
        if (!bMoved)
            break;
    }
    RunDeferredCalibrate();
}

void COperationSequencer::Cancel()
{
    m_pOperation.reset();
    m_request.Abandon();
    m_bCalibrateDeferred = false;
    if (m_batch.m_mode != BatchMode::none)
        AbortBatch();
}

void COperationSequencer::RunDeferredCalibrate()
{
    if (m_bCalibrateDeferred && !IsBusy() && !m_bInTimer)
        StartCalibrate();
}

// The port went away under a running operation (an unplugged adapter): nothing can advance it,
// so it ends here, with the reason, and the controls come back.
void COperationSequencer::EndOnClosedPort()
{
    if (!m_pOperation)
        return;
    std::string strStatus = OperationTexts::kConnectionLost + m_portInUse.OpenedName();
    if (!m_modbus.LastError().empty())
        strStatus += ": " + m_modbus.LastError();
    Fail(strStatus, OutcomeKind::connectionLost);
}

// ---------------------------------------------------------------------------------------------
// Running the steps

bool COperationSequencer::Step()
{
    // Held here: a step that ends its operation must not destroy the list it runs from.
    const std::shared_ptr<COperation> pOperation = m_pOperation;
    if (!pOperation)
        return false;
    const int nSent = m_modbus.RequestsSent();
    const std::size_t nStepBefore = pOperation->StepIndex();
    const StepPhase phaseBefore = pOperation->m_phase;
    for (;;) {
        const bool bStepEnded = RunStep(*pOperation);
        if (m_pOperation != pOperation)
            return true; // ended, or followed by another operation from the next tick
        if (!bStepEnded || !pOperation->Advance())
            break;
    }
    return nSent != m_modbus.RequestsSent() || pOperation->StepIndex() != nStepBefore ||
           pOperation->m_phase != phaseBefore;
}

// One step's work on this tick; true when the step has ended.
bool COperationSequencer::RunStep(COperation& operation)
{
    const OperationStep& step = operation.Current();
    if (const auto* pWrite = std::get_if<WriteRegisterStep>(&step.m_step))
        return RunWrite(operation, *pWrite);
    if (const auto* pRead = std::get_if<ReadRegistersStep>(&step.m_step))
        return RunRead(operation, *pRead);
    if (const auto* pTransfer = std::get_if<TransferPagesStep>(&step.m_step))
        return RunTransfer(operation, *pTransfer);
    if (const auto* pDecode = std::get_if<DecodeStep>(&step.m_step))
        return RunDecode(operation, *pDecode);
    if (const auto* pCall = std::get_if<CallStep>(&step.m_step)) {
        if (pCall->m_fnAction)
            pCall->m_fnAction();
        return true;
    }
    const auto& end = std::get<EndStep>(step.m_step);
    EndOperation();
    end.m_fnAction();
    return true;
}

bool COperationSequencer::RunWrite(COperation& operation, const WriteRegisterStep& step)
{
    if (operation.m_phase != StepPhase::start)
        return CheckRequest();
    m_request.Write(kDeviceAddress, step.m_wRegister, {&step.m_wValue, 1});
    operation.m_phase = StepPhase::awaitReply;
    return false;
}

bool COperationSequencer::RunRead(COperation& operation, const ReadRegistersStep& step)
{
    if (operation.m_phase == StepPhase::start) {
        m_request.Read(kDeviceAddress, step.m_wStart, step.m_wCount);
        operation.m_phase = StepPhase::awaitReply;
        return false;
    }
    if (!CheckRequest())
        return false;
    step.m_fnReply(m_request);
    return true;
}

// Page register, page write or read, check, next page: every block goes this way. The page
// after the first waits for the next tick; the last page's check ends the step.
bool COperationSequencer::RunTransfer(COperation& operation, const TransferPagesStep& step)
{
    switch (operation.m_phase) {
    case StepPhase::start:
        operation.m_transfer = step.m_pages;
        operation.m_nPageIndex = 0;
        SendPageRegister(operation);
        return false;
    case StepPhase::sendPageRegister:
        SendPageRegister(operation);
        return false;
    case StepPhase::awaitPageRegister:
        if (CheckRequest())
            SendPage(operation, step.m_direction);
        return false;
    case StepPhase::awaitPage:
    case StepPhase::awaitReply:
        break;
    }
    if (!CheckRequest())
        return false;
    if (step.m_direction == TransferDirection::in) {
        const std::size_t nAt = static_cast<std::size_t>(kPageWords) * operation.m_nPageIndex;
        for (int i = 0; i < kPageWords && nAt + i < m_BlockBuffer.size(); ++i)
            m_BlockBuffer[nAt + i] = m_request.Register(i);
    }
    ++operation.m_nPagesDone;
    ShowProgress();
    if (++operation.m_nPageIndex >= operation.m_transfer.m_nPages)
        return true;
    SetStatus(m_strStatus + ".");
    operation.m_phase = StepPhase::sendPageRegister;
    return false;
}

void COperationSequencer::SendPageRegister(COperation& operation)
{
    const auto wPage =
        static_cast<std::uint16_t>(operation.m_transfer.m_nFirstPage + operation.m_nPageIndex);
    m_request.Write(kDeviceAddress, kRegPage, {&wPage, 1});
    operation.m_phase = StepPhase::awaitPageRegister;
}

void COperationSequencer::SendPage(COperation& operation, TransferDirection direction)
{
    if (direction == TransferDirection::in)
        m_request.Read(kDeviceAddress, kRegDataWindow, kPageWords);
    else
        m_request.Write(kDeviceAddress, kRegDataWindow,
                        {m_BlockBuffer.data() + kPageWords * operation.m_nPageIndex, kPageWords});
    operation.m_phase = StepPhase::awaitPage;
}

// The first mismatch within an operation reads the block again without a word (its pages
// count again in the progress); the second is told, and the operation goes on with what it
// read.
bool COperationSequencer::RunDecode(COperation& operation, const DecodeStep& step)
{
    CountCrc(operation, step.m_fnDecode());
    if (!operation.m_bCrcFailed || operation.m_nCrcFailures >= 2)
        return true;
    operation.m_nPagesTotal += operation.m_transfer.m_nPages;
    if (m_batch.m_mode != BatchMode::none)
        m_batch.m_nPagesTotal += operation.m_transfer.m_nPages;
    operation.Restart();
    return false;
}

// The request in flight: true once answered. After its last attempt, or refused by an
// exception reply, the operation fails.
bool COperationSequencer::CheckRequest()
{
    const RequestState state = m_request.Check();
    if (state == RequestState::failed)
        Fail(OperationTexts::kRequestFailed, OutcomeKind::requestFailed);
    else if (state == RequestState::refused)
        Fail(OperationTexts::ExceptionReplyText(m_request.ExceptionCode()),
             OutcomeKind::exceptionReply);
    return state == RequestState::answered;
}

// The words of a write go into the buffer the pages are sent from (and which a read-back after
// the write decodes the block from), the rest of it absent.
void COperationSequencer::LoadBuffer(const std::vector<std::uint16_t>& arWords)
{
    FillAbsent(m_BlockBuffer);
    const std::size_t nWords = std::min(arWords.size(), m_BlockBuffer.size());
    std::copy_n(arWords.begin(), nWords, m_BlockBuffer.begin());
}

void COperationSequencer::CountCrc(COperation& operation, bool bFailed)
{
    operation.m_bCrcFailed = bFailed;
    if (!bFailed || ++operation.m_nCrcFailures < 2)
        return;
    m_bCrcErrorShown = true;
    m_host.MessageBox(OperationTexts::kCrcError);
}

void COperationSequencer::ShowProgress()
{
    const int nDone = m_pOperation ? m_pOperation->m_nPagesDone : 0;
    const int nTotal = m_pOperation ? m_pOperation->m_nPagesTotal : 0;
    if (m_batch.m_mode == BatchMode::none)
        m_host.ShowProgress(nDone, nTotal);
    else
        m_host.ShowProgress(m_batch.m_nPagesDone + nDone, m_batch.m_nPagesTotal);
}

// ---------------------------------------------------------------------------------------------
// Ends of operations

void COperationSequencer::SetStatus(const std::string& strStatus)
{
    m_strStatus = strStatus;
    m_host.ShowStatus(m_strStatus);
}

// The operation is over; within an export or import its pages count in the batch's progress.
void COperationSequencer::EndOperation()
{
    if (m_pOperation && m_batch.m_mode != BatchMode::none)
        m_batch.m_nPagesDone += m_pOperation->m_nPagesDone;
    m_pOperation.reset();
}

// Within an export or import the batch goes on, and tells its own end.
void COperationSequencer::Done()
{
    EndOperation();
    SetStatus(OperationTexts::kDone);
    m_host.EnableControls();
    m_host.ShowMembers();
    if (m_batch.m_mode == BatchMode::none)
        ReportDone();
}

void COperationSequencer::EndSelect()
{
    SetStatus(OperationTexts::kDone);
    m_host.EnableControls();
    m_host.FillHarmonicList();
    m_host.ShowMembers();
    if (m_batch.m_mode == BatchMode::none)
        ReportDone();
    else
        ContinueBatch(DeviceOp::selectPreset);
}

// "Done", unless a block read back on the way failed its CRC twice ("CRC Error" was shown, and
// what was read has been kept).
void COperationSequencer::ReportDone()
{
    if (m_bCrcErrorShown)
        m_host.OperationEnded({OutcomeKind::crcError, OperationTexts::kCrcError});
    else
        m_host.OperationEnded({OutcomeKind::done, OperationTexts::kDone});
}

// An export or import cannot go on without this operation, so it ends too, leaving no
// half-written export file behind.
void COperationSequencer::Fail(const std::string& strStatus, OutcomeKind kind)
{
    m_pOperation.reset();
    m_request.Abandon();
    if (m_batch.m_mode != BatchMode::none)
        AbortBatch();
    SetStatus(strStatus);
    m_host.EnableControls();
    m_host.ShowMembers();
    m_host.OperationEnded({kind, strStatus});
}

// A calibration read asked for while the dialog is open waits for it to close. After Cancel it
// reads the calibration again; after OK the write of the edited table is its answer, and it is
// dropped. (The host drops a key press of its own that no tick has passed on yet.)
void COperationSequencer::OpenCalibrationDialog()
{
    const bool bDeferredBefore = m_bCalibrateDeferred;
    m_host.OpenCalibrationDialog();
    if (Operation() == DeviceOp::writeCalibration)
        m_bCalibrateDeferred = bDeferredBefore;
}

// The preset just written is read back with the frames of a preset button; the buffer still
// holds the block that was sent, which is what the preset must give back.
void COperationSequencer::StartReadBack(std::shared_ptr<const PresetWriteRequest> pWritten)
{
    auto pReadBack = std::make_shared<ReadBack>();
    pReadBack->m_pWritten = std::move(pWritten);
    pReadBack->m_defWritten = DecodedFrom(m_BlockBuffer, m_def);
    SetStatus(OperationTexts::kVerifyingWaveformData);
    BeginOperation(ReadBackOperation(pReadBack));
}

// A read-back that failed its CRC twice has been told ("CRC Error") and verifies nothing; the
// fields that differ are shown either way.
void COperationSequencer::EndReadBack(const ReadBack& readBack)
{
    std::vector<FieldDifference> differences =
        CompareDefinitions(readBack.m_defWritten, readBack.m_defReadBack, m_def.m_nPreset);
    for (FieldDifference& difference : SampleDifferenceFields(readBack.m_samples, m_def.m_nPreset))
        differences.push_back(std::move(difference));
    OutcomeKind kind = OutcomeKind::verified;
    if (!differences.empty())
        kind = OutcomeKind::readBackDiffers;
    else if (readBack.m_bCrcFailed)
        kind = OutcomeKind::notVerified;
    SetStatus(kind == OutcomeKind::verified      ? OperationTexts::kDoneVerified
              : kind == OutcomeKind::notVerified ? OperationTexts::kDoneNotVerified
                                                 : OperationTexts::kDoneDiffers);
    m_host.EnableControls();
    m_host.ShowMembers();
    if (!differences.empty())
        m_host.ShowReadBackDifferences(differences);
    m_host.OperationEnded({kind, m_strStatus});
}
