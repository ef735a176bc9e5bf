#include "tools/control_values.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The text a control shows for the value, read back as a number (the C locale, as the dialog).
double ThroughText(const char* szFormat, double fValue)
{
    char szText[512];
    std::snprintf(szText, sizeof szText, szFormat, fValue);
    return std::strtod(szText, nullptr);
}

} // namespace

void ReadBackThroughControls(WaveformDefinition& def)
{
    for (double* pAngle :
         {&def.m_fV1NAngle, &def.m_fV12Angle, &def.m_fV23Angle, &def.m_fVI1Angle, &def.m_fVI2Angle,
          &def.m_fVI3Angle, &def.m_fTransientV1NAngle, &def.m_fTransientV12Angle,
          &def.m_fTransientV23Angle, &def.m_fTransientVI1Angle, &def.m_fTransientVI2Angle,
          &def.m_fTransientVI3Angle})
        *pAngle = ThroughText("%0.0f", *pAngle);
    def.m_fFrequency = ThroughText("%.15g", def.m_fFrequency);
}
