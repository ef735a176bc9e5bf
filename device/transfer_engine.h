// Carries one request at a time to the generator: a write (a preset, the calibration, a
// register) or a read (device/transfer_request.h). It turns the request into a short list of
// steps (device/operation.h); each tick lets the Modbus master take in what has arrived (one
// frame at most) and runs one step: send one request frame, or look at the one in flight (which
// resends itself after 1000 ms and gives up after the fifth attempt). It shows the status line
// and the progress of its pages, and ends with a typed outcome handed to whoever started the
// request, on the tick that ends it; that caller may start the next request right there, which
// then runs from the next tick. What a chain of requests means (an export, a verified write, the
// calibration read before the dialog) is the callers'.
#pragma once

#include "device/block_buffer.h"
#include "device/device_op.h"
#include "device/operation.h"
#include "device/outcome.h"
#include "device/sequencer_host.h"
#include "device/transfer_request.h"
#include "link/modbus_master.h"
#include "link/modbus_request.h"
#include "waveform/calibration_table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Pages of several requests counted as one progress (a caller's chain of them).
struct ProgressScope
{
    int m_nPagesDone = 0; // of the requests that have ended
    int m_nPagesTotal = 0;
};

class CTransferEngine
{
public:
    using EndedFn = std::function<void(const Outcome&)>;

    // Both must outlive the engine.
    CTransferEngine(CSequencerHost& host, CModBusMaster& modbus);
    CTransferEngine(const CTransferEngine&) = delete;
    CTransferEngine& operator=(const CTransferEngine&) = delete;

    // Each starts one request: the status line reads strStatus, shown as busy (kept as it is
    // when empty; the host has been shown a busy status of the same action before), and fnEnded
    // learns how it ended. A request that ends well ends with done (crcError when a block read
    // failed its CRC twice; "CRC Error" has been shown); one that fails sets the status line to the
    // failure's text first. The caller has opened the port and checked the request's values.
    void WritePreset(std::shared_ptr<const PresetWriteRequest> pRequest,
                     const std::string& strStatus, EndedFn fnEnded);
    void WriteCalibration(const CalibrationTable& cal, const std::string& strStatus,
                          EndedFn fnEnded);
    void WriteRegister(DeviceOp kind, std::uint16_t wRegister, std::uint16_t wValue,
                       const std::string& strStatus, EndedFn fnEnded);
    void Read(const ReadRequest& request, const std::string& strStatus, EndedFn fnEnded);

    // One poll of the master and the steps due; true when the steps moved on (sent, advanced or
    // ended).
    bool PollAndStep();
    // The port has gone away under the running request: it fails with "Connection lost".
    void EndOnClosedPort();
    // Ends the running request without a word to anyone.
    void Cancel();

    // The pages of the following requests count in this scope until it is set to null; the
    // scope must outlive them.
    void SetProgressScope(ProgressScope* pScope) { m_pScope = pScope; }
    // The name the port's failures give it.
    void SetPortName(const std::string& strName) { m_strPortName = strName; }

    // Shows the status line, busy while a request runs or fnActionUnderWay says that the
    // caller's action goes on (a chain between its requests, an export or import).
    void SetStatus(const std::string& strStatus);
    void SetActionUnderWay(std::function<bool()> fnActionUnderWay)
    {
        m_fnActionUnderWay = std::move(fnActionUnderWay);
    }
    const std::string& Status() const { return m_strStatus; }
    // A block read failed its CRC twice ("CRC Error" shown) since the last clear: the operator
    // action that met it ends with crcError.
    bool CrcErrorShown() const { return m_bCrcErrorShown; }
    // The blocks that failed, in the operator's words ("the calibration", "preset 3"), each once.
    const std::vector<std::string>& CrcFailedBlocks() const { return m_arCrcFailedBlocks; }
    void ClearCrcErrorShown()
    {
        m_bCrcErrorShown = false;
        m_arCrcFailedBlocks.clear();
    }
    bool IsRunning() const { return m_pOperation != nullptr; }
    DeviceOp Operation() const { return m_pOperation ? m_pOperation->Kind() : DeviceOp::none; }
    // The preset (0 None, 1 ... 7) of the last preset write started: while Operation() is
    // writePreset, the one whose storage holds neither the old nor the new content.
    int PresetInWrite() const { return m_nPresetInWrite; }

private:
    void Begin(std::shared_ptr<COperation> pOperation, const std::string& strStatus,
               EndedFn fnEnded);
    OperationStep EndWith(std::shared_ptr<ReadResult> pResult = nullptr);
    std::vector<OperationStep> PresetReadSteps(int nPreset, std::shared_ptr<ReadResult> pResult,
                                               const WaveformDefinition& base);
    std::shared_ptr<COperation> PresetReadOperation(const ReadRequest& request);
    std::shared_ptr<COperation> SampleReadOperation(const ReadRequest& request);
    std::shared_ptr<COperation> CalibrationReadOperation(const ReadRequest& request);
    std::shared_ptr<COperation> SelectedPresetReadOperation();
    OperationStep KeepSamples(std::shared_ptr<ReadResult> pResult, int nPages);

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
    std::shared_ptr<COperation> EndOperation();
    void Fail(const std::string& strStatus, OutcomeKind kind);

    CSequencerHost& m_host;
    CModBusMaster& m_modbus;
    CModbusRequest m_request;                 // the one request frame in flight
    std::shared_ptr<COperation> m_pOperation; // none while idle
    EndedFn m_fnEnded;                        // of the running request
    std::function<bool()> m_fnActionUnderWay;
    ProgressScope* m_pScope = nullptr;
    BlockBuffer m_BlockBuffer;
    std::string m_strStatus;
    std::string m_strPortName;
    bool m_bCrcError = false; // the running request met a block that failed its CRC twice
    int m_nPresetInWrite = -1;
    bool m_bCrcErrorShown = false;
    std::vector<std::string> m_arCrcFailedBlocks;
};
