// The twelve angles of a definition as one list, for whatever treats them alike: the editor's
// edits, their checks and what the command-line tool reads back through them.
#pragma once

#include "waveform/waveform_definition.h"

#include <array>

// The twelve angles in the order the editor shows them: V1N, V12, V23, VI1, VI2 and VI3 of the
// normal waveform, then of the transient waveform.
constexpr int kAngleCount = 12;
using AngleField = double WaveformDefinition::*;
inline constexpr std::array<AngleField, kAngleCount> kAngleFields = {
    &WaveformDefinition::m_fV1NAngle,          &WaveformDefinition::m_fV12Angle,
    &WaveformDefinition::m_fV23Angle,          &WaveformDefinition::m_fVI1Angle,
    &WaveformDefinition::m_fVI2Angle,          &WaveformDefinition::m_fVI3Angle,
    &WaveformDefinition::m_fTransientV1NAngle, &WaveformDefinition::m_fTransientV12Angle,
    &WaveformDefinition::m_fTransientV23Angle, &WaveformDefinition::m_fTransientVI1Angle,
    &WaveformDefinition::m_fTransientVI2Angle, &WaveformDefinition::m_fTransientVI3Angle};
