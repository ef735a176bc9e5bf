// The differences that verify and diff found, as text lines for a person or as JSON for a
// script.
#pragma once

#include "files/definition_compare.h"

#include <QString>

#include <optional>
#include <vector>

enum class ReportFormat
{
    Text,
    Json
};

// "text" or "json"; nothing for another word.
std::optional<ReportFormat> ParseReportFormat(const QString& strText);

// Text: one line per difference, "key a b" (with "N " before it when bPresetColumn), the
// lines of strNotes, then a line with the count ("1 difference", "0 differences"), which
// includes nUnlisted differences that have no line of their own. Json: a list of objects
// {"preset", "key", "a", "b"}, the values as numbers, the preset null for definition files.
QString DifferenceReport(const std::vector<FieldDifference>& differences, ReportFormat format,
                         bool bPresetColumn, const QString& strNotes = {},
                         std::size_t nUnlisted = 0);
