// What every recording fuzz target checks of a reader's outcome: a refusal names its file and
// gives a reason; an accepted recording is consistent (one time per sample, one value per
// sample and channel, times that never go back, no infinite value); and the fit of its first
// channel either refuses with a reason or gives finite figures.
#pragma once

#include "recordings/recording.h"
#include "recordings/recording_fit.h"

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
    if (rec.m_channels.empty())
        return;
    RecordingFitParameters params;
    params.m_mappings = {{"1", chI1}};
    const RecordingFitResult fit = FitRecording(rec, params);
    if (!fit.Ok()) {
        FuzzCheck(!fit.m_strProblem.empty());
        return;
    }
    const FittedChannel& channel = fit.m_fit->m_channels.front();
    FuzzCheck(std::isfinite(channel.m_fResidualPercent) &&
              std::isfinite(channel.m_fFundamentalRms));
    FuzzCheck(std::isfinite(channel.m_series.m_figures.m_fRmsErrorPercent));
}
