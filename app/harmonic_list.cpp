#include "app/harmonic_list.h"

#include "app/dialog_template.h"
#include "app/harmonic_value_dlg.h"
#include "app/number_text_qt.h"
#include "app/string_table.h"
#include "app/value_list.h"

#include <algorithm>

namespace {

constexpr int kLabelColumnWidth = 80; // pixels
constexpr int kMainColumnWidth = 60;  // pixels

} // namespace

QString HarmonicRowLabel(int row)
{
    if (row == 0)
        return QString::fromLatin1(Strings::kFundamental);
    return QString::asprintf(Strings::kHarmonic, row + 1);
}

void InsertHarmonicColumns(CValueList& list, int minimumWidth, const QString& widestCell,
                           const QFont& cellFont)
{
    const QFontMetrics labelMetrics(list.font());
    int labelWidth = kLabelColumnWidth;
    for (int row : {0, kShownSlotCount - 1})
        labelWidth = std::max(labelWidth, ColumnWidthFor(labelMetrics, HarmonicRowLabel(row)));
    list.InsertColumn(0, QStringLiteral("  "), Qt::AlignLeft, labelWidth);
    const int columnWidth =
        std::max(minimumWidth, ColumnWidthFor(QFontMetrics(cellFont), widestCell));
    for (int c = 0; c < kChannelCount; ++c)
        list.InsertColumn(c + 1, QString::fromLatin1(kChannelNames[c]), Qt::AlignLeft, columnWidth);
}

QString HarmonicCellText(int row, double scale, double phase)
{
    if (row == 0)
        return FixedText(scale, 1);
    return FixedText(scale, 1) + u'/' + FixedText(phase, 1) + QChar(0x00B0);
}

QString HarmonicCellText(ConstHarmonicTable table, int channel, int row, const HarmonicUnits& units)
{
    const double scale = table.m_fScale[channel][row];
    const double phase = table.m_fPhase[channel][row];
    if (units.unit == HarmonicUnit::percentOfFullScale)
        return HarmonicCellText(row, scale, phase);
    const std::optional<double> shown = units.Shown(table, channel, row);
    const QString amplitude = shown ? FixedText(*shown, units.Decimals()) : QStringLiteral("-");
    if (row == 0)
        return amplitude;
    return amplitude + u'/' + FixedText(phase, 1) + QChar(0x00B0);
}

bool IsHarmonicCellBold(int row, double scale, double phase)
{
    if (row == 0)
        return scale != 0.0;
    return scale != 0.0 || phase != 0.0;
}

void SetUpHarmonicList(CValueList& list)
{
    // Cells of present harmonics are bold, and bold is the wider.
    InsertHarmonicColumns(list, kMainColumnWidth,
                          HarmonicCellText(1, kWidestPresetValue, kWidestPresetValue),
                          list.BoldFont());
}

void FillHarmonicList(CValueList& list, ConstHarmonicTable table, const HarmonicUnits& units)
{
    list.DeleteAllItems();
    for (int row = 0; row < kShownSlotCount; ++row) {
        list.InsertItem(row, HarmonicRowLabel(row));
        RefreshHarmonicRow(list, table, row, units);
    }
}

void RefreshHarmonicRow(CValueList& list, ConstHarmonicTable table, int row,
                        const HarmonicUnits& units)
{
    for (int c = 0; c < kChannelCount; ++c) {
        const double scale = table.m_fScale[c][row];
        const double phase = table.m_fPhase[c][row];
        list.SetItemText(row, c + 1, HarmonicCellText(table, c, row, units));
        list.SetCellFlag(row, c + 1, IsHarmonicCellBold(row, scale, phase) ? 1 : 0);
    }
}

bool OnHarmonicListDoubleClick(QWidget* parent, CValueList& list, HarmonicTable table, int row,
                               const HarmonicEditHooks& hooks)
{
    if (hooks.isBusy && hooks.isBusy())
        return false;
    if (row < 0 || row >= kSlotCount)
        return false;

    ChannelValues scales{};
    ChannelValues phases{};
    for (int c = 0; c < kChannelCount; ++c) {
        scales[c] = table.m_fScale[c][row];
        phases[c] = table.m_fPhase[c][row];
    }
    CHarmonicValueDlg dialog(parent);
    // Sixteen numbers under the channel names alone do not say which row they are.
    if (!hooks.listName.isEmpty())
        dialog.setWindowTitle(HarmonicRowLabel(row) + QStringLiteral(" of the ") + hooks.listName +
                              QStringLiteral(" - Amplitude and Phase"));
    dialog.SetValues(scales, phases);
    dialog.SetPhaseRowHidden(row == 0); // the fundamental's phase is not edited here
    // A scale is a percent of full scale; a phase must fit the generator's stored word.
    dialog.SetAmplitudeRange({0.0, 100.0, "%"});
    dialog.SetPhaseRange({kLowestPresetValue, kHighestPresetValue, "\u00B0"});
    if (dialog.exec() != QDialog::Accepted)
        return false;

    for (int c = 0; c < kChannelCount; ++c) {
        table.m_fScale[c][row] = dialog.Amplitudes()[c];
        table.m_fPhase[c][row] = dialog.Phases()[c];
    }
    if (row < list.rowCount())
        RefreshHarmonicRow(list, {table.m_fScale, table.m_fPhase}, row);
    if (hooks.recompute)
        hooks.recompute();
    return true;
}
