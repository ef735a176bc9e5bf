// quarvexctl fit: a recorded waveform (COMTRADE or CSV) fitted to what the generator plays,
// written as a definition file with the figures of how close it comes.
#pragma once

#include "recordings/recording_fit.h"

#include <QString>
#include <QStringList>

int RunFitCommand(const QStringList& arguments);
