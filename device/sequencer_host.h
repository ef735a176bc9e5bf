// What the operation sequencer needs from the program around it: the main dialog is one host,
// quarvexctl another, the tests a third. The sequencer calls these from its start functions and
// from its steps, always on the host's own thread.
#pragma once

#include "device/operation_texts.h"
#include "device/outcome.h"

#include <string>

class CSequencerHost
{
public:
    virtual ~CSequencerHost() = default;

    // The operator can start nothing further (every operator control disabled).
    virtual void DisableAllControls() = 0;
    // The operator controls become usable by the host's rules; they stay disabled while the
    // sequencer is busy (an operation or an export/import under way).
    virtual void EnableControls() = 0;
    // The status line now reads strStatus (also the sequencer's Status()).
    virtual void ShowStatus(const std::string& strStatus) = 0;
    // The definition (and the selected preset) shown in the controls.
    virtual void ShowMembers() = 0;
    // Both harmonic lists show the definition's tables again.
    virtual void FillHarmonicList() = 0;
    // A message with an OK button ("CRC Error", file errors, refusals).
    virtual void MessageBox(const std::string& strText) = 0;
    // An operator action has ended: an operation with what follows it (the calibration read
    // before a write, the read-back of a verified write), a refused start, or a whole export
    // or import (not its single presets). What the host does next is its reaction to the
    // outcome: the calibration read of F4 or "Calibrate" carries the table to show for editing,
    // a read-back that differs the fields to name (ReadBackDifferencesMessage).
    virtual void OperationEnded(const Outcome& /*outcome*/) {}
    // Recomputes the graph views (and what follows them) from the definition and calibration
    // just read or written. A write does not ask for it: its request holds its samples.
    virtual void RecomputeWaveforms() = 0;

    // Pages of the running operation's block transfers acknowledged so far, out of a total
    // (for a progress bar or line); called after every page and at the start of a transfer.
    virtual void ShowProgress(int /*nPagesDone*/, int /*nPagesTotal*/) {}
};
