// The main dialog's two harmonic lists: their columns, their fill from a harmonic table and
// the double-click that edits one row through the harmonic value dialog.
#pragma once

#include "app/harmonic_units.h"
#include "device/preset_block.h"
#include "waveform/waveform_definition.h"

#include <QString>

#include <functional>

class CValueList;
class QFont;
class QWidget;

// "Fundamental" for row 0, "Harmonic 2" ... for the others.
QString HarmonicRowLabel(int row);

// Column 0 (two spaces, at least 80 pixels) and "V1" to "IN", left aligned, each at least
// minimumWidth pixels and as wide as widestCell needs in cellFont. Column 0 fits its labels.
void InsertHarmonicColumns(CValueList& list, int minimumWidth, const QString& widestCell,
                           const QFont& cellFont);

// The widest text a cell can show for the values a generator keeps: the most negative value of
// a signed word in hundredths (preset block) or thousandths (calibration block).
constexpr double kWidestPresetValue = kLowestPresetValue;
constexpr double kWidestCalibrationValue = -32.768;

// Row 0 shows the scale alone, every other row "scale/phase°".
QString HarmonicCellText(int row, double scale, double phase);
// The same in the unit chosen ("-" for an amplitude that has no value in it).
QString HarmonicCellText(ConstHarmonicTable table, int channel, int row,
                         const HarmonicUnits& units);
// A harmonic is present when its scale, or (above the fundamental) its phase, is not 0.
bool IsHarmonicCellBold(int row, double scale, double phase);

// The columns of a main list: "V1" to "IN" at least 60 pixels each, as wide as the widest
// cell text in bold needs.
void SetUpHarmonicList(CValueList& list);
// Rebuilds the list's 50 rows from the table, texts and bold flags.
void FillHarmonicList(CValueList& list, ConstHarmonicTable table, const HarmonicUnits& units = {});
// Refreshes one row's eight cells exactly as the fill does.
void RefreshHarmonicRow(CValueList& list, ConstHarmonicTable table, int row,
                        const HarmonicUnits& units = {});

// What the owner of a main list offers its double-click handler.
struct HarmonicEditHooks
{
    std::function<bool()> isBusy;    // an operation, export or import is under way
    std::function<void()> recompute; // new waveforms after the table changed
    QString listName;                // "normal waveform": the dialog's title names it
};

// The double click on a row of a main list: opens the harmonic value dialog on that row
// (phase row hidden for the fundamental), writes the sixteen numbers back into the table,
// refreshes the row and asks for a recompute. Returns true when the table changed.
bool OnHarmonicListDoubleClick(QWidget* parent, CValueList& list, HarmonicTable table, int row,
                               const HarmonicEditHooks& hooks);
