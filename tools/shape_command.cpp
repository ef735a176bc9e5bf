#include "tools/shape_command.h"

#include "files/definition_file.h"
#include "files/line_list.h"
#include "files/number_text.h"
#include "measure/measurement_report.h"
#include "qtshared/native_path.h"
#include "shapes/shape_library.h"
#include "tools/command_output.h"
#include "tools/definition_command_line.h"
#include "tools/exit_codes.h"
#include "tools/input_files.h"

#include <QCommandLineParser>
#include <QFile>

#include <algorithm>

namespace {

const char* const kCommand = "shape";
const char* const kUsageLine =
    "usage: quarvexctl shape KIND --channel CH [--channel CH ...] --level L [--frequency F]\n"
    "                        [shape options] [--base DEFINITION.ini] -o FILE [--json]\n";
const char* const kOptions =
    "\n"
    "Writes a definition file that plays the named waveform on the channels and prints what\n"
    "the generator really plays of it: per channel the rms error against the ideal (at the\n"
    "128 instants of a cycle, the ideal scaled to the played fundamental, percent of its rms),\n"
    "the peak (percent of full scale; the range ends at 106.67), the THD (harmonics 2..63) and\n"
    "what was dropped (dc, harmonic 64, harmonic phases on VN and IN, which take none).\n"
    "Each harmonic's phase is the whole sample step (2.8125 degrees after the channel's angle)\n"
    "that comes nearest; each channel's shape starts at its angle from V1.\n"
    "KIND and its options:\n"
    "  sine\n"
    "  harmonic      --order K (2..63, default 5) at --percent P of the fundamental\n"
    "                (default 10), --phase D degrees of its own period (default 0)\n"
    "  spectrum      --table FILE.csv: lines order,percent[,phase] (order 1..63, percent of\n"
    "                the fundamental, phase in degrees of the harmonic); a header line allowed\n"
    "  phase-fired   --angle A: each half cycle conducts from A (default 90) to 180 degrees\n"
    "  half-wave     the positive half cycles; its dc is dropped\n"
    "  burst         --on N cycles on (default 2), --off M off (default 2): the output\n"
    "                frequency becomes F / (N + M), so that the line plays as harmonic N + M\n"
    "  clipped       --clip C: flat top at C percent of the peak (default 90)\n"
    "  en50160       every harmonic 2..25 at its EN 50160 limit, scaled so that the THD up\n"
    "                to order 40 is 8 percent\n"
    "  square, triangle\n"
    "Options:\n"
    "  --channel CH    V1 V2 V3 VN I1 I2 I3 IN; repeat for more channels\n"
    "  --level L       the fundamental's peak in percent of full scale (burst: the line's)\n"
    "  --frequency F   the line frequency in Hz (default: the base definition's)\n"
    "  --base FILE     the definition to start from (default: the reset definition); its\n"
    "                  angles place the channels, its other channels stay as they are\n"
    "  --lenient       read the base file as the main program's Load does\n"
    "  -o, --output FILE  the definition file to write (required)\n"
    "  --json          the figures as JSON: rms_error_percent, peak_percent and thd_percent\n"
    "                  (the largest over the channels), then per channel and the notes\n"
    "A shape whose peak leaves the generator's range is refused with the highest level that\n"
    "fits (exit status 2); nothing is written then.\n";

constexpr qint64 kLargestTable = 1 << 20;

QString OptionName(const ShapeOption& option)
{
    return QString::fromLatin1(option.m_name.data(), static_cast<qsizetype>(option.m_name.size()));
}

struct ShapeCommandLine
{
    ShapeRequest m_request;
    QString m_strTable;
    QString m_strBase;
    QString m_strOutput;
    bool m_bLenient = false;
    bool m_bJson = false;
    bool m_bHelp = false;
};

std::optional<int> ParseChannel(const QString& text)
{
    for (int c = 0; c < kChannelCount; ++c)
        if (text.compare(kChannelNames[static_cast<std::size_t>(c)], Qt::CaseInsensitive) == 0)
            return c;
    return std::nullopt;
}

QString ParseNumber(const QCommandLineParser& parser, const QString& name, double& value)
{
    if (!parser.isSet(name))
        return {};
    const std::optional<double> number = ParseWholeDouble(parser.value(name).toStdU16String());
    if (!number)
        return QString("--%1 takes a number, not '%2'").arg(name, parser.value(name));
    value = *number;
    return {};
}

QString ParseCount(const QCommandLineParser& parser, const QString& name, int& value)
{
    if (!parser.isSet(name))
        return {};
    const std::optional<std::int32_t> number = ParseWholeInt(parser.value(name).toStdU16String());
    if (!number)
        return QString("--%1 takes a whole number, not '%2'").arg(name, parser.value(name));
    value = *number;
    return {};
}

QString CheckOptionsOfKind(const QCommandLineParser& parser, ShapeKind kind)
{
    for (const ShapeOption& option : kShapeOptions)
        if (option.m_kind != kind && parser.isSet(OptionName(option)))
            return QString("--%1 does not apply to %2")
                .arg(OptionName(option), ShapeKindName(kind));
    if (kind == ShapeKind::Spectrum && !parser.isSet("table"))
        return "spectrum needs --table FILE.csv";
    return {};
}

QString ReadShapeValues(const QCommandLineParser& parser, ShapeCommandLine& options)
{
    ShapeRequest& r = options.m_request;
    for (const QString& text : parser.values("channel")) {
        const std::optional<int> channel = ParseChannel(text);
        if (!channel)
            return QString("--channel takes V1 V2 V3 VN I1 I2 I3 IN, not '%1'").arg(text);
        r.m_arChannels.push_back(*channel);
    }
    if (r.m_arChannels.empty())
        return "give at least one --channel";
    if (!parser.isSet("level"))
        return "give the fundamental's --level in percent of full scale";
    QString problem = ParseNumber(parser, "level", r.m_fLevel);
    if (problem.isEmpty() && parser.isSet("frequency")) {
        double frequency = 0;
        problem = ParseNumber(parser, "frequency", frequency);
        r.m_fFrequency = frequency;
    }
    for (const ShapeOption& option : kShapeOptions) {
        if (!problem.isEmpty())
            break;
        if (option.m_type == ShapeOptionType::Number)
            problem = ParseNumber(parser, OptionName(option), *ShapeNumberOption(r, option.m_name));
        else if (option.m_type == ShapeOptionType::Count)
            problem = ParseCount(parser, OptionName(option), *ShapeCountOption(r, option.m_name));
    }
    return problem;
}

QString ParseShapeCommandLine(const QStringList& arguments, ShapeCommandLine& options)
{
    QCommandLineParser parser;
    parser.addOptions({{"channel", "", "CH"},
                       {"level", "", "L"},
                       {"frequency", "", "F"},
                       {"base", "", "FILE"},
                       {QStringList{"o", "output"}, "", "FILE"},
                       {"json", ""},
                       {QStringList{"h", "help"}, ""}});
    for (const ShapeOption& option : kShapeOptions)
        parser.addOption({OptionName(option), "", "VALUE"});
    const InputReadingOptions reading;
    reading.AddTo(parser, false);
    if (!parser.parse(QStringList{"quarvexctl shape"} + arguments))
        return parser.errorText();
    options.m_bHelp = parser.isSet("help");
    if (options.m_bHelp)
        return {};
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return "give the shape: sine, harmonic, spectrum, phase-fired, half-wave, burst, clipped, "
               "en50160, square or triangle";
    if (positional.size() > 1)
        return QString("unexpected argument '%1'").arg(positional[1]);
    const std::optional<ShapeKind> kind = ShapeKindFromName(positional[0].toStdString());
    if (!kind)
        return QString("unknown shape '%1'").arg(positional[0]);
    options.m_request.m_kind = *kind;
    if (const QString problem = CheckOptionsOfKind(parser, *kind); !problem.isEmpty())
        return problem;
    if (const QString problem = ReadShapeValues(parser, options); !problem.isEmpty())
        return problem;
    options.m_strTable = parser.value("table");
    options.m_strBase = parser.value("base");
    options.m_strOutput = parser.value("output");
    options.m_bJson = parser.isSet("json");
    options.m_bLenient = reading.From(parser) == InputReading::lenient;
    if (options.m_strOutput.isEmpty() || IsStandardOutput(options.m_strOutput))
        return "give the definition file to write with -o FILE (the figures go to standard output)";
    if ((parser.isSet("table") && options.m_strTable.isEmpty()) ||
        (parser.isSet("base") && options.m_strBase.isEmpty()))
        return "a file name is empty";
    return {};
}

// The table of a spectrum shape; false after saying why it cannot be used.
bool ReadTable(const QString& path, std::vector<SpectrumLine>& lines)
{
    QFile file(NativePath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        PrintError(QString("quarvexctl shape: cannot read %1: %2\n").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.read(kLargestTable + 1);
    if (bytes.size() > kLargestTable) {
        PrintError(QString("quarvexctl shape: %1: larger than any harmonic table\n").arg(path));
        return false;
    }
    const SpectrumTable table = ReadSpectrumTable(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!table.Ok()) {
        PrintError(QString("quarvexctl shape: %1: line %2: %3\n")
                       .arg(path)
                       .arg(table.m_nErrorLine)
                       .arg(QString::fromStdString(table.m_strError)));
        return false;
    }
    lines = table.m_arLines;
    return true;
}

bool ReadBase(const ShapeCommandLine& options, WaveformDefinition& base)
{
    ResetDefinition(base);
    if (options.m_strBase.isEmpty())
        return true;
    CLineList lines;
    if (!ReadInputFile(kCommand, options.m_strBase, InputKind::definition,
                       options.m_bLenient ? InputReading::lenient : InputReading::strict, lines))
        return false;
    LoadDefinition(base, lines);
    return true;
}

std::string Fixed(double value)
{
    return FormatFixed(value, 2);
}

std::string FiguresText(const ShapeRequest& request, const ShapeResult& result, const QString& file)
{
    std::string text = std::string("shape ") + ShapeKindName(request.m_kind) +
                       ", output frequency " + FormatShortest(result.m_fOutputFrequency) + " Hz\n";
    for (const ChannelSeries& s : result.m_series.m_arChannels) {
        const PlayedFigures& f = s.m_figures;
        text += std::string(kChannelNames[static_cast<std::size_t>(s.m_nChannel)]) +
                ": rms error " + Fixed(f.m_fRmsErrorPercent) + " %, peak " +
                Fixed(f.m_fPeakPercent) + " % of full scale, THD " + Fixed(f.m_fThdPercent) +
                " % (ideal " + Fixed(f.m_fIdealThdPercent) + " %)\n";
    }
    for (const std::string& note : result.m_arNotes)
        text += note + "\n";
    return text + "wrote " + file.toStdString() + "\n";
}

double Largest(const ShapeResult& result, double PlayedFigures::*figure)
{
    double largest = 0;
    for (const ChannelSeries& s : result.m_series.m_arChannels)
        largest = std::max(largest, s.m_figures.*figure);
    return largest;
}

std::string FiguresJson(const ShapeRequest& request, const ShapeResult& result, const QString& file)
{
    std::string json =
        "{\"shape\": " + JsonString(ShapeKindName(request.m_kind)) +
        ", \"file\": " + JsonString(file.toStdString()) + ", \"rms_error_percent\": " +
        JsonNumber(Largest(result, &PlayedFigures::m_fRmsErrorPercent)) +
        ", \"peak_percent\": " + JsonNumber(Largest(result, &PlayedFigures::m_fPeakPercent)) +
        ", \"thd_percent\": " + JsonNumber(Largest(result, &PlayedFigures::m_fThdPercent)) +
        ", \"output_frequency_hz\": " + JsonNumber(result.m_fOutputFrequency) +
        ", \"line_harmonic\": " + std::to_string(result.m_nLineHarmonic) + ", \"channels\": [";
    const char* separator = "";
    for (const ChannelSeries& s : result.m_series.m_arChannels) {
        const PlayedFigures& f = s.m_figures;
        json += std::string(separator) + "{\"channel\": " +
                JsonString(kChannelNames[static_cast<std::size_t>(s.m_nChannel)]) +
                ", \"rms_error_percent\": " + JsonNumber(f.m_fRmsErrorPercent) +
                ", \"peak_percent\": " + JsonNumber(f.m_fPeakPercent) +
                ", \"thd_percent\": " + JsonNumber(f.m_fThdPercent) +
                ", \"ideal_thd_percent\": " + JsonNumber(f.m_fIdealThdPercent) +
                ", \"clipped_instants\": " + std::to_string(f.m_nClippedInstants) +
                ", \"dropped_dc_percent\": " + JsonNumber(f.m_fDroppedDcPercent) +
                ", \"dropped_harmonic64_percent\": " + JsonNumber(f.m_fDroppedHarmonic64Percent) +
                ", \"phases_ignored\": " + (f.m_bPhasesIgnored ? "true" : "false") + "}";
        separator = ", ";
    }
    json += "], \"notes\": [";
    separator = "";
    for (const std::string& note : result.m_arNotes) {
        json += separator + JsonString(note);
        separator = ", ";
    }
    return json + "]}\n";
}

} // namespace

int RunShapeCommand(const QStringList& arguments)
{
    ShapeCommandLine options;
    const QString problem = ParseShapeCommandLine(arguments, options);
    if (options.m_bHelp)
        return PrintResult(kCommand, QString(kUsageLine) + kOptions, kExitOk);
    if (!problem.isEmpty())
        return DefinitionUsageError(kCommand, kUsageLine, problem);
    WaveformDefinition base;
    if (!ReadBase(options, base))
        return kExitUsage;
    if (!options.m_strTable.isEmpty() &&
        !ReadTable(options.m_strTable, options.m_request.m_arSpectrum))
        return kExitUsage;
    const ShapeResult result = BuildShape(base, options.m_request);
    if (!result.Ok()) {
        PrintError("quarvexctl shape: " + QString::fromStdString(result.m_strError) + "\n");
        return kExitUsage;
    }
    const FileResult written =
        SaveDefinitionFile(NativePath(options.m_strOutput), result.m_series.m_definition);
    if (written != frOk) {
        PrintError(QString("quarvexctl shape: %1: %2\n")
                       .arg(options.m_strOutput, FileResultMessage(written)));
        return kExitFailure;
    }
    const std::string text = options.m_bJson
                                 ? FiguresJson(options.m_request, result, options.m_strOutput)
                                 : FiguresText(options.m_request, result, options.m_strOutput);
    return PrintResult(kCommand, QString::fromStdString(text), kExitOk);
}
