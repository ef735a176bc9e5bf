// The generator's calibration as stored on it: per channel c, word 129 c holds the offset
// and words 129 c + 1 + 2 h, 129 c + 2 + 2 h the amplitude factor and phase correction of
// harmonic slot h; word 1032 the CRC.
#pragma once

#include "device/block_buffer.h"
#include "waveform/calibration_table.h"

#include <string>
#include <vector>

constexpr int kCalibrationBlockLength = 1033; // words, the CRC included

// Fills the whole buffer with 0xFFFF, then the layout and the CRC; returns 1033. Defined for
// any table: a value that does not fit keeps only the low 16 bits of its scaled form.
int EncodeCalibrationBlock(const CalibrationTable& cal, BlockBuffer& buffer);

// Sets the table neutral, stores every word that is not 0xFFFF, then checks the CRC.
BlockDecodeResult DecodeCalibrationBlock(const BlockBuffer& buffer, CalibrationTable& cal);

// One message per value that would not read back as itself, in block order, e.g.
// "Calibration V3 Fundamental phase correction 40° is above the highest the generator holds,
// 32.767°.". Empty when all fit.
std::vector<std::string> CalibrationBlockProblems(const CalibrationTable& cal);
