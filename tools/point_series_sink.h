// Keeps the drawn points of one graph view as eight series, the way a view holds them, for
// programs that print the values instead of drawing them.
#pragma once

#include "waveform/graph_point_sink.h"
#include "waveform/waveform_definition.h"

#include <array>
#include <vector>

class CPointSeriesSink : public CGraphPointSink
{
public:
    void ClearPoints() override;
    void AddPoint(int channel, double value) override;
    void Redraw() override {}

    const std::vector<double>& Series(int channel) const { return m_arPoints[channel]; }
    // The length of the longest series.
    std::size_t PointCount() const;

private:
    std::array<std::vector<double>, kChannelCount> m_arPoints;
};
