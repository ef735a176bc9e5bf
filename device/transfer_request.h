// What a write stores on the generator, worked out in full before anything is sent: the callers
// (the dialog, quarvexctl) build it with one function from what the operator chose, and the
// sequencer only carries it to the generator.
#pragma once

#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <cstdint>
#include <vector>

struct PresetWriteRequest
{
    int m_nArea = 0;                        // the sample area, 1 ... 8 (8 for None)
    std::uint16_t m_wFrequency = 0;         // the frequency register's word
    std::vector<std::uint16_t> m_arSamples; // the calibrated sample words of the area's pages
    // The preset block (CRC included) in whole pages, the words after the block absent.
    std::vector<std::uint16_t> m_arBlockPages;
};

// The samples of def synthesized with the calibration cal, and def's preset block, for the
// preset def.m_nPreset (which must have an area). Callers check PresetWriteProblems first.
PresetWriteRequest MakePresetWriteRequest(const WaveformDefinition& def,
                                          const CalibrationTable& cal);
