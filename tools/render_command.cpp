#include "tools/render_command.h"

#include "app/native_path.h"
#include "files/calibration_file.h"
#include "files/definition_file.h"
#include "files/number_text.h"
#include "tools/command_output.h"
#include "tools/exit_codes.h"
#include "tools/graph_picture.h"
#include "tools/point_series_sink.h"
#include "waveform/waveform_synthesizer.h"

#include <QCommandLineParser>

#include <filesystem>
#include <optional>
#include <string>

namespace {

const char* const kUsageLine =
    "usage: quarvexctl render [--preset N] [--format words|csv|png|svg] [-o FILE] "
    "[--calibration FILE] [DEFINITION.ini]\n";
const char* const kOptions =
    "\n"
    "Computes the waveform definition in DEFINITION.ini, a file saved by the main program's\n"
    "Save, exactly as loaded (its angles are not rounded to whole degrees); without one, the\n"
    "default definition. The file does not choose the preset.\n"
    "  --preset N      the selected preset: -1 none (default), 0 None, 1..6, 7 inrush\n"
    "  --calibration FILE\n"
    "                  calibrate the sample words with the generator calibration in FILE\n"
    "                  (key=value lines such as m_nOffset0=-100, m_fAmplitude012=1.002,\n"
    "                  m_fPhase012=-1.5), as a calibrated generator receives them; without\n"
    "                  it the calibration is neutral. The csv values are never calibrated.\n"
    "  --format words  every word of the sample block as four hex digits, one per line\n"
    "                  (2048 lines, 16384 for preset 7); the default\n"
    "  --format csv    a header naming the channels, then one row per sample instant with\n"
    "                  the eight uncalibrated values: the normal cycle, then the transient\n"
    "                  cycle (for preset 7 the 2048 instants of the inrush sequence)\n"
    "  --format png    the main program's two graph views, drawn by its own code: the\n"
    "                  normal graph above the transient graph, each with its legend\n"
    "  --format svg    the same picture as SVG\n"
    "  -o, --output FILE  write to FILE instead of standard output (- or /dev/stdout: standard\n"
    "                  output)\n"
    "A file that cannot be used stops the command with exit status 2 and writes nothing.\n";

struct RenderOptions
{
    int m_nPreset = -1;
    bool m_bCsv = false;
    std::optional<PictureFormat> m_picture; // the graph views instead of numbers
    QString m_strOutput;
    QString m_strCalibration; // empty: neutral calibration
    QString m_strDefinition;  // empty: the default definition
};

int UsageError(const QString& message)
{
    PrintError("quarvexctl render: " + message + "\n" + kUsageLine +
               "quarvexctl render --help shows the options.\n");
    return kExitUsage;
}

// Fills options from the arguments; on a usage error returns its message.
QString ParseOptions(const QStringList& arguments, RenderOptions& options, bool& help)
{
    QCommandLineParser parser;
    const QCommandLineOption presetOption("preset", "", "N");
    const QCommandLineOption formatOption("format", "", "F");
    const QCommandLineOption outputOption(QStringList{"o", "output"}, "", "FILE");
    const QCommandLineOption calibrationOption("calibration", "", "FILE");
    const QCommandLineOption helpOption(QStringList{"h", "help"});
    parser.addOptions({presetOption, formatOption, outputOption, calibrationOption, helpOption});
    if (!parser.parse(QStringList{"quarvexctl render"} + arguments))
        return parser.errorText();
    help = parser.isSet(helpOption);
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return QString("unexpected argument '%1'").arg(positional[1]);
    if (!positional.isEmpty() && positional.first().isEmpty())
        return "the definition file name is empty";
    if (!positional.isEmpty())
        options.m_strDefinition = positional.first();
    if (parser.isSet(presetOption)) {
        const std::optional<int> preset =
            ParseWholeInt(parser.value(presetOption).toStdU16String());
        options.m_nPreset = preset.value_or(-2);
        if (options.m_nPreset < -1 || options.m_nPreset > 7)
            return QString("--preset takes -1 to 7, not '%1'").arg(parser.value(presetOption));
    }
    const QString format = parser.value(formatOption);
    if (!format.isEmpty() && format != "words" && format != "csv" && format != "png" &&
        format != "svg")
        return QString("--format takes words, csv, png or svg, not '%1'").arg(format);
    options.m_bCsv = format == "csv";
    if (format == "png" || format == "svg")
        options.m_picture = format == "png" ? PictureFormat::png : PictureFormat::svg;
    if (options.m_picture && !CanDrawPicture(*options.m_picture))
        return QString("--format %1 is not available in this build").arg(format);
    options.m_strOutput = parser.value(outputOption);
    if (parser.isSet(outputOption) && options.m_strOutput.isEmpty())
        return "-o needs a file name";
    options.m_strCalibration = parser.value(calibrationOption);
    if (parser.isSet(calibrationOption) && options.m_strCalibration.isEmpty())
        return "--calibration needs a file name";
    return {};
}

// A file named on the command line that cannot be used: nothing is computed or written.
int InputFileError(const QString& path, const QString& message)
{
    PrintError("quarvexctl render: " + path + ": " + message + "\n");
    return kExitUsage;
}

// Reads the definition file as Load does; the preset stays the one of the command line.
bool LoadDefinitionFile(const QString& path, WaveformDefinition& def, QString& message)
{
    CLineList lines;
    const FileResult result = ReadDefinitionFile(NativePath(path), lines);
    if (result != frOk) {
        message = QString::fromUtf8(FileResultMessage(result));
        return false;
    }
    LoadDefinition(def, lines);
    return true;
}

bool LoadCalibrationFile(const QString& path, CalibrationTable& cal, QString& message)
{
    std::string error;
    if (LoadCalibration(NativePath(path), cal, error))
        return true;
    message = QString::fromStdString(error);
    return false;
}

QByteArray WordLines(const SampleBlock& block, std::size_t count)
{
    QByteArray text;
    text.reserve(static_cast<qsizetype>(count * 5));
    for (std::size_t i = 0; i < count; ++i)
        text += QByteArray::number(block.Word(i), 16).rightJustified(4, '0').toUpper() + '\n';
    return text;
}

void AppendRows(const CPointSeriesSink& view, QByteArray& text)
{
    for (std::size_t i = 0; i < view.PointCount(); ++i) {
        for (int c = 0; c < kChannelCount; ++c) {
            if (c > 0)
                text += ',';
            if (i < view.Series(c).size())
                text += QByteArray::number(view.Series(c)[i], 'g', 17);
        }
        text += '\n';
    }
}

QByteArray CsvRows(const CPointSeriesSink& normal, const CPointSeriesSink& transient)
{
    QByteArray text;
    for (int c = 0; c < kChannelCount; ++c)
        text += QByteArray(c > 0 ? "," : "") + kChannelNames[c];
    text += '\n';
    AppendRows(normal, text);
    AppendRows(transient, text);
    return text;
}

} // namespace

bool RenderDrawsPicture(const QStringList& allArguments)
{
    if (allArguments.value(0) != "render")
        return false;
    for (int i = 1; i < allArguments.size(); ++i) {
        const QString& argument = allArguments[i];
        const QString value =
            argument == "--format" ? allArguments.value(i + 1) : argument.section('=', 1);
        if ((argument == "--format" || argument.startsWith("--format=")) &&
            (value == "png" || value == "svg"))
            return true;
    }
    return false;
}

int RunRenderCommand(const QStringList& arguments)
{
    RenderOptions options;
    bool help = false;
    const QString problem = ParseOptions(arguments, options, help);
    if (help) {
        PrintOutput(QString(kUsageLine) + kOptions);
        return kExitOk;
    }
    if (!problem.isEmpty())
        return UsageError(problem);

    for (const QString& path : {options.m_strDefinition, options.m_strCalibration}) {
        const QString unreadable = path.isEmpty() ? QString() : InputFileProblem(path);
        if (!unreadable.isEmpty()) {
            PrintError("quarvexctl render: " + unreadable + "\n");
            return kExitUsage;
        }
    }
    WaveformDefinition def;
    QString message;
    if (!options.m_strDefinition.isEmpty() &&
        !LoadDefinitionFile(options.m_strDefinition, def, message))
        return InputFileError(options.m_strDefinition, message);
    def.m_nPreset = options.m_nPreset;
    CalibrationTable calibration;
    if (!options.m_strCalibration.isEmpty() &&
        !LoadCalibrationFile(options.m_strCalibration, calibration, message))
        return InputFileError(options.m_strCalibration, message);
    const ChannelShowFlags show;
    CPointSeriesSink normal;
    CPointSeriesSink transient;
    CWaveformSynthesizer synthesizer;
    synthesizer.RecomputeWaveforms(def, calibration, show, normal, transient);

    QString error;
    QByteArray text;
    if (options.m_picture) {
        text = DrawGraphPicture(normal, transient, *options.m_picture, error);
        if (text.isEmpty()) {
            PrintError("quarvexctl render: " + error + "\n");
            return kExitFailure;
        }
    } else {
        text = options.m_bCsv ? CsvRows(normal, transient)
                              : WordLines(synthesizer.Block(), SentWordCount(def.m_nPreset));
    }
    if (!WriteResult(options.m_strOutput, text, error)) {
        PrintError("quarvexctl render: " + error + "\n");
        return kExitFailure;
    }
    return kExitOk;
}
