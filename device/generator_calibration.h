// The generator's calibration as the program knows it: the one home of the table that a
// write's samples are worked out with, and of the rule that says when it can be trusted. It is
// the table last read from the generator or last written to it with success. Before the first
// read on a port, after a port was opened anew, and after a calibration write that failed (the
// generator may hold the old table, the new one or part of each) it is unknown, and whatever
// needs it (Write Waveforms, an import's sections, a sample read) reads it first.
#pragma once

#include "waveform/calibration_table.h"

class CGeneratorCalibration
{
public:
    // The table last read or written; neutral before any. Meaningful while IsKnown().
    const CalibrationTable& Table() const { return m_table; }
    bool IsKnown() const { return m_bKnown; }

    // Read from the generator (also after a CRC error, whose table is used as read).
    void TakeRead(const CalibrationTable& table) { Take(table); }
    // Written to the generator and acknowledged page by page.
    void TakeWritten(const CalibrationTable& table) { Take(table); }
    // A write that failed, or a port opened anew: read it again before anything needs it.
    void Forget() { m_bKnown = false; }

    // Counts the tables taken, so that an action can tell whether it brought its host a new one.
    int Changes() const { return m_nChanges; }

private:
    void Take(const CalibrationTable& table)
    {
        m_table = table;
        m_bKnown = true;
        ++m_nChanges;
    }

    CalibrationTable m_table;
    bool m_bKnown = false;
    int m_nChanges = 0;
};
