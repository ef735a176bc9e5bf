#include "device/calibration_edit.h"

#include "device/operation_texts.h"
#include "device/preset_write_chain.h"
#include "device/transfer_request.h"

CCalibrationEdit::CCalibrationEdit(CActionContext& context) : m_context(context) {}

void CCalibrationEdit::Request()
{
    if (m_context.IsBusy() || m_context.IsInTick()) {
        m_bDeferred = true;
        return;
    }
    m_bDeferred = false;
    if (!m_context.PrepareStart() || !m_context.OpenPortForStart())
        return;
    m_context.Engine().Read(MakeCalibrationReadRequest(m_context.Calibration().Table()),
                            OperationTexts::kReadingCalibration,
                            [this](const Outcome& outcome) { OnRead(outcome); });
}

void CCalibrationEdit::RunDeferred()
{
    if (m_bDeferred && !m_context.IsBusy() && !m_context.IsInTick())
        Request();
}

// The read has ended (a block that failed its CRC twice has been told, and what it held is
// shown); the host opens its dialog on the outcome, before the controls come back.
void CCalibrationEdit::OnRead(const Outcome& outcome)
{
    if (!Succeeded(outcome)) {
        m_context.EndAction(outcome);
        return;
    }
    m_context.Calibration().TakeRead(outcome.m_pRead->m_cal);
    m_context.Engine().SetStatus(OperationTexts::kDone);
    // A read asked for while the dialog is open waits for it to close. After Cancel it reads
    // the calibration again; after OK the write of the edited table is its answer, and it is
    // dropped. (The host drops a key press of its own that no tick has passed on yet.)
    const bool bDeferredBefore = m_bDeferred;
    m_context.ReportDone(outcome.m_pRead);
    if (m_context.Engine().Operation() == DeviceOp::writeCalibration)
        m_bDeferred = bDeferredBefore;
}
