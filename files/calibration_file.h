// The calibration file: the generator's calibration as plain ASCII text that a person can read
// and write by hand, one key=value line per value, keyed like the definition file's tables:
//   m_nOffset<c>=<integer>         offset of channel c in sample counts
//   m_fAmplitude<c><ss>=<number>   amplitude factor of channel c, slot ss (1.0 = unity)
//   m_fPhase<c><ss>=<number>       phase correction of channel c, slot ss, in degrees
// with c 0..7 and ss 00..63. The reader is strict, because a mistyped key or number in a
// calibration would otherwise go to the generator unnoticed: anything it cannot place is an
// error that names the line.
#pragma once

#include "files/file_review.h"
#include "waveform/calibration_table.h"

#include <filesystem>
#include <string>
#include <string_view>

// Offsets, then the amplitude table, then the phase table, channel by channel, slots ascending.
constexpr int kCalibrationLineCount = kChannelCount + 2 * kChannelCount * kSlotCount;

// Appends the table's 1032 lines, each ending CR LF: m_nOffset0 ... m_nOffset7,
// m_fAmplitude000 ... m_fAmplitude763, m_fPhase000 ... m_fPhase763; numbers as "%d" and "%f"
// write them in the C locale. A value that is not finite could not be read back: then nothing
// is appended, the result is false and error names the key.
bool SaveCalibrationText(const CalibrationTable& cal, std::string& out, std::string& error);

// Appends the line of key nKey (0 ... kCalibrationLineCount - 1, in the order above) as
// SaveCalibrationText writes it; false, with error naming the key, for a value that is not
// finite. A line depends on its own key's value alone.
bool AppendCalibrationLine(const CalibrationTable& cal, int nKey, std::string& out,
                           std::string& error);

// Writes the lines to the file in full or not at all. On failure error says why.
bool SaveCalibration(const std::filesystem::path& path, const CalibrationTable& cal,
                     std::string& error);

// Reads the lines of the text into the table, which starts from the neutral calibration, so a
// key the text does not hold keeps its neutral value; with FileCompleteness::whole such a key is
// an error ("line 1033: m_fPhase763 is missing", the line after the last). Lines end with LF,
// CR LF or CR; blank lines
// and lines whose first non-blank character is "#" are skipped; spaces and tabs around keys and
// values are allowed. An unknown or repeated key, a line without "=", a value that is not a
// number of the key's kind or not finite is an error "line N: ...": then the result is false and
// the table is unchanged.
bool LoadCalibrationText(std::string_view text, CalibrationTable& cal, std::string& error,
                         FileCompleteness completeness = FileCompleteness::partial);

// Reads the file as LoadCalibrationText reads its text; the table is unchanged on any failure.
bool LoadCalibration(const std::filesystem::path& path, CalibrationTable& cal, std::string& error,
                     FileCompleteness completeness = FileCompleteness::partial);
