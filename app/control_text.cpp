#include "app/control_text.h"

#include "app/lenient_number.h"

#include <QRegularExpression>

#include <charconv>
#include <limits>

namespace {

// White space, an optional sign, then what makes a number begin.
bool BeginsWithDecimal(const QString& text)
{
    static const QRegularExpression start(QStringLiteral("^\\s*[+-]?([0-9]|\\.[0-9])"));
    return start.match(text).hasMatch();
}

// As printf in the C locale formats the value (exactly rounded), whatever locale is set.
QString PrintfFormat(double value, std::chars_format format, int precision)
{
    char text[400]; // "%0.0f" of the largest double has 309 digits
    const auto result = std::to_chars(text, text + sizeof text, value, format, precision);
    return QString::fromLatin1(text, result.ptr - text);
}

} // namespace

QString FormatAngle(double angle)
{
    return PrintfFormat(angle, std::chars_format::fixed, 0); // "%0.0f"
}

double ReadAngle(const QString& text)
{
    return ReadLeadingDouble(text);
}

QString FormatFrequency(double frequency)
{
    return PrintfFormat(frequency, std::chars_format::general, 15); // "%.*g", 15
}

std::optional<double> ReadFrequency(const QString& text)
{
    if (!BeginsWithDecimal(text))
        return std::nullopt;
    return ReadLeadingDouble(text);
}

QString FormatCycles(int cycles)
{
    return QString::number(cycles);
}

std::optional<int> ReadCycles(const QString& text)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?)([0-9]+)"));
    const QRegularExpressionMatch match = leading.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const bool negative = match.captured(1) == QStringLiteral("-");
    // Digit by digit, stopping at the end of the range, so that a long run of digits cannot
    // overflow on the way.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : std::numeric_limits<int>::max();
    long long magnitude = 0;
    for (const QChar digit : match.capturedView(2)) {
        magnitude = magnitude * 10 + digit.digitValue();
        if (magnitude >= limit) {
            magnitude = limit;
            break;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}
