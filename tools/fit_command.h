// quarvexctl fit: a recorded waveform (COMTRADE or CSV) fitted to what the generator plays,
// written as a definition file with the figures of how close it comes.
#pragma once

#include "recordings/recording_fit.h"

#include <QString>
#include <QStringList>

int RunFitCommand(const QStringList& arguments);

// "--map VA=V1,3=I1": each recorded channel (name or number) on a generator channel; empty
// when sound, else what is wrong.
QString ParseChannelMap(const QString& text, std::vector<ChannelMapping>& mappings);

// "--scale 0.5" for every channel or "--scale V=0.4,I=20,IN=5" by kind or channel: percent
// of full scale per recorded unit. Empty when sound, else what is wrong.
QString ParseScales(const QString& text, std::array<double, kChannelCount>& scales);
