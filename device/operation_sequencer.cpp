#include "device/operation_sequencer.h"

#include "device/calibration_block.h"
#include "device/operation_texts.h"
#include "device/preset_block.h"
#include "device/preset_read_back.h"
#include "device/register_map.h"
#include "files/definition_compare.h"
#include "files/definition_file.h"
#include "link/modbus_codec.h"

#include <algorithm>

namespace {

// Advance gives the host back its thread after this many steps even if they all moved on.
constexpr int kMaxStepsPerAdvance = 256;

int ChunksFor(int nWords)
{
    return (nWords + kPageWords - 1) / kPageWords;
}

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
    m_host.StoreMembers();
    if (!OpenPortForStart())
        return false;
    FillAbsent(m_BlockBuffer); // nothing received yet
    SetStatus(OperationTexts::kReadingPresetSelection);
    m_bSelectAfterStatus = true;
    if (m_bCalibrationUnread) {
        m_nAfterCalibration = acQueryStatus;
        BeginOperation(opReadCalibration);
    } else {
        BeginOperation(opQueryStatus);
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
    m_host.StoreMembers();
    if (auto problem = TriggerRegisterProblem(m_def))
        return RefuseProblems({*problem});
    if (!OpenPortForStart())
        return false;
    SetStatus(OperationTexts::kWritingTransientData);
    BeginOperation(opTrigger);
    return true;
}

bool COperationSequencer::StartSetFrequency()
{
    if (IsBusy() || !PrepareStart())
        return false;
    m_host.StoreMembers();
    m_host.RecomputeWaveforms();
    if (auto problem = FrequencyRegisterProblem(m_def.m_fFrequency))
        return RefuseProblems({*problem});
    if (!OpenPortForStart())
        return false;
    SetStatus(OperationTexts::kSettingFrequency);
    BeginOperation(opSetFrequency);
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
    BeginOperation(opWriteCalibration);
    return true;
}

bool COperationSequencer::StartExport(const std::filesystem::path& path)
{
    if (IsBusy() || !PrepareStart())
        return false;
    m_host.StoreMembers();
    if (FileResult nResult = m_fileExport.Create(path); nResult != frOk) {
        m_fileExport.Abandon();
        return Refuse(FileResultMessage(nResult), MessageKind::fileError);
    }
    BeginBatch(bmExport);
    return BeginSelect(OperationTexts::kDisablingPreset);
}

bool COperationSequencer::StartImport(const std::filesystem::path& path)
{
    if (IsBusy() || !PrepareStart())
        return false;
    m_host.StoreMembers();
    CLineList lines;
    if (FileResult nResult = ReadDefinitionFile(path, lines); nResult != frOk)
        return Refuse(FileResultMessage(nResult), MessageKind::fileError);
    m_arImportLines = std::move(lines);
    BeginBatch(bmImport);
    return BeginSelect(OperationTexts::kDisablingPreset);
}

// One progress bar over the whole batch: an export reads the seven presets, an import reads
// and writes each (and reads the calibration first when the port is new, BeginSelect).
void COperationSequencer::BeginBatch(int nMode)
{
    m_nBatchMode = nMode;
    m_nBatchStep = 0;
    m_nBatchPreset = 1;
    m_nPagesDone = 0;
    m_nBatchPagesDone = 0;
    m_nBatchPagesTotal = 0;
    for (int nPreset = 1; nPreset <= kExportPresetCount; ++nPreset) {
        m_nBatchPagesTotal += kPresetBlockPages;
        if (nMode == bmImport)
            m_nBatchPagesTotal += SamplePageCount(nPreset) + kPresetBlockPages;
    }
    m_def.m_nPreset = 1;
    m_host.ShowMembers();
}

// The status line of an operation; within an export or import it names the preset in work.
std::string COperationSequencer::OperationStatus(const char* szStatus) const
{
    if (m_nBatchMode == bmNone)
        return szStatus;
    return (m_nBatchMode == bmExport ? OperationTexts::kExportingPreset
                                     : OperationTexts::kImportingPreset) +
           std::to_string(m_nBatchPreset) + OperationTexts::kOfSevenPresets;
}

bool COperationSequencer::StartReadStatus()
{
    if (IsBusy() || !PrepareStart())
        return false;
    if (!OpenPortForStart())
        return false;
    SetStatus(OperationTexts::kReadingPresetSelection);
    m_bSelectAfterStatus = false;
    BeginOperation(opQueryStatus);
    return true;
}

bool COperationSequencer::BeginSelect(const char* szStatus)
{
    m_host.StoreMembers();
    if (!HasPresetArea())
        return Refuse(OperationTexts::kChoosePresetFirst);
    if (!OpenPortForStart())
        return false;
    // A port opened just now has its calibration read before the first preset is written.
    if (m_nBatchMode == bmImport && m_nBatchPreset == 1 && m_bCalibrationUnread)
        m_nBatchPagesTotal += kCalibrationBlockPages;
    SetStatus(OperationStatus(szStatus));
    BeginOperation(opSelectPreset);
    return true;
}

bool COperationSequencer::BeginWriteWaveforms()
{
    m_host.StoreMembers();
    if (!HasPresetArea())
        return Refuse(OperationTexts::kChoosePresetFirst);
    const std::vector<std::string> arProblems = PresetWriteProblems(m_def);
    if (!arProblems.empty())
        return RefuseProblems(arProblems);
    if (!OpenPortForStart())
        return false;
    // Tested after the port check: a port opened just now has its calibration read first.
    if (m_bCalibrationUnread) {
        m_nAfterCalibration = acWritePreset;
        SetStatus(OperationStatus(OperationTexts::kReadingCalibration));
        BeginOperation(opReadCalibration);
    } else {
        StartWritePreset();
    }
    return true;
}

bool COperationSequencer::BeginCalibrate()
{
    if (!OpenPortForStart())
        return false;
    m_nAfterCalibration = acOpenCalibrationDialog;
    SetStatus(OperationTexts::kReadingCalibration);
    BeginOperation(opReadCalibration);
    return true;
}

void COperationSequencer::StartWritePreset()
{
    m_host.RecomputeWaveforms();
    SetStatus(OperationStatus(OperationTexts::kSendingWaveformData));
    BeginOperation(opWritePreset);
}

void COperationSequencer::BeginOperation(int nOperation)
{
    m_bReadingBack = false;
    m_nOperation = nOperation;
    m_nStep = 0;
    m_nCrcFailures = 0;
    m_nBatchPagesDone += m_nBatchMode != bmNone ? m_nPagesDone : 0;
    m_nPagesDone = 0;
    switch (nOperation) {
    case opWritePreset:
        m_nPagesTotal = SamplePageCount(m_def.m_nPreset) + kPresetBlockPages;
        break;
    case opSelectPreset:
        m_nPagesTotal = kPresetBlockPages;
        break;
    case opReadCalibration:
    case opWriteCalibration:
        m_nPagesTotal = kCalibrationBlockPages;
        break;
    default:
        m_nPagesTotal = 0;
        break;
    }
    m_host.DisableAllControls();
    m_host.ShowMembers();
    if (m_nPagesTotal > 0)
        ShowProgress();
}

bool COperationSequencer::PrepareStart()
{
    if (m_bTickAvailable)
        return true;
    return Refuse(OperationTexts::kNoTimer);
}

bool COperationSequencer::Refuse(const std::string& strText, MessageKind nKind)
{
    m_host.ShowMessage(strText, nKind);
    if (m_nBatchMode != bmNone)
        StopBatch((m_nBatchMode == bmExport ? OperationTexts::kExportStopped
                                            : OperationTexts::kImportStopped) +
                  std::to_string(m_nBatchPreset));
    return false;
}

bool COperationSequencer::RefuseProblems(const std::vector<std::string>& arProblems)
{
    std::string strText = OperationTexts::kValuesDoNotFit;
    for (const std::string& strProblem : arProblems)
        strText += "\n" + strProblem;
    return Refuse(strText, MessageKind::valuesRefused);
}

// A port that cannot be opened ends the operation at once: the status line names the port and
// the reason, and the controls come back, so that the operator can choose another port.
bool COperationSequencer::OpenPortForStart()
{
    if (EnsurePortOpen())
        return true;
    PortId port = m_host.ChosenPort();
    std::string strStatus = OperationTexts::kNoPortChosen;
    if (port.IsValid()) {
        strStatus = OperationTexts::kUnableToOpen + port.OpenedName();
        if (!m_modbus.LastError().empty())
            strStatus += ": " + m_modbus.LastError();
    }
    m_nOperation = opNone;
    if (m_nBatchMode != bmNone)
        AbortBatch();
    SetStatus(strStatus);
    m_host.EnableControls();
    m_host.ShowMembers();
    return false;
}

bool COperationSequencer::EnsurePortOpen()
{
    PortId chosen = m_host.ChosenPort();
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

int COperationSequencer::Area() const
{
    return PresetArea(m_def.m_nPreset);
}

// ---------------------------------------------------------------------------------------------
// Ticks

void COperationSequencer::CheckF4()
{
    if (m_host.IsF4Down()) {
        m_bF4Down = true;
    } else if (m_bF4Down) {
        m_bF4Down = false;
        StartCalibrate();
    }
}

void COperationSequencer::Tick()
{
    CheckF4();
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
    m_nOperation = opNone;
    m_bCalibrateDeferred = false;
    if (m_nBatchMode != bmNone)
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
    if (m_nOperation == opNone)
        return;
    std::string strStatus = OperationTexts::kConnectionLost + m_portInUse.OpenedName();
    if (!m_modbus.LastError().empty())
        strStatus += ": " + m_modbus.LastError();
    Fail(strStatus);
}

bool COperationSequencer::Step()
{
    const int nOperation = m_nOperation;
    const int nStep = m_nStep;
    const int nSent = m_modbus.RequestsSent();
    switch (m_nOperation) {
    case opWritePreset:
        StepWritePreset();
        break;
    case opTrigger:
        StepTrigger();
        break;
    case opSetFrequency:
        StepSetFrequency();
        break;
    case opSelectPreset:
        StepSelectPreset();
        break;
    case opReadCalibration:
        StepReadCalibration();
        break;
    case opWriteCalibration:
        StepWriteCalibration();
        break;
    case opQueryStatus:
        StepQueryStatus();
        break;
    default:
        return false; // idle, or a code that names no operation
    }
    return nOperation != m_nOperation || nStep != m_nStep || nSent != m_modbus.RequestsSent();
}

// ---------------------------------------------------------------------------------------------
// Step tables

void COperationSequencer::StepWritePreset()
{
    const int nArea = Area();
    switch (m_nStep) {
    case 0:
        WriteValue(kRegTransferMode, kTransferModeOn);
        break;
    case 1:
        if (CheckWrite())
            m_nStep = 200;
        break;
    case 200:
        WriteValue(kRegStorageArea, static_cast<std::uint16_t>(nArea));
        break;
    case 201:
        if (CheckWrite())
            m_nStep = 202;
        break;
    case 202:
        WriteValue(kRegFrequency, FrequencyRegisterValue(m_def.m_fFrequency));
        break;
    case 203:
        if (CheckWrite()) {
            CopySamplesToBuffer();
            StartChunks(PageNumber(nArea, 0), SamplePageCount(m_def.m_nPreset));
            m_nStep = 204;
        }
        break;
    case 204:
        WriteValue(kRegPage, static_cast<std::uint16_t>(m_nPage));
        break;
    case 205:
        if (CheckWrite())
            PageWrite();
        break;
    case 206:
        if (CheckWrite()) {
            PageDone();
            if (NextChunk())
                m_nStep = 204;
            else
                WriteValue(kRegSelectedPreset, SelectPresetValue(nArea));
        }
        break;
    case 207:
        if (CheckWrite())
            m_nStep = 208;
        break;
    case 208:
        WriteValue(kRegStorageArea, static_cast<std::uint16_t>(PresetBlockArea(nArea)));
        break;
    case 209:
        if (CheckWrite())
            m_nStep = 210;
        break;
    case 210: {
        const int nWords = EncodePresetBlock(m_def, m_BlockBuffer);
        StartChunks(PageNumber(PresetBlockArea(nArea), 0), ChunksFor(nWords));
        m_nStep = 211; // no request on this tick
        break;
    }
    case 211:
        WriteValue(kRegPage, static_cast<std::uint16_t>(m_nPage));
        break;
    case 212:
        if (CheckWrite())
            PageWrite();
        break;
    case 213:
        if (CheckWrite()) {
            PageDone();
            m_nStep = NextChunk() ? 211 : 300;
        }
        break;
    case 300:
        WriteValue(kRegTransferMode, kTransferModeOff);
        break;
    case 301:
        if (!CheckWrite())
            break;
        if (m_bVerifyAfterWrite && m_nBatchMode == bmNone) {
            StartReadBack();
            break;
        }
        Done();
        ContinueBatch(opWritePreset);
        break;
    default:
        break;
    }
}

void COperationSequencer::StepSelectPreset()
{
    const int nArea = Area();
    switch (m_nStep) {
    case 0:
        WriteValue(kRegTransferMode, kTransferModeOn);
        break;
    case 1:
        if (CheckWrite())
            m_nStep = 2;
        break;
    case 2:
        WriteValue(kRegSelectedPreset, SelectPresetValue(nArea));
        break;
    case 3:
        if (CheckWrite()) {
            StartChunks(PageNumber(PresetBlockArea(nArea), 0), kPresetBlockPages);
            m_nStep = 4;
        }
        break;
    case 4:
        WriteValue(kRegPage, static_cast<std::uint16_t>(m_nPage));
        break;
    case 5:
        if (CheckWrite())
            PageRead();
        break;
    case 6:
        if (!CheckRead())
            break;
        CopyPageFromReply();
        PageDone();
        if (NextChunk()) {
            m_nStep = 4;
            break;
        }
        if (m_bReadingBack)
            m_defReadBack = m_def; // the levels and the preset stay the editor's
        CountCrc(
            DecodePresetBlock(m_BlockBuffer, m_bReadingBack ? m_defReadBack : m_def).m_bCrcFailed);
        if (m_bCrcFailed && m_nCrcFailures < 2) {
            AddRereadPages(kPresetBlockPages); // read once more, silently
            m_nStep = 0;
        } else {
            if (!m_bReadingBack)
                m_host.RecomputeWaveforms();
            m_nStep = 7;
        }
        break;
    case 7:
        WriteValue(kRegTransferMode, kTransferModeOff);
        break;
    case 8:
        if (CheckWrite())
            m_nStep = 9;
        break;
    case 9:
        if (m_bReadingBack) {
            EndReadBack();
            break;
        }
        m_nOperation = opNone;
        SetStatus(OperationTexts::kDone);
        m_host.EnableControls();
        m_host.FillHarmonicList();
        m_host.ShowMembers();
        ContinueBatch(opSelectPreset);
        break;
    default:
        break;
    }
}

void COperationSequencer::StepTrigger()
{
    if (m_nStep == 0)
        WriteValue(kRegTrigger, TriggerRegisterValue(m_def));
    else if (m_nStep == 1 && CheckWrite())
        Done();
}

void COperationSequencer::StepSetFrequency()
{
    if (m_nStep == 0)
        WriteValue(kRegFrequency, FrequencyRegisterValue(m_def.m_fFrequency));
    else if (m_nStep == 1 && CheckWrite())
        Done();
}

void COperationSequencer::StepReadCalibration()
{
    switch (m_nStep) {
    case 0:
        StartChunks(PageNumber(kCalibrationArea, 0), kCalibrationBlockPages);
        m_nStep = 1; // no request on this tick
        break;
    case 1:
        WriteValue(kRegPage, static_cast<std::uint16_t>(m_nPage));
        break;
    case 2:
        if (CheckWrite())
            PageRead();
        break;
    case 3:
        if (!CheckRead())
            break;
        CopyPageFromReply();
        PageDone();
        if (NextChunk()) {
            m_nStep = 1;
            break;
        }
        CountCrc(DecodeCalibrationBlock(m_BlockBuffer, m_cal).m_bCrcFailed);
        if (m_bCrcFailed && m_nCrcFailures < 2) {
            AddRereadPages(kCalibrationBlockPages); // read once more, silently
            m_nStep = 0;
        } else {
            m_nStep = 4;
        }
        break;
    case 4:
        m_bCalibrationUnread = false;
        m_nOperation = opNone;
        ContinueAfterCalibration();
        m_host.EnableControls();
        m_host.ShowMembers();
        break;
    default:
        break;
    }
}

void COperationSequencer::StepWriteCalibration()
{
    switch (m_nStep) {
    case 0:
        WriteValue(kRegTransferMode, kTransferModeOn);
        break;
    case 1:
        if (CheckWrite())
            m_nStep = 200;
        break;
    case 200:
        WriteValue(kRegStorageArea, kCalibrationArea);
        break;
    case 201:
        if (CheckWrite()) {
            EncodeCalibrationBlock(m_cal, m_BlockBuffer);
            m_host.RecomputeWaveforms();
            StartChunks(PageNumber(kCalibrationArea, 0), kCalibrationBlockPages);
            m_nStep = 202;
        }
        break;
    case 202:
        WriteValue(kRegPage, static_cast<std::uint16_t>(m_nPage));
        break;
    case 203:
        if (CheckWrite())
            PageWrite();
        break;
    case 204:
        if (CheckWrite()) {
            PageDone();
            m_nStep = NextChunk() ? 202 : 300;
        }
        break;
    case 300:
        WriteValue(kRegTransferMode, kTransferModeOff);
        break;
    case 301:
        if (CheckWrite())
            Done();
        break;
    default:
        break;
    }
}

void COperationSequencer::StepQueryStatus()
{
    if (m_nStep == 0) {
        m_request.Read(m_bySlave, kRegFrequency, kStatusRegisterCount);
        m_nStep = 1;
        return;
    }
    if (m_nStep != 1 || !CheckRead())
        return;
    const std::uint16_t wPreset = m_request.Register(kRegSelectedPreset - kRegFrequency);
    m_def.m_nPreset = PresetFromStatus(wPreset);
    if (!m_bSelectAfterStatus) {
        Done();
        return;
    }
    // The status line keeps "Reading preset selection" until the preset read ends.
    m_nOperation = opSelectPreset;
    m_nStep = 0;
    m_nCrcFailures = 0;
    m_nPagesDone = 0;
    m_nPagesTotal = kPresetBlockPages;
    ShowProgress();
}

// ---------------------------------------------------------------------------------------------
// Step kinds

void COperationSequencer::WriteValue(std::uint16_t wRegister, std::uint16_t wValue)
{
    m_request.Write(m_bySlave, wRegister, {&wValue, 1});
    ++m_nStep;
}

void COperationSequencer::PageWrite()
{
    m_request.Write(m_bySlave, kRegDataWindow,
                    {m_BlockBuffer.data() + kPageWords * m_nChunk, kPageWords});
    ++m_nStep;
}

void COperationSequencer::PageRead()
{
    m_request.Read(m_bySlave, kRegDataWindow, kPageWords);
    ++m_nStep;
}

bool COperationSequencer::CheckWrite()
{
    return CheckReply();
}

bool COperationSequencer::CheckRead()
{
    return CheckReply();
}

bool COperationSequencer::CheckReply()
{
    const RequestState state = m_request.Check();
    if (state == RequestState::failed)
        Fail(OperationTexts::kRequestFailed);
    return state == RequestState::answered;
}

void COperationSequencer::StartChunks(int nPage, int nChunks)
{
    m_nChunk = 0;
    m_nPage = nPage;
    m_nChunksLeft = nChunks;
}

bool COperationSequencer::NextChunk()
{
    ++m_nPage;
    ++m_nChunk;
    if (--m_nChunksLeft <= 0)
        return false;
    SetStatus(m_strStatus + ".");
    return true;
}

void COperationSequencer::CopyPageFromReply()
{
    const std::size_t nAt = static_cast<std::size_t>(kPageWords) * m_nChunk;
    for (int i = 0; i < kPageWords && nAt + i < m_BlockBuffer.size(); ++i)
        m_BlockBuffer[nAt + i] = m_request.Register(i);
}

void COperationSequencer::CopySamplesToBuffer()
{
    FillAbsent(m_BlockBuffer);
    const SampleBlock& samples = m_host.Samples();
    const std::size_t nWords = std::min(SentWordCount(m_def.m_nPreset), m_BlockBuffer.size());
    std::copy_n(samples.Words().begin(), nWords, m_BlockBuffer.begin());
}

// Mismatches count within one operation: the first reads the block again without a word, the
// second is shown.
void COperationSequencer::CountCrc(bool bFailed)
{
    m_bCrcFailed = bFailed;
    if (!bFailed)
        return;
    if (++m_nCrcFailures >= 2)
        m_host.ShowMessage(OperationTexts::kCrcError, MessageKind::crcError);
}

void COperationSequencer::PageDone()
{
    ++m_nPagesDone;
    ShowProgress();
}

// A block read again after a CRC mismatch counts its pages again, in the batch's bar too.
void COperationSequencer::AddRereadPages(int nPages)
{
    m_nPagesTotal += nPages;
    if (m_nBatchMode != bmNone)
        m_nBatchPagesTotal += nPages;
}

void COperationSequencer::ShowProgress()
{
    if (m_nBatchMode == bmNone) {
        m_host.ShowProgress(m_nPagesDone, m_nPagesTotal);
        return;
    }
    m_host.ShowProgress(m_nBatchPagesDone + m_nPagesDone, m_nBatchPagesTotal);
}

// ---------------------------------------------------------------------------------------------
// Ends of operations

void COperationSequencer::SetStatus(const std::string& strStatus)
{
    m_strStatus = strStatus;
    m_host.ShowStatus(m_strStatus);
}

void COperationSequencer::Done()
{
    m_nOperation = opNone;
    SetStatus(OperationTexts::kDone);
    m_host.EnableControls();
    m_host.ShowMembers();
}

// The step counter stays where it was; the next start resets it. An export or import cannot go
// on without this operation, so it ends too, leaving no half-written export file behind.
void COperationSequencer::Fail(const std::string& strStatus)
{
    m_nOperation = opNone;
    if (m_nBatchMode != bmNone)
        AbortBatch();
    SetStatus(strStatus);
    m_host.EnableControls();
    m_host.ShowMembers();
}

// F4 pressed while the dialog is open waits for it to close. After Cancel it reads the
// calibration again; after OK the write of the edited table is its answer, and it is dropped:
// whether a tick saw it while the dialog was open (deferred) or, the ticks having waited for
// the dialog, the host still holds the press. A key still down counts again from the next tick.
void COperationSequencer::OpenCalibrationDialog()
{
    const bool bDeferredBefore = m_bCalibrateDeferred;
    m_host.OpenCalibrationDialog();
    if (m_nOperation != opWriteCalibration)
        return;
    m_bCalibrateDeferred = bDeferredBefore;
    m_host.ForgetF4Press();
    m_bF4Down = false;
}

// The preset just written is read back with the frames of a preset button; the buffer still
// holds the block that was sent, which is what the preset must give back.
void COperationSequencer::StartReadBack()
{
    m_defWritten = DecodedFrom(m_BlockBuffer, m_def);
    SetStatus(OperationTexts::kVerifyingWaveformData);
    BeginOperation(opSelectPreset);
    m_bReadingBack = true;
}

// A read-back that failed its CRC twice has been told ("CRC Error") and verifies nothing; the
// fields that differ are shown either way.
void COperationSequencer::EndReadBack()
{
    m_bReadingBack = false;
    m_nOperation = opNone;
    const std::vector<FieldDifference> differences =
        CompareDefinitions(m_defWritten, m_defReadBack, m_def.m_nPreset);
    if (!differences.empty())
        SetStatus(OperationTexts::kDoneDiffers);
    else if (m_bCrcFailed)
        SetStatus(OperationTexts::kDoneNotVerified);
    else
        SetStatus(OperationTexts::kDoneVerified);
    m_host.EnableControls();
    m_host.ShowMembers();
    if (!differences.empty())
        m_host.ShowReadBackDifferences(differences);
}

void COperationSequencer::ContinueAfterCalibration()
{
    switch (m_nAfterCalibration) {
    case acOpenCalibrationDialog:
        SetStatus(OperationTexts::kDone);
        m_host.ShowMembers();
        OpenCalibrationDialog();
        break;
    case acWritePreset:
        StartWritePreset();
        break;
    case acQueryStatus:
        m_nOperation = opQueryStatus;
        m_nStep = 0;
        m_nCrcFailures = 0;
        m_nPagesTotal = 0;
        break;
    default:
        SetStatus(OperationTexts::kDone);
        break;
    }
}
