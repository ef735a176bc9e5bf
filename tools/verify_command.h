// quarvexctl verify: is the generator holding what a definition or export file says?
#pragma once

#include <QStringList>

int RunVerifyCommand(const QStringList& arguments);
