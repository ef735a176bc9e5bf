#include "tools/verify_command.h"

#include "device/operation_texts.h"
#include "device/preset_read_back.h"
#include "files/control_values.h"
#include "files/definition_file.h"
#include "files/export_file.h"
#include "qtshared/native_path.h"
#include "tools/command_output.h"
#include "tools/device_command_line.h"
#include "tools/difference_report.h"
#include "tools/exit_codes.h"
#include "tools/input_files.h"

namespace {

const DeviceCommandSpec kVerify = {
    "verify", "quarvexctl [--port PORT] verify [--format text|json] N FILE.ini | --all FILE.inx",
    "Selects preset N on the generator (0 is None, 1 ... 7) and reads it back as select does,\n"
    "so the generator is left with preset N selected, then compares it with the definition of\n"
    "FILE.ini as write would have stored it (angles in whole degrees, values in hundredths as\n"
    "the preset holds them): a preset just written from the file always matches. Prints one\n"
    "line per field that differs (the file's key, the file's value, the generator's value),\n"
    "then the count.\n"
    "  --all            reads presets 1 ... 7 as export does (preset 7 is left selected) and\n"
    "                   compares each with its section of FILE.inx as import would have\n"
    "                   stored it; each line begins with the preset number\n"
    "  --format FORMAT  text (the default) or json: a list of objects {\"preset\", \"key\",\n"
    "                   \"a\", \"b\"}, a the file's value, b the generator's\n"
    "  --lenient        read the file as Load (Import) does; by default a file that lacks a\n"
    "                   key, repeats one or holds a value that is no complete number is\n"
    "                   refused\n"
    "Exit status 4: the generator holds other values than the file.\n",
    1, 2};

// A preset to read and what it must hold.
struct ExpectedPreset
{
    int m_nPreset;
    WaveformDefinition m_def;
};

// What `write` or an import stores from a loaded definition: the values the main dialog's
// controls leave (whole-degree angles), then through the preset block and back. Values the
// block cannot hold are refused, as the write would refuse them.
bool AsWritten(WaveformDefinition& def, const QString& strWhat)
{
    ReadBackThroughControls(def);
    const std::vector<std::string> arProblems = PresetWriteProblems(def);
    if (!arProblems.empty()) {
        QString strText = "quarvexctl verify: " + strWhat + ": " + OperationTexts::kValuesDoNotFit;
        for (const std::string& strProblem : arProblems)
            strText += "\n  " + QString::fromStdString(strProblem);
        PrintError(strText + "\n");
        return false;
    }
    def = AsStoredInPresetBlock(def);
    return true;
}

// The definitions the file gives for the presets to read; false, told, when it cannot be used.
bool LoadExpected(const QString& strFile, int nPreset, bool bAll, InputReading reading,
                  std::vector<ExpectedPreset>& expected)
{
    CLineList lines;
    if (const QString strProblem = InputFileProblem(strFile); !strProblem.isEmpty()) {
        PrintError("quarvexctl verify: " + strProblem + "\n");
        return false;
    }
    if (!AcceptInputFile(kVerify.m_szName, strFile,
                         bAll ? InputKind::exportFile : InputKind::definition, reading))
        return false;
    const FileResult nResult = ReadDefinitionFile(NativePath(strFile), lines);
    if (nResult != frOk) {
        PrintError("quarvexctl verify: " + strFile + ": " + FileResultMessage(nResult) + "\n");
        return false;
    }
    if (bAll) {
        for (WaveformDefinition& def : LoadExportSections(lines))
            expected.push_back({def.m_nPreset, def});
    } else {
        WaveformDefinition def;
        def.m_nPreset = nPreset;
        LoadDefinition(def, lines);
        expected.push_back({nPreset, def});
    }
    for (ExpectedPreset& preset : expected) {
        const QString strWhat =
            bAll ? QString("%1, section %2").arg(strFile).arg(preset.m_nPreset) : strFile;
        if (!AsWritten(preset.m_def, strWhat))
            return false;
    }
    return true;
}

// Reads each preset and compares it; the exit status of a failed read, else 0, 3 or 4.
int ReadAndCompare(const DeviceArguments& args, const std::vector<ExpectedPreset>& expected,
                   std::vector<FieldDifference>& differences)
{
    CDeviceSession session(kVerify.m_szName, args.m_options);
    if (!session.ChoosePort())
        return kExitUsage;
    bool bCrcError = false;
    for (const ExpectedPreset& preset : expected) {
        const int nExit = session.ReadPreset(preset.m_nPreset);
        if (nExit != kExitOk && nExit != kExitCrcError)
            return nExit;
        // Read with a CRC error twice, what came back is still compared, and said so.
        bCrcError = bCrcError || nExit == kExitCrcError;
        for (FieldDifference& difference :
             CompareDefinitions(preset.m_def, session.Definition(), preset.m_nPreset))
            differences.push_back(std::move(difference));
    }
    if (bCrcError)
        return kExitCrcError;
    return differences.empty() ? kExitOk : kExitDifferent;
}

} // namespace

int RunVerifyCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption allOption("all");
    const QCommandLineOption formatOption("format", "", "FORMAT", "text");
    parser.addOptions({allOption, formatOption});
    const InputReadingOptions reading;
    reading.AddTo(parser, false);
    DeviceArguments args;
    if (auto nExit = ParseDeviceCommand(kVerify, parser, arguments, args))
        return *nExit;
    const std::optional<ReportFormat> format = ParseReportFormat(parser.value(formatOption));
    if (!format)
        return DeviceUsageError(kVerify, "--format takes text or json");
    const bool bAll = parser.isSet(allOption);
    if (args.m_arPositional.size() != (bAll ? 1 : 2))
        return DeviceUsageError(kVerify, bAll ? "--all takes one export file"
                                              : "give a preset N and a definition file");
    std::optional<int> nPreset;
    if (!bAll) {
        nPreset = ParsePresetNumber(args.m_arPositional[0]);
        if (!nPreset)
            return DeviceUsageError(kVerify, "N is 0 (None) or a preset 1 ... 7");
    }

    std::vector<ExpectedPreset> expected;
    if (!LoadExpected(args.m_arPositional.last(), nPreset.value_or(0), bAll, reading.From(parser),
                      expected))
        return kExitUsage;
    std::vector<FieldDifference> differences;
    const int nExit = ReadAndCompare(args, expected, differences);
    if (nExit == kExitOk || nExit == kExitCrcError || nExit == kExitDifferent)
        return PrintResult(kVerify.m_szName, DifferenceReport(differences, *format, bAll), nExit);
    return nExit;
}
