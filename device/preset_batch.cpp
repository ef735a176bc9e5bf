#include "device/preset_batch.h"

#include "device/operation_texts.h"
#include "device/preset_read_back.h"
#include "device/register_map.h"
#include "device/transfer_request.h"
#include "files/control_values.h"
#include "files/definition_file.h"
#include "files/export_file.h"

CPresetBatch::CPresetBatch(CActionContext& context, CPresetWriteChain& writeChain)
    : m_context(context), m_writeChain(writeChain)
{
}

bool CPresetBatch::StartExport(const WaveformDefinition& def)
{
    if (m_context.IsBusy() || !m_context.PrepareStart())
        return false;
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
    if (m_context.IsBusy() || !m_context.PrepareStart())
        return false;
    if (const std::vector<std::string> arProblems = SectionProblems(lines); !arProblems.empty())
        return m_context.RefuseProblems(arProblems);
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
    m_arExported.clear();
    m_progress = {};
    for (int nPreset = 1; nPreset <= kExportPresetCount; ++nPreset) {
        m_progress.m_nPagesTotal += kPresetBlockPages;
        if (mode == BatchMode::importing)
            m_progress.m_nPagesTotal += SamplePageCount(nPreset) + kPresetBlockPages;
    }
    m_context.Engine().SetProgressScope(&m_progress);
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
    if (!m_context.OpenPortForStart())
        return false;
    // A port opened just now has its calibration read before the first preset is written.
    if (m_mode == BatchMode::importing && m_nPreset == 1 && !m_context.Calibration().IsKnown())
        m_progress.m_nPagesTotal += kCalibrationBlockPages;
    m_context.Engine().Read(MakePresetReadRequest(m_def), Status(),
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
    m_context.TakeDefinition(m_def);
    m_context.Engine().SetStatus(OperationTexts::kDone);
    if (m_mode == BatchMode::exporting)
        ContinueExport();
    else
        WriteSection();
}

// The preset just read is kept; after the seventh the outcome hands all of them over.
void CPresetBatch::ContinueExport()
{
    m_arExported.push_back(m_def);
    m_arExported.back().m_nPreset = m_nPreset;
    if (++m_nPreset <= kExportPresetCount) {
        NextPreset();
        return;
    }
    std::vector<WaveformDefinition> arExported = std::move(m_arExported);
    Finish();
    m_context.ReportDone(nullptr, std::move(arExported));
}

// The next section of the file, loaded into the preset just read and written the way "Write
// Waveforms" writes it once shown in the controls.
void CPresetBatch::WriteSection()
{
    LoadDefinition(m_def, m_arImportLines);
    ReadBackThroughControls(m_def);
    m_context.TakeDefinition(m_def);
    if (const std::vector<std::string> arProblems = PresetWriteProblems(m_def);
        !arProblems.empty()) {
        m_context.RefuseProblems(arProblems);
        return;
    }
    if (!m_context.OpenPortForStart())
        return;
    m_writeChain.Start(m_def, {Status(), Status(), ""}, /*bVerify=*/false,
                       [this](const Outcome& outcome) { OnSectionWritten(outcome); });
}

void CPresetBatch::OnSectionWritten(const Outcome& outcome)
{
    if (!Succeeded(outcome)) {
        Fail(outcome);
        return;
    }
    m_context.Engine().SetStatus(OperationTexts::kDone);
    if (++m_nPreset <= kExportPresetCount) {
        NextPreset();
        return;
    }
    Finish();
    m_context.ReportDone();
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
    m_context.Engine().SetStatus(strStatus);
}

// A request that failed for good ends the batch; its status line stays.
void CPresetBatch::Fail(const Outcome& outcome)
{
    Abort();
    m_context.Tell(outcome);
}

// No part of an export is handed over, and no import lines are left over for a later import
// to read.
void CPresetBatch::Abort()
{
    Finish();
}

void CPresetBatch::Finish()
{
    m_mode = BatchMode::none;
    m_arImportLines.Clear();
    m_arExported.clear();
    m_context.Engine().SetProgressScope(nullptr);
}
