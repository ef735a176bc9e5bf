#include "app/control_text.h"

#include "app/number_text_qt.h"
#include "files/control_values.h"

QString FormatAngle(double angle)
{
    return FromAscii(AngleText(angle));
}

double ReadAngle(const QString& text)
{
    return ReadAngleText(U16View(text));
}

QString FormatFrequency(double frequency)
{
    return FromAscii(FrequencyText(frequency));
}

std::optional<double> ReadFrequency(const QString& text)
{
    return ReadFrequencyText(U16View(text));
}

QString FormatCycles(int cycles)
{
    return FromAscii(CyclesText(cycles));
}

std::optional<int> ReadCycles(const QString& text)
{
    return ReadCyclesText(U16View(text));
}
