#include "tools/calibration_command.h"

#include "files/calibration_file.h"
#include "qtshared/native_path.h"
#include "tools/command_output.h"
#include "tools/device_command_line.h"
#include "tools/exit_codes.h"
#include "tools/input_files.h"

#include <filesystem>

namespace {

const DeviceCommandSpec kCalibration = {
    "calibration", "quarvexctl [--port PORT] calibration read [-o FILE] | calibration write FILE",
    "read   reads the generator's calibration (as F4 does in the main program) and prints it\n"
    "       as a calibration file, or saves it in FILE with -o (the file appears whole or not\n"
    "       at all)\n"
    "write  writes the calibration of FILE into the generator, as OK in the calibration\n"
    "       dialog does; values it cannot hold, and a file that lacks a key, are refused\n"
    "       before anything is sent\n"
    "  -o, --output FILE  (read) save the calibration in FILE; - prints it\n"
    "  --partial          (write) accept a file that lacks keys: they get neutral values\n"
    "Calibration files: see tools/readme.md.\n",
    1, 2};

int ReadCalibration(CDeviceSession& session, const QString& strOutput)
{
    COperationSequencer& sequencer = session.Sequencer();
    sequencer.StartCalibrate();
    const int nExit = session.Finish(sequencer.IsBusy());
    if ((nExit != kExitOk && nExit != kExitCrcError) || !session.Host().CalibrationRead())
        return nExit;
    std::string strError;
    if (IsStandardOutput(strOutput)) {
        std::string strText;
        if (!SaveCalibrationText(session.Calibration(), strText, strError)) {
            session.PrintError(QString::fromStdString(strError));
            return kExitFailure;
        }
        return PrintResult(kCalibration.m_szName, QString::fromStdString(strText), nExit);
    }
    if (!SaveCalibration(NativePath(strOutput), session.Calibration(), strError)) {
        session.PrintError(strOutput + ": " + QString::fromStdString(strError));
        return kExitFailure;
    }
    return nExit;
}

int WriteCalibration(CDeviceSession& session, const QString& strInput, InputReading reading)
{
    std::string strError;
    CalibrationTable table; // what a partial file lacks stays neutral
    if (!LoadCalibration(NativePath(strInput), table, strError, CalibrationCompleteness(reading))) {
        session.PrintError(strInput + ": " + QString::fromStdString(strError));
        return kExitUsage;
    }
    if (!session.ChoosePort())
        return kExitUsage;
    return session.Finish(session.Sequencer().StartWriteCalibration(table));
}

} // namespace

int RunCalibrationCommand(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption outputOption(QStringList{"o", "output"}, "", "FILE");
    parser.addOption(outputOption);
    const InputReadingOptions reading;
    parser.addOption(reading.m_partial);
    DeviceArguments args;
    if (auto nExit = ParseDeviceCommand(kCalibration, parser, arguments, args))
        return *nExit;
    const QString strAction = args.m_arPositional[0];
    const QString strOutput = parser.value(outputOption);
    if (strAction == "read") {
        if (args.m_arPositional.size() != 1)
            return DeviceUsageError(kCalibration, "read takes no file; use -o FILE");
        if (parser.isSet(reading.m_partial))
            return DeviceUsageError(kCalibration, "--partial is for write");
        if (parser.isSet(outputOption) && strOutput.isEmpty())
            return DeviceUsageError(kCalibration, "-o needs a file name");
        CDeviceSession session(kCalibration.m_szName, args.m_options);
        if (!session.ChoosePort())
            return kExitUsage;
        return ReadCalibration(session, strOutput);
    }
    if (strAction == "write") {
        if (args.m_arPositional.size() != 2 || parser.isSet(outputOption))
            return DeviceUsageError(kCalibration, "write takes one calibration file");
        if (auto nExit = RefuseUnreadableFile(kCalibration, args.m_arPositional[1]))
            return *nExit;
        CDeviceSession session(kCalibration.m_szName, args.m_options);
        return WriteCalibration(session, args.m_arPositional[1], reading.From(parser));
    }
    return DeviceUsageError(kCalibration, QString("read or write, not '%1'").arg(strAction));
}
