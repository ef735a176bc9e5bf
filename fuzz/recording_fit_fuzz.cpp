// Fits any CSV recording: the first four bytes choose the fit's parameters (the cycle, how
// many are averaged, a given or measured frequency, the values' kind, a given or automatic
// scale), the rest is the CSV. A fit either refuses with a reason or gives finite figures.
#include "recordings/csv_reader.h"
#include "recordings/recording_fit.h"

#include "fuzz/recording_fuzz_check.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    if (nSize < 4)
        return 0;
    const RecordingRead read =
        ParseCsv(std::string_view(reinterpret_cast<const char*>(pData + 4), nSize - 4), "fuzz.csv");
    CheckRecordingRead(read, "fuzz");
    if (!read.Ok())
        return 0;
    RecordingFitParameters params;
    params.m_mappings = {{"1", chV1}};
    if (read.m_recording->m_channels.size() > 1)
        params.m_mappings.push_back({"2", pData[0] & 1 ? chI1 : chIN});
    params.m_nFirstCycle = pData[1] % 8;
    params.m_nCycleCount = 1 + pData[2] % 4;
    params.m_fFrequency = pData[3] & 0x80 ? 0.0 : 1.0 + (pData[3] & 0x7F);
    params.m_valueKind = pData[0] & 2 ? RecordedValueKind::Primary : RecordedValueKind::AsStored;
    params.m_fScale[chV1] = pData[0] & 4 ? 1e-3 * pData[1] : 0.0;
    const RecordingFitResult fit = FitRecording(*read.m_recording, params);
    if (!fit.Ok()) {
        FuzzCheck(!fit.m_strProblem.empty());
        return 0;
    }
    for (const FittedChannel& channel : fit.m_fit->m_channels) {
        FuzzCheck(std::isfinite(channel.m_fResidualPercent) &&
                  std::isfinite(channel.m_fFundamentalRms));
        FuzzCheck(std::isfinite(channel.m_series.m_figures.m_fRmsErrorPercent));
        FuzzCheck(std::isfinite(channel.m_series.m_figures.m_fPeakPercent));
    }
    return 0;
}
