// quarvexctl diff: what differs between two definition files, or two export files.
#pragma once

#include <QStringList>

int RunDiffCommand(const QStringList& arguments);
