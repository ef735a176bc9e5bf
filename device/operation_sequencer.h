// The operator's actions on the generator, each a request or a short chain of them handed to the
// transfer engine (device/transfer_engine.h): a preset button, Write Waveforms
// (CPresetWriteChain), Trigger, Set, the calibration read and its dialog (CCalibrationEdit),
// export and import (CPresetBatch), the start-up read. It opens the chosen port when an action
// needs it, refuses what cannot be sent, and tells the host how each action ended. It owns no
// timer and no port: the host ticks it and lends it the master, the definition and the
// calibration.
#pragma once

#include "device/calibration_edit.h"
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
    static constexpr int kLinkBaudRate = 115200; // bit/s

    // All four must outlive the sequencer.
    COperationSequencer(CSequencerHost& host, CModBusMaster& modbus, WaveformDefinition& def,
                        CalibrationTable& cal);
    COperationSequencer(const COperationSequencer&) = delete;
    COperationSequencer& operator=(const COperationSequencer&) = delete;

    // The operator's actions. Each returns true when it started an operation. While one runs
    // (or an export/import), they start nothing and return false. A refusal is told to the
    // operator (message box, or the status line for a port that cannot be opened). The caller
    // has stored what the operator typed into the definition, and refused it if it could not.

    // Start-up with a generator attached: calibration (when unread), status, then its preset.
    bool StartUpRead();
    // The "None" button and the buttons "1" ... "7 - Inrush": selects the definition's preset
    // and reads its definition back.
    bool StartSelectNone();
    bool StartSelectPreset();
    // "Write Waveforms": the calibration first when it is unread since the port was opened.
    bool StartWriteWaveforms();
    bool StartTrigger();
    bool StartSetFrequency();
    // F4 released or "Calibrate": reads the calibration (CCalibrationEdit); its outcome carries
    // the table for the host to show. While anything runs it waits until the sequencer is
    // idle, so that no block write is cut off.
    void StartCalibrate();
    // The calibration dialog closed with OK.
    bool StartWriteCalibration();
    // Export and Import of all seven presets; the file step fails with a message box.
    bool StartExport(const std::filesystem::path& path);
    bool StartImport(const std::filesystem::path& path);
    // Reads the generator's selected preset into the definition and stops there ("Done"),
    // without the preset read that follows it at start-up.
    bool StartReadStatus();
    // Reads the sample pages of the definition's preset, as many as a write sends, into
    // SamplesRead(); the calibration first when it is unread, so that Calibration() is the
    // generator's for working out what a write would have stored.
    bool StartReadSamples();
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

    // The port the operator (or the command line) has chosen; an invalid PortId for none. It
    // is opened when an operation needs it.
    void SetPort(const PortId& port) { m_chosenPort = port; }
    const PortId& ChosenPort() const { return m_chosenPort; }
    // Makes the chosen port the open one (the About box calls it too). On a switch the
    // calibration counts as unread. False, with no port open, when none can be opened.
    bool EnsurePortOpen();

    DeviceOp Operation() const { return m_engine.Operation(); }
    BatchMode Batch() const { return m_batch.Mode(); }
    int BatchPreset() const { return m_batch.Preset(); }
    // Also while a definition just read is taken into the editor's views: what they note then
    // came from the generator, not from the operator.
    bool IsBusy() const { return m_engine.IsRunning() || m_batch.IsActive() || m_bTakingIn; }
    bool IsCalibrateDeferred() const { return m_calibrationEdit.IsDeferred(); }
    const std::string& Status() const { return m_engine.Status(); }
    bool CalibrationUnread() const { return m_bCalibrationUnread; }
    const BlockBuffer& Buffer() const { return m_engine.Buffer(); }

    // What the chains of requests (CPresetBatch, CCalibrationEdit) use.
    CTransferEngine& Engine() { return m_engine; }
    CSequencerHost& Host() { return m_host; }
    WaveformDefinition& Definition() { return m_def; }
    const CalibrationTable& Calibration() const { return m_cal; }
    // The calibration just read from the generator; it is no longer unread.
    void TakeCalibration(const CalibrationTable& cal);
    // A definition just read from the generator becomes the editor's, and its views follow.
    void TakeDefinition(const WaveformDefinition& def);
    // A tick is under way (a message box or dialog of a step may be open in it).
    bool IsInTick() const { return m_bInTimer; }
    // Every operator action starts here: false, told, without a timer.
    bool PrepareStart();
    // Makes the chosen port the open one; when it cannot, the action ends (an export or import
    // too), the status line names the port and the reason, and the host is told.
    bool OpenPortForStart();
    // A refused start: the message box, the outcome, and an export or import stops there.
    bool Refuse(const std::string& strText, OutcomeKind kind);
    bool RefuseProblems(const std::vector<std::string>& arProblems);
    // An action has ended with this outcome: the status line (done: "Done"; a read-back's
    // verdict: its own; a failure: as the engine left it), the controls back, the host told.
    void EndAction(const Outcome& outcome);
    // "Done", unless a block read on the way failed its CRC twice ("CRC Error" was shown); with
    // what was read when the host is to act on it.
    void ReportDone(std::shared_ptr<const ReadResult> pRead = nullptr);

private:
    bool BeginSelect(const char* szStatus);
    void OnPresetRead(const Outcome& outcome);
    void OnStartUpCalibrationRead(const Outcome& outcome);
    void OnSelectedPresetRead(const Outcome& outcome, bool bReadPresetAfter);
    void ReadSamples();
    bool HasPresetArea() const;
    void RunTick();

    CSequencerHost& m_host;
    CModBusMaster& m_modbus;
    WaveformDefinition& m_def;
    CalibrationTable& m_cal;
    CTransferEngine m_engine;
    CPresetWriteChain m_writeChain;
    CPresetBatch m_batch;
    CCalibrationEdit m_calibrationEdit;
    std::vector<std::uint16_t> m_arSamplesRead; // what StartReadSamples read
    PortId m_chosenPort;
    bool m_bInTimer = false;
    bool m_bTakingIn = false; // a definition read from the generator goes into the views
    bool m_bCalibrationUnread = true;
    bool m_bTickAvailable = true;
    bool m_bVerifyAfterWrite = false;
};
