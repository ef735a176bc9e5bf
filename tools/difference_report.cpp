#include "tools/difference_report.h"

#include "waveform/waveform_definition.h"

#include <QStringList>

namespace {

QString FieldLines(const std::vector<FieldDifference>& differences, bool bPresetColumn)
{
    QString strText;
    for (const FieldDifference& difference : differences) {
        if (bPresetColumn)
            strText += QString::number(difference.m_nPreset) + ' ';
        strText += QString::fromStdString(difference.m_strKey + ' ' + difference.m_strA + ' ' +
                                          difference.m_strB) +
                   '\n';
    }
    return strText;
}

QString CountText(std::size_t nCount)
{
    return QString("%1 difference%2").arg(nCount).arg(nCount == 1 ? "" : "s");
}

QString TextReport(const std::vector<FieldDifference>& differences, bool bPresetColumn)
{
    return FieldLines(differences, bPresetColumn) + CountText(differences.size()) + '\n';
}

// Keys are plain ASCII names and values numbers as the files write them, so nothing needs
// escaping.
QString JsonReport(const std::vector<FieldDifference>& differences, const QString& strIndent = {})
{
    if (differences.empty())
        return "[]\n";
    QString strText = "[\n";
    for (std::size_t i = 0; i < differences.size(); ++i) {
        const FieldDifference& difference = differences[i];
        const QString strPreset = difference.m_nPreset == kNoPreset
                                      ? QString("null")
                                      : QString::number(difference.m_nPreset);
        strText +=
            strIndent + QString("  {\"preset\": %1, \"key\": \"%2\", \"a\": %3, \"b\": %4}%5\n")
                            .arg(strPreset, QString::fromStdString(difference.m_strKey),
                                 QString::fromStdString(difference.m_strA),
                                 QString::fromStdString(difference.m_strB),
                                 i + 1 < differences.size() ? "," : "");
    }
    return strText + strIndent + "]\n";
}

QString VerifyText(const VerifyFindings& findings, bool bPresetColumn)
{
    std::vector<FieldDifference> sampleLines;
    QString strNotes;
    for (const PresetSamples& samples : findings.m_arSamples) {
        for (FieldDifference& line :
             SampleDifferenceFields(samples.m_comparison, samples.m_nPreset))
            sampleLines.push_back(std::move(line));
        strNotes += QString("preset %1: %2 of its sample words differ, the first %3 listed\n")
                        .arg(samples.m_nPreset)
                        .arg(samples.m_comparison.m_nCount)
                        .arg(samples.m_comparison.m_listed.size());
    }
    QString strCount = CountText(findings.m_arFields.size());
    if (const std::size_t nDiffering = findings.DifferingSampleWords(); nDiffering > 0)
        strCount +=
            QString("; %1 of %2 sample words differ").arg(nDiffering).arg(findings.m_nSampleWords);
    if (findings.m_bCalibrationTakenAsRead)
        strCount += "; incomplete: the calibration failed its CRC twice and the sample words "
                    "were compared with it as read";
    return FieldLines(findings.m_arFields, bPresetColumn) + FieldLines(sampleLines, bPresetColumn) +
           strNotes + strCount + '\n';
}

QString SampleJson(const std::vector<PresetSamples>& arSamples)
{
    QStringList entries;
    for (const PresetSamples& samples : arSamples)
        for (const SampleDifference& difference : samples.m_comparison.m_listed)
            entries << QString("    {\"preset\": %1, \"channel\": \"%2\", \"instant\": %3, "
                               "\"held\": %4, \"expected\": %5}")
                           .arg(samples.m_nPreset)
                           .arg(kChannelNames[difference.m_nChannel])
                           .arg(difference.m_nInstant)
                           .arg(difference.m_wRead)
                           .arg(difference.m_wWritten);
    return entries.isEmpty() ? QString("[]") : "[\n" + entries.join(",\n") + "\n  ]";
}

QString VerifyJson(const VerifyFindings& findings)
{
    // Put together piece by piece: arg() would look for markers in the pieces it inserts.
    const auto number = [](std::size_t n) { return QString::number(n); };
    return "{\n  \"differences\": " + JsonReport(findings.m_arFields, "  ").chopped(1) +
           ",\n  \"count\": " + number(findings.m_arFields.size()) +
           ",\n  \"sample_words\": " + number(findings.m_nSampleWords) +
           ",\n  \"sample_words_differing\": " + number(findings.DifferingSampleWords()) +
           ",\n  \"samples\": " + SampleJson(findings.m_arSamples) +
           ",\n  \"complete\": " + (findings.m_bCalibrationTakenAsRead ? "false" : "true") +
           "\n}\n";
}

} // namespace

std::size_t VerifyFindings::DifferingSampleWords() const
{
    std::size_t nCount = 0;
    for (const PresetSamples& samples : m_arSamples)
        nCount += static_cast<std::size_t>(samples.m_comparison.m_nCount);
    return nCount;
}

QString VerifyReport(const VerifyFindings& findings, ReportFormat format, bool bPresetColumn)
{
    return format == ReportFormat::Json ? VerifyJson(findings)
                                        : VerifyText(findings, bPresetColumn);
}

std::optional<ReportFormat> ParseReportFormat(const QString& strText)
{
    if (strText == "text")
        return ReportFormat::Text;
    if (strText == "json")
        return ReportFormat::Json;
    return std::nullopt;
}

QString DifferenceReport(const std::vector<FieldDifference>& differences, ReportFormat format,
                         bool bPresetColumn)
{
    return format == ReportFormat::Json ? JsonReport(differences)
                                        : TextReport(differences, bPresetColumn);
}
