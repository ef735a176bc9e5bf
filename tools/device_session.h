// What every device command of quarvexctl shares: the options --port, --trace and --timing,
// the choice of the port, the generator session on a serial port with its console host, and
// its pump run until the session is idle or a signal stops it (main holds the
// CInterruptGuard).
#pragma once

#include "device/generator_session.h"
#include "tools/console_host.h"
#include "tools/exit_codes.h"
#include "tools/interrupt_guard.h"
#include "tools/session_pump.h"
#include "tools/transfer_timing.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

struct DeviceOptions
{
    QString m_strPort;      // a device path or COMn; empty: the port discovery preselects
    bool m_bTrace = false;  // every frame on standard error
    bool m_bTiming = false; // the transfer time against the wire time, on standard error
};

// Adds the shared options (and -h) to a parser that holds the command's own, parses the
// arguments and takes the shared options out. Returns a usage error's message, or empty.
QString ParseDeviceArguments(QCommandLineParser& parser, const QString& strCommand,
                             const QStringList& arguments, DeviceOptions& options, bool& bHelp);

class CDeviceSession
{
public:
    CDeviceSession(const QString& strCommand, const DeviceOptions& options);
    ~CDeviceSession();
    CDeviceSession(const CDeviceSession&) = delete;
    CDeviceSession& operator=(const CDeviceSession&) = delete;

    // The port of --port, else the one that port discovery preselects (an adapter that names
    // the generator, or the port remembered by the main program). False, said why, when there
    // is none.
    bool ChoosePort();

    WaveformDefinition& Definition() { return m_def; }
    // The generator's calibration as the session knows it.
    const CalibrationTable& Calibration() const { return m_session.Calibration().Table(); }
    COperationSequencer& Sequencer() { return m_session.Sequencer(); }
    CConsoleHost& Host() { return m_host; }

    // Drives the operation that a start function began (bStarted) until the sequencer is idle.
    // The exit status (ExitCodeFor of how it ended, 128 + the signal when interrupted); what
    // went wrong is on standard error.
    int Finish(bool bStarted);

    // Selects preset nPreset (0 None, 1 ... 7) and reads its definition back into
    // Definition(), as the main program's preset buttons do. The exit status as Finish.
    int ReadPreset(int nPreset);

    // Reads the sample pages of preset nPreset (0 None, 1 ... 7) into Sequencer().SamplesRead(),
    // the calibration into Calibration() first. The exit status as Finish.
    int ReadSamples(int nPreset);

    // The About box's read, given up after five attempts. The exit status as Finish.
    int ReadFirmwareVersion(QString& strVersion);

    void PrintError(const QString& strText) { m_host.PrintError(strText); }

    // For a command that drives its own loop over several operations (run): the pump turns for
    // at most nWaitMs (10 ms while something runs, so that the loop sees an action end soon).
    void PumpOnce(int nWaitMs);
    // Ends what runs and closes the port, as a signal does (nothing is printed).
    void CancelAndClose() { m_session.Cancel(); }
    // The port as opened ("/dev/ttyUSB0"; COMn on Windows).
    QString PortName() const;
    // The exit status of an outcome, with what the session tells apart (a port in use).
    int ExitCodeOf(OutcomeKind kind) { return ExitCodeFor(Classified(kind)); }

    // What the last export read: the definitions of presets 1 ... 7.
    const std::vector<WaveformDefinition>& Exported() const { return m_arExported; }

    // What the command has done on the generator once it ends ("preset 2 was written"), said
    // after a CRC error so that the operator knows the state it left; by default nothing.
    void SetWhatIsDone(const QString& strDone) { m_strWhatIsDone = strDone; }

private:
    int Interrupted();
    QString InterruptedText() const;
    int ExitStatus();
    OutcomeKind Classified(OutcomeKind kind);
    void OnTrace(const TraceEntry& entry);

    QString m_strCommand;
    DeviceOptions m_options;
    WaveformDefinition m_def;
    std::vector<WaveformDefinition> m_arExported;
    CConsoleHost m_host;
    CGeneratorSession m_session;
    CSessionPump m_pump;
    CTransferTiming m_timing;
    QString m_strWhatIsDone = OperationTexts::kNothingChanged;
};
