#include "tools/render_command.h"

#include "files/number_text.h"
#include "tools/command_output.h"
#include "tools/definition_command_line.h"
#include "tools/exit_codes.h"
#include "tools/graph_picture.h"
#include "tools/point_series_sink.h"
#include "waveform/waveform_synthesizer.h"

#include <optional>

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

const char* const kCommand = "render";

struct RenderOptions
{
    DefinitionCommandLine m_input;
    bool m_bCsv = false;
    std::optional<PictureFormat> m_picture; // the graph views instead of numbers
};

// Fills options from the arguments; on a usage error returns its message.
QString ParseOptions(const QStringList& arguments, RenderOptions& options)
{
    const QString problem = ParseDefinitionCommandLine(
        kCommand, arguments, {"words", "csv", "png", "svg"}, options.m_input);
    if (!problem.isEmpty())
        return problem;
    const QString& format = options.m_input.m_strFormat;
    options.m_bCsv = format == "csv";
    if (format == "png" || format == "svg")
        options.m_picture = format == "png" ? PictureFormat::png : PictureFormat::svg;
    if (options.m_picture && !CanDrawPicture(*options.m_picture))
        return QString("--format %1 is not available in this build").arg(format);
    return {};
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
                text += FormatSignificant(view.Series(c)[i], 17).c_str();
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
    const QString problem = ParseOptions(arguments, options);
    if (const auto status =
            HelpOrUsageError(kCommand, kUsageLine, kOptions, options.m_input, problem))
        return *status;

    WaveformDefinition def;
    CalibrationTable calibration;
    if (!LoadDefinitionInput(kCommand, options.m_input, def, calibration))
        return kExitUsage;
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
    if (!WriteResult(options.m_input.m_strOutput, text, error)) {
        PrintError("quarvexctl render: " + error + "\n");
        return kExitFailure;
    }
    return kExitOk;
}
