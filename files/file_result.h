// Outcome of reading or writing a definition or export file.
#pragma once

enum FileResult
{
    frOk,
    frCannotCreate, // the file could not be created or opened
    frNotUnicode,   // the file does not begin with the byte-order mark FF FE
    frReadFailed,   // reading stopped on an error before the end of the file
    frWriteFailed,  // writing failed after the file was created; any earlier file is unchanged
    frWriteFailedInPlace, // writing the file in place failed; it may be incomplete
    frTooLarge            // larger than any file of its kind: not read
};

// The text that the operator is shown for a failure (UTF-8); empty for frOk.
const char* FileResultMessage(FileResult nResult);
