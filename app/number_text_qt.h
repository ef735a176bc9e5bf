// The project's one rule for numbers as text (files/number_text.h) for the QStrings of the
// edits and lists: written as printf writes them in the C locale, read with "." as the decimal
// point, whatever the system's locale.
#pragma once

#include "files/number_text.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

inline std::u16string_view U16View(QStringView text)
{
    return {text.utf16(), static_cast<std::size_t>(text.size())};
}

inline QString FromAscii(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// "%0.<decimals>f".
inline QString FixedText(double value, int decimals)
{
    return FromAscii(FormatFixed(value, decimals));
}

// The leading number of the text; text without one gives 0 ("1,5" gives 1, "7.5%" 7.5, "1e2"
// 100). Magnitudes beyond the range of a double give the largest finite double of that sign.
inline double ReadLeadingDouble(const QString& text)
{
    return ParseLenientDouble(U16View(text));
}

// The whole text as one decimal integer with optional sign and optional surrounding blanks;
// anything else, or a value outside 32 bits, gives nothing.
inline std::optional<int> ReadWholeInteger(const QString& text)
{
    return ParseWholeInt(U16View(text));
}
