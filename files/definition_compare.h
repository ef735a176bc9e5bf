// Two waveform definitions compared field by field, each field named by its key as the
// definition file writes it, for verifying a preset against a file and for comparing files.
#pragma once

#include "waveform/waveform_definition.h"

#include <string>
#include <vector>

// No preset: the difference is between two definition files.
constexpr int kNoPreset = -1;

struct FieldDifference
{
    int m_nPreset = kNoPreset; // the preset (export section) it was found in
    std::string m_strKey;      // "m_fV12Angle", "m_fNormalPhase005"
    std::string m_strA;        // the first definition's value, as the file writes it, or
                               // exactly where six decimals would hide the difference
    std::string m_strB;        // the second's
};

// The fields that differ, in file order: every key of the definition file but m_nPreset (a
// load never reads it), then m_fTransientV1NAngle, which the preset block holds but the file
// does not. Values are compared exactly.
std::vector<FieldDifference> CompareDefinitions(const WaveformDefinition& a,
                                                const WaveformDefinition& b,
                                                int nPreset = kNoPreset);
