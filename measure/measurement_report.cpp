/*
 * Renders a WaveformMeasurement two ways: as JSON for programs and as aligned text tables for
 * people. The JSON is written by hand with fixed indentation, cycle, then channel, then harmonic.
 * A value that is absent or not finite becomes null. The text holds one block per cycle: a channel
 * table, a phase table and the harmonics above sample noise. Every fixed-decimal cell passes
 * through Fixed, so a reading that is zero after rounding never shows a minus sign.
 */
#include "measure/measurement_report.h"

#include "files/number_text.h"

#include <cmath>

namespace {

std::string Quoted(const char* text)
{
    // No escaping is done, unlike JsonString; the callers pass channel names, units and cycle
    // names.
    return std::string("\"") + text + "\"";
}

std::string HarmonicJson(const HarmonicReading& h)
{
    return "{\"n\": " + FormatInteger(h.m_nNumber) + ", \"rms\": " + JsonNumber(h.m_fRms) +
           ", \"phase\": " + JsonNumber(h.m_fPhase) + "}";
}

std::string ChannelJson(const ChannelReading& r)
{
    const int c = r.m_nChannel;
    // Each channel object spans three lines; the leading spaces nest it under its cycle's
    // "channels" array.
    std::string text = "        {\"name\": " + Quoted(kChannelNames[c]) +
                       ", \"unit\": " + Quoted(ChannelUnit(c)) +
                       ", \"full_scale\": " + JsonNumber(FullScale(c)) + ",\n";
    text += "         \"dc\": " + JsonNumber(r.m_fDc) + ", \"rms\": " + JsonNumber(r.m_fRms) +
            ", \"peak\": " + JsonNumber(r.m_fPeak) + ", \"crest\": " + JsonNumber(r.m_fCrest) +
            ", \"thd\": " + JsonNumber(r.m_fThd) + ", \"clipped\": " + FormatInteger(r.m_nClipped) +
            ",\n";
    text += "         \"harmonics\": [\n";
    // Every element but the last ends in a comma, which keeps the array valid JSON.
    for (std::size_t n = 0; n < r.m_arHarmonics.size(); ++n)
        text += "           " + HarmonicJson(r.m_arHarmonics[n]) +
                (n + 1 < r.m_arHarmonics.size() ? ",\n" : "\n");
    return text + "         ]}";
}

std::string PhaseJson(const PhaseReading& p)
{
    return "        {\"phase\": " + FormatInteger(p.m_nPhase) +
           ", \"p_w\": " + JsonNumber(p.m_fPower) +
           ", \"s_va\": " + JsonNumber(p.m_fApparentPower) +
           ", \"pf\": " + JsonNumber(p.m_fPowerFactor) + "}";
}

std::string CycleJson(const CycleReading& cycle)
{
    std::string text = "    {\"cycle\": " + Quoted(cycle.m_strName) + ",\n     \"channels\": [\n";
    for (std::size_t c = 0; c < cycle.m_arChannels.size(); ++c)
        text +=
            ChannelJson(cycle.m_arChannels[c]) + (c + 1 < cycle.m_arChannels.size() ? ",\n" : "\n");
    text += "     ],\n     \"phases\": [\n";
    for (std::size_t p = 0; p < cycle.m_arPhases.size(); ++p)
        text += PhaseJson(cycle.m_arPhases[p]) + (p + 1 < cycle.m_arPhases.size() ? ",\n" : "\n");
    return text + "     ],\n     \"total_p_w\": " + JsonNumber(cycle.m_fTotalPower) + "}";
}

// A tiny negative reading rounds to "-0.000"; people read that as a sign where there is none.
std::string Fixed(double value, int decimals)
{
    const std::string text = FormatFixed(value, decimals);
    // -0.00003 at 4 decimals formats as "-0.0000"; every character is '-', '0' or '.', so "0.0000"
    // is returned. "-0.0012" holds a '1' and keeps its sign.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        return text.substr(1);
    return text;
}

std::string Padded(const std::string& cell, int width, bool left)
{
    // Always at least one space, even when the cell fills or overflows the width, so neighbouring
    // cells never run together. "V1 (V)" in 12 gets 6 spaces.
    const std::size_t pad = cell.size() < static_cast<std::size_t>(width)
                                ? static_cast<std::size_t>(width) - cell.size()
                                : 1;
    return left ? cell + std::string(pad, ' ') : std::string(pad, ' ') + cell;
}

// The first cell left-aligned in 8 characters, the others right-aligned in `width`.
std::string Row(std::initializer_list<std::string> cells, int width)
{
    std::string line;
    for (const std::string& cell : cells)
        line += line.empty() ? Padded(cell, 8, true) : Padded(cell, width, false);
    return line + "\n";
}

std::string ChannelTable(const CycleReading& cycle)
{
    constexpr int w = 12;
    std::string text =
        Row({"channel", "dc", "rms", "peak", "crest", "THD %", "clipped", "h1 rms", "h1 phase"}, w);
    for (const ChannelReading& r : cycle.m_arChannels) {
        const char* unit = ChannelUnit(r.m_nChannel);
        // Index 0 is the fundamental; the table shows only its rms and phase.
        const HarmonicReading& h1 = r.m_arHarmonics[0];
        text +=
            Row({std::string(kChannelNames[r.m_nChannel]) + " (" + unit + ")", Fixed(r.m_fDc, 4),
                 Fixed(r.m_fRms, 4), Fixed(r.m_fPeak, 4), FormatReading(r.m_fCrest, 4),
                 FormatReading(r.m_fThd, 4), FormatInteger(r.m_nClipped), Fixed(h1.m_fRms, 4),
                 FormatReading(h1.m_fPhase, 3)},
                w);
    }
    return text;
}

std::string PhaseTable(const CycleReading& cycle)
{
    constexpr int w = 14;
    std::string text = Row({"phase", "P (W)", "S (VA)", "PF"}, w);
    for (const PhaseReading& p : cycle.m_arPhases)
        text += Row({FormatInteger(p.m_nPhase), Fixed(p.m_fPower, 3), Fixed(p.m_fApparentPower, 3),
                     FormatReading(p.m_fPowerFactor, 6)},
                    w);
    return text + "total P: " + Fixed(cycle.m_fTotalPower, 3) + " W\n";
}

// The harmonics beyond the fundamental that stand above the noise of whole sample counts,
// one a line.
std::string HarmonicLines(const CycleReading& cycle)
{
    constexpr int w = 12;
    std::string text;
    for (const ChannelReading& r : cycle.m_arChannels) {
        // Starts at 1 to skip the fundamental, which the channel table already shows.
        for (std::size_t n = 1; n < r.m_arHarmonics.size(); ++n) {
            const HarmonicReading& h = r.m_arHarmonics[n];
            // A phase exists only when the rms reached a millionth of full scale; the noise test
            // then asks for a ten-thousandth of full scale.
            if (h.m_fPhase && StandsAboveSampleNoise(h, r.m_nChannel))
                text += Row(
                    {std::string(kChannelNames[r.m_nChannel]) + " h" + FormatInteger(h.m_nNumber),
                     Fixed(h.m_fRms, 4), FormatReading(h.m_fPhase, 3)},
                    w);
        }
    }
    // The head row is added only when at least one harmonic line exists, so a cycle without any
    // adds nothing.
    return text.empty() ? text : Row({"harmonic", "rms", "phase"}, w) + text;
}

// Everything after the opening brace, from "preset" on.
std::string MeasurementJsonBody(const WaveformMeasurement& measurement)
{
    // The body omits the opening brace, so each MeasurementJson overload can write its own head
    // first.
    std::string text =
        "\"preset\": " + FormatInteger(measurement.m_nPreset) + ",\n \"cycles\": [\n";
    for (std::size_t i = 0; i < measurement.m_arCycles.size(); ++i)
        text += CycleJson(measurement.m_arCycles[i]) +
                (i + 1 < measurement.m_arCycles.size() ? ",\n" : "\n");
    return text + " ]}\n";
}

} // namespace

std::string JsonNumber(double value)
{
    // NaN and infinities have no JSON form.
    if (!std::isfinite(value))
        return "null";
    return FormatShortest(value);
}

std::string JsonNumber(const std::optional<double>& value)
{
    return value ? JsonNumber(*value) : "null";
}

std::string FormatReading(const std::optional<double>& value, int decimals)
{
    // FormatReading and the tables share Fixed, so a rounded negative zero shows as "0" here too.
    return value ? Fixed(*value, decimals) : "none";
}

std::string MeasurementJson(const WaveformMeasurement& measurement)
{
    // Appended rather than "{" + body: g++ 12 at -O3 warns of an overlap that cannot happen
    // in a prefix inserted into a temporary (-Wrestrict).
    std::string json = "{";
    json += MeasurementJsonBody(measurement);
    return json;
}

std::string MeasurementJson(const WaveformMeasurement& measurement, const ReadingsSource& source)
{
    // An empty definition becomes a JSON null rather than an empty string; the time is always
    // written as a string, even when empty.
    const std::string definition =
        source.m_strDefinition.empty() ? "null" : JsonString(source.m_strDefinition);
    std::string json = "{\"definition\": " + definition + ", \"time\": ";
    json += JsonString(source.m_strTime);
    json += ",\n ";
    json += MeasurementJsonBody(measurement);
    return json;
}

std::string JsonString(std::string_view text)
{
    static const char* const kHex = "0123456789abcdef";
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (c == '\r') {
            quoted += "\\r";
        } else if (byte < 0x20) {
            quoted += "\\u00";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xF];
        } else {
            // Bytes from 0x20 upward pass unchanged, including 0x7F and every byte of a UTF-8
            // sequence.
            quoted += c;
        }
    }
    return quoted + '"';
}

std::string MeasurementText(const WaveformMeasurement& measurement)
{
    std::string text;
    for (const CycleReading& cycle : measurement.m_arCycles) {
        // A blank line separates each cycle from the one before it.
        if (!text.empty())
            text += "\n";
        text += "cycle " + std::string(cycle.m_strName) + " (preset " +
                FormatInteger(measurement.m_nPreset) + ")\n";
        text += ChannelTable(cycle) + "\n" + PhaseTable(cycle);
        const std::string harmonics = HarmonicLines(cycle);
        if (!harmonics.empty())
            text += "\n" + harmonics;
    }
    return text;
}
