#include "app/lenient_number.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace {

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype SkipSpace(const QString& text, qsizetype pos)
{
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    return pos;
}

qsizetype SkipDigits(const QString& text, qsizetype pos)
{
    while (pos < text.size() && IsDigit(text[pos]))
        ++pos;
    return pos;
}

bool IsSign(const QString& text, qsizetype pos)
{
    return pos < text.size() && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'));
}

// End of the exponent that starts at pos, or pos when there is no complete one ("1e" is 1).
qsizetype ExponentEnd(const QString& text, qsizetype pos)
{
    if (pos >= text.size() || (text[pos] != QLatin1Char('e') && text[pos] != QLatin1Char('E')))
        return pos;
    qsizetype digits = pos + 1;
    if (IsSign(text, digits))
        ++digits;
    const qsizetype end = SkipDigits(text, digits);
    return end > digits ? end : pos;
}

// The characters of the leading number without its sign, or empty when there is none.
std::string MantissaAndExponent(const QString& text, qsizetype pos)
{
    const qsizetype intEnd = SkipDigits(text, pos);
    qsizetype end = intEnd;
    if (end < text.size() && text[end] == QLatin1Char('.'))
        end = SkipDigits(text, end + 1);
    if (end - pos == 0 || (end - pos == 1 && intEnd == pos))
        return {}; // no digit at all: "", "." or "-."
    end = ExponentEnd(text, end);
    return text.mid(pos, end - pos).toStdString();
}

// Whether a number that from_chars found out of range was too large rather than too small:
// its decimal order of magnitude is positive. The exponent is read with a cap so that its
// own digits cannot overflow.
bool IsBeyondLargest(const std::string& number)
{
    const std::size_t expPos = number.find_first_of("eE");
    const std::string mantissa = number.substr(0, expPos);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t firstNonZero = mantissa.find_first_of("123456789");
    long order = static_cast<long>(point) - static_cast<long>(firstNonZero);
    if (firstNonZero > point)
        ++order; // digits after the point: ".01" is of order -1
    long exponent = 0;
    if (expPos != std::string::npos) {
        std::size_t pos = expPos + 1;
        const bool negative = number[pos] == '-';
        if (number[pos] == '+' || number[pos] == '-')
            ++pos;
        for (; pos < number.size() && exponent < 100000; ++pos)
            exponent = exponent * 10 + (number[pos] - '0');
        if (negative)
            exponent = -exponent;
    }
    return order + exponent > 0;
}

} // namespace

double ReadLeadingDouble(const QString& text)
{
    qsizetype pos = SkipSpace(text, 0);
    const bool negative = pos < text.size() && text[pos] == QLatin1Char('-');
    if (IsSign(text, pos))
        ++pos;
    const std::string number = MantissaAndExponent(text, pos);
    if (number.empty())
        return 0.0;
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range)
        value = IsBeyondLargest(number) ? std::numeric_limits<double>::max() : 0.0;
    return negative ? -value : value;
}

std::optional<int> ReadWholeInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype pos = IsSign(trimmed, 0) ? 1 : 0;
    if (pos == trimmed.size() || SkipDigits(trimmed, pos) != trimmed.size())
        return std::nullopt;
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}
