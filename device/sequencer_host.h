// What the operation sequencer tells the program around it: the status, the progress and how
// each operator action ended. The main dialog is one host, quarvexctl another, the tests a
// third. The sequencer calls these from its start functions and from its steps, always on the
// host's own thread; the host never lends it anything to fill in.
#pragma once

#include "device/operation_texts.h"
#include "device/outcome.h"

#include <string>

// What a status the host is shown means besides its text.
enum class StatusKind
{
    idle,  // nothing runs: the host enables its controls by its own rules
    busy,  // an action is under way: the operator can start nothing further
    alert, // a notice for a message box at this moment ("CRC Error"); the status line keeps its
           // text
};

struct StatusLine
{
    std::string m_strText;
    StatusKind m_kind = StatusKind::idle;
};

class CSequencerHost
{
public:
    virtual ~CSequencerHost() = default;

    // The status line now reads status.m_strText (also the sequencer's Status()), or, for an
    // alert, a message with an OK button shows it.
    virtual void ShowStatus(const StatusLine& status) = 0;
    // An operator action has ended: an operation with what follows it (the calibration read
    // before a write, the read-back of a verified write), a refused start, or a whole export
    // or import (not its single presets). What the host does next is its reaction to the
    // outcome: a refusal or a file error is told in a message (TellsInMessage), what was read
    // goes into its editor and views (m_pRead, m_pCalibration), the calibration read of F4 or
    // "Calibrate" is shown for editing, a read-back that differs names its fields
    // (ReadBackDifferencesMessage).
    virtual void OperationEnded(const Outcome& /*outcome*/) {}

    // Pages of the running operation's block transfers acknowledged so far, out of a total
    // (for a progress bar or line); called after every page and at the start of a transfer.
    virtual void ShowProgress(int /*nPagesDone*/, int /*nPagesTotal*/) {}
};
