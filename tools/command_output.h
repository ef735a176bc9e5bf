// Where commands put their results and messages.
#pragma once

#include <QByteArray>
#include <QString>

void PrintOutput(const QString& text); // standard output
void PrintError(const QString& text);  // standard error

// Whether a name given for a result file means standard output: "-" and /dev/stdout.
bool IsStandardOutput(const QString& path);

// Writes the data to the file at path (replaced only once all of it is written), or to
// standard output when path is empty or names it. On failure returns false and says why in
// error. Nothing is written once a signal has asked the program to stop.
bool WriteResult(const QString& path, const QByteArray& data, QString& error);

// Empty when the file named on the command line can be opened for reading, else
// "cannot read PATH: reason" with the system's reason.
QString InputFileProblem(const QString& path);
