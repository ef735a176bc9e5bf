#include "recordings/recording.h"

std::optional<double> RecordedChannel::ConversionFactor(bool bPrimary) const
{
    if (!m_bKindKnown)
        return std::nullopt;
    if (bPrimary == m_bStoredAsPrimary)
        return 1.0;
    if (m_fPrimaryRatio == 0.0 || m_fSecondaryRatio == 0.0)
        return std::nullopt;
    return bPrimary ? m_fPrimaryRatio / m_fSecondaryRatio : m_fSecondaryRatio / m_fPrimaryRatio;
}

std::string RecordingProblem::Describe() const
{
    if (m_nLine > 0)
        return m_strFile + ":" + std::to_string(m_nLine) + ": " + m_strReason;
    return m_strFile + ": " + m_strReason;
}
