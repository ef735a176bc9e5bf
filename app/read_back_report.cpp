#include "app/read_back_report.h"

#include "app/harmonic_list.h"
#include "device/operation_texts.h"
#include "waveform/waveform_definition.h"

#include <string_view>

namespace {

// More lines would make a message box taller than the screen.
constexpr std::size_t kMaxLines = 20;

struct SingleCaption
{
    const char* m_szKey;
    const char* m_szCaption;
};

// The fields that are not table entries, in the words of their controls.
constexpr SingleCaption kSingleCaptions[] = {
    {"m_fV1NAngle", "V1N angle"},
    {"m_fV12Angle", "V12 angle"},
    {"m_fV23Angle", "V23 angle"},
    {"m_fVI1Angle", "VI1 angle"},
    {"m_fVI2Angle", "VI2 angle"},
    {"m_fVI3Angle", "VI3 angle"},
    {"m_fTransientV1NAngle", "Transient V1N angle"},
    {"m_fTransientV12Angle", "Transient V12 angle"},
    {"m_fTransientV23Angle", "Transient V23 angle"},
    {"m_fTransientVI1Angle", "Transient VI1 angle"},
    {"m_fTransientVI2Angle", "Transient VI2 angle"},
    {"m_fTransientVI3Angle", "Transient VI3 angle"},
    {"m_fFrequency", "Frequency (Hz)"},
    {"m_nTransientCycles", "Transient duration (cycles)"},
    {"m_fSubcycleFrequency", "Subcycle frequency (Hz)"},
    {"m_fSubcycleAmplitude", "Subcycle amplitude (%)"},
    {"m_fSubcycleDuration", "Subcycle duration (cycles)"},
    {"m_fSubcycleDelay", "Subcycle delay (cycles)"},
    {"m_fSubcycleDecay", "Subcycle decay (cycles)"},
    {"m_wSubcycleChannelMask", "Subcycle channels"},
};

struct TableCaption
{
    const char* m_szPrefix;
    const char* m_szWaveform;
    const char* m_szValue;
};

constexpr TableCaption kTableCaptions[] = {
    {"m_fNormalScale", "Normal waveform", "amplitude"},
    {"m_fNormalPhase", "Normal waveform", "phase"},
    {"m_fTransientScale", "Transient waveform", "amplitude"},
    {"m_fTransientPhase", "Transient waveform", "phase"},
};

// A table key ends in the channel digit and two slot digits.
QString TableEntryCaption(const TableCaption& table, std::string_view suffix)
{
    if (suffix.size() != 3)
        return {};
    const int nChannel = suffix[0] - '0';
    const int nSlot = (suffix[1] - '0') * 10 + (suffix[2] - '0');
    if (nChannel < 0 || nChannel >= kChannelCount || nSlot < 0 || nSlot >= kSlotCount)
        return {};
    return QString("%1 %2 %3 %4")
        .arg(QString::fromLatin1(table.m_szWaveform), QString::fromLatin1(kChannelNames[nChannel]),
             HarmonicRowLabel(nSlot), QString::fromLatin1(table.m_szValue));
}

} // namespace

QString FieldCaption(const std::string& strKey)
{
    for (const SingleCaption& single : kSingleCaptions)
        if (strKey == single.m_szKey)
            return QString::fromLatin1(single.m_szCaption);
    const std::string_view key(strKey);
    for (const TableCaption& table : kTableCaptions) {
        const std::string_view prefix(table.m_szPrefix);
        if (key.substr(0, prefix.size()) == prefix)
            if (QString caption = TableEntryCaption(table, key.substr(prefix.size()));
                !caption.isEmpty())
                return caption;
    }
    return QString::fromStdString(strKey);
}

QString ReadBackDifferencesText(const std::vector<FieldDifference>& differences)
{
    QString strText = QString::fromLatin1(OperationTexts::kReadBackDiffers);
    for (std::size_t i = 0; i < differences.size() && i < kMaxLines; ++i) {
        const FieldDifference& difference = differences[i];
        strText +=
            QString("\n%1 (%2): written %3, read back %4")
                .arg(FieldCaption(difference.m_strKey), QString::fromStdString(difference.m_strKey),
                     QString::fromStdString(difference.m_strA),
                     QString::fromStdString(difference.m_strB));
    }
    if (differences.size() > kMaxLines)
        strText += QString("\n... and %1 more").arg(differences.size() - kMaxLines);
    return strText;
}
