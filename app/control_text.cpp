#include "app/control_text.h"

#include "app/number_text_qt.h"

QString FormatAngle(double angle)
{
    return FixedText(angle, 0); // "%0.0f"
}

double ReadAngle(const QString& text)
{
    return ReadLeadingDouble(text);
}

QString FormatFrequency(double frequency)
{
    return FromAscii(FormatSignificant(frequency, 15)); // "%.*g", 15
}

std::optional<double> ReadFrequency(const QString& text)
{
    return ParseLeadingDouble(U16View(text));
}

QString FormatCycles(int cycles)
{
    return FromAscii(FormatInteger(cycles));
}

std::optional<int> ReadCycles(const QString& text)
{
    return ParseLeadingInt(U16View(text));
}
