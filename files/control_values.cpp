#include "files/control_values.h"

#include "files/number_text.h"
#include "waveform/angle_fields.h"

namespace {

std::u16string Widened(const std::string& text)
{
    return {text.begin(), text.end()};
}

} // namespace

std::string AngleText(double angle)
{
    return FormatFixed(angle, 0);
}

double ReadAngleText(std::u16string_view text)
{
    return ParseLenientDouble(text);
}

std::string FrequencyText(double frequency)
{
    return FormatSignificant(frequency, 15);
}

std::optional<double> ReadFrequencyText(std::u16string_view text)
{
    return ParseLeadingDouble(text);
}

std::string CyclesText(int cycles)
{
    return FormatInteger(cycles);
}

std::optional<int> ReadCyclesText(std::u16string_view text)
{
    return ParseLeadingInt(text);
}

// A frequency the edit would refuse ("nan", "inf") reads as 0 here, where no one can be asked.
void ReadBackThroughControls(WaveformDefinition& def)
{
    for (const AngleField field : kAngleFields)
        def.*field = ReadAngleText(Widened(AngleText(def.*field)));
    def.m_fFrequency = ReadFrequencyText(Widened(FrequencyText(def.m_fFrequency))).value_or(0.0);
}
