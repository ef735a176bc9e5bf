// quarvexctl analyze: the readings a meter under test should show for a waveform definition.
#pragma once

#include <QStringList>

int RunAnalyzeCommand(const QStringList& arguments);
