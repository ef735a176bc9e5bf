// Negative numbers on quarvexctl's command lines are values, not options: `frequency -5` is a
// frequency the generator refuses, not an unknown option "-5".
#pragma once

#include <QString>
#include <QStringList>

// True for an argument such as "-5", "-0.25" or "-.5".
bool IsNegativeNumber(const QString& strArgument);

// The arguments in an order QCommandLineParser reads as meant: when a negative number stands
// where a value of the command's own belongs (not as the value of an option such as
// --preset, which takes the next argument whatever it is), the options come first, then "--",
// then the command's values in their order. Other command lines come back unchanged.
QStringList ValuesAsValues(const QStringList& arguments);
