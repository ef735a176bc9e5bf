// The readings of a measurement as text for people and as JSON for programs.
#pragma once

#include "measure/waveform_measurement.h"

#include <optional>
#include <string>

// The shortest text that reads back as the same double ("55", "0.1", "1e-07"); "null" for a
// value that is not a finite number, which JSON cannot hold.
std::string JsonNumber(double value);
// JsonNumber, or "null" for a reading that has no value.
std::string JsonNumber(const std::optional<double>& value);

// {"preset": N, "cycles": [...]}: every reading at full double precision, none as null.
std::string MeasurementJson(const WaveformMeasurement& measurement);

// One table per cycle: the channels, the phases' power and the harmonics that are present.
std::string MeasurementText(const WaveformMeasurement& measurement);

// A reading with the given decimals, or "none".
std::string FormatReading(const std::optional<double>& value, int decimals);
