// The sine of every angle the synthesis can meet: harmonic number k (1..64) at a delay of
// a whole sample steps (-127..127). Each entry is computed with exactly the operations the
// synthesis would use, sin(k * (a * step angle)), so a lookup gives the same double.
#pragma once

#include <vector>

class CSineTable
{
public:
    static constexpr int kMaxStep = 127;    // |a| after the remainder by 128
    static constexpr int kMaxHarmonic = 64; // harmonic numbers 1..64
    static constexpr int kRowLength = 2 * kMaxStep + 1;

    CSineTable();

    // Row of harmonic k, indexed by the step a from -127 to 127: Row(k)[a].
    const double* Row(int harmonic) const
    {
        return m_arValues.data() + (harmonic - 1) * kRowLength + kMaxStep;
    }

private:
    std::vector<double> m_arValues; // kMaxHarmonic rows of kRowLength
};
