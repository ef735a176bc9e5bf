#include "tools/verify_command.h"

#include "device/operation_texts.h"
#include "device/preset_read_back.h"
#include "device/sample_compare.h"
#include "device/transfer_request.h"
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
    "the preset holds them): a preset just written from the file always matches. Then reads\n"
    "the preset's sample pages and compares them with the samples write would have stored\n"
    "(with the generator's calibration). Prints one line per field that differs (the file's\n"
    "key, the file's value, the generator's value), the first sample words that differ\n"
    "(\"sample CHANNEL instant T\", the word written, the word read) and how many do, then\n"
    "the count of the fields with the sample words apart (\"2 differences; 1658 of 2048\n"
    "sample words differ\"), marked incomplete when the calibration failed its CRC.\n"
    "  --all            reads presets 1 ... 7 as export does (preset 7 is left selected) and\n"
    "                   compares each with its section of FILE.inx as import would have\n"
    "                   stored it; each line begins with the preset number\n"
    "  --format FORMAT  text (the default) or json: an object with \"differences\" (objects\n"
    "                   {\"preset\", \"key\", \"a\", \"b\"}, a the file's value, b the\n"
    "                   generator's), \"count\", \"sample_words\", \"sample_words_differing\",\n"
    "                   \"samples\" ({\"preset\", \"channel\", \"instant\", \"held\",\n"
    "                   \"expected\"}) and \"complete\"\n"
    "  --lenient        read the file as Load (Import) does; by default a file that lacks a\n"
    "                   key, repeats one or holds a value that is no complete number is\n"
    "                   refused\n"
    "Exit status 4: the generator holds other values than the file.\n",
    1, 2};

// A preset to read and what it must hold.
struct ExpectedPreset
{
    int m_nPreset;
    WaveformDefinition m_def;      // as the preset block holds it
    WaveformDefinition m_defWrite; // as write hands it on, to work out its samples
};

// What `write` or an import stores from a loaded definition: the values the main dialog's
// controls leave (whole-degree angles), then through the preset block and back. Values the
// block cannot hold are refused, as the write would refuse them.
bool AsWritten(ExpectedPreset& preset, const QString& strWhat)
{
    WaveformDefinition& def = preset.m_def;
    ReadBackThroughControls(def);
    preset.m_defWrite = def;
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
    if (!ReadInputFile(kVerify.m_szName, strFile,
                       bAll ? InputKind::exportFile : InputKind::definition, reading, lines))
        return false;
    if (bAll) {
        for (WaveformDefinition& def : LoadExportSections(lines))
            expected.push_back({def.m_nPreset, def, def});
    } else {
        WaveformDefinition def;
        def.m_nPreset = nPreset;
        LoadDefinition(def, lines);
        expected.push_back({nPreset, def, def});
    }
    for (ExpectedPreset& preset : expected) {
        const QString strWhat =
            bAll ? QString("%1, section %2").arg(strFile).arg(preset.m_nPreset) : strFile;
        if (!AsWritten(preset, strWhat))
            return false;
    }
    return true;
}

// Reads each preset and compares it; the exit status of a failed read, else 0, 3 or 4. A block
// or the calibration that failed its CRC twice is taken as read, and the comparison goes on.
int ReadAndCompare(const DeviceArguments& args, const std::vector<ExpectedPreset>& expected,
                   VerifyFindings& findings)
{
    CDeviceSession session(kVerify.m_szName, args.m_options);
    if (!session.ChoosePort())
        return kExitUsage;
    bool bCrcError = false;
    for (const ExpectedPreset& preset : expected) {
        // Reading a preset selects it on the generator.
        session.SetWhatIsDone(QString::fromStdString(OperationTexts::PresetName(preset.m_nPreset)) +
                              " is selected");
        const int nExit = session.ReadPreset(preset.m_nPreset);
        if (nExit != kExitOk && nExit != kExitCrcError)
            return nExit;
        // Read with a CRC error twice, what came back is still compared, and said so.
        bCrcError = bCrcError || nExit == kExitCrcError;
        for (FieldDifference& difference :
             CompareDefinitions(preset.m_def, session.Definition(), preset.m_nPreset))
            findings.m_arFields.push_back(std::move(difference));
        // The calibration is read with the first samples; a CRC failure here is its own.
        const int nSamplesExit = session.ReadSamples(preset.m_nPreset);
        if (nSamplesExit != kExitOk && nSamplesExit != kExitCrcError)
            return nSamplesExit;
        findings.m_bCalibrationTakenAsRead =
            findings.m_bCalibrationTakenAsRead || nSamplesExit == kExitCrcError;
        bCrcError = bCrcError || nSamplesExit == kExitCrcError;
        // The calibration is the generator's, read with the samples, as write applies it.
        const PresetWriteRequest written =
            MakePresetWriteRequest(preset.m_defWrite, session.Calibration());
        SampleComparison comparison =
            CompareSamples(written.m_arSamples, session.Sequencer().SamplesRead());
        findings.m_nSampleWords += written.m_arSamples.size();
        if (comparison.m_nCount > 0)
            findings.m_arSamples.push_back({preset.m_nPreset, std::move(comparison)});
    }
    if (bCrcError)
        return kExitCrcError;
    return findings.Differ() ? kExitDifferent : kExitOk;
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
    VerifyFindings findings;
    const int nExit = ReadAndCompare(args, expected, findings);
    if (nExit == kExitOk || nExit == kExitCrcError || nExit == kExitDifferent)
        return PrintResult(kVerify.m_szName, VerifyReport(findings, *format, bAll), nExit);
    return nExit;
}
