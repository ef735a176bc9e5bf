#include "device/transfer_engine.h"

#include "device/calibration_block.h"
#include "device/operation_texts.h"
#include "device/preset_block.h"
#include "device/register_map.h"

#include <algorithm>

CTransferEngine::CTransferEngine(CSequencerHost& host, CModBusMaster& modbus)
    : m_host(host), m_modbus(modbus), m_request(modbus)
{
    FillAbsent(m_BlockBuffer);
}

// ---------------------------------------------------------------------------------------------
// The requests as steps

// The samples into the preset's area, selecting the preset on the very tick of the last page,
// then the preset block into its own area, taken into the buffer on a tick of its own.
void CTransferEngine::WritePreset(std::shared_ptr<const PresetWriteRequest> pRequest,
                                  const std::string& strStatus, EndedFn fnEnded)
{
    m_nPresetInWrite = pRequest->m_nPreset;
    const int nArea = pRequest->m_nArea;
    const int nSamplePages = pRequest->m_nSamplePages;
    const int nBlockPages = static_cast<int>(pRequest->m_arBlockPages.size()) / kPageWords;
    const auto wBlockArea = static_cast<std::uint16_t>(PresetBlockArea(nArea));
    auto pOperation = std::make_shared<COperation>(
        DeviceOp::writePreset, nSamplePages + kPresetBlockPages,
        std::vector<OperationStep>{
            ::WriteRegister(kRegTransferMode, kTransferModeOn),
            ::WriteRegister(kRegStorageArea, static_cast<std::uint16_t>(nArea)),
            ::WriteRegister(kRegFrequency, pRequest->m_wFrequency),
            SameTick(Call([this, pRequest] { LoadBuffer(pRequest->m_arSamples); })),
            TransferPages(TransferDirection::out, {PageNumber(nArea, 0), nSamplePages}),
            SameTick(::WriteRegister(kRegSelectedPreset, SelectPresetValue(nArea))),
            ::WriteRegister(kRegStorageArea, wBlockArea),
            Call([this, pRequest] { LoadBuffer(pRequest->m_arBlockPages); }),
            TransferPages(TransferDirection::out, {PageNumber(wBlockArea, 0), nBlockPages}),
            ::WriteRegister(kRegTransferMode, kTransferModeOff), SameTick(EndWith())});
    Begin(std::move(pOperation), strStatus, std::move(fnEnded));
}

void CTransferEngine::WriteCalibration(const CalibrationTable& cal, const std::string& strStatus,
                                       EndedFn fnEnded)
{
    auto pOperation = std::make_shared<COperation>(
        DeviceOp::writeCalibration, kCalibrationBlockPages,
        std::vector<OperationStep>{
            ::WriteRegister(kRegTransferMode, kTransferModeOn),
            ::WriteRegister(kRegStorageArea, kCalibrationArea),
            SameTick(Call([this, cal] { EncodeCalibrationBlock(cal, m_BlockBuffer); })),
            TransferPages(TransferDirection::out,
                          {PageNumber(kCalibrationArea, 0), kCalibrationBlockPages}),
            ::WriteRegister(kRegTransferMode, kTransferModeOff), SameTick(EndWith())});
    Begin(std::move(pOperation), strStatus, std::move(fnEnded));
}

// Trigger and Set: one register.
void CTransferEngine::WriteRegister(DeviceOp kind, std::uint16_t wRegister, std::uint16_t wValue,
                                    const std::string& strStatus, EndedFn fnEnded)
{
    auto pOperation = std::make_shared<COperation>(
        kind, 0,
        std::vector<OperationStep>{::WriteRegister(wRegister, wValue), SameTick(EndWith())});
    Begin(std::move(pOperation), strStatus, std::move(fnEnded));
}

void CTransferEngine::Read(const ReadRequest& request, const std::string& strStatus,
                           EndedFn fnEnded)
{
    std::shared_ptr<COperation> pOperation;
    switch (request.m_target) {
    case ReadTarget::preset:
    case ReadTarget::presetReadBack:
        pOperation = PresetReadOperation(request);
        break;
    case ReadTarget::samples:
        pOperation = SampleReadOperation(request);
        break;
    case ReadTarget::calibration:
        pOperation = CalibrationReadOperation(request);
        break;
    case ReadTarget::selectedPreset:
        pOperation = SelectedPresetReadOperation();
        break;
    }
    Begin(std::move(pOperation), strStatus, std::move(fnEnded));
}

void CTransferEngine::Begin(std::shared_ptr<COperation> pOperation, const std::string& strStatus,
                            EndedFn fnEnded)
{
    m_pOperation = std::move(pOperation);
    m_fnEnded = std::move(fnEnded);
    m_bCrcError = false;
    if (!strStatus.empty())
        SetStatus(strStatus);
    if (m_pOperation->m_nPagesTotal > 0)
        ShowProgress();
}

// The request's end: its outcome, with what it read, goes to whoever started it.
OperationStep CTransferEngine::EndWith(std::shared_ptr<ReadResult> pResult)
{
    return End([this, pResult] {
        Outcome outcome{OutcomeKind::done, OperationTexts::kDone, pResult};
        if (m_bCrcError)
            outcome = {OutcomeKind::crcError, OperationTexts::kCrcError, pResult};
        const EndedFn fnEnded = std::move(m_fnEnded);
        m_fnEnded = nullptr;
        if (fnEnded)
            fnEnded(outcome);
    });
}

// The frames of a preset button up to the block read in: select the preset, read its block,
// then decode it over base (on the tick of the last page).
std::vector<OperationStep> CTransferEngine::PresetReadSteps(int nPreset,
                                                            std::shared_ptr<ReadResult> pResult,
                                                            const WaveformDefinition& base)
{
    const int nArea = PresetArea(nPreset);
    return {::WriteRegister(kRegTransferMode, kTransferModeOn),
            ::WriteRegister(kRegSelectedPreset, SelectPresetValue(nArea)),
            TransferPages(TransferDirection::in,
                          {PageNumber(PresetBlockArea(nArea), 0), kPresetBlockPages}),
            SameTick(DecodeAndCheck([this, pResult, base] {
                pResult->m_def = base;
                pResult->m_bCrcFailed =
                    DecodePresetBlock(m_BlockBuffer, pResult->m_def).m_bCrcFailed;
                return pResult->m_bCrcFailed;
            }))};
}

// A preset's block; for a read-back then its sample pages too: a write cut off halfway can
// leave a block that matches in front of samples that do not.
std::shared_ptr<COperation> CTransferEngine::PresetReadOperation(const ReadRequest& request)
{
    auto pResult = std::make_shared<ReadResult>();
    pResult->m_target = request.m_target;
    std::vector<OperationStep> steps =
        PresetReadSteps(request.m_nPreset, pResult, request.m_defBase);
    int nPages = kPresetBlockPages;
    if (request.m_target == ReadTarget::presetReadBack) {
        const int nSamplePages = SamplePageCount(request.m_nPreset);
        steps.push_back(TransferPages(
            TransferDirection::in, {PageNumber(PresetArea(request.m_nPreset), 0), nSamplePages}));
        steps.push_back(SameTick(KeepSamples(pResult, nSamplePages)));
        nPages += nSamplePages;
    }
    steps.push_back(::WriteRegister(kRegTransferMode, kTransferModeOff));
    steps.push_back(EndWith(pResult));
    return std::make_shared<COperation>(DeviceOp::selectPreset, nPages, std::move(steps));
}

std::shared_ptr<COperation> CTransferEngine::SampleReadOperation(const ReadRequest& request)
{
    auto pResult = std::make_shared<ReadResult>();
    pResult->m_target = ReadTarget::samples;
    const int nSamplePages = SamplePageCount(request.m_nPreset);
    return std::make_shared<COperation>(
        DeviceOp::readSamples, nSamplePages,
        std::vector<OperationStep>{
            ::WriteRegister(kRegTransferMode, kTransferModeOn),
            TransferPages(TransferDirection::in,
                          {PageNumber(PresetArea(request.m_nPreset), 0), nSamplePages}),
            SameTick(KeepSamples(pResult, nSamplePages)),
            ::WriteRegister(kRegTransferMode, kTransferModeOff), SameTick(EndWith(pResult))});
}

OperationStep CTransferEngine::KeepSamples(std::shared_ptr<ReadResult> pResult, int nPages)
{
    return Call([this, pResult, nPages] {
        pResult->m_arSamples.assign(m_BlockBuffer.begin(),
                                    m_BlockBuffer.begin() + kPageWords * nPages);
    });
}

// The calibration block, read after a tick spent starting the read.
std::shared_ptr<COperation> CTransferEngine::CalibrationReadOperation(const ReadRequest& request)
{
    auto pResult = std::make_shared<ReadResult>();
    pResult->m_target = ReadTarget::calibration;
    pResult->m_cal = request.m_calBase;
    const CalibrationTable base = request.m_calBase;
    return std::make_shared<COperation>(
        DeviceOp::readCalibration, kCalibrationBlockPages,
        std::vector<OperationStep>{
            Call({}),
            TransferPages(TransferDirection::in,
                          {PageNumber(kCalibrationArea, 0), kCalibrationBlockPages}),
            SameTick(DecodeAndCheck([this, pResult, base] {
                pResult->m_cal = base;
                pResult->m_bCrcFailed =
                    DecodeCalibrationBlock(m_BlockBuffer, pResult->m_cal).m_bCrcFailed;
                return pResult->m_bCrcFailed;
            })),
            EndWith(pResult)});
}

std::shared_ptr<COperation> CTransferEngine::SelectedPresetReadOperation()
{
    auto pResult = std::make_shared<ReadResult>();
    pResult->m_target = ReadTarget::selectedPreset;
    return std::make_shared<COperation>(
        DeviceOp::queryStatus, 0,
        std::vector<OperationStep>{ReadRegisters(kRegFrequency, kStatusRegisterCount,
                                                 [pResult](const CModbusRequest& reply) {
                                                     pResult->m_nPreset =
                                                         PresetFromStatus(reply.Register(
                                                             kRegSelectedPreset - kRegFrequency));
                                                 }),
                                   SameTick(EndWith(pResult))});
}

// ---------------------------------------------------------------------------------------------
// Running the steps

bool CTransferEngine::PollAndStep()
{
    m_modbus.Poll();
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
            return true; // ended, or followed by another request from the next tick
        if (!bStepEnded || !pOperation->Advance())
            break;
    }
    return nSent != m_modbus.RequestsSent() || pOperation->StepIndex() != nStepBefore ||
           pOperation->m_phase != phaseBefore;
}

// One step's work on this tick; true when the step has ended.
bool CTransferEngine::RunStep(COperation& operation)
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
    // The end step's action lives in the list, which the operation held by the caller keeps.
    const auto& end = std::get<EndStep>(step.m_step);
    EndOperation();
    end.m_fnAction();
    return true;
}

bool CTransferEngine::RunWrite(COperation& operation, const WriteRegisterStep& step)
{
    if (operation.m_phase != StepPhase::start)
        return CheckRequest();
    m_request.Write(kDeviceAddress, step.m_wRegister, {&step.m_wValue, 1});
    operation.m_phase = StepPhase::awaitReply;
    return false;
}

bool CTransferEngine::RunRead(COperation& operation, const ReadRegistersStep& step)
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
bool CTransferEngine::RunTransfer(COperation& operation, const TransferPagesStep& step)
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

void CTransferEngine::SendPageRegister(COperation& operation)
{
    const auto wPage =
        static_cast<std::uint16_t>(operation.m_transfer.m_nFirstPage + operation.m_nPageIndex);
    m_request.Write(kDeviceAddress, kRegPage, {&wPage, 1});
    operation.m_phase = StepPhase::awaitPageRegister;
}

void CTransferEngine::SendPage(COperation& operation, TransferDirection direction)
{
    if (direction == TransferDirection::in)
        m_request.Read(kDeviceAddress, kRegDataWindow, kPageWords);
    else
        m_request.Write(kDeviceAddress, kRegDataWindow,
                        {m_BlockBuffer.data() + kPageWords * operation.m_nPageIndex, kPageWords});
    operation.m_phase = StepPhase::awaitPage;
}

// The first mismatch within a request reads the block again without a word (its pages count
// again in the progress); the second is told, and the request goes on with what it read.
bool CTransferEngine::RunDecode(COperation& operation, const DecodeStep& step)
{
    CountCrc(operation, step.m_fnDecode());
    if (!operation.m_bCrcFailed || operation.m_nCrcFailures >= 2)
        return true;
    operation.m_nPagesTotal += operation.m_transfer.m_nPages;
    if (m_pScope != nullptr)
        m_pScope->m_nPagesTotal += operation.m_transfer.m_nPages;
    operation.Restart();
    return false;
}

// The request frame in flight: true once answered. After its last attempt, or refused by an
// exception reply, the request fails.
bool CTransferEngine::CheckRequest()
{
    const RequestState state = m_request.Check();
    if (state == RequestState::failed)
        Fail(OperationTexts::kRequestFailed, OutcomeKind::requestFailed);
    else if (state == RequestState::refused)
        Fail(OperationTexts::ExceptionReplyText(m_request.ExceptionCode()),
             OutcomeKind::exceptionReply);
    return state == RequestState::answered;
}

// The words of a write go into the buffer the pages are sent from, the rest of it absent.
void CTransferEngine::LoadBuffer(const std::vector<std::uint16_t>& arWords)
{
    FillAbsent(m_BlockBuffer);
    const std::size_t nWords = std::min(arWords.size(), m_BlockBuffer.size());
    std::copy_n(arWords.begin(), nWords, m_BlockBuffer.begin());
}

void CTransferEngine::CountCrc(COperation& operation, bool bFailed)
{
    operation.m_bCrcFailed = bFailed;
    if (!bFailed || ++operation.m_nCrcFailures < 2)
        return;
    m_bCrcError = true;
    m_bCrcErrorShown = true;
    const std::string strBlock =
        OperationTexts::BlockName(operation.m_transfer.m_nFirstPage / kPagesPerArea);
    if (std::find(m_arCrcFailedBlocks.begin(), m_arCrcFailedBlocks.end(), strBlock) ==
        m_arCrcFailedBlocks.end())
        m_arCrcFailedBlocks.push_back(strBlock);
    m_host.ShowStatus({OperationTexts::kCrcError, StatusKind::alert});
}

void CTransferEngine::ShowProgress()
{
    const int nDone = m_pOperation ? m_pOperation->m_nPagesDone : 0;
    const int nTotal = m_pOperation ? m_pOperation->m_nPagesTotal : 0;
    if (m_pScope == nullptr)
        m_host.ShowProgress(nDone, nTotal);
    else
        m_host.ShowProgress(m_pScope->m_nPagesDone + nDone, m_pScope->m_nPagesTotal);
}

// ---------------------------------------------------------------------------------------------
// Ends

void CTransferEngine::SetStatus(const std::string& strStatus)
{
    m_strStatus = strStatus;
    const bool bBusy = IsRunning() || (m_fnActionUnderWay && m_fnActionUnderWay());
    m_host.ShowStatus({m_strStatus, bBusy ? StatusKind::busy : StatusKind::idle});
}

// The request is over; within a progress scope its pages count there.
std::shared_ptr<COperation> CTransferEngine::EndOperation()
{
    std::shared_ptr<COperation> pEnded = std::move(m_pOperation);
    if (pEnded && m_pScope != nullptr)
        m_pScope->m_nPagesDone += pEnded->m_nPagesDone;
    return pEnded;
}

void CTransferEngine::Fail(const std::string& strStatus, OutcomeKind kind)
{
    m_pOperation.reset();
    m_request.Abandon();
    SetStatus(strStatus);
    const EndedFn fnEnded = std::move(m_fnEnded);
    m_fnEnded = nullptr;
    if (fnEnded)
        fnEnded({kind, strStatus, nullptr});
}

// The port went away under a running request (an unplugged adapter): nothing can advance it,
// so it ends here, with the reason.
void CTransferEngine::EndOnClosedPort()
{
    if (!m_pOperation)
        return;
    std::string strStatus = OperationTexts::kConnectionLost + m_strPortName;
    if (!m_modbus.LastError().empty())
        strStatus += ": " + m_modbus.LastError();
    Fail(strStatus, OutcomeKind::connectionLost);
}

void CTransferEngine::Cancel()
{
    m_pOperation.reset();
    m_fnEnded = nullptr;
    m_request.Abandon();
}
