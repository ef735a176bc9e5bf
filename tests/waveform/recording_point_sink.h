// Test double of a graph view: records every call, in order, into a log that several sinks
// may share so that the order between the normal and the transient view shows too.
#pragma once

#include "waveform/graph_point_sink.h"

#include <vector>

struct GraphEvent
{
    enum Kind
    {
        Clear,
        Point,
        Redraw
    };
    int m_nView;
    Kind m_kind;
    int m_nChannel;
    double m_fValue;

    bool operator==(const GraphEvent&) const = default;
};

class CRecordingPointSink : public CGraphPointSink
{
public:
    CRecordingPointSink(int view, std::vector<GraphEvent>& log) : m_nView(view), m_log(log) {}

    void ClearPoints() override { m_log.push_back({m_nView, GraphEvent::Clear, -1, 0.0}); }
    void AddPoint(int channel, double value) override
    {
        m_log.push_back({m_nView, GraphEvent::Point, channel, value});
    }
    void Redraw() override { m_log.push_back({m_nView, GraphEvent::Redraw, -1, 0.0}); }

private:
    int m_nView;
    std::vector<GraphEvent>& m_log;
};
