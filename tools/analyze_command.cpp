#include "tools/analyze_command.h"

#include "measure/measurement_report.h"
#include "measure/waveform_measurement.h"
#include "tools/command_output.h"
#include "tools/definition_command_line.h"
#include "tools/exit_codes.h"

namespace {

const char* const kCommand = "analyze";
const char* const kUsageLine = "usage: quarvexctl analyze [--preset N] [--calibration FILE] "
                               "[--format text|json] [-o FILE] [DEFINITION.ini]\n";
const char* const kOptions =
    "\n"
    "Measures what the generator plays for the waveform definition in DEFINITION.ini (read\n"
    "as render reads it; without one, the default definition): per channel dc, rms, peak,\n"
    "crest factor, THD, the number of clipped instants and harmonics 1..63 with rms and\n"
    "phase; per phase (Vp with Ip) active power, apparent power and power factor. Cycles:\n"
    "normal and transient, or for preset 7 normal, first-decaying and steady.\n"
    "  --preset N      the selected preset: -1 none (default), 0 None, 1..6, 7 inrush\n"
    "  --calibration FILE\n"
    "                  the generator calibration (as for render); it decides which samples\n"
    "                  clip, the readings are of the uncalibrated samples the graphs draw\n"
    "  --format text   a table per cycle (the default)\n"
    "  --format json   every reading at full double precision; none is null\n"
    "  -o, --output FILE  write to FILE instead of standard output\n"
    "A file that cannot be used stops the command with exit status 2 and writes nothing.\n";

} // namespace

int RunAnalyzeCommand(const QStringList& arguments)
{
    DefinitionCommandLine options;
    const QString problem =
        ParseDefinitionCommandLine(kCommand, arguments, {"text", "json"}, options);
    if (const auto status = HelpOrUsageError(kCommand, kUsageLine, kOptions, options, problem))
        return *status;

    WaveformDefinition def;
    CalibrationTable calibration;
    if (!LoadDefinitionInput(kCommand, options, def, calibration))
        return kExitUsage;
    CWaveformMeter meter;
    const WaveformMeasurement measurement = meter.Measure(def, calibration);
    const std::string text =
        options.m_strFormat == "json" ? MeasurementJson(measurement) : MeasurementText(measurement);
    QString error;
    if (!WriteResult(options.m_strOutput, QByteArray::fromStdString(text), error)) {
        PrintError(QString("quarvexctl analyze: ") + error + "\n");
        return kExitFailure;
    }
    return kExitOk;
}
