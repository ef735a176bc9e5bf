// The application object: names the application by the settings store (qtshared/program_settings),
// starts the virtual generator when asked, runs the main dialog modally and ends when it closes.
#pragma once

#include "app/program_options.h"

#include <QApplication>

class CMainDialog;

class CQuarvexApp : public QApplication
{
    Q_OBJECT

public:
    CQuarvexApp(int& argc, char** argv);

    // The program's exit status: 0 when the dialog was closed, 1 when it could not start or
    // the picture that --screenshot asked for could not be saved.
    int Run(const ProgramOptions& options);

    // Where --simulate keeps the virtual generator's storage between runs.
    static QString SimulatorStateFile();

private:
    void ScheduleScreenshot(CMainDialog& dialog, const QString& path);

    bool m_bScreenshotFailed = false;
};
