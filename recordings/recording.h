// A recorded waveform as the readers return it: the analog channels with their scaling and
// transformer ratios, the sample times, the line frequency, or the reason it was refused.
// Qt-free; every reader (COMTRADE, CSV) fills the same structures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RecordedChannel
{
    std::string m_strName;        // the channel's identifier, trimmed, UTF-8
    std::string m_strPhase;       // COMTRADE ph, empty in CSV
    std::string m_strUnit;        // as recorded, UTF-8
    double m_fMultiplier = 1.0;   // COMTRADE a: value = a * stored + b
    double m_fOffset = 0.0;       // COMTRADE b
    double m_fPrimaryRatio = 1.0; // transformer ratio factors; 0 where the file gives none
    double m_fSecondaryRatio = 1.0;
    bool m_bStoredAsPrimary = true; // the PS flag: a * stored + b is a primary value
    bool m_bKindKnown = true;       // false where the file has no PS flag (CSV, COMTRADE 1991)
    std::vector<double> m_fValues;  // a * stored + b per sample; NaN where missing

    // The factor that turns a stored value into a primary (or secondary) value; nothing when
    // the ratios cannot give it (a ratio of 0) or the file does not say which kind it holds,
    // 1 when the values are stored that way.
    std::optional<double> ConversionFactor(bool bPrimary) const;
};

struct Recording
{
    std::string m_strStation;      // COMTRADE station_name, empty in CSV
    std::string m_strDevice;       // COMTRADE rec_dev_id
    std::int32_t m_nRevision = 0;  // COMTRADE rev_year (1991, 1999, 2013); 0 for CSV
    std::string m_strDataFormat;   // ASCII, BINARY, BINARY32, FLOAT32 or CSV
    double m_fLineFrequency = 0.0; // Hz as the file states it; 0 when it does not
    std::vector<double> m_fTimes;  // seconds from the first sample, one per sample
    std::vector<RecordedChannel> m_channels;

    std::size_t SampleCount() const { return m_fTimes.size(); }
};

// Why a file was refused: the file, the line (1-based; 0 where the place is no line, as in
// binary data, and the reason then names the record and its byte) and the reason.
struct RecordingProblem
{
    std::string m_strFile;
    std::int64_t m_nLine = 0;
    std::string m_strReason;

    // "file:line: reason" (or "file: reason" without a line), as the tools print it.
    std::string Describe() const;
};

// A reader's outcome: the recording, or the problem that refused it.
struct RecordingRead
{
    std::optional<Recording> m_recording;
    RecordingProblem m_problem;

    bool Ok() const { return m_recording.has_value(); }
};
