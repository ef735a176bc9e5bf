// quarvexctl render: the sample block or the drawn values of a waveform definition.
#pragma once

#include <QStringList>

int RunRenderCommand(const QStringList& arguments);

// Whether the command line (without the program name) renders a picture, which needs fonts
// and so a QGuiApplication instead of a QCoreApplication.
bool RenderDrawsPicture(const QStringList& allArguments);
