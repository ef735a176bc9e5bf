#include "tools/difference_report.h"

namespace {

QString TextReport(const std::vector<FieldDifference>& differences, bool bPresetColumn,
                   const QString& strNotes, std::size_t nUnlisted)
{
    QString strText;
    for (const FieldDifference& difference : differences) {
        if (bPresetColumn)
            strText += QString::number(difference.m_nPreset) + ' ';
        strText += QString::fromStdString(difference.m_strKey + ' ' + difference.m_strA + ' ' +
                                          difference.m_strB) +
                   '\n';
    }
    const auto nCount = differences.size() + nUnlisted;
    return strText + strNotes +
           QString("%1 difference%2\n").arg(nCount).arg(nCount == 1 ? "" : "s");
}

// Keys are plain ASCII names and values numbers as the files write them, so nothing needs
// escaping.
QString JsonReport(const std::vector<FieldDifference>& differences)
{
    if (differences.empty())
        return "[]\n";
    QString strText = "[\n";
    for (std::size_t i = 0; i < differences.size(); ++i) {
        const FieldDifference& difference = differences[i];
        const QString strPreset = difference.m_nPreset == kNoPreset
                                      ? QString("null")
                                      : QString::number(difference.m_nPreset);
        strText += QString("  {\"preset\": %1, \"key\": \"%2\", \"a\": %3, \"b\": %4}%5\n")
                       .arg(strPreset, QString::fromStdString(difference.m_strKey),
                            QString::fromStdString(difference.m_strA),
                            QString::fromStdString(difference.m_strB),
                            i + 1 < differences.size() ? "," : "");
    }
    return strText + "]\n";
}

} // namespace

std::optional<ReportFormat> ParseReportFormat(const QString& strText)
{
    if (strText == "text")
        return ReportFormat::Text;
    if (strText == "json")
        return ReportFormat::Json;
    return std::nullopt;
}

QString DifferenceReport(const std::vector<FieldDifference>& differences, ReportFormat format,
                         bool bPresetColumn, const QString& strNotes, std::size_t nUnlisted)
{
    return format == ReportFormat::Json
               ? JsonReport(differences)
               : TextReport(differences, bPresetColumn, strNotes, nUnlisted);
}
