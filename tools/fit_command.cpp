#include "tools/fit_command.h"

#include "files/definition_file.h"
#include "files/number_text.h"
#include "qtshared/native_path.h"
#include "recordings/fit_arguments.h"
#include "recordings/fit_report.h"
#include "recordings/recording_file.h"
#include "tools/command_output.h"
#include "tools/exit_codes.h"

#include <QCommandLineParser>
#include <QFile>

namespace {

const char* const kUsageLine =
    "usage: quarvexctl fit RECORDING --map NAME=CH[,NAME=CH...] [--cycle N] [--cycles M]\n"
    "                      [--scale S|KIND=S,...] [--primary|--secondary] [--frequency F]\n"
    "                      -o FILE [--json]\n";
const char* const kOptions =
    "\n"
    "Fits a stretch of a recorded waveform to what the generator plays: 128 instants a\n"
    "cycle, harmonics 1..63 per channel at the phase steps the synthesis can take (harmonic\n"
    "64 is zero at every instant, dc is not played). RECORDING is a COMTRADE record (.cfg\n"
    "with its .dat beside it in ASCII, BINARY, BINARY32 or FLOAT32; or the single .cff) or a\n"
    "CSV file (.csv or .txt: a header, a time column, one column per channel).\n"
    "  --map NAME=CH,...  the recorded channel NAME (its name, or its number from 1) plays on\n"
    "                  generator channel CH (V1 V2 V3 VN I1 I2 I3 IN); the option may repeat.\n"
    "                  The first mapped channel is the time reference: its fundamental plays\n"
    "                  at phase 0, the others keep their places against it\n"
    "  --cycle N       the cycle to fit, counted from 0 at the record's first sample\n"
    "  --cycles M      average M cycles from cycle N (default 1)\n"
    "  --scale S       percent of full scale per recorded unit for every channel, or by kind\n"
    "                  or channel: V=0.3,I=15,I1=12. Without one, the largest recorded value\n"
    "                  of the voltages (and of the currents) plays at 90 percent\n"
    "  --primary       primary values, through each channel's transformer ratios\n"
    "  --secondary     secondary values; by default the values as the file holds them\n"
    "  --frequency F   the line frequency in Hz (default: measured from the first mapped\n"
    "                  channel's zero crossings); the definition's output frequency\n"
    "  -o, --output FILE  the definition file to write\n"
    "  --json          print the figures as JSON (rms_error_percent, residual_percent,\n"
    "                  peak_percent, thd_percent, per channel more)\n"
    "Printed per channel: the scale used, the recorded fundamental's rms and phase (against\n"
    "the chosen cycle's start), the rms error of what is played against the record's playable\n"
    "part and the residual against the record itself (both percent of its rms), peak (percent\n"
    "of full scale), THD, and the recorded content above harmonic 64 (percent of its rms).\n"
    "A recording that cannot be read is refused with exit status 2, naming its file and line;\n"
    "no definition file is written then, nor when the fit is refused.\n";

int UsageError(const QString& message)
{
    PrintError("quarvexctl fit: " + message + "\n" + kUsageLine +
               "quarvexctl fit --help shows the options.\n");
    return kExitUsage;
}

std::optional<double> PositiveNumber(const QString& text)
{
    const auto value = ParseWholeDouble(text.trimmed().toStdU16String());
    if (!value || !(*value > 0.0))
        return std::nullopt;
    return value;
}

struct FitCommandLine
{
    QString m_strRecording;
    QString m_strOutput;
    bool m_bJson = false;
    RecordingFitParameters m_params;
};

QString ParseCycles(const QCommandLineParser& parser, const QCommandLineOption& cycle,
                    const QCommandLineOption& cycles, RecordingFitParameters& params)
{
    if (parser.isSet(cycle)) {
        const auto n = ParseWholeInt(parser.value(cycle).toStdU16String());
        if (!n || *n < 0)
            return QString("--cycle takes a cycle number from 0, not '%1'")
                .arg(parser.value(cycle));
        params.m_nFirstCycle = *n;
    }
    if (parser.isSet(cycles)) {
        const auto n = ParseWholeInt(parser.value(cycles).toStdU16String());
        if (!n || *n < 1)
            return QString("--cycles takes a count from 1, not '%1'").arg(parser.value(cycles));
        params.m_nCycleCount = *n;
    }
    return {};
}

QString ParseFitCommandLine(const QStringList& arguments, FitCommandLine& options, bool& bHelp)
{
    QCommandLineParser parser;
    const QCommandLineOption map("map", "", "NAME=CH");
    const QCommandLineOption cycle("cycle", "", "N");
    const QCommandLineOption cycles("cycles", "", "M");
    const QCommandLineOption scale("scale", "", "S");
    const QCommandLineOption primary("primary");
    const QCommandLineOption secondary("secondary");
    const QCommandLineOption frequency("frequency", "", "F");
    const QCommandLineOption output(QStringList{"o", "output"}, "", "FILE");
    const QCommandLineOption json("json");
    const QCommandLineOption help(QStringList{"h", "help"});
    parser.addOptions(
        {map, cycle, cycles, scale, primary, secondary, frequency, output, json, help});
    if (!parser.parse(QStringList{"quarvexctl fit"} + arguments))
        return parser.errorText();
    bHelp = parser.isSet(help);
    if (bHelp)
        return {};
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1 || positional.first().isEmpty())
        return positional.size() > 1 ? QString("unexpected argument '%1'").arg(positional[1])
                                     : QString("no recording given");
    options.m_strRecording = positional.first();
    RecordingFitParameters& params = options.m_params;
    if (!parser.isSet(map))
        return "--map is needed: which recorded channel plays on which generator channel";
    for (const QString& text : parser.values(map))
        if (const std::string problem = ParseChannelMap(text.toStdString(), params.m_mappings);
            !problem.empty())
            return "--map takes " + QString::fromStdString(problem);
    if (const QString problem = ParseCycles(parser, cycle, cycles, params); !problem.isEmpty())
        return problem;
    if (parser.isSet(scale))
        if (const std::string problem =
                ParseScales(parser.value(scale).toStdString(), params.m_fScale);
            !problem.empty())
            return "--scale takes " + QString::fromStdString(problem);
    if (parser.isSet(primary) && parser.isSet(secondary))
        return "--primary and --secondary exclude each other";
    params.m_valueKind = parser.isSet(primary)     ? RecordedValueKind::Primary
                         : parser.isSet(secondary) ? RecordedValueKind::Secondary
                                                   : RecordedValueKind::AsStored;
    if (parser.isSet(frequency)) {
        const auto value = PositiveNumber(parser.value(frequency));
        if (!value)
            return QString("--frequency takes a frequency above 0 Hz, not '%1'")
                .arg(parser.value(frequency));
        params.m_fFrequency = *value;
    }
    options.m_strOutput = parser.value(output);
    if (options.m_strOutput.isEmpty())
        return "-o FILE is needed: the definition file to write";
    options.m_bJson = parser.isSet(json);
    return {};
}

} // namespace

int RunFitCommand(const QStringList& arguments)
{
    FitCommandLine options;
    bool help = false;
    const QString problem = ParseFitCommandLine(arguments, options, help);
    if (help)
        return PrintResult("fit", QString(kUsageLine) + kOptions, kExitOk);
    if (!problem.isEmpty())
        return UsageError(problem);
    const RecordingRead read =
        ReadRecordingFile(QFile::encodeName(options.m_strRecording).toStdString());
    if (!read.Ok()) {
        PrintError("quarvexctl fit: " + QString::fromStdString(read.m_problem.Describe()) + "\n");
        return kExitUsage;
    }
    const RecordingFitResult fit = FitRecording(*read.m_recording, options.m_params);
    if (!fit.Ok()) {
        PrintError("quarvexctl fit: " + options.m_strRecording + ": " +
                   QString::fromStdString(fit.m_strProblem) + "\n");
        return kExitUsage;
    }
    const FileResult result =
        SaveDefinitionFile(NativePath(options.m_strOutput), fit.m_fit->m_definition);
    if (result != frOk) {
        PrintError("quarvexctl fit: cannot write '" + options.m_strOutput +
                   "': " + FileResultMessage(result) + "\n");
        return kExitFailure;
    }
    const std::string recording = options.m_strRecording.toStdString();
    const std::string report = options.m_bJson
                                   ? FitReportJson(recording, options.m_params, *fit.m_fit)
                                   : FitReportText(recording, options.m_params, *fit.m_fit);
    return PrintResult("fit", QString::fromStdString(report), kExitOk);
}
