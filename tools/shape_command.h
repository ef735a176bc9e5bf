// quarvexctl shape: a named test waveform written as a definition file, with the figures of
// what the generator plays of it.
#pragma once

#include <QStringList>

int RunShapeCommand(const QStringList& arguments);
