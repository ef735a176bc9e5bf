// The quarvexctl commands that talk to the generator. Each returns the exit status.
#pragma once

#include <QStringList>

int RunVersionCommand(const QStringList& arguments);
int RunStatusCommand(const QStringList& arguments);
int RunSelectCommand(const QStringList& arguments);
int RunWriteCommand(const QStringList& arguments);
int RunTriggerCommand(const QStringList& arguments);
int RunFrequencyCommand(const QStringList& arguments);
int RunExportCommand(const QStringList& arguments);
int RunImportCommand(const QStringList& arguments);
