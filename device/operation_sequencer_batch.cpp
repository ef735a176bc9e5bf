// Export and import of all seven presets: chains of preset reads (and writes) that go on each
// time one of their operations has ended with "Done".
#include "device/operation_sequencer.h"

#include "device/operation_texts.h"
#include "files/control_values.h"
#include "files/definition_file.h"

void COperationSequencer::ContinueBatch(DeviceOp ended)
{
    if (m_batch.m_mode == BatchMode::exporting && ended == DeviceOp::selectPreset)
        ContinueExport();
    else if (m_batch.m_mode == BatchMode::importing)
        ContinueImport(ended);
}

// The preset just read goes into the file as its section; after the seventh the file takes
// its name (until then it is a temporary file beside it).
void COperationSequencer::ContinueExport()
{
    FileResult nResult = m_batch.m_fileExport.WriteSection(m_batch.m_nPreset, m_def);
    if (nResult != frOk) {
        m_host.MessageBox(FileResultMessage(nResult));
        StopBatch(OperationTexts::kExportStopped + std::to_string(m_batch.m_nPreset));
        m_host.OperationEnded({OutcomeKind::fileError, FileResultMessage(nResult)});
        return;
    }
    if (++m_batch.m_nPreset <= kExportPresetCount) {
        NextBatchPreset();
        return;
    }
    nResult = m_batch.m_fileExport.Finish();
    m_batch.m_mode = BatchMode::none;
    if (nResult != frOk) {
        m_host.MessageBox(FileResultMessage(nResult));
        SetStatus(OperationTexts::kExportStopped + std::to_string(kExportPresetCount));
    }
    m_host.EnableControls();
    if (nResult != frOk)
        m_host.OperationEnded({OutcomeKind::fileError, FileResultMessage(nResult)});
    else
        ReportDone();
}

// After each preset read the next section of the file is loaded and written into that preset
// the way "Write Waveforms" writes it; after each write the next preset is read.
void COperationSequencer::ContinueImport(DeviceOp ended)
{
    using Stage = BatchState::Stage;
    if (m_batch.m_stage == Stage::readPreset && ended == DeviceOp::selectPreset) {
        LoadDefinition(m_def, m_batch.m_arImportLines);
        m_host.FillHarmonicList();
        m_host.RecomputeWaveforms();
        m_host.ShowMembers();
        // The section is written as "Write Waveforms" would write it once shown in the controls.
        ReadBackThroughControls(m_def);
        if (BeginWriteWaveforms())
            m_batch.m_stage = Stage::writePreset;
        return;
    }
    if (m_batch.m_stage != Stage::writePreset || ended != DeviceOp::writePreset)
        return;
    m_batch.m_stage = Stage::readPreset;
    if (++m_batch.m_nPreset <= kExportPresetCount) {
        NextBatchPreset();
        return;
    }
    m_batch.m_mode = BatchMode::none;
    m_batch.m_arImportLines.Clear();
    m_host.EnableControls();
    ReportDone();
}

void COperationSequencer::NextBatchPreset()
{
    m_def.m_nPreset = m_batch.m_nPreset;
    m_host.ShowMembers();
    BeginSelect(OperationTexts::kSelectingPreset);
}

// An export or import that cannot go on ends: the status line says where it stopped and the
// controls come back.
void COperationSequencer::StopBatch(const std::string& strStatus)
{
    AbortBatch();
    SetStatus(strStatus);
    m_host.EnableControls();
    m_host.ShowMembers();
}

// No half-written export file is left under its name, and no import lines are left over for a
// later import to read.
void COperationSequencer::AbortBatch()
{
    if (m_batch.m_mode == BatchMode::exporting)
        m_batch.m_fileExport.Abandon();
    m_batch.m_mode = BatchMode::none;
    m_batch.m_stage = BatchState::Stage::readPreset;
    m_batch.m_arImportLines.Clear();
}
