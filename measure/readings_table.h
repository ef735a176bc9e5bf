// The readings as the Measurements window's tables show them, cell by cell, and the same tables
// as CSV: one home for the heads, the decimals and the text of every cell, so the window, its
// copied text and its saved files never disagree.
#pragma once

#include "measure/measurement_report.h"
#include "measure/waveform_measurement.h"

#include <array>
#include <string>
#include <string_view>

inline constexpr int kChannelColumnCount = 8;
inline constexpr int kPhaseColumnCount = 3;
inline constexpr int kPhaseRowCount = kPhaseCount + 1; // the three phases and their total

// The heads of the two rows that name the source, and what the first says of a definition in
// no file.
inline constexpr const char* kSourceDefinitionHead = "Definition";
inline constexpr const char* kSourceTimeHead = "Time";
inline constexpr const char* kNoDefinitionFile = "(not saved)";

// Column heads in UTF-8: "DC", "RMS", ..., "H1 phase °"; "P (W)", "S (VA)", "PF".
extern const std::array<const char*, kChannelColumnCount> kChannelColumnHeads;
extern const std::array<const char*, kPhaseColumnCount> kPhaseColumnHeads;

// "V1 (V)", "I3 (A)".
std::string ChannelRowHead(int channel);
// "Phase 1" ... "Phase 3", then "Total".
std::string PhaseRowHead(int row);

// The cells of a channel's row (the readings with fixed decimals, "none" for none).
std::array<std::string, kChannelColumnCount> ChannelCells(const ChannelReading& reading);
// The cells of row 0 ... 3 of a cycle's phase table; the total has its power alone.
std::array<std::string, kPhaseColumnCount> PhaseCells(const CycleReading& cycle, int row);

// The field as RFC 4180 writes it: quoted when it holds a comma, a quote, a CR or an LF, with
// every quote doubled.
std::string CsvField(std::string_view text);

// Every table of every cycle as one rectangle of CSV records (CRLF line ends, UTF-8): the
// source, then the channel table and the phase table, each cycle's rows under one head row
// whose first column names the cycle.
std::string ReadingsCsv(const WaveformMeasurement& measurement, const ReadingsSource& source);
