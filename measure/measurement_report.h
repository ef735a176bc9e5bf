// The readings of a measurement as text for people and as JSON for programs.
#pragma once

#include "measure/waveform_measurement.h"

#include <optional>
#include <string>
#include <string_view>

// The shortest text that reads back as the same double ("55", "0.1", "1e-07"); "null" for a
// value that is not a finite number, which JSON cannot hold.
std::string JsonNumber(double value);
// JsonNumber, or "null" for a reading that has no value.
std::string JsonNumber(const std::optional<double>& value);

// {"preset": N, "cycles": [...]}: every reading at full double precision, none as null.
std::string MeasurementJson(const WaveformMeasurement& measurement);

// Where readings came from, written at the head of a saved or copied report.
struct ReadingsSource
{
    std::string m_strDefinition; // the definition's file; empty while it has none
    std::string m_strTime;       // when the readings were taken out, ISO 8601
};
// The same JSON with "definition" (null while there is no file) and "time" ahead of "preset":
// a program that reads analyze's output reads this too.
std::string MeasurementJson(const WaveformMeasurement& measurement, const ReadingsSource& source);

// The text as a JSON string, quotes included: quote, backslash and control characters escaped,
// other bytes (UTF-8) as they are.
std::string JsonString(std::string_view text);

// One table per cycle: the channels, the phases' power and the harmonics that are present.
std::string MeasurementText(const WaveformMeasurement& measurement);

// A reading with the given decimals, or "none".
std::string FormatReading(const std::optional<double>& value, int decimals);
