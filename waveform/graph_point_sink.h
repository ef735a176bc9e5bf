// What the synthesis draws into: the graph views implement it, and so can anything else that
// wants the uncalibrated points (the command-line renderer, tests).
#pragma once

class CGraphPointSink
{
public:
    virtual ~CGraphPointSink() = default;

    // Empties all eight series.
    virtual void ClearPoints() = 0;
    // Appends an uncalibrated sample value to the series of channel 0..7; any other channel
    // number is ignored.
    virtual void AddPoint(int channel, double value) = 0;
    // Repaints at once with the points now held.
    virtual void Redraw() = 0;
};
