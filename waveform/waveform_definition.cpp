/*
 * Supplies the channel names, the reset values of a waveform definition, each channel's
 * phase-angle sum and the test of whether a channel is drawn. The constructor runs
 * ResetDefinition, so a new definition starts with the reset values (120 degrees between phases,
 * 60 Hz, one transient cycle) rather than the zero initializers. Only mid scale, the two levels
 * and the preset keep their in-class values.
 */
#include "waveform/waveform_definition.h"

const std::array<const char*, kChannelCount> kChannelNames = {"V1", "V2", "V3", "VN",
                                                              "I1", "I2", "I3", "IN"};

WaveformDefinition::WaveformDefinition()
{
    // Runs after the member initializers, so these reset values replace the zeros for every field
    // that ResetDefinition sets.
    ResetDefinition(*this);
}

namespace {

void ResetHalf(HarmonicArray& scale, HarmonicArray& phase)
{
    for (int c = 0; c < kChannelCount; ++c) {
        scale[c].fill(0.0);
        phase[c].fill(0.0);
        // Slot 0 is the fundamental, so V1..V3 and I1..I3 start as a pure 100 percent sine, while
        // VN and IN start with every slot at 0.
        if (HasChannelOffset(c))
            scale[c][0] = 100.0;
    }
}

} // namespace

void ResetDefinition(WaveformDefinition& def)
{
    ResetHalf(def.m_fNormalScale, def.m_fNormalPhase);
    // The transient half gets the same defaults as the normal half, so an unedited transient cycle
    // repeats the normal one.
    ResetHalf(def.m_fTransientScale, def.m_fTransientPhase);
    def.m_fV12Angle = 120.0;
    def.m_fV23Angle = 120.0;
    def.m_fVI1Angle = 0.0;
    def.m_fVI2Angle = 0.0;
    def.m_fVI3Angle = 0.0;
    def.m_fV1NAngle = 0.0;
    def.m_fTransientV12Angle = 120.0;
    def.m_fTransientV23Angle = 120.0;
    def.m_fTransientVI1Angle = 0.0;
    def.m_fTransientVI2Angle = 0.0;
    def.m_fTransientVI3Angle = 0.0;
    def.m_fTransientV1NAngle = 0.0;
    def.m_wSubcycleChannelMask = 0;
    def.m_fSubcycleFrequency = 1000.0;
    def.m_fSubcycleAmplitude = 30.0;
    def.m_fSubcycleDuration = 0.5;
    def.m_fSubcycleDelay = 3.5;
    def.m_fSubcycleDecay = 0.0;
    def.m_fFrequency = 60.0;
    def.m_nTransientCycles = 1;
}

bool HasChannelOffset(int channel)
{
    return channel != chVN && channel != chIN && channel >= 0 && channel < kChannelCount;
}

double ChannelOffset(const WaveformDefinition& def, int channel, bool transient)
{
    const double v1n = transient ? def.m_fTransientV1NAngle : def.m_fV1NAngle;
    const double v12 = transient ? def.m_fTransientV12Angle : def.m_fV12Angle;
    const double v23 = transient ? def.m_fTransientV23Angle : def.m_fV23Angle;
    const double vi1 = transient ? def.m_fTransientVI1Angle : def.m_fVI1Angle;
    const double vi2 = transient ? def.m_fTransientVI2Angle : def.m_fVI2Angle;
    const double vi3 = transient ? def.m_fTransientVI3Angle : def.m_fVI3Angle;
    switch (channel) {
    case chV1:
        return v1n;
    case chV2:
        return v1n + v12;
    case chV3:
        // With the reset angles 0, 120 and 120, V3 gets 0 + 120 + 120 = 240 degrees.
        return v1n + v12 + v23;
    case chI1:
        return v1n + vi1;
    case chI2:
        return v1n + v12 + vi2;
    case chI3:
        return v1n + v12 + v23 + vi3;
    default:
        return 0.0;
    }
}

bool ChannelShowFlags::IsChannelShown(int channel) const
{
    // An index outside 0..7 never reaches the array.
    if (channel < 0 || channel >= kChannelCount)
        return true;
    return m_bShowChannel[channel] != 0;
}
