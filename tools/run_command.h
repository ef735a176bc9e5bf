// quarvexctl run: a test plan run on the generator, with its record.
#pragma once

#include <QStringList>

int RunRunCommand(const QStringList& arguments);
