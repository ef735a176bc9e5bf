// The in-memory copy of a definition that Copy takes and Paste puts back; the platform's
// clipboard is not involved. It holds neither m_fTransientV1NAngle, m_nPreset, m_fMidScale
// nor the show flags, so Paste leaves those as they are.
#pragma once

#include "waveform/waveform_definition.h"

#include <cstdint>

struct CopyBuffer
{
    // Takes the copy and makes it valid.
    void Copy(const WaveformDefinition& def);

    // Puts the copy back into the definition; false, with the definition unchanged, while no
    // copy was taken. The caller refreshes the lists, recomputes and shows the definition.
    bool Paste(WaveformDefinition& def) const;

    std::int32_t m_bValid = 0; // 1 from the first Copy on; never cleared
    double m_fNormalLevel = 0.0;
    double m_fTransientLevel = 0.0;
    double m_fV12Angle = 0.0;
    double m_fV23Angle = 0.0;
    double m_fVI1Angle = 0.0;
    double m_fVI2Angle = 0.0;
    double m_fVI3Angle = 0.0;
    double m_fV1NAngle = 0.0;
    double m_fTransientV12Angle = 0.0;
    double m_fTransientV23Angle = 0.0;
    double m_fTransientVI1Angle = 0.0;
    double m_fTransientVI2Angle = 0.0;
    double m_fTransientVI3Angle = 0.0;
    double m_fFrequency = 0.0;
    std::int32_t m_nTransientCycles = 0;
    std::uint16_t m_wSubcycleChannelMask = 0;
    double m_fSubcycleFrequency = 0.0;
    double m_fSubcycleAmplitude = 0.0;
    double m_fSubcycleDuration = 0.0;
    double m_fSubcycleDelay = 0.0;
    double m_fSubcycleDecay = 0.0;
    HarmonicArray m_fNormalScale{};
    HarmonicArray m_fNormalPhase{};
    HarmonicArray m_fTransientScale{};
    HarmonicArray m_fTransientPhase{};
};
