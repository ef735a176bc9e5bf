#include "files/control_values.h"

#include "files/number_text.h"

#include <string>

namespace {

// The text a control shows for the value, read back as a number, by the dialog's own rule.
double ThroughText(const std::string& text)
{
    return ParseLenientDouble(std::u16string(text.begin(), text.end()));
}

} // namespace

void ReadBackThroughControls(WaveformDefinition& def)
{
    for (double* pAngle :
         {&def.m_fV1NAngle, &def.m_fV12Angle, &def.m_fV23Angle, &def.m_fVI1Angle, &def.m_fVI2Angle,
          &def.m_fVI3Angle, &def.m_fTransientV1NAngle, &def.m_fTransientV12Angle,
          &def.m_fTransientV23Angle, &def.m_fTransientVI1Angle, &def.m_fTransientVI2Angle,
          &def.m_fTransientVI3Angle})
        *pAngle = ThroughText(FormatFixed(*pAngle, 0));
    def.m_fFrequency = ThroughText(FormatSignificant(def.m_fFrequency, 15));
}
