// What every recording fuzz target checks of a reader's outcome: a refusal names its file and
// gives a reason; an accepted recording is consistent (one time per sample, one value per
// sample and channel, times that never go back, no infinite value). The fit has a target of
// its own (recording_fit_fuzz), so that the readers' targets run fast.
#pragma once

#include "recordings/recording.h"

#include <cmath>
#include <cstdlib>

inline void FuzzCheck(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

inline void CheckRecordingRead(const RecordingRead& read, const std::string& strName)
{
    if (!read.Ok()) {
        FuzzCheck(!read.m_problem.m_strReason.empty());
        FuzzCheck(read.m_problem.m_strFile.find(strName.substr(0, 3)) == 0);
        return;
    }
    const Recording& rec = *read.m_recording;
    for (std::size_t s = 0; s < rec.SampleCount(); ++s)
        FuzzCheck(std::isfinite(rec.m_fTimes[s]) &&
                  (s == 0 || rec.m_fTimes[s] >= rec.m_fTimes[s - 1]));
    for (const RecordedChannel& channel : rec.m_channels) {
        FuzzCheck(channel.m_fValues.size() == rec.SampleCount());
        for (const double value : channel.m_fValues)
            FuzzCheck(!std::isinf(value));
    }
}
