#include "tools/point_series_sink.h"

#include <algorithm>

void CPointSeriesSink::ClearPoints()
{
    for (auto& series : m_arPoints)
        series.clear();
}

void CPointSeriesSink::AddPoint(int channel, double value)
{
    if (channel >= 0 && channel < kChannelCount)
        m_arPoints[channel].push_back(value);
}

std::size_t CPointSeriesSink::PointCount() const
{
    std::size_t count = 0;
    for (const auto& series : m_arPoints)
        count = std::max(count, series.size());
    return count;
}
