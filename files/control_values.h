// How the main program's edits show a definition's numbers and read them back, and what a
// definition holds after it has been through them: the twelve angles in whole degrees ("%0.0f",
// read leniently), the frequency in up to 15 significant digits ("%.*g") and the transient
// duration as a plain integer ("%d"), both of which must begin with a number. The decimal point
// is always "." whatever the locale. The main program's edits use these texts; the command-line
// tool and an import apply ReadBackThroughControls where the main program reads its controls, so
// that all of them write the same values.
#pragma once

#include "waveform/waveform_definition.h"

#include <optional>
#include <string>
#include <string_view>

// "%0.0f": 120.4 shows as 120, -0.4 as -0.
std::string AngleText(double angle);
// The leading number of the text; text without one reads as 0.
double ReadAngleText(std::u16string_view text);

// "%.*g" with 15 significant digits: 60 shows as 60, 59.94 as 59.94.
std::string FrequencyText(double frequency);
// The leading number of the text, as "%lf" takes it; nothing when the text does not begin
// (after white space and a sign) with a digit or with "." and a digit.
std::optional<double> ReadFrequencyText(std::u16string_view text);

// "%d".
std::string CyclesText(int cycles);
// The leading integer of the text, as "%d" takes it ("12.5" gives 12); nothing when the text
// does not begin with one. Values beyond the range of int give its nearest end.
std::optional<int> ReadCyclesText(std::u16string_view text);

// Every angle and the frequency shown and read back as the edits do.
void ReadBackThroughControls(WaveformDefinition& def);
