// Carries out every exchange with the generator. An operator action builds an operation, a short
// list of steps (device/operation.h); each tick then lets the Modbus master take in what has
// arrived (one frame at most) and runs one step: send one request, or look at the request in
// flight (which resends itself after 1000 ms and gives up after the fifth attempt). It owns no
// timer and no port: the host ticks it and lends it the master, the definition and the
// calibration.
#pragma once

#include "device/block_buffer.h"
#include "device/device_op.h"
#include "device/operation.h"
#include "device/sample_compare.h"
#include "device/sequencer_host.h"
#include "device/transfer_request.h"
#include "files/export_file.h"
#include "files/line_list.h"
#include "link/modbus_master.h"
#include "link/modbus_request.h"
#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <cstdint>
#include <filesystem>
#include <memory>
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
    // F4 released or "Calibrate": reads the calibration, then OpenCalibrationDialog. While
    // anything runs it waits until the sequencer is idle, so that no block write is cut off.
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

    DeviceOp Operation() const { return m_pOperation ? m_pOperation->Kind() : DeviceOp::none; }
    BatchMode Batch() const { return m_batch.m_mode; }
    int BatchPreset() const { return m_batch.m_nPreset; }
    bool IsBusy() const { return m_pOperation != nullptr || m_batch.m_mode != BatchMode::none; }
    bool IsCalibrateDeferred() const { return m_bCalibrateDeferred; }
    const std::string& Status() const { return m_strStatus; }
    bool CalibrationUnread() const { return m_bCalibrationUnread; }
    const BlockBuffer& Buffer() const { return m_BlockBuffer; }

private:
    // An export or import of all seven presets: which, how far, and its progress.
    struct BatchState
    {
        enum class Stage
        {
            readPreset,
            writePreset // import: the section is being written
        };
        BatchMode m_mode = BatchMode::none;
        Stage m_stage = Stage::readPreset;
        int m_nPreset = 1;
        int m_nPagesDone = 0; // of the operations of the batch that have ended
        int m_nPagesTotal = 0;
        CLineList m_arImportLines;
        CExportFile m_fileExport;
    };
    // What the read-back of "Verify after write" compares.
    struct ReadBack
    {
        WaveformDefinition m_defWritten;  // what the preset block just written holds
        WaveformDefinition m_defReadBack; // what the preset gave back
        bool m_bCrcFailed = false;        // its block failed the CRC twice
        std::shared_ptr<const PresetWriteRequest> m_pWritten; // the samples sent
        SampleComparison m_samples; // the sample pages read against those sent
    };

    // Start helpers shared by the public actions and the chained starts.
    bool BeginSelect(const char* szStatus);
    bool BeginWriteWaveforms();
    bool BeginCalibrate();
    void StartWritePreset();
    bool PrepareStart();
    bool Refuse(const std::string& strText, OutcomeKind kind);
    void BeginBatch(BatchMode mode);
    std::string OperationStatus(const char* szStatus) const;
    bool RefuseProblems(const std::vector<std::string>& arProblems);
    bool OpenPortForStart();
    bool HasPresetArea() const;

    // The operations, each a list of steps.
    void BeginOperation(std::shared_ptr<COperation> pOperation);
    void FollowWith(std::shared_ptr<COperation> pNext);
    std::shared_ptr<COperation>
    WritePresetOperation(std::shared_ptr<const PresetWriteRequest> pRequest);
    std::vector<OperationStep> PresetReadSteps(OperationStep decode) const;
    std::shared_ptr<COperation> SelectPresetOperation();
    std::shared_ptr<COperation> ReadBackOperation(std::shared_ptr<ReadBack> pReadBack);
    std::shared_ptr<COperation> ReadSamplesOperation();
    std::shared_ptr<COperation> RegisterOperation(DeviceOp kind, std::uint16_t wRegister,
                                                  std::uint16_t wValue);
    std::shared_ptr<COperation> ReadCalibrationOperation(std::function<void()> fnAfter);
    std::shared_ptr<COperation> WriteCalibrationOperation();
    std::shared_ptr<COperation> QueryStatusOperation(bool bSelectAfterStatus);

    // Running them: one step a tick; true when the steps moved on (sent, advanced or ended).
    bool Step();
    bool RunStep(COperation& operation);
    bool RunWrite(COperation& operation, const WriteRegisterStep& step);
    bool RunRead(COperation& operation, const ReadRegistersStep& step);
    bool RunTransfer(COperation& operation, const TransferPagesStep& step);
    bool RunDecode(COperation& operation, const DecodeStep& step);
    void SendPageRegister(COperation& operation);
    void SendPage(COperation& operation, TransferDirection direction);
    bool CheckRequest();
    void LoadBuffer(const std::vector<std::uint16_t>& arWords);
    void CountCrc(COperation& operation, bool bFailed);
    void ShowProgress();

    // Ends of operations.
    void Done();
    void Fail(const std::string& strStatus, OutcomeKind kind);
    void ReportDone();
    void EndOperation();
    void EndSelect();
    void OpenCalibrationDialog();
    void StartReadBack(std::shared_ptr<const PresetWriteRequest> pWritten);
    void EndReadBack(const ReadBack& readBack);
    void ContinueBatch(DeviceOp ended);
    void ContinueExport();
    void ContinueImport(DeviceOp ended);
    void NextBatchPreset();
    void StopBatch(const std::string& strStatus);
    void AbortBatch();
    void EndOnClosedPort();
    void RunDeferredCalibrate();
    void SetStatus(const std::string& strStatus);

    CSequencerHost& m_host;
    CModBusMaster& m_modbus;
    WaveformDefinition& m_def;
    CalibrationTable& m_cal;
    CModbusRequest m_request;                 // the one request in flight
    std::shared_ptr<COperation> m_pOperation; // none while idle
    BatchState m_batch;
    BlockBuffer m_BlockBuffer;
    std::vector<std::uint16_t> m_arSamplesRead; // what StartReadSamples read
    std::string m_strStatus;
    PortId m_chosenPort;
    PortId m_portInUse; // the port of the running operation, for the status texts
    bool m_bInTimer = false;
    bool m_bCalibrationUnread = true;
    bool m_bCalibrateDeferred = false; // F4 or Calibrate came while something ran
    bool m_bTickAvailable = true;
    bool m_bVerifyAfterWrite = false;
    bool m_bCrcErrorShown = false; // by the operator action under way
};
