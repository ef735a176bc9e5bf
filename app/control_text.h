// The main dialog's edits as QStrings: files/control_values holds how they show the
// definition's numbers and read them back.
#pragma once

#include <QString>

#include <optional>

QString FormatAngle(double angle);
double ReadAngle(const QString& text);

QString FormatFrequency(double frequency);
std::optional<double> ReadFrequency(const QString& text);

QString FormatCycles(int cycles);
std::optional<int> ReadCycles(const QString& text);
