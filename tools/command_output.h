// Where commands put their results and messages.
#pragma once

#include <QByteArray>
#include <QString>

// Standard output; false when it cannot take the text (a full disk, a closed pipe).
bool PrintOutput(const QString& text);
void PrintError(const QString& text); // standard error

// Prints a command's result on standard output and returns nExit; when standard output cannot
// take it, says so ("quarvexctl <command>: cannot write to standard output: <reason>") and
// returns 1, since a result that never arrived is no success.
int PrintResult(const QString& strCommand, const QString& text, int nExit);
int PrintResultBytes(const QString& strCommand, const QByteArray& bytes, int nExit);

// Whether a name given for a result file means standard output: "-" and /dev/stdout.
bool IsStandardOutput(const QString& path);

// Writes the data to the file at path (replaced only once all of it is written), or to
// standard output when path is empty or names it. On failure returns false and says why in
// error. Nothing is written once a signal has asked the program to stop.
bool WriteResult(const QString& path, const QByteArray& data, QString& error);

// Empty when the file named on the command line can be opened for reading, else
// "cannot read PATH: reason" with the system's reason.
QString InputFileProblem(const QString& path);
// "cannot read PATH: reason" for a file that could not be opened, nError the system's errno.
QString CannotReadText(const QString& path, int nError);
