// The differences that verify and diff found, as text lines for a person or as JSON for a
// script.
#pragma once

#include "device/sample_compare.h"
#include "files/definition_compare.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

enum class ReportFormat
{
    Text,
    Json
};

// "text" or "json"; nothing for another word.
std::optional<ReportFormat> ParseReportFormat(const QString& strText);

// Text: one line per difference, "key a b" (with "N " before it when bPresetColumn), then a
// line with the count ("1 difference", "0 differences"). Json: a list of objects
// {"preset", "key", "a", "b"}, the values as numbers, the preset null for definition files.
QString DifferenceReport(const std::vector<FieldDifference>& differences, ReportFormat format,
                         bool bPresetColumn);

// The sample words of one preset that differ from those a write of the file stores.
struct PresetSamples
{
    int m_nPreset = kNoPreset;
    SampleComparison m_comparison;
};

// What verify found: the definition's fields and, apart from them, the sample words.
struct VerifyFindings
{
    std::vector<FieldDifference> m_arFields; // the definition's fields that differ
    std::vector<PresetSamples> m_arSamples;  // the presets whose sample words differ
    std::size_t m_nSampleWords = 0;          // every sample word compared
    // The calibration failed its CRC twice and was taken as read: the sample words that a
    // write stores are not known for certain, so their count is incomplete.
    bool m_bCalibrationTakenAsRead = false;

    std::size_t DifferingSampleWords() const;
    bool Differ() const { return !m_arFields.empty() || DifferingSampleWords() > 0; }
};

// Text: the field lines as DifferenceReport writes them, then the first sample words that
// differ ("sample V1 instant 17 WRITTEN READ") and a line per preset with how many do, then the
// count of the fields, with the sample words apart ("87 differences; 1658 of 2048 sample words
// differ"), and "incomplete" with the reason when the calibration was taken as read.
// Json: an object {"differences": [as DifferenceReport], "count", "sample_words",
// "sample_words_differing", "samples": [{"preset", "channel", "instant", "held", "expected"}],
// "complete"}.
QString VerifyReport(const VerifyFindings& findings, ReportFormat format, bool bPresetColumn);
