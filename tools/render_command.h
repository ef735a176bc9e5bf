// quarvexctl render: the sample block or the drawn values of a waveform definition.
#pragma once

#include <QStringList>

int RunRenderCommand(const QStringList& arguments);
