// The operator's actions on the generator, each a request or a short chain of them handed to the
// transfer engine (device/transfer_engine.h): a preset button, Write Waveforms
// (CPresetWriteChain), Trigger, Set, the calibration read and its dialog (CCalibrationEdit),
// export and import (CPresetBatch), the start-up read. It has the link open the chosen port
// when an action needs it, refuses what cannot be sent, and tells the host how each action
// ended, with what was read for the host's editor in the outcome. It owns no timer and no port:
// its session (device/generator_session.h) pumps it and lends it the link and the generator's
// calibration. Each start takes what it sends as a value (a definition, a frequency, a
// calibration table); nothing the host holds is written into.
#pragma once

#include "device/action_context.h"
#include "device/calibration_edit.h"
#include "device/device_link.h"
#include "device/device_op.h"
#include "device/generator_calibration.h"
#include "device/preset_batch.h"
#include "device/preset_write_chain.h"
#include "device/sequencer_host.h"
#include "device/transfer_engine.h"
#include "link/modbus_master.h"
#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class COperationSequencer final : private CActionContext
{
public:
    // All three must outlive the sequencer. The link's owner chooses the port; the sequencer
    // has it opened when an action needs it.
    COperationSequencer(CSequencerHost& host, CDeviceLink& link, CGeneratorCalibration& cal);
    COperationSequencer(const COperationSequencer&) = delete;
    COperationSequencer& operator=(const COperationSequencer&) = delete;

    // The operator's actions. Each returns true when it started an operation. While one runs
    // (or an export/import), they start nothing and return false. A refusal ends the action with
    // its outcome (the host shows its text), or with the status line for a port that cannot be
    // opened. The caller has stored what the operator typed into the definition it hands over,
    // and refused it if it could not. A definition read from the generator is decoded over the
    // one handed over (the fields a preset block does not carry keep their values).

    // Start-up with a generator attached: calibration (when unknown), status, then its preset.
    bool StartUpRead(const WaveformDefinition& def);
    // The "None" button and the buttons "1" ... "7 - Inrush": selects def's preset and reads
    // its definition back.
    bool StartSelectNone(const WaveformDefinition& def);
    bool StartSelectPreset(const WaveformDefinition& def);
    // Selects preset nPreset (1 ... 7) with the one register write and reads nothing back: for
    // a client that knows what the preset holds (a test plan plays it at once; a preset
    // button's read of the block would cost most of a second a step).
    bool StartSelectOnly(int nPreset);
    // "Write Waveforms" of def to its preset, its samples worked out with the generator's
    // calibration (read first when it is unknown).
    bool StartWriteWaveforms(const WaveformDefinition& def);
    // "Trigger" with def's cycle count (for its preset); "Set" of a frequency in Hz.
    bool StartTrigger(const WaveformDefinition& def);
    bool StartSetFrequency(double fFrequency);
    // F4 released or "Calibrate": reads the calibration (CCalibrationEdit); its outcome carries
    // the table for the host to show. While anything runs it waits until the sequencer is
    // idle, so that no block write is cut off.
    void StartCalibrate();
    // The calibration dialog closed with OK: writes cal, the generator's calibration once
    // written; a write that fails leaves it unknown.
    bool StartWriteCalibration(const CalibrationTable& cal);
    // Export and Import of all seven presets, their definitions decoded over def. An export's
    // outcome carries the seven definitions (m_arExported); the caller writes them. An import
    // takes the lines of the file its caller read: what the caller checked (and perhaps asked
    // about) is what is sent.
    bool StartExport(const WaveformDefinition& def);
    bool StartImport(CLineList lines, const WaveformDefinition& def);
    // Reads the generator's selected preset (the outcome's m_pRead, target selectedPreset) and
    // stops there ("Done"), without the preset read that follows it at start-up.
    bool StartReadStatus();
    // Reads the sample pages of preset nPreset, as many as a write sends, into SamplesRead();
    // the calibration first when it is unknown, so that it is the generator's for working out
    // what a write would have stored.
    bool StartReadSamples(int nPreset);
    const std::vector<std::uint16_t>& SamplesRead() const { return m_arSamplesRead; }

    // The session's timer (1 ms): one poll of the master and one step.
    void Tick();
    // Whenever bytes have arrived: poll and step again and again as long as the steps move on
    // without waiting for the generator, one frame at most parsed per poll. Transfers so run
    // at the speed of the line; the frames and their order are those of the ticks.
    void Advance();
    // Ends whatever runs without telling the host (the program is going away, or the operator
    // interrupted the command-line tool): an export's definitions are dropped, the import
    // forgotten.
    void Cancel();
    // With false, operations are refused with "Unable to create timer for data transfer".
    void SetTickAvailable(bool bAvailable) { m_bTickAvailable = bAvailable; }
    // "Verify after write": once "Write Waveforms" has written the preset, it is read back as a
    // preset button reads it (into a definition of its own, the editor keeps what it has) and
    // compared with what was written; the status then ends with "Verified", or the host is
    // shown the fields that differ. The writes of an import are not read back. Off, the write
    // sends exactly what it sends without the option.
    void SetVerifyAfterWrite(bool bVerify) { m_bVerifyAfterWrite = bVerify; }
    bool VerifyAfterWrite() const { return m_bVerifyAfterWrite; }

    DeviceOp Operation() const { return m_engine.Operation(); }
    // The preset of the last preset write started (device/transfer_engine.h).
    int PresetInWrite() const { return m_engine.PresetInWrite(); }
    BatchMode Batch() const { return m_batch.Mode(); }
    // The preset an export or import has in work (1 ... 7).
    int BatchPreset() const { return m_batch.PresetInWork(); }
    bool IsBusy() const override
    {
        return m_engine.IsRunning() || m_batch.IsActive() || (m_fnOtherWork && m_fnOtherWork());
    }
    // Work of the session beside the actions (a firmware or register read) that holds the
    // start gate too.
    void SetOtherWorkUnderWay(std::function<bool()> fnOtherWork)
    {
        m_fnOtherWork = std::move(fnOtherWork);
    }
    bool IsCalibrateDeferred() const { return m_calibrationEdit.IsDeferred(); }
    const std::string& Status() const { return m_engine.Status(); }
    // The generator's calibration is unknown: never read since the port was opened (by anyone:
    // a switch, or a port closed since), or a calibration write failed.
    bool CalibrationUnread() const
    {
        return !m_cal.IsKnown() || m_nOpeningsSeen != m_link.Openings();
    }

private:
    // CActionContext: what the export, import and calibration read use.
    CTransferEngine& Engine() override { return m_engine; }
    CGeneratorCalibration& Calibration() override { return m_cal; }
    bool IsInTick() const override { return m_bInTimer; }
    bool PrepareStart() override;
    bool OpenPortForStart() override;
    bool Refuse(const std::string& strText, OutcomeKind kind) override;
    bool RefuseProblems(const std::vector<std::string>& arProblems) override;
    void TakeDefinition(const WaveformDefinition& def) override;
    void Tell(Outcome outcome) override;
    void EndAction(const Outcome& outcome) override;
    void ReportDone(std::shared_ptr<const ReadResult> pRead = nullptr,
                    std::vector<WaveformDefinition> arExported = {}) override;

    bool BeginSelect(const WaveformDefinition& def, const char* szStatus);
    void OnPresetRead(const Outcome& outcome);
    void OnSelectedPresetRead(const Outcome& outcome, const WaveformDefinition& def,
                              bool bReadPresetAfter);
    // Reads the calibration first when it is unknown, then runs fnThen; a failed read ends
    // the action.
    void WithCalibration(const char* szStatus, std::function<void()> fnThen);
    void ReadSamples(int nPreset);

    CSequencerHost& m_host;
    CDeviceLink& m_link;
    CModBusMaster& m_modbus;
    CGeneratorCalibration& m_cal;
    CTransferEngine m_engine;
    CPresetWriteChain m_writeChain;
    CPresetBatch m_batch;
    CCalibrationEdit m_calibrationEdit;
    std::vector<std::uint16_t> m_arSamplesRead; // what StartReadSamples read
    int m_nOpeningsSeen = 0; // the link's openings when the calibration was last looked at
    bool m_bInTimer = false;
    std::shared_ptr<const ReadResult> m_pTaken; // of the action under way, for the host
    int m_nCalibrationChangesAtStart = 0;       // the calibration's changes when it started
    bool m_bTickAvailable = true;
    bool m_bVerifyAfterWrite = false;
    std::function<bool()> m_fnOtherWork;
};
