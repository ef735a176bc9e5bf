#include "tools/input_files.h"

#include "qtshared/native_path.h"
#include "tools/command_output.h"

#include <cerrno>
#include <cstdint>
#include <vector>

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

bool ReadInputFile(const QString& strCommand, const QString& strPath, InputKind kind,
                   InputReading reading, CLineList& lines)
{
    const QString strHead = "quarvexctl " + strCommand + ": ";
    std::vector<std::uint8_t> bytes;
    errno = 0;
    FileResult nResult = ReadDefinitionFileBytes(NativePath(strPath), bytes);
    if (nResult == frCannotCreate) {
        PrintError(strHead + CannotReadText(strPath, errno) + "\n");
        return false;
    }
    std::string strProblem;
    if (nResult != frOk)
        strProblem = FileResultMessage(nResult);
    else if (ReadReviewedBytes(bytes, kind, reading, lines, strProblem))
        return true;
    PrintError(strHead + strPath + ": " + QString::fromStdString(strProblem) + "\n");
    return false;
}

bool ReadReviewedBytes(std::span<const std::uint8_t> bytes, InputKind kind, InputReading reading,
                       CLineList& lines, std::string& strProblem)
{
    const FileCompleteness completeness =
        reading == InputReading::partial ? FileCompleteness::partial : FileCompleteness::whole;
    FileReview review;
    const FileResult nResult =
        ReadReviewedText(bytes, kind == InputKind::exportFile, completeness, lines, review);
    if (nResult != frOk) {
        strProblem = FileResultMessage(nResult);
        return false;
    }
    if (kind == InputKind::either && lines.SectionHeaders() > 0)
        review = ReviewFileBytes(bytes, true, completeness);
    if (reading == InputReading::lenient || review.IsClean())
        return true;
    strProblem = review.m_firstProblem->Text();
    return false;
}

FileCompleteness CalibrationCompleteness(InputReading reading)
{
    return reading == InputReading::strict ? FileCompleteness::whole : FileCompleteness::partial;
}
