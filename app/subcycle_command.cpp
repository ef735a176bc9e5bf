#include "app/subcycle_command.h"

#include "app/number_text_qt.h"
#include "app/subcycle_dlg.h"

void FillSubcycleDialog(CSubcycleDlg& dialog, const WaveformDefinition& def)
{
    dialog.SetText(CSubcycleDlg::fieldFrequency, FixedText(def.m_fSubcycleFrequency, 1));
    dialog.SetText(CSubcycleDlg::fieldAmplitude, FixedText(def.m_fSubcycleAmplitude, 1));
    dialog.SetText(CSubcycleDlg::fieldDuration, FixedText(def.m_fSubcycleDuration, 3));
    dialog.SetText(CSubcycleDlg::fieldDelay, FixedText(def.m_fSubcycleDelay, 3));
    dialog.SetText(CSubcycleDlg::fieldDecay, FixedText(def.m_fSubcycleDecay, 3));
    for (int c = 0; c < kChannelCount; ++c)
        dialog.SetChannel(c, (def.m_wSubcycleChannelMask >> c) & 1U);
}

void ReadSubcycleDialog(const CSubcycleDlg& dialog, WaveformDefinition& def)
{
    def.m_fSubcycleFrequency = ReadLeadingDouble(dialog.Text(CSubcycleDlg::fieldFrequency));
    def.m_fSubcycleAmplitude = ReadLeadingDouble(dialog.Text(CSubcycleDlg::fieldAmplitude));
    def.m_fSubcycleDuration = ReadLeadingDouble(dialog.Text(CSubcycleDlg::fieldDuration));
    def.m_fSubcycleDelay = ReadLeadingDouble(dialog.Text(CSubcycleDlg::fieldDelay));
    def.m_fSubcycleDecay = ReadLeadingDouble(dialog.Text(CSubcycleDlg::fieldDecay));
    std::uint16_t mask = 0;
    for (int c = 0; c < kChannelCount; ++c)
        if (dialog.Channel(c))
            mask = static_cast<std::uint16_t>(mask | (1U << c));
    def.m_wSubcycleChannelMask = mask;
}

bool RunSubcycleCommand(QWidget* parent, WaveformDefinition& def)
{
    CSubcycleDlg dialog(parent);
    FillSubcycleDialog(dialog, def);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    ReadSubcycleDialog(dialog, def);
    return true;
}
