// Reading numbers the way the operator's edits have always been read: the leading number
// of the text counts and the rest is ignored. Independent of the system's locale: the
// decimal point is always ".".
#pragma once

#include <QString>

#include <optional>

// Optional white space, optional sign, digits with an optional "." and optional exponent;
// reading stops at the first other character and text without a number gives 0
// ("1,5" gives 1, "7.5%" 7.5, "1e2" 100). Magnitudes beyond the range of a double give
// the largest finite double of that sign, so no infinity ever reaches a table.
double ReadLeadingDouble(const QString& text);

// The whole text as one decimal integer with optional sign and optional surrounding
// blanks; anything else, or a value outside int, gives nothing.
std::optional<int> ReadWholeInteger(const QString& text);
