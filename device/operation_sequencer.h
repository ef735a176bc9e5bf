// The operator's actions on the generator, each a request or a short chain of them handed to the
// transfer engine (device/transfer_engine.h): a preset button, Write Waveforms
// (CPresetWriteChain), Trigger, Set, the calibration read and its dialog (CCalibrationEdit),
// export and import (CPresetBatch), the start-up read. It has the link open the chosen port
// when an action needs it, refuses what cannot be sent, and tells the host how each action
// ended, with what was read for the host's editor in the outcome. It owns no timer and no port:
// the host ticks it and lends it the link (device/device_link.h). Each start takes what it
// sends as a value (a definition, a frequency, a calibration table); nothing the host holds is
// written into.
#pragma once

#include "device/calibration_edit.h"
#include "device/device_link.h"
#include "device/device_op.h"
#include "device/preset_batch.h"
#include "device/preset_write_chain.h"
#include "device/sequencer_host.h"
#include "device/transfer_engine.h"
#include "link/modbus_master.h"
#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class COperationSequencer
{
public:
    // Both must outlive the sequencer. The link's owner chooses the port; the sequencer has
    // it opened when an action needs it.
    COperationSequencer(CSequencerHost& host, CDeviceLink& link);
    COperationSequencer(const COperationSequencer&) = delete;
    COperationSequencer& operator=(const COperationSequencer&) = delete;

    // The operator's actions. Each returns true when it started an operation. While one runs
    // (or an export/import), they start nothing and return false. A refusal ends the action with
    // its outcome (the host shows its text), or with the status line for a port that cannot be
    // opened. The caller
    // has stored what the operator typed into the definition it hands over, and refused it if
    // it could not. A definition read from the generator is decoded over the one handed over
    // (the fields a preset block does not carry keep their values).

    // Start-up with a generator attached: calibration (when unread), status, then its preset.
    bool StartUpRead(const WaveformDefinition& def);
    // The "None" button and the buttons "1" ... "7 - Inrush": selects def's preset and reads
    // its definition back.
    bool StartSelectNone(const WaveformDefinition& def);
    bool StartSelectPreset(const WaveformDefinition& def);
    // "Write Waveforms" of def to its preset, its samples worked out with cal, the calibration
    // the caller holds; when the calibration is unread since the port was opened, it is read
    // first and the samples are worked out with the table read.
    bool StartWriteWaveforms(const WaveformDefinition& def, const CalibrationTable& cal);
    // "Trigger" with def's cycle count (for its preset); "Set" of a frequency in Hz.
    bool StartTrigger(const WaveformDefinition& def);
    bool StartSetFrequency(double fFrequency);
    // F4 released or "Calibrate": reads the calibration (CCalibrationEdit); its outcome carries
    // the table for the host to show. While anything runs it waits until the sequencer is
    // idle, so that no block write is cut off.
    void StartCalibrate();
    // The calibration dialog closed with OK: writes cal, which is Calibration() once written.
    bool StartWriteCalibration(const CalibrationTable& cal);
    // Export and Import of all seven presets, their definitions decoded over def; an export
    // file that cannot be created is told in the outcome. An import takes the lines of the
    // file its caller read: what the caller checked (and perhaps asked about) is what is sent.
    bool StartExport(const std::filesystem::path& path, const WaveformDefinition& def);
    bool StartImport(CLineList lines, const WaveformDefinition& def);
    // Reads the generator's selected preset (the outcome's m_pRead, target selectedPreset) and
    // stops there ("Done"), without the preset read that follows it at start-up.
    bool StartReadStatus();
    // Reads the sample pages of preset nPreset, as many as a write sends, into SamplesRead();
    // the calibration first when it is unread, so that Calibration() is the generator's for
    // working out what a write would have stored.
    bool StartReadSamples(int nPreset);
    const std::vector<std::uint16_t>& SamplesRead() const { return m_arSamplesRead; }

    // The host's timer (1 ms): one poll of the master and one step.
    void Tick();
    // Whenever bytes have arrived: poll and step again and again as long as the steps move on
    // without waiting for the generator, one frame at most parsed per poll. Transfers so run
    // at the speed of the line; the frames and their order are those of the ticks.
    void Advance();
    // Ends whatever runs without telling the host (the program is going away, or the operator
    // interrupted the command-line tool): the export file is dropped, the import forgotten.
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
    BatchMode Batch() const { return m_batch.Mode(); }
    bool IsBusy() const { return m_engine.IsRunning() || m_batch.IsActive(); }
    bool IsCalibrateDeferred() const { return m_calibrationEdit.IsDeferred(); }
    const std::string& Status() const { return m_engine.Status(); }
    // Since the port was opened (by anyone: a switch, or a port closed since).
    bool CalibrationUnread() const
    {
        return m_bCalibrationUnread || m_nOpeningsSeen != m_link.Openings();
    }

    // What the chains of requests (CPresetBatch, CCalibrationEdit) use.
    CTransferEngine& Engine() { return m_engine; }
    // The generator's calibration as last read or written (neutral before): what a write's
    // samples are worked out with.
    const CalibrationTable& Calibration() const { return m_cal; }
    // The calibration just read from the generator; it is no longer unread, and the action's
    // outcome carries it.
    void TakeCalibration(const CalibrationTable& cal);
    // A definition the action has read from the generator (or loaded for it, an import's
    // section): the action's outcome carries it for the host's editor, unless a later one
    // replaces it.
    void TakeDefinition(const WaveformDefinition& def);
    // A tick is under way (a message box or dialog of a step may be open in it).
    bool IsInTick() const { return m_bInTimer; }
    // Every operator action starts here: false, told, without a timer.
    bool PrepareStart();
    // Has the link open the chosen port (the calibration counts as unread after an opening);
    // when it cannot, the action ends (an export or import too), the status line names the port
    // and the reason, and the host is told.
    bool OpenPortForStart();
    // A refused start: the outcome (the host shows its text), and an export or import stops
    // there.
    bool Refuse(const std::string& strText, OutcomeKind kind);
    bool RefuseProblems(const std::vector<std::string>& arProblems);
    // An action has ended with this outcome: the status line (done: "Done"; a read-back's
    // verdict: its own; a failure: as the engine left it), then the host told.
    void EndAction(const Outcome& outcome);
    // The host is told how the action ended, with what it read on the way.
    void Tell(Outcome outcome);
    // "Done", unless a block read on the way failed its CRC twice ("CRC Error" was shown); with
    // what was read when the host is to act on it.
    void ReportDone(std::shared_ptr<const ReadResult> pRead = nullptr);

private:
    bool BeginSelect(const WaveformDefinition& def, const char* szStatus);
    void OnPresetRead(const Outcome& outcome);
    void OnStartUpCalibrationRead(const Outcome& outcome);
    void OnSelectedPresetRead(const Outcome& outcome, const WaveformDefinition& def,
                              bool bReadPresetAfter);
    void ReadSamples(int nPreset);
    void RunTick();

    CSequencerHost& m_host;
    CDeviceLink& m_link;
    CModBusMaster& m_modbus;
    CalibrationTable m_cal;
    CTransferEngine m_engine;
    CPresetWriteChain m_writeChain;
    CPresetBatch m_batch;
    CCalibrationEdit m_calibrationEdit;
    std::vector<std::uint16_t> m_arSamplesRead; // what StartReadSamples read
    int m_nOpeningsSeen = 0; // the link's openings when the calibration was last marked
    bool m_bInTimer = false;
    std::shared_ptr<const ReadResult> m_pTaken; // of the action under way, for the host
    bool m_bCalibrationTaken = false;           // the action under way read the calibration
    bool m_bCalibrationUnread = true;
    bool m_bTickAvailable = true;
    bool m_bVerifyAfterWrite = false;
};
