#include "waveform/calibration_table.h"

void CalibrationTable::SetNeutral()
{
    m_nOffset.fill(0);
    for (int c = 0; c < kChannelCount; ++c) {
        m_fAmplitude[c].fill(1.0);
        m_fPhase[c].fill(0.0);
    }
}
