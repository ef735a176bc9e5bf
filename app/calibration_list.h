// The calibration dialog's list: the calibration table in the shape of a harmonic list, one
// "factor / correction°" cell per channel and slot, and the double click that edits a row.
#pragma once

#include "waveform/calibration_table.h"

#include <QString>

class CValueList;
class QWidget;

// Column 0 and "V1" to "IN", all 80 pixels.
void SetUpCalibrationList(CValueList& list);
QString CalibrationCellText(double factor, double correction);
// Rebuilds the 50 rows; sets no emphasis, so every cell keeps the list's own font.
void FillCalibrationList(CValueList& list, const CalibrationTable& cal);

// Opens the harmonic value dialog on the row in scaler mode with the phase row shown (also for
// the fundamental); on OK writes the sixteen numbers into the table and the row's texts.
// Returns true when the table changed.
bool OnCalibrationListDoubleClick(QWidget* parent, CValueList& list, CalibrationTable& cal,
                                  int row);
