// The command-line tool as the sequencer's host: no controls to enable, the status and a
// progress line on standard error (when it is a terminal), message boxes as lines on standard
// error; of a calibration read for editing it only notes that it has ended.
#pragma once

#include "device/sequencer_host.h"
#include "waveform/waveform_definition.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>

class CConsoleHost : public CSequencerHost
{
public:
    explicit CConsoleHost(QString strCommand);

    // An alert is printed as a message.
    void ShowStatus(const StatusLine& status) override;
    // Prints a refusal or file error as a message; notes the calibration read for editing;
    // names the fields a read-back found different.
    void OperationEnded(const Outcome& outcome) override;
    // What a message box shows elsewhere: a line on standard error.
    virtual void MessageBox(const std::string& strText);
    void ShowProgress(int nPagesDone, int nPagesTotal) override;

    // Draws a progress line only when asked and when standard error is a terminal.
    void SetProgressShown(bool bShown);
    // Ends the progress line, if one is drawn, so that what follows starts a line of its own.
    void EndProgress();
    // "quarvexctl <command>: <text>" on standard error.
    void PrintError(const QString& strText);

    // How the last operation ended, once; none when none has ended since the last call.
    std::optional<Outcome> TakeOutcome() { return std::exchange(m_outcome, std::nullopt); }
    bool CalibrationRead() const { return m_bCalibrationRead; }

private:
    void DrawProgress();

    QString m_strCommand;
    std::optional<Outcome> m_outcome;
    bool m_bCalibrationRead = false;
    bool m_bProgressShown = false;
    bool m_bProgressDrawn = false;
    QString m_strStatusHead; // the status text without its page dots
    int m_nPagesDone = 0;
    int m_nPagesTotal = 0;
    int m_nDrawnLength = 0;
    QString m_strDrawn; // the progress line on the terminal now
};
