#include "recordings/fit_report.h"

#include "measure/measurement_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
std::string Fixed(double fValue, int nDecimals)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", nDecimals, fValue);
    return buffer;
}

std::string Padded(std::string text, std::size_t nWidth)
{
    if (text.size() < nWidth)
        text.insert(0, nWidth - text.size(), ' ');
    return text;
}

std::string ChannelJson(const FittedChannel& channel)
{
    const PlayedFigures& figures = channel.m_series.m_figures;
    std::string json = "{\"recorded\": " + JsonString(channel.m_strRecorded);
    json += ", \"unit\": " + JsonString(channel.m_strUnit);
    json += ", \"channel\": " + JsonString(kChannelNames[channel.m_nChannel]);
    json += ", \"scale_percent_per_unit\": " + JsonNumber(channel.m_fScale);
    json += ", \"fundamental_rms\": " + JsonNumber(channel.m_fFundamentalRms);
    json += ", \"fundamental_phase_degrees\": " + JsonNumber(channel.m_fFundamentalPhase);
    json += ", \"rms_error_percent\": " + JsonNumber(figures.m_fRmsErrorPercent);
    json += ", \"residual_percent\": " + JsonNumber(channel.m_fResidualPercent);
    json += ", \"peak_percent\": " + JsonNumber(figures.m_fPeakPercent);
    json += ", \"thd_percent\": " + JsonNumber(figures.m_fThdPercent);
    json += ", \"recorded_thd_percent\": " + JsonNumber(figures.m_fIdealThdPercent);
    json += ", \"clipped_instants\": " + std::to_string(figures.m_nClippedInstants);
    json += ", \"dropped_dc_percent\": " + JsonNumber(figures.m_fDroppedDcPercent);
    json += ", \"dropped_harmonic_64_percent\": " + JsonNumber(figures.m_fDroppedHarmonic64Percent);
    json += ", \"above_harmonic_64_percent\": " + JsonNumber(channel.m_fAboveHarmonic64Percent);
    json += std::string(", \"phases_ignored\": ") + (figures.m_bPhasesIgnored ? "true" : "false");
    return json + "}";
}
} // namespace

FitSummary SummariseFit(const RecordingFit& fit)
{
    FitSummary summary;
    for (const FittedChannel& channel : fit.m_channels) {
        const PlayedFigures& figures = channel.m_series.m_figures;
        summary.m_fRmsErrorPercent =
            std::max(summary.m_fRmsErrorPercent, figures.m_fRmsErrorPercent);
        summary.m_fResidualPercent =
            std::max(summary.m_fResidualPercent, channel.m_fResidualPercent);
        summary.m_fPeakPercent = std::max(summary.m_fPeakPercent, figures.m_fPeakPercent);
        summary.m_fThdPercent = std::max(summary.m_fThdPercent, figures.m_fThdPercent);
        summary.m_nClippedInstants += figures.m_nClippedInstants;
    }
    return summary;
}

std::string FitReportText(const std::string& strRecording, const RecordingFitParameters& params,
                          const RecordingFit& fit)
{
    std::string text = "recording " + strRecording + "\n";
    text += "line frequency " + Fixed(fit.m_fFrequency, 4) + " Hz (" +
            (fit.m_bFrequencyMeasured ? "measured" : "given") + "), cycle " +
            std::to_string(params.m_nFirstCycle);
    if (params.m_nCycleCount > 1)
        text += " and the next " + std::to_string(params.m_nCycleCount - 1) + " averaged";
    text += ", played from " + Fixed(fit.m_fReferenceShiftDegrees, 2) + " degrees into it\n\n";
    text += "recorded    channel  scale %/unit  fund. rms  phase deg  error %  residual %  peak %  "
            "THD %  "
            "above 64 %\n";
    for (const FittedChannel& channel : fit.m_channels) {
        const PlayedFigures& figures = channel.m_series.m_figures;
        std::string name = channel.m_strRecorded.substr(0, 11);
        name.resize(11, ' ');
        text += name + " " + Padded(kChannelNames[channel.m_nChannel], 7) +
                Padded(Fixed(channel.m_fScale, 6), 14) +
                Padded(Fixed(channel.m_fFundamentalRms, 4), 11) + " " +
                channel.m_strUnit.substr(0, 3) + Padded(Fixed(channel.m_fFundamentalPhase, 2), 8) +
                Padded(Fixed(figures.m_fRmsErrorPercent, 3), 9) +
                Padded(Fixed(channel.m_fResidualPercent, 3), 12) +
                Padded(Fixed(figures.m_fPeakPercent, 2), 8) +
                Padded(Fixed(figures.m_fThdPercent, 2), 7) +
                Padded(Fixed(channel.m_fAboveHarmonic64Percent, 3), 12) + "\n";
        if (figures.m_nClippedInstants > 0)
            text += "  " + std::to_string(figures.m_nClippedInstants) + " instants of " +
                    kChannelNames[channel.m_nChannel] +
                    " are cut off at full scale: lower the scale\n";
        if (std::abs(figures.m_fDroppedDcPercent) >= 0.01)
            text += "  dropped on " + std::string(kChannelNames[channel.m_nChannel]) + ": dc of " +
                    Fixed(figures.m_fDroppedDcPercent, 3) +
                    " % of full scale (the generator plays none)\n";
        if (figures.m_fDroppedHarmonic64Percent >= 0.01)
            text += "  dropped on " + std::string(kChannelNames[channel.m_nChannel]) +
                    ": harmonic 64 at " + Fixed(figures.m_fDroppedHarmonic64Percent, 3) +
                    " % of full scale\n";
        if (figures.m_bPhasesIgnored)
            text += "  " + std::string(kChannelNames[channel.m_nChannel]) +
                    " takes no harmonic phases: its harmonics play at phase 0\n";
    }
    const FitSummary summary = SummariseFit(fit);
    text += "\nworst: error " + Fixed(summary.m_fRmsErrorPercent, 3) + " %, residual " +
            Fixed(summary.m_fResidualPercent, 3) + " %, peak " + Fixed(summary.m_fPeakPercent, 2) +
            " %, THD " + Fixed(summary.m_fThdPercent, 2) + " %\n";
    return text;
}

std::string FitReportJson(const std::string& strRecording, const RecordingFitParameters& params,
                          const RecordingFit& fit)
{
    const FitSummary summary = SummariseFit(fit);
    std::string json = "{\"recording\": " + JsonString(strRecording);
    json += ", \"frequency_hz\": " + JsonNumber(fit.m_fFrequency);
    json +=
        std::string(", \"frequency_measured\": ") + (fit.m_bFrequencyMeasured ? "true" : "false");
    json += ", \"cycle\": " + std::to_string(params.m_nFirstCycle);
    json += ", \"cycles\": " + std::to_string(params.m_nCycleCount);
    json += ", \"start_shift_degrees\": " + JsonNumber(fit.m_fReferenceShiftDegrees);
    json += ", \"rms_error_percent\": " + JsonNumber(summary.m_fRmsErrorPercent);
    json += ", \"residual_percent\": " + JsonNumber(summary.m_fResidualPercent);
    json += ", \"peak_percent\": " + JsonNumber(summary.m_fPeakPercent);
    json += ", \"thd_percent\": " + JsonNumber(summary.m_fThdPercent);
    json += ", \"clipped_instants\": " + std::to_string(summary.m_nClippedInstants);
    json += ", \"channels\": [";
    for (std::size_t n = 0; n < fit.m_channels.size(); ++n)
        json += (n ? ", " : "") + ChannelJson(fit.m_channels[n]);
    return json + "]}\n";
}
