#include "device/calibration_edit.h"

#include "device/operation_sequencer.h"
#include "device/operation_texts.h"
#include "device/preset_write_chain.h"
#include "device/transfer_request.h"

CCalibrationEdit::CCalibrationEdit(COperationSequencer& sequencer) : m_sequencer(sequencer) {}

void CCalibrationEdit::Request()
{
    if (m_sequencer.IsBusy() || m_sequencer.IsInTick()) {
        m_bDeferred = true;
        return;
    }
    m_bDeferred = false;
    if (!m_sequencer.PrepareStart() || !m_sequencer.OpenPortForStart())
        return;
    m_sequencer.Engine().Read(MakeCalibrationReadRequest(m_sequencer.Calibration()),
                              OperationTexts::kReadingCalibration,
                              [this](const Outcome& outcome) { OnRead(outcome); });
}

void CCalibrationEdit::RunDeferred()
{
    if (m_bDeferred && !m_sequencer.IsBusy() && !m_sequencer.IsInTick())
        Request();
}

// The read has ended (a block that failed its CRC twice has been told, and what it held is
// shown); the host opens its dialog on the outcome, before the controls come back.
void CCalibrationEdit::OnRead(const Outcome& outcome)
{
    if (!Succeeded(outcome)) {
        m_sequencer.EndAction(outcome);
        return;
    }
    m_sequencer.TakeCalibration(outcome.m_pRead->m_cal);
    m_sequencer.Engine().SetStatus(OperationTexts::kDone);
    // A read asked for while the dialog is open waits for it to close. After Cancel it reads
    // the calibration again; after OK the write of the edited table is its answer, and it is
    // dropped. (The host drops a key press of its own that no tick has passed on yet.)
    const bool bDeferredBefore = m_bDeferred;
    m_sequencer.ReportDone(outcome.m_pRead);
    if (m_sequencer.Operation() == DeviceOp::writeCalibration)
        m_bDeferred = bDeferredBefore;
}
