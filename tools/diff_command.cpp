#include "tools/diff_command.h"

#include "files/definition_file.h"
#include "files/export_file.h"
#include "qtshared/native_path.h"
#include "tools/argument_order.h"
#include "tools/command_output.h"
#include "tools/device_command_line.h"
#include "tools/difference_report.h"
#include "tools/exit_codes.h"
#include "tools/input_files.h"

#include <QCommandLineParser>

namespace {

const DeviceCommandSpec kDiff = {
    "diff", "quarvexctl diff [--format text|json] A B",
    "Compares two definition files (.ini), or two export files (.inx), value by value as\n"
    "their Load or Import reads them (with --lenient a key a file lacks counts with its reset\n"
    "value). Prints one line per field that differs (the key, A's value, B's value; for\n"
    "export files the preset number first), then the count.\n"
    "  --format FORMAT  text (the default) or json: a list of objects {\"preset\", \"key\",\n"
    "                   \"a\", \"b\"}, the preset null for definition files\n"
    "  --lenient        read the files as Load (Import) does; by default a file that lacks a\n"
    "                   key, repeats one or holds a value that is no complete number is\n"
    "                   refused\n"
    "Exit status: 0 the same, 4 different, 2 a wrong command line or a file that cannot be\n"
    "read or is refused, 1 the result cannot be written.\n",
    2, 2};

// A file's lines and whether it is an export file (it has section headers).
struct ReadFile
{
    CLineList m_lines;
    bool m_bExport = false;
};

bool Read(const QString& strFile, InputReading reading, ReadFile& file)
{
    if (!ReadInputFile(kDiff.m_szName, strFile, InputKind::either, reading, file.m_lines))
        return false;
    file.m_bExport = file.m_lines.SectionHeaders() > 0;
    return true;
}

std::vector<FieldDifference> CompareExportFiles(CLineList& a, CLineList& b)
{
    const std::vector<WaveformDefinition> sectionsA = LoadExportSections(a);
    const std::vector<WaveformDefinition> sectionsB = LoadExportSections(b);
    std::vector<FieldDifference> differences;
    for (std::size_t i = 0; i < sectionsA.size(); ++i)
        for (FieldDifference& difference :
             CompareDefinitions(sectionsA[i], sectionsB[i], sectionsA[i].m_nPreset))
            differences.push_back(std::move(difference));
    return differences;
}

std::vector<FieldDifference> CompareDefinitionFiles(CLineList& a, CLineList& b)
{
    WaveformDefinition defA;
    WaveformDefinition defB;
    LoadDefinition(defA, a);
    LoadDefinition(defB, b);
    return CompareDefinitions(defA, defB);
}

} // namespace

int RunDiffCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption formatOption("format", "", "FORMAT", "text");
    const QCommandLineOption helpOption(QStringList{"h", "help"});
    parser.addOptions({formatOption, helpOption});
    const InputReadingOptions reading;
    reading.AddTo(parser, false);
    if (!parser.parse(QStringList{"quarvexctl diff"} + ValuesAsValues(arguments)))
        return DeviceUsageError(kDiff, parser.errorText());
    if (parser.isSet(helpOption)) {
        return PrintResult(kDiff.m_szName,
                           QString("usage: %1\n\n%2").arg(kDiff.m_szUsage, kDiff.m_szDetails),
                           kExitOk);
    }
    const std::optional<ReportFormat> format = ParseReportFormat(parser.value(formatOption));
    if (!format)
        return DeviceUsageError(kDiff, "--format takes text or json");
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return DeviceUsageError(kDiff, "give two files");

    ReadFile a;
    ReadFile b;
    if (!Read(files[0], reading.From(parser), a) || !Read(files[1], reading.From(parser), b))
        return kExitUsage;
    if (a.m_bExport != b.m_bExport)
        return DeviceUsageError(
            kDiff, QString("%1 is %2 and %3 %4; compare two of one kind")
                       .arg(files[0], a.m_bExport ? "an export file" : "a definition file",
                            files[1], b.m_bExport ? "an export file" : "a definition file"));
    const std::vector<FieldDifference> differences =
        a.m_bExport ? CompareExportFiles(a.m_lines, b.m_lines)
                    : CompareDefinitionFiles(a.m_lines, b.m_lines);
    return PrintResult(kDiff.m_szName, DifferenceReport(differences, *format, a.m_bExport),
                       differences.empty() ? kExitOk : kExitDifferent);
}
