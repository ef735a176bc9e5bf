#include "device/preset_batch.h"

#include "device/operation_sequencer.h"
#include "device/operation_texts.h"
#include "device/preset_read_back.h"
#include "device/preset_write_chain.h"
#include "device/register_map.h"
#include "device/transfer_request.h"
#include "files/control_values.h"
#include "files/definition_file.h"

CPresetBatch::CPresetBatch(COperationSequencer& sequencer, CPresetWriteChain& writeChain)
    : m_sequencer(sequencer), m_writeChain(writeChain)
{
}

bool CPresetBatch::StartExport(const std::filesystem::path& path, const WaveformDefinition& def)
{
    if (m_sequencer.IsBusy() || !m_sequencer.PrepareStart())
        return false;
    if (FileResult nResult = m_fileExport.Create(path); nResult != frOk) {
        m_fileExport.Abandon();
        return m_sequencer.Refuse(FileResultMessage(nResult), OutcomeKind::fileError);
    }
    Begin(BatchMode::exporting, def);
    return ReadPreset();
}

namespace {

// Every section as it would be written, checked before the first is: a section the generator
// cannot hold found half way would leave the presets before it written and the rest not.
std::vector<std::string> SectionProblems(const CLineList& lines)
{
    CLineList sections = lines; // the batch takes its own lines one section at a time
    std::vector<std::string> arProblems;
    for (WaveformDefinition& def : LoadExportSections(sections)) {
        ReadBackThroughControls(def);
        for (const std::string& strProblem : PresetWriteProblems(def))
            arProblems.push_back(OperationTexts::PresetName(def.m_nPreset) + ": " + strProblem);
    }
    return arProblems;
}

} // namespace

bool CPresetBatch::StartImport(CLineList lines, const WaveformDefinition& def)
{
    if (m_sequencer.IsBusy() || !m_sequencer.PrepareStart())
        return false;
    if (const std::vector<std::string> arProblems = SectionProblems(lines); !arProblems.empty())
        return m_sequencer.RefuseProblems(arProblems);
    m_arImportLines = std::move(lines);
    Begin(BatchMode::importing, def);
    return ReadPreset();
}

// One progress over the whole batch: an export reads the seven presets, an import reads and
// writes each (and reads the calibration first when the port is new, ReadPreset).
void CPresetBatch::Begin(BatchMode mode, const WaveformDefinition& def)
{
    m_def = def;
    m_mode = mode;
    m_nPreset = 1;
    m_progress = {};
    for (int nPreset = 1; nPreset <= kExportPresetCount; ++nPreset) {
        m_progress.m_nPagesTotal += kPresetBlockPages;
        if (mode == BatchMode::importing)
            m_progress.m_nPagesTotal += SamplePageCount(nPreset) + kPresetBlockPages;
    }
    m_sequencer.Engine().SetProgressScope(&m_progress);
    m_def.m_nPreset = 1;
}

// The status line names the preset in work.
std::string CPresetBatch::Status() const
{
    return (m_mode == BatchMode::exporting ? OperationTexts::kExportingPreset
                                           : OperationTexts::kImportingPreset) +
           std::to_string(m_nPreset) + OperationTexts::kOfSevenPresets;
}

std::string CPresetBatch::StoppedText() const
{
    return (m_mode == BatchMode::exporting ? OperationTexts::kExportStopped
                                           : OperationTexts::kImportStopped) +
           std::to_string(m_nPreset);
}

// The preset read as its button reads it.
bool CPresetBatch::ReadPreset()
{
    if (!m_sequencer.OpenPortForStart())
        return false;
    // A port opened just now has its calibration read before the first preset is written.
    if (m_mode == BatchMode::importing && m_nPreset == 1 && m_sequencer.CalibrationUnread())
        m_progress.m_nPagesTotal += kCalibrationBlockPages;
    m_sequencer.Engine().Read(MakePresetReadRequest(m_def), Status(),
                              [this](const Outcome& outcome) { OnPresetRead(outcome); });
    return true;
}

void CPresetBatch::OnPresetRead(const Outcome& outcome)
{
    if (!Succeeded(outcome)) {
        Fail(outcome);
        return;
    }
    m_def = outcome.m_pRead->m_def;
    m_sequencer.TakeDefinition(m_def);
    m_sequencer.Engine().SetStatus(OperationTexts::kDone);
    if (m_mode == BatchMode::exporting)
        ContinueExport();
    else
        WriteSection();
}

// The preset just read goes into the file as its section; after the seventh the file takes
// its name (until then it is a temporary file beside it).
void CPresetBatch::ContinueExport()
{
    FileResult nResult = m_fileExport.WriteSection(m_nPreset, m_def);
    if (nResult != frOk) {
        Stop(StoppedText());
        m_sequencer.Tell({OutcomeKind::fileError, FileResultMessage(nResult), nullptr});
        return;
    }
    if (++m_nPreset <= kExportPresetCount) {
        NextPreset();
        return;
    }
    nResult = m_fileExport.Finish();
    m_mode = BatchMode::none;
    m_sequencer.Engine().SetProgressScope(nullptr);
    if (nResult != frOk) {
        m_sequencer.Engine().SetStatus(OperationTexts::kExportStopped +
                                       std::to_string(kExportPresetCount));
        m_sequencer.Tell({OutcomeKind::fileError, FileResultMessage(nResult), nullptr});
        return;
    }
    m_sequencer.ReportDone();
}

// The next section of the file, loaded into the preset just read and written the way "Write
// Waveforms" writes it once shown in the controls.
void CPresetBatch::WriteSection()
{
    LoadDefinition(m_def, m_arImportLines);
    ReadBackThroughControls(m_def);
    m_sequencer.TakeDefinition(m_def);
    if (const std::vector<std::string> arProblems = PresetWriteProblems(m_def);
        !arProblems.empty()) {
        m_sequencer.RefuseProblems(arProblems);
        return;
    }
    if (!m_sequencer.OpenPortForStart())
        return;
    m_writeChain.Start(
        m_def, m_sequencer.Calibration(), {Status(), Status(), ""}, /*bVerify=*/false,
        [this](const Outcome& outcome) { OnSectionWritten(outcome); },
        [this](const CalibrationTable& cal) { m_sequencer.TakeCalibration(cal); });
}

void CPresetBatch::OnSectionWritten(const Outcome& outcome)
{
    if (!Succeeded(outcome)) {
        Fail(outcome);
        return;
    }
    m_sequencer.Engine().SetStatus(OperationTexts::kDone);
    if (++m_nPreset <= kExportPresetCount) {
        NextPreset();
        return;
    }
    m_mode = BatchMode::none;
    m_arImportLines.Clear();
    m_sequencer.Engine().SetProgressScope(nullptr);
    m_sequencer.ReportDone();
}

void CPresetBatch::NextPreset()
{
    m_def.m_nPreset = m_nPreset;
    ReadPreset();
}

// An export or import that cannot go on ends: the status line says where it stopped and the
// controls come back.
void CPresetBatch::Stop(const std::string& strStatus)
{
    Abort();
    m_sequencer.Engine().SetStatus(strStatus);
}

// A request that failed for good ends the batch; its status line stays.
void CPresetBatch::Fail(const Outcome& outcome)
{
    Abort();
    m_sequencer.Tell(outcome);
}

// No half-written export file is left under its name, and no import lines are left over for a
// later import to read.
void CPresetBatch::Abort()
{
    if (m_mode == BatchMode::exporting)
        m_fileExport.Abandon();
    m_mode = BatchMode::none;
    m_arImportLines.Clear();
    m_sequencer.Engine().SetProgressScope(nullptr);
}
