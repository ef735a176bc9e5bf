#include "tools/input_files.h"

#include "qtshared/native_path.h"
#include "tools/command_output.h"

const char* const kLenientHelp =
    "  --lenient  read the file as the main program's Load does: keys it lacks keep their\n"
    "             reset values, a value is read as far as it is a number\n";
const char* const kPartialHelp =
    "  --partial  accept a file that lacks keys (or sections) on purpose; they keep their\n"
    "             reset (neutral) values\n";

void InputReadingOptions::AddTo(QCommandLineParser& parser, bool bPartialToo) const
{
    parser.addOption(m_lenient);
    if (bPartialToo)
        parser.addOption(m_partial);
}

InputReading InputReadingOptions::From(const QCommandLineParser& parser) const
{
    // The options found on the command line; a command without --partial never finds it.
    const QStringList found = parser.optionNames();
    if (found.contains(m_lenient.names().first()))
        return InputReading::lenient;
    if (found.contains(m_partial.names().first()))
        return InputReading::partial;
    return InputReading::strict;
}

bool AcceptInputFile(const QString& strCommand, const QString& strPath, InputKind kind,
                     InputReading reading)
{
    if (reading == InputReading::lenient)
        return true;
    const FileCompleteness completeness =
        reading == InputReading::partial ? FileCompleteness::partial : FileCompleteness::whole;
    FileReview review;
    const FileResult nResult =
        kind == InputKind::exportFile
            ? ReviewExportFile(NativePath(strPath), completeness, review)
            : ReviewDefinitionFile(NativePath(strPath), completeness, review);
    if (nResult != frOk || review.IsClean())
        return true;
    PrintError(
        QString("quarvexctl %1: %2: %3\n")
            .arg(strCommand, strPath, QString::fromStdString(review.m_firstProblem->Text())));
    return false;
}

FileCompleteness CalibrationCompleteness(InputReading reading)
{
    return reading == InputReading::strict ? FileCompleteness::whole : FileCompleteness::partial;
}
