// Export and import of all seven presets as chains of requests: an export reads presets 1 to 7
// and hands their definitions over in its outcome (its caller writes them where it likes); an
// import reads each preset (as its button does), loads the file's section into the definition
// and writes it the way "Write Waveforms" writes it (CPresetWriteChain, without the
// read-back). One progress covers the whole batch; the status line names the preset in work.
// The single requests tell the operator nothing of their ends; the batch tells its own, with
// the definition it ended with (the last preset read, or the last section loaded) for the
// host's editor.
#pragma once

#include "device/action_context.h"
#include "device/device_op.h"
#include "device/outcome.h"
#include "device/preset_write_chain.h"
#include "device/transfer_engine.h"
#include "files/line_list.h"
#include "waveform/waveform_definition.h"

#include <string>
#include <vector>

class CPresetBatch
{
public:
    // Both must outlive the batch.
    CPresetBatch(CActionContext& context, CPresetWriteChain& writeChain);

    // The presets are read over def (the fields a preset block does not carry keep its values).
    // False when nothing was started.
    bool StartExport(const WaveformDefinition& def);
    // The lines of an export file its caller read (and reported, when it could not).
    bool StartImport(CLineList lines, const WaveformDefinition& def);
    // Ends the batch without a word (the program is going away): what was read is dropped,
    // the import lines forgotten.
    void Abort();

    BatchMode Mode() const { return m_mode; }
    bool IsActive() const { return m_mode != BatchMode::none; }
    // The preset in work (1 ... 7) while active.
    int PresetInWork() const { return m_nPreset; }
    // Stops where it is (a section refused): "Export stopped at preset N" or "Import stopped at
    // preset N" for the preset in work, and the controls come back.
    void StopAtPresetInWork() { Stop(StoppedText()); }

private:
    void Begin(BatchMode mode, const WaveformDefinition& def);
    bool ReadPreset();
    void OnPresetRead(const Outcome& outcome);
    void ContinueExport();
    void WriteSection();
    void OnSectionWritten(const Outcome& outcome);
    void NextPreset();
    void Finish();
    void Stop(const std::string& strStatus);
    void Fail(const Outcome& outcome);
    std::string Status() const;
    std::string StoppedText() const;

    CActionContext& m_context;
    CPresetWriteChain& m_writeChain;
    BatchMode m_mode = BatchMode::none;
    WaveformDefinition m_def; // the preset in work, as read or as loaded from the file
    int m_nPreset = 1;
    ProgressScope m_progress;
    CLineList m_arImportLines;
    std::vector<WaveformDefinition> m_arExported; // presets 1 ... m_nPreset - 1, as read
};
