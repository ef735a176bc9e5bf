// Where commands put their results and messages.
#pragma once

#include <QByteArray>
#include <QString>

void PrintOutput(const QString& text); // standard output
void PrintError(const QString& text);  // standard error

// Writes the data to the file at path (replaced only once all of it is written), or to
// standard output when path is empty. On failure returns false and says why in error.
bool WriteResult(const QString& path, const QByteArray& data, QString& error);
