// F4 and the hidden "Calibrate": the calibration read from the generator, its outcome carrying
// the table, which the host shows to the operator for editing (its OK starts the write of the
// edited table). The
// read never cuts an operation off: asked for while anything runs (or while a message box or
// dialog of a step is open), it waits until the sequencer is idle.
#pragma once

#include "device/action_context.h"
#include "device/outcome.h"

class CCalibrationEdit
{
public:
    // The context (the sequencer) must outlive this.
    explicit CCalibrationEdit(CActionContext& context);

    // Starts the read now, or notes it for when the sequencer is idle.
    void Request();
    // The noted read, once nothing runs.
    void RunDeferred();
    // Forgets a noted read.
    void Forget() { m_bDeferred = false; }
    bool IsDeferred() const { return m_bDeferred; }

private:
    void OnRead(const Outcome& outcome);

    CActionContext& m_context;
    bool m_bDeferred = false;
};
