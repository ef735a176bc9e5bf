// How the main dialog's edits show the definition's numbers and read them back: angles in
// whole degrees read leniently, the frequency in up to 15 significant digits and the transient
// duration as a plain integer, both of which must begin with a number. Independent of the
// system's locale: the decimal point is always ".".
#pragma once

#include <QString>

#include <optional>

// "%0.0f": 120.4 shows as 120, -0.4 as -0.
QString FormatAngle(double angle);
// The leading number of the text; text without one reads as 0.
double ReadAngle(const QString& text);

// "%.*g" with 15 significant digits: 60 shows as 60, 59.94 as 59.94.
QString FormatFrequency(double frequency);
// The leading number of the text, as "%lf" takes it; nothing when the text does not begin
// (after white space and a sign) with a digit or with "." and a digit.
std::optional<double> ReadFrequency(const QString& text);

// "%d".
QString FormatCycles(int cycles);
// The leading integer of the text, as "%d" takes it ("12.5" gives 12); nothing when the text
// does not begin with one. Values beyond the range of int give its nearest end.
std::optional<int> ReadCycles(const QString& text);
