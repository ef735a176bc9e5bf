#include "files/copy_buffer.h"

namespace {

// The fields that travel between the definition and the copy buffer, the same names on
// both sides; 'to' and 'from' are a definition and a buffer in either direction.
template <typename To, typename From> void TransferFields(To& to, const From& from)
{
    to.m_fNormalLevel = from.m_fNormalLevel;
    to.m_fTransientLevel = from.m_fTransientLevel;
    to.m_fV12Angle = from.m_fV12Angle;
    to.m_fV23Angle = from.m_fV23Angle;
    to.m_fVI1Angle = from.m_fVI1Angle;
    to.m_fVI2Angle = from.m_fVI2Angle;
    to.m_fVI3Angle = from.m_fVI3Angle;
    to.m_fV1NAngle = from.m_fV1NAngle;
    to.m_fTransientV12Angle = from.m_fTransientV12Angle;
    to.m_fTransientV23Angle = from.m_fTransientV23Angle;
    to.m_fTransientVI1Angle = from.m_fTransientVI1Angle;
    to.m_fTransientVI2Angle = from.m_fTransientVI2Angle;
    to.m_fTransientVI3Angle = from.m_fTransientVI3Angle;
    to.m_fFrequency = from.m_fFrequency;
    to.m_nTransientCycles = from.m_nTransientCycles;
    to.m_wSubcycleChannelMask = from.m_wSubcycleChannelMask;
    to.m_fSubcycleFrequency = from.m_fSubcycleFrequency;
    to.m_fSubcycleAmplitude = from.m_fSubcycleAmplitude;
    to.m_fSubcycleDuration = from.m_fSubcycleDuration;
    to.m_fSubcycleDelay = from.m_fSubcycleDelay;
    to.m_fSubcycleDecay = from.m_fSubcycleDecay;
    to.m_fNormalScale = from.m_fNormalScale;
    to.m_fNormalPhase = from.m_fNormalPhase;
    to.m_fTransientScale = from.m_fTransientScale;
    to.m_fTransientPhase = from.m_fTransientPhase;
}

} // namespace

void CopyBuffer::Copy(const WaveformDefinition& def)
{
    TransferFields(*this, def);
    m_bValid = 1;
}

bool CopyBuffer::Paste(WaveformDefinition& def) const
{
    if (m_bValid == 0)
        return false;
    TransferFields(def, *this);
    return true;
}
