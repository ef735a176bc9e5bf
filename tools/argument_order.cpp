#include "tools/argument_order.h"

namespace {

// Options of any quarvexctl command that take the next argument as their value.
bool TakesNextArgument(const QString& strOption)
{
    static const QStringList kOptions = {"--port",   "-o",       "--output",     "--preset",
                                         "--cycles", "--format", "--calibration"};
    return kOptions.contains(strOption);
}

bool IsOption(const QString& strArgument)
{
    return strArgument.size() > 1 && strArgument.front() == '-' && !IsNegativeNumber(strArgument);
}

} // namespace

bool IsNegativeNumber(const QString& strArgument)
{
    if (strArgument.size() < 2 || strArgument.front() != '-')
        return false;
    const QChar chFirst = strArgument[1];
    if (chFirst == '.')
        return strArgument.size() > 2 && strArgument[2].isDigit();
    return chFirst.isDigit();
}

QStringList ValuesAsValues(const QStringList& arguments)
{
    QStringList options;
    QStringList values;
    bool bNegativeValue = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& strArgument = arguments[i];
        if (strArgument == "--") {
            values += arguments.mid(i + 1);
            break;
        }
        if (!IsOption(strArgument)) {
            bNegativeValue = bNegativeValue || IsNegativeNumber(strArgument);
            values << strArgument;
            continue;
        }
        options << strArgument;
        if (TakesNextArgument(strArgument) && i + 1 < arguments.size())
            options << arguments[++i];
    }
    if (!bNegativeValue)
        return arguments;
    return options + QStringList{"--"} + values;
}
