/*
 * Implements each device command in the same order of steps. The command parses its arguments
 * against its DeviceCommandSpec, and checks values and input files before any port is opened, so
 * refused input sends nothing and gives kExitUsage. WithSession then builds a CDeviceSession on
 * the chosen port and runs a lambda. The lambda starts sequencer operations and waits on them
 * through Finish, which gives the exit status. Results go to standard output through PrintResult
 * or PrintResultBytes, or into files. A CRC error still lets the data read be printed or saved,
 * under its own exit status.
 */
#include "tools/device_commands.h"

#include "device/operation_texts.h"
#include "files/control_values.h"
#include "files/definition_file.h"
#include "files/export_file.h"
#include "files/number_text.h"
#include "qtshared/native_path.h"
#include "tools/command_output.h"
#include "tools/device_command_line.h"
#include "tools/exit_codes.h"
#include "tools/input_files.h"
#include "tools/selected_trigger.h"
#include "waveform/waveform_definition.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace {

// Each spec holds the name, the usage line, the details shown by --help, and then the least and
// most positional arguments; version takes none.
const DeviceCommandSpec kVersion = {
    "version", "quarvexctl [--port PORT] version",
    "Reads the generator's firmware version and prints \"Firmware version X.Y\"; gives up\n"
    "with \"Request failed\" after five unanswered attempts a second apart.\n",
    0, 0};

const DeviceCommandSpec kStatus = {
    "status", "quarvexctl [--port PORT] status",
    "Prints the preset the generator has selected: 1 ... 6, \"7 - Inrush\" or \"None\".\n", 0, 0};

const DeviceCommandSpec kSelect = {
    "select", "quarvexctl [--port PORT] select N [-o FILE.ini]",
    "Selects preset N on the generator (0 is None, 1 ... 7) and reads its definition back.\n"
    "  -o, --output FILE.ini  save the definition read as a definition file (its m_nPreset\n"
    "                         line reads N); - prints it\n",
    1, 1};

// Takes exactly two arguments: N, then the definition file.
const DeviceCommandSpec kWrite = {
    "write", "quarvexctl [--port PORT] write N FILE.ini",
    "Writes the definition of FILE.ini and its samples into preset N (0 is None, 1 ... 7) as\n"
    "the main program does after Load and Write Waveforms: angles in whole degrees, the\n"
    "generator's calibration read first. Values the generator cannot hold are refused before\n"
    "anything is sent, and so is a file that lacks a key, repeats one or holds a value that is\n"
    "no complete number (the first such line is named).\n"
    "  --lenient  read FILE.ini as the main program's Load does\n",
    2, 2};

const DeviceCommandSpec kTrigger = {
    "trigger", "quarvexctl [--port PORT] trigger [--preset N] [--cycles C]",
    "Reads the preset the generator has selected, then starts a transient of C cycles\n"
    "(default 1); with preset 6 or 7 selected always 16.\n"
    "  --preset N  accepted for older scripts and not used: the selected preset is read\n"
    "  --cycles C  the transient's length in cycles, 0 ... 65535\n",
    0, 0};

const DeviceCommandSpec kFrequency = {"frequency", "quarvexctl [--port PORT] frequency HZ",
                                      "Sets the output frequency (below 512 Hz).\n", 1, 1};

const DeviceCommandSpec kExport = {
    "export", "quarvexctl [--port PORT] export FILE.inx",
    "Reads presets 1 ... 7 and writes them to FILE.inx as the main program's Export does.\n"
    "The file appears only once all seven are read. FILE.inx - prints it instead.\n",
    1, 1};

const DeviceCommandSpec kImport = {
    "import", "quarvexctl [--port PORT] import FILE.inx",
    "Writes the sections of FILE.inx into presets 1 ... 7 as the main program's Import does\n"
    "(angles in whole degrees, transient V1N angle 0, levels 100). A file without all seven\n"
    "sections complete and sound is refused before anything is sent.\n"
    "  --partial  accept a file that lacks keys or sections: presets and keys it lacks get\n"
    "             their reset values, as in the main program\n"
    "  --lenient  read FILE.inx as the main program's Import does\n",
    1, 1};

// A definition file's bytes as Save writes them, for standard output.
QByteArray DefinitionFileByteArray(const WaveformDefinition& def)
{
    // The bytes are copied into a QByteArray of the same length so that PrintResultBytes can write
    // them.
    const std::vector<std::uint8_t> bytes = DefinitionFileBytes(def);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

QString PresetCaption(int nPreset)
{
    // 0 is shown as None and the inrush preset as "7 - Inrush"; any other value is shown as its
    // number.
    if (nPreset == 0)
        return "None";
    if (IsInrushPreset(nPreset))
        return "7 - Inrush";
    return QString::number(nPreset);
}

QString PresetOnTheGenerator(int nPreset)
{
    // This is the generator-side name used in the "... is selected" and "... was written" texts
    // that a CRC error message ends with.
    return QString::fromStdString(OperationTexts::PresetName(nPreset));
}

// Every device command: the session on the chosen port (a usage error when there is none), what
// fnRun does with it and its exit status.
int WithSession(const DeviceCommandSpec& spec, const DeviceArguments& args,
                const std::function<int(CDeviceSession&)>& fnRun)
{
    // Each command builds its own session. ChoosePort has already printed why no port could be
    // chosen, so only kExitUsage is returned here.
    CDeviceSession session(spec.m_szName, args.m_options);
    if (!session.ChoosePort())
        return kExitUsage;
    return fnRun(session);
}

// The commands that run one operation and print nothing of their own: the operation that
// fnStart starts on the session, and its exit status.
int RunOperation(const DeviceCommandSpec& spec, const DeviceArguments& args,
                 const std::function<bool(CDeviceSession&)>& fnStart)
{
    // fnStart reports whether the operation was started, and Finish waits on the operation only in
    // that case.
    return WithSession(spec, args,
                       [&](CDeviceSession& session) { return session.Finish(fnStart(session)); });
}

// The export's outcome brings the seven definitions; they are written here, to the file (its
// name taken only once it is whole, created before anything is read so that a name that cannot
// be written costs no transfer) or to standard output, where nothing of an export that failed
// half-way arrives. After a CRC error what came back is written and the exit status says so.
int RunExport(const DeviceArguments& args, const QString& strTarget)
{
    return WithSession(kExport, args, [&](CDeviceSession& session) {
        // The presets are read one after the other by selecting each; the last stays selected.
        session.SetWhatIsDone(PresetOnTheGenerator(kExportPresetCount) + " is selected");
        const bool bToOutput = IsStandardOutput(strTarget);
        CExportFile file;
        if (!bToOutput) {
            // A target that cannot be created ends the command before the port is used at all.
            if (const FileResult nResult = file.Create(NativePath(strTarget)); nResult != frOk) {
                session.PrintError(FileResultMessage(nResult));
                return ExitCodeFor(OutcomeKind::outputFailed);
            }
        }
        const int nExit = session.Finish(session.Sequencer().StartExport(session.Definition()));
        // Any status other than ok or CRC error returns without output; after a CRC error, what
        // was read is still written and the status is kept.
        if (nExit != kExitOk && nExit != kExitCrcError)
            return nExit;
        if (bToOutput) {
            // Standard output gets the bytes only here, after the whole export has finished.
            const std::vector<std::uint8_t> bytes = ExportFileBytes(session.Exported());
            return PrintResultBytes(kExport.m_szName,
                                    QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<qsizetype>(bytes.size())),
                                    nExit);
        }
        if (const FileResult nResult = file.WriteAndFinish(session.Exported()); nResult != frOk) {
            session.PrintError(FileResultMessage(nResult));
            return ExitCodeFor(OutcomeKind::outputFailed);
        }
        return nExit;
    });
}

} // namespace

int RunVersionCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    DeviceArguments args;
    // A value here means the command ends now, either with the help printed or with a usage error
    // told.
    if (auto nExit = ParseDeviceCommand(kVersion, parser, arguments, args))
        return *nExit;
    return WithSession(kVersion, args, [](CDeviceSession& session) {
        QString strVersion;
        // ReadFirmwareVersion prints its own failure, so only the version text is left to print on
        // success.
        const int nExit = session.ReadFirmwareVersion(strVersion);
        if (nExit != kExitOk)
            return nExit;
        return PrintResult(kVersion.m_szName, strVersion + "\n", nExit);
    });
}

int RunStatusCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    DeviceArguments args;
    if (auto nExit = ParseDeviceCommand(kStatus, parser, arguments, args))
        return *nExit;
    return WithSession(kStatus, args, [](CDeviceSession& session) {
        // Finish takes the outcome into session.Definition(), so m_nPreset holds the preset that
        // was read back.
        const int nExit = session.Finish(session.Sequencer().StartReadStatus());
        if (nExit != kExitOk)
            return nExit;
        return PrintResult(
            kStatus.m_szName,
            "Selected preset: " + PresetCaption(session.Definition().m_nPreset) + "\n", nExit);
    });
}

int RunSelectCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption outputOption(QStringList{"o", "output"}, "", "FILE");
    parser.addOption(outputOption);
    DeviceArguments args;
    if (auto nExit = ParseDeviceCommand(kSelect, parser, arguments, args))
        return *nExit;
    // Index 0 exists because kSelect requires exactly one argument.
    const std::optional<int> nPreset = ParsePresetNumber(args.m_arPositional[0]);
    if (!nPreset)
        return DeviceUsageError(kSelect, "N is 0 (None) or a preset 1 ... 7");
    const QString strOutput = parser.value(outputOption);
    // -o "" is refused, while an unset -o means the definition is read but not saved.
    if (parser.isSet(outputOption) && strOutput.isEmpty())
        return DeviceUsageError(kSelect, "-o needs a file name");

    return WithSession(kSelect, args, [&](CDeviceSession& session) {
        session.SetWhatIsDone(PresetOnTheGenerator(*nPreset) + " is selected");
        const int nExit = session.ReadPreset(*nPreset);
        // Without -o only the exit status is given; a failure other than a CRC error returns
        // before anything is saved.
        if ((nExit != kExitOk && nExit != kExitCrcError) || strOutput.isEmpty())
            return nExit;
        // Read with a CRC error twice, the definition is still what came back: saved, and said
        // so.
        if (IsStandardOutput(strOutput))
            return PrintResultBytes(kSelect.m_szName, DefinitionFileByteArray(session.Definition()),
                                    nExit);
        // A file that cannot be saved gives kExitFailure, the exit status for an output that
        // cannot be written.
        const FileResult nResult = SaveDefinitionFile(NativePath(strOutput), session.Definition());
        if (nResult != frOk) {
            session.PrintError(FileResultMessage(nResult));
            return kExitFailure;
        }
        return nExit;
    });
}

int RunWriteCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const InputReadingOptions reading;
    reading.AddTo(parser, false);
    DeviceArguments args;
    if (auto nExit = ParseDeviceCommand(kWrite, parser, arguments, args))
        return *nExit;
    const std::optional<int> nPreset = ParsePresetNumber(args.m_arPositional[0]);
    if (!nPreset)
        return DeviceUsageError(kWrite, "N is 0 (None) or a preset 1 ... 7");

    // The file is read before the session is built, so a refused file gives kExitUsage without the
    // port being opened.
    CLineList lines;
    if (!ReadInputFile(kWrite.m_szName, args.m_arPositional[1], InputKind::definition,
                       reading.From(parser), lines))
        return kExitUsage;
    return RunOperation(kWrite, args, [&](CDeviceSession& session) {
        WaveformDefinition& def = session.Definition();
        // The definition is the session's own, so the outcome Finish takes in lands in the same
        // object.
        def.m_nPreset = *nPreset;
        LoadDefinition(def, lines);
        // Angles go through "%0.0f", so 119.6 becomes the text "120" and is read back as 120.
        ReadBackThroughControls(def); // the values the main program would send
        session.SetWhatIsDone(PresetOnTheGenerator(*nPreset) + " was written");
        return session.Sequencer().StartWriteWaveforms(def);
    });
}

int RunTriggerCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption presetOption("preset", "", "N");
    const QCommandLineOption cyclesOption("cycles", "", "C");
    parser.addOptions({presetOption, cyclesOption});
    DeviceArguments args;
    if (auto nExit = ParseDeviceCommand(kTrigger, parser, arguments, args))
        return *nExit;
    // Kept for the scripts that name the preset; the generator's own selection is what counts.
    if (parser.isSet(presetOption) && !ParsePresetNumber(parser.value(presetOption)))
        return DeviceUsageError(kTrigger, "--preset takes 0 (None) or a preset 1 ... 7");
    // Without --cycles, one cycle is used.
    const std::optional<int> nCycles =
        parser.isSet(cyclesOption) ? ParseWholeInt(parser.value(cyclesOption).toStdU16String())
                                   : std::optional<int>(1);
    if (!nCycles)
        return DeviceUsageError(kTrigger, "--cycles takes a whole number");

    return WithSession(kTrigger, args, [&](CDeviceSession& session) {
        int nExit = kExitOk;
        // Each operation the trigger starts is run to its end by Finish. The callback reports
        // whether it ended with kExitOk, and nExit keeps the status of the last one run.
        TriggerOnSelectedPreset(session.Sequencer(), session.Definition(), *nCycles,
                                [&session, &nExit](const std::function<bool()>& fnStart) {
                                    nExit = session.Finish(fnStart());
                                    return nExit == kExitOk;
                                });
        return nExit;
    });
}

int RunFrequencyCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    DeviceArguments args;
    if (auto nExit = ParseDeviceCommand(kFrequency, parser, arguments, args))
        return *nExit;
    // The whole argument must be a number; for example, "50Hz" is refused.
    const std::optional<double> fFrequency =
        ParseWholeDouble(args.m_arPositional[0].toStdU16String());
    if (!fFrequency)
        return DeviceUsageError(kFrequency, "HZ must be a number");

    return RunOperation(kFrequency, args, [&](CDeviceSession& session) {
        session.Definition().m_fFrequency = *fFrequency;
        // The frequency goes through "%.15g" text as the dialog would show it, and the value read
        // back from that text is the one sent.
        ReadBackThroughControls(session.Definition());
        return session.Sequencer().StartSetFrequency(session.Definition().m_fFrequency);
    });
}

int RunExportCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    DeviceArguments args;
    if (auto nExit = ParseDeviceCommand(kExport, parser, arguments, args))
        return *nExit;
    // The positional argument is the target, where "-" stands for standard output.
    return RunExport(args, args.m_arPositional[0]);
}

int RunImportCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const InputReadingOptions reading;
    reading.AddTo(parser, true);
    DeviceArguments args;
    if (auto nExit = ParseDeviceCommand(kImport, parser, arguments, args))
        return *nExit;
    CLineList lines;
    // The file is read as an export file before the session is built, so a refused file sends
    // nothing.
    if (!ReadInputFile(kImport.m_szName, args.m_arPositional[0], InputKind::exportFile,
                       reading.From(parser), lines))
        return kExitUsage;
    return RunOperation(kImport, args, [&](CDeviceSession& session) {
        session.SetWhatIsDone("the presets of the file were written");
        // The lines are moved into the sequencer, so they are not used here after this call.
        return session.Sequencer().StartImport(std::move(lines), session.Definition());
    });
}
