/*
 * Parses the shared command line of the definition-computing commands into a
 * DefinitionCommandLine, turns help or a problem into an exit status, and reads the files it
 * names. ParseDefinitionCommandLine only fills the options and returns the first problem as text
 * without printing it. HelpOrUsageError then decides whether the command ends there.
 * LoadDefinitionInput is meant to run only when it does not, and it reads the definition before
 * the calibration. Every message is printed as "quarvexctl COMMAND: ..." on standard error.
 */
#include "tools/definition_command_line.h"

#include "files/calibration_file.h"
#include "files/definition_file.h"
#include "files/number_text.h"
#include "qtshared/native_path.h"
#include "tools/argument_order.h"
#include "tools/command_output.h"
#include "tools/exit_codes.h"
#include "tools/input_files.h"

#include <QCommandLineParser>

#include <string>

namespace {

// "a, b or c"
QString Alternatives(const QStringList& words)
{
    // With no word, join gives an empty text, and with one word it gives that word alone, with no
    // " or ". For example, {"csv", "wav", "png"} gives "csv, wav or png".
    if (words.size() < 2)
        return words.join("");
    return words.mid(0, words.size() - 1).join(", ") + " or " + words.last();
}

QString ParsePreset(const QString& text, int& preset)
{
    // Text that is not a whole number becomes -2, which lies outside the range. It is refused with
    // the same message as an out-of-range number, while -1 passes.
    preset = ParseWholeInt(text.toStdU16String()).value_or(-2);
    if (preset < -1 || preset > 7)
        return QString("--preset takes -1 to 7, not '%1'").arg(text);
    return {};
}

// A file named on the command line that cannot be used.
void PrintInputFileError(const QString& command, const QString& path, const QString& message)
{
    PrintError("quarvexctl " + command + ": " + path + ": " + message + "\n");
}

bool LoadCalibrationFile(const QString& path, CalibrationTable& cal, QString& message)
{
    std::string error;
    // The library's error text is copied into message only on failure; on success message is left
    // as it was.
    if (LoadCalibration(NativePath(path), cal, error))
        return true;
    message = QString::fromStdString(error);
    return false;
}

} // namespace

QString ParseDefinitionCommandLine(const QString& command, const QStringList& arguments,
                                   const QStringList& formats, DefinitionCommandLine& options)
{
    QCommandLineParser parser;
    const QCommandLineOption presetOption("preset", "", "N");
    const QCommandLineOption formatOption("format", "", "F");
    const QCommandLineOption outputOption(QStringList{"o", "output"}, "", "FILE");
    const QCommandLineOption calibrationOption("calibration", "", "FILE");
    const QCommandLineOption helpOption(QStringList{"h", "help"});
    const InputReadingOptions reading;
    parser.addOptions({presetOption, formatOption, outputOption, calibrationOption, helpOption});
    reading.AddTo(parser, false);
    // parse takes the first element as the program name, so "quarvexctl COMMAND" stands there and
    // the help and error texts name the command.
    if (!parser.parse(QStringList{"quarvexctl " + command} + ValuesAsValues(arguments)))
        return parser.errorText();
    options.m_bHelp = parser.isSet(helpOption);
    options.m_bLenient = reading.From(parser) == InputReading::lenient;
    const QStringList positional = parser.positionalArguments();
    // Only one definition file is taken, and the error names the second positional argument.
    if (positional.size() > 1)
        return QString("unexpected argument '%1'").arg(positional[1]);
    // An empty argument is refused rather than read as "no file", because an empty m_strDefinition
    // means the default definition.
    if (!positional.isEmpty() && positional.first().isEmpty())
        return "the definition file name is empty";
    if (!positional.isEmpty())
        options.m_strDefinition = positional.first();
    // Without --preset, m_nPreset keeps the value the caller's options already held.
    if (parser.isSet(presetOption)) {
        const QString problem = ParsePreset(parser.value(presetOption), options.m_nPreset);
        if (!problem.isEmpty())
            return problem;
    }
    options.m_strFormat = parser.value(formatOption);
    // An empty --format means the command's default and is not checked against formats.
    if (!options.m_strFormat.isEmpty() && !formats.contains(options.m_strFormat))
        return QString("--format takes %1, not '%2'")
            .arg(Alternatives(formats), options.m_strFormat);
    options.m_strOutput = parser.value(outputOption);
    // An empty -o is refused because an empty m_strOutput means standard output.
    if (parser.isSet(outputOption) && options.m_strOutput.isEmpty())
        return "-o needs a file name";
    options.m_strCalibration = parser.value(calibrationOption);
    if (parser.isSet(calibrationOption) && options.m_strCalibration.isEmpty())
        return "--calibration needs a file name";
    return {};
}

int DefinitionUsageError(const QString& command, const QString& usageLine, const QString& message)
{
    PrintError("quarvexctl " + command + ": " + message + "\n" + usageLine + "quarvexctl " +
               command + " --help shows the options.\n");
    return kExitUsage;
}

std::optional<int> HelpOrUsageError(const QString& command, const QString& usageLine,
                                    const QString& optionsText,
                                    const DefinitionCommandLine& options, const QString& problem)
{
    // Help wins over a problem, so --help together with a bad argument still prints the help and
    // gives kExitOk.
    if (options.m_bHelp) {
        return PrintResult(command, usageLine + optionsText, kExitOk);
    }
    if (!problem.isEmpty())
        return DefinitionUsageError(command, usageLine, problem);
    return std::nullopt;
}

bool LoadDefinitionInput(const QString& command, const DefinitionCommandLine& options,
                         WaveformDefinition& def, CalibrationTable& cal)
{
    // Without a definition file, def keeps whatever the caller put in it.
    if (!options.m_strDefinition.isEmpty()) {
        CLineList lines;
        if (!ReadInputFile(command, options.m_strDefinition, InputKind::definition,
                           options.m_bLenient ? InputReading::lenient : InputReading::strict,
                           lines))
            return false;
        LoadDefinition(def, lines);
    }
    if (!options.m_strCalibration.isEmpty()) {
        // Only a readable calibration file is loaded; a problem here is reported after the
        // definition has already been read.
        if (const QString unreadable = InputFileProblem(options.m_strCalibration);
            !unreadable.isEmpty()) {
            PrintError("quarvexctl " + command + ": " + unreadable + "\n");
            return false;
        }
    }
    QString message;
    // The preset is set after LoadDefinition, so the command line's --preset, or -1, replaces any
    // preset the file held.
    def.m_nPreset = options.m_nPreset;
    // When no calibration file is named, cal is left as the caller gave it.
    if (!options.m_strCalibration.isEmpty() &&
        !LoadCalibrationFile(options.m_strCalibration, cal, message)) {
        PrintInputFileError(command, options.m_strCalibration, message);
        return false;
    }
    return true;
}
