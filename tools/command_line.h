// Picks the command named by the first argument and runs it with the rest.
#pragma once

#include <QStringList>

// Returns the process exit status (tools/exit_codes.h).
int RunCommandLine(const QStringList& arguments);
