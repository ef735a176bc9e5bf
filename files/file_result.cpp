#include "files/file_result.h"

const char* FileResultMessage(FileResult nResult)
{
    switch (nResult) {
    case frOk:
        return "";
    case frCannotCreate:
        return "Unable to create the specified file.";
    case frNotUnicode:
        return "Waveform definition file is not a Uncode file.";
    case frReadFailed:
        return "Unable to read the specified file.";
    case frWriteFailed:
        return "Unable to write the specified file. Any earlier file of that name is unchanged.";
    case frWriteFailedInPlace:
        return "Unable to write the specified file. It may be incomplete.";
    case frTooLarge:
        return "The file is larger than any waveform definition or export file and was not read.";
    }
    return "";
}
