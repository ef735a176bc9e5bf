// The figures of a fit as text for people and as JSON for programs (quarvexctl fit).
#pragma once

#include "recordings/recording_fit.h"

#include <string>

// The worst figure over the fitted channels: the fit is as good as its worst channel.
struct FitSummary
{
    double m_fRmsErrorPercent = 0.0; // played against the record's playable part
    double m_fResidualPercent = 0.0; // played against the record itself
    double m_fPeakPercent = 0.0;
    double m_fThdPercent = 0.0;
    int m_nClippedInstants = 0;
};

FitSummary SummariseFit(const RecordingFit& fit);

// A table of the channels with a line on what could not be played.
std::string FitReportText(const std::string& strRecording, const RecordingFitParameters& params,
                          const RecordingFit& fit);

// {"recording", "frequency_hz", "frequency_measured", "cycle", "cycles", "rms_error_percent",
// "residual_percent", "peak_percent", "thd_percent", "clipped_instants", "channels": [...]}.
std::string FitReportJson(const std::string& strRecording, const RecordingFitParameters& params,
                          const RecordingFit& fit);
