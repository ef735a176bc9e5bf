#include "waveform/sine_table.h"

#include "waveform/sample_angle.h"

#include <cmath>

CSineTable::CSineTable() : m_arValues(static_cast<std::size_t>(kMaxHarmonic) * kRowLength)
{
    for (int k = 1; k <= kMaxHarmonic; ++k) {
        double* row = m_arValues.data() + (k - 1) * kRowLength + kMaxStep;
        for (int a = -kMaxStep; a <= kMaxStep; ++a) {
            const double theta = a * kSampleStepAngle;
            row[a] = std::sin(k * theta);
        }
    }
}
