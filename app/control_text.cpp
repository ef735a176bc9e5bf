#include "app/control_text.h"

#include "app/lenient_number.h"

#include <QRegularExpression>

#include <limits>

namespace {

// White space, an optional sign, then what makes a number begin.
bool BeginsWithDecimal(const QString& text)
{
    static const QRegularExpression start(QStringLiteral("^\\s*[+-]?([0-9]|\\.[0-9])"));
    return start.match(text).hasMatch();
}

} // namespace

QString FormatAngle(double angle)
{
    return QString::asprintf("%0.0f", angle);
}

double ReadAngle(const QString& text)
{
    return ReadLeadingDouble(text);
}

QString FormatFrequency(double frequency)
{
    return QString::asprintf("%.*g", 15, frequency);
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
