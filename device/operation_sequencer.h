// The state machine that carries out every exchange with the generator. An operator action
// chooses an operation and resets the step counter; each tick then lets the Modbus master take
// in what has arrived (one frame at most) and performs one step: send one request, or look for
// the reply to the request in flight, resend it after 1000 ms, or give up after the fifth
// attempt. It owns no timer and no port: the host ticks it and lends it the master, the
// definition and the calibration.
#pragma once

#include "device/block_buffer.h"
#include "device/device_op.h"
#include "device/sequencer_host.h"
#include "files/export_file.h"
#include "files/line_list.h"
#include "link/modbus_master.h"
#include "link/modbus_request.h"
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
    // operator (message box, or the status line for a port that cannot be opened).

    // Start-up with a generator attached: calibration (when unread), status, then its preset.
    bool StartUpRead();
    // The "None" button and the buttons "1" ... "7 - Inrush": selects the preset that the
    // controls hold and reads its definition back.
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

    // The host's timer (1 ms): the F4 test, then one poll of the master and one step.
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

    // Makes the chosen port the open one (the About box calls it too). On a switch the
    // calibration counts as unread. False, with no port open, when none can be opened.
    bool EnsurePortOpen();

    int Operation() const { return m_nOperation; }
    int StepNumber() const { return m_nStep; }
    int Batch() const { return m_nBatchMode; }
    int BatchPreset() const { return m_nBatchPreset; }
    bool IsBusy() const { return m_nOperation != opNone || m_nBatchMode != bmNone; }
    bool IsCalibrateDeferred() const { return m_bCalibrateDeferred; }
    const std::string& Status() const { return m_strStatus; }
    bool CalibrationUnread() const { return m_bCalibrationUnread; }
    int CrcFailures() const { return m_nCrcFailures; }
    bool CrcFailed() const { return m_bCrcFailed; }
    const BlockBuffer& Buffer() const { return m_BlockBuffer; }

private:
    // Start helpers shared by the public actions and the chained starts.
    bool BeginSelect(const char* szStatus);
    bool BeginWriteWaveforms();
    bool BeginCalibrate();
    void StartWritePreset();
    void BeginOperation(int nOperation);
    bool PrepareStart();
    bool Refuse(const std::string& strText, MessageKind nKind = MessageKind::plain);
    void BeginBatch(int nMode);
    std::string OperationStatus(const char* szStatus) const;
    void AddRereadPages(int nPages);
    void ShowProgress();
    bool RefuseProblems(const std::vector<std::string>& arProblems);
    bool OpenPortForStart();
    bool HasPresetArea() const;
    int Area() const;

    // One step of the running operation; true when it moved on (sent, advanced or ended).
    bool Step();
    void StepWritePreset();
    void StepSelectPreset();
    void StepTrigger();
    void StepSetFrequency();
    void StepReadCalibration();
    void StepWriteCalibration();
    void StepQueryStatus();

    // The step kinds.
    void WriteValue(std::uint16_t wRegister, std::uint16_t wValue);
    void PageWrite();
    void PageRead();
    bool CheckWrite();
    bool CheckRead();
    bool CheckReply();
    bool NextChunk();
    void StartChunks(int nPage, int nChunks);
    void CopyPageFromReply();
    void CopySamplesToBuffer();
    void CountCrc(bool bFailed);
    void PageDone();

    // Ends of operations.
    void Done();
    void Fail(const std::string& strStatus);
    void ContinueAfterCalibration();
    void OpenCalibrationDialog();
    void StartReadBack();
    void EndReadBack();
    void ContinueBatch(int nEndedOperation);
    void ContinueExport();
    void ContinueImport(int nEndedOperation);
    void NextBatchPreset();
    void StopBatch(const std::string& strStatus);
    void AbortBatch();
    void EndOnClosedPort();
    void RunDeferredCalibrate();
    void SetStatus(const std::string& strStatus);
    void CheckF4();

    CSequencerHost& m_host;
    CModBusMaster& m_modbus;
    WaveformDefinition& m_def;
    CalibrationTable& m_cal;
    CModbusRequest m_request;

    std::uint8_t m_bySlave = 1;
    int m_nOperation = opNone;
    int m_nStep = 0;
    int m_nPage = 0;
    int m_nChunk = 0;
    int m_nChunksLeft = 0;
    bool m_bCrcFailed = false;
    int m_nCrcFailures = 0;
    BlockBuffer m_BlockBuffer;
    bool m_bInTimer = false;
    bool m_bCalibrationUnread = true;
    int m_nAfterCalibration = acDone;
    bool m_bF4Down = false;
    int m_nBatchMode = bmNone;
    int m_nBatchStep = 0;
    int m_nBatchPreset = 1;
    CLineList m_arImportLines;
    CExportFile m_fileExport;
    std::string m_strStatus;

    // Our own additions.
    bool m_bCalibrateDeferred = false; // F4 or Calibrate came while something ran
    bool m_bSelectAfterStatus = true;  // opQueryStatus goes on with opSelectPreset
    bool m_bTickAvailable = true;
    PortId m_portInUse;   // the port of the running operation, for the status texts
    int m_nPagesDone = 0; // progress of the running operation's page transfers
    int m_nPagesTotal = 0;
    int m_nBatchPagesDone = 0; // of the operations of an export or import that have ended
    int m_nBatchPagesTotal = 0;
    bool m_bVerifyAfterWrite = false;
    bool m_bReadingBack = false;      // the running opSelectPreset reads back a written preset
    WaveformDefinition m_defWritten;  // what the preset block just written holds
    WaveformDefinition m_defReadBack; // what the preset gave back
};
