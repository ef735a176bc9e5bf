#include "app/calibration_list.h"

#include "app/harmonic_list.h"
#include "app/harmonic_value_dlg.h"
#include "app/number_text_qt.h"
#include "app/value_list.h"

namespace {

constexpr int kCalibrationColumnWidth = 80; // pixels

void SetRowTexts(CValueList& list, const CalibrationTable& cal, int row)
{
    for (int c = 0; c < kChannelCount; ++c)
        list.SetItemText(row, c + 1,
                         CalibrationCellText(cal.m_fAmplitude[c][row], cal.m_fPhase[c][row]));
}

} // namespace

void SetUpCalibrationList(CValueList& list)
{
    // No cell is flagged: every cell is drawn in the list's own font.
    InsertHarmonicColumns(list, kCalibrationColumnWidth,
                          CalibrationCellText(kWidestCalibrationValue, kWidestCalibrationValue),
                          list.font());
}

QString CalibrationCellText(double factor, double correction)
{
    return FixedText(factor, 3) + QStringLiteral(" / ") + FixedText(correction, 1) + QChar(0x00B0);
}

void FillCalibrationList(CValueList& list, const CalibrationTable& cal)
{
    list.DeleteAllItems();
    for (int row = 0; row < kShownSlotCount; ++row) {
        list.InsertItem(row, HarmonicRowLabel(row));
        SetRowTexts(list, cal, row);
    }
}

bool OnCalibrationListDoubleClick(QWidget* parent, CValueList& list, CalibrationTable& cal, int row)
{
    if (row < 0 || row >= kSlotCount)
        return false;
    ChannelValues factors{};
    ChannelValues corrections{};
    for (int c = 0; c < kChannelCount; ++c) {
        factors[c] = cal.m_fAmplitude[c][row];
        corrections[c] = cal.m_fPhase[c][row];
    }
    CHarmonicValueDlg dialog(parent);
    dialog.SetValues(factors, corrections);
    dialog.SetScalerMode(true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (int c = 0; c < kChannelCount; ++c) {
        cal.m_fAmplitude[c][row] = dialog.Amplitudes()[c];
        cal.m_fPhase[c][row] = dialog.Phases()[c];
    }
    if (row < list.rowCount())
        SetRowTexts(list, cal, row);
    return true;
}
