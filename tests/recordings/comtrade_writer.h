// A COMTRADE writer of the tests' own, written from the format's description and sharing no
// code with the readers, so that a reader's fault cannot cancel itself out in a round trip.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace test_comtrade {
struct Sine
{
    std::string m_strName;
    std::string m_strUnit;
    double m_fRms = 0.0;
    double m_fPhaseDegrees = 0.0; // of the fundamental at the first sample, sine reference
    double m_fFifthPercent = 0.0; // a fifth harmonic in phase, percent of the fundamental
};

struct Record
{
    std::string m_strFormat = "ASCII"; // ASCII, BINARY, BINARY32, FLOAT32
    int m_nRevision = 2013;            // 0 writes no revision year
    double m_fLineFrequency = 50.0;
    double m_fSampleRate = 4000.0;
    int m_nSamples = 400;
    std::vector<Sine> m_sines;
    std::string m_strLineEnd = "\r\n";

    double ValueAt(const Sine& sine, int n) const
    {
        const double angle = 2.0 * std::numbers::pi * m_fLineFrequency * n / m_fSampleRate +
                             sine.m_fPhaseDegrees * std::numbers::pi / 180.0;
        const double peak = sine.m_fRms * std::sqrt(2.0);
        return peak * (std::sin(angle) + sine.m_fFifthPercent / 100.0 * std::sin(5.0 * angle));
    }
    // Integer formats store value / a with a chosen so that the peak uses most of the range.
    double Multiplier(const Sine& sine) const
    {
        const double peak = sine.m_fRms * std::sqrt(2.0) * (1.0 + sine.m_fFifthPercent / 100.0);
        if (m_strFormat == "BINARY")
            return peak / 30000.0;
        if (m_strFormat == "BINARY32")
            return peak / 2.0e9;
        return 1.0;
    }
};

inline std::string Line(const Record& rec, const std::string& text)
{
    return text + rec.m_strLineEnd;
}

inline std::string Cfg(const Record& rec)
{
    std::string cfg;
    char buffer[256];
    const std::string year = rec.m_nRevision ? "," + std::to_string(rec.m_nRevision) : "";
    cfg += Line(rec, "Test station,Writer" + year);
    const std::size_t analog = rec.m_sines.size();
    cfg += Line(rec, std::to_string(analog + 1) + "," + std::to_string(analog) + "A,1D");
    for (std::size_t i = 0; i < analog; ++i) {
        const Sine& sine = rec.m_sines[i];
        std::snprintf(buffer, sizeof buffer, "%zu,%s,,,%s,%.12g,0,0,-32767,32767,100,1,S", i + 1,
                      sine.m_strName.c_str(), sine.m_strUnit.c_str(), rec.Multiplier(sine));
        cfg += Line(rec, buffer);
    }
    cfg += Line(rec, "1,Trip,,,0");
    std::snprintf(buffer, sizeof buffer, "%g", rec.m_fLineFrequency);
    cfg += Line(rec, buffer);
    cfg += Line(rec, "1");
    std::snprintf(buffer, sizeof buffer, "%g,%d", rec.m_fSampleRate, rec.m_nSamples);
    cfg += Line(rec, buffer);
    cfg += Line(rec, "17/12/2026,10:00:00.000000");
    cfg += Line(rec, "17/12/2026,10:00:00.050000");
    cfg += Line(rec, rec.m_strFormat);
    cfg += Line(rec, "1");
    if (rec.m_nRevision == 2013) {
        cfg += Line(rec, "+1h,+1h");
        cfg += Line(rec, "0,0");
    }
    return cfg;
}

inline void AppendLittleEndian(std::string& out, std::uint64_t value, int nBytes)
{
    for (int b = 0; b < nBytes; ++b)
        out += static_cast<char>((value >> (8 * b)) & 0xFFu);
}

inline std::string Dat(const Record& rec)
{
    std::string dat;
    char buffer[64];
    for (int n = 0; n < rec.m_nSamples; ++n) {
        const auto stamp = static_cast<std::uint32_t>(std::llround(n * 1e6 / rec.m_fSampleRate));
        if (rec.m_strFormat == "ASCII") {
            std::string line = std::to_string(n + 1) + "," + std::to_string(stamp);
            for (const Sine& sine : rec.m_sines) {
                std::snprintf(buffer, sizeof buffer, ",%.9g", rec.ValueAt(sine, n));
                line += buffer;
            }
            dat += Line(rec, line + ",0");
            continue;
        }
        AppendLittleEndian(dat, static_cast<std::uint32_t>(n + 1), 4);
        AppendLittleEndian(dat, stamp, 4);
        for (const Sine& sine : rec.m_sines) {
            const double stored = rec.ValueAt(sine, n) / rec.Multiplier(sine);
            if (rec.m_strFormat == "BINARY")
                AppendLittleEndian(
                    dat, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(stored))),
                    2);
            else if (rec.m_strFormat == "BINARY32")
                AppendLittleEndian(
                    dat,
                    static_cast<std::uint32_t>(static_cast<std::int32_t>(std::llround(stored))), 4);
            else {
                const auto single = static_cast<float>(stored);
                std::uint32_t bits = 0;
                std::memcpy(&bits, &single, sizeof bits);
                AppendLittleEndian(dat, bits, 4);
            }
        }
        AppendLittleEndian(dat, 0, 2); // the one status channel's word
    }
    return dat;
}

// The single file of 2013: CFG, INF, HDR and DAT sections.
inline std::string Cff(const Record& rec)
{
    const std::string dat = Dat(rec);
    std::string cff = Line(rec, "--- file type: CFG ---") + Cfg(rec);
    cff += Line(rec, "--- file type: INF ---");
    cff += Line(rec, "--- file type: HDR ---");
    cff += Line(rec, "Written by the tests");
    if (rec.m_strFormat == "ASCII")
        return cff + Line(rec, "--- file type: DAT ASCII ---") + dat;
    return cff +
           Line(rec, "--- file type: DAT " + rec.m_strFormat + ": " + std::to_string(dat.size()) +
                         " ---") +
           dat;
}
} // namespace test_comtrade
