// The SCPI error numbers this instrument reports, their standard texts, and the bit of the
// event status register that each class of error sets.
#pragma once

#include <string>

namespace scpi {

enum ErrorCode : int
{
    kNoError = 0,
    kSyntaxError = -102,
    kDataTypeError = -104,
    kParameterNotAllowed = -108,
    kMissingParameter = -109,
    kUndefinedHeader = -113,
    kInvalidSuffix = -131,
    kSuffixNotAllowed = -138,
    kBlockDataError = -160,
    kDataOutOfRange = -222,
    kTooMuchData = -223,
    kIllegalParameterValue = -224,
    kHardwareError = -240,
    kHardwareMissing = -241,
    kQueueOverflow = -350,
    kInputBufferOverrun = -363,
    kQueryInterrupted = -410,
    kQueryUnterminated = -420,
};

// "Syntax error", "Queue overflow", ... ("Unknown error" for a number not listed above).
const char* ErrorText(int nCode);

// The bits of the standard event status register (IEEE 488.2).
enum EventBit : unsigned
{
    kOperationComplete = 1u << 0,
    kQueryErrorBit = 1u << 2,
    kDeviceErrorBit = 1u << 3,
    kExecutionErrorBit = 1u << 4,
    kCommandErrorBit = 1u << 5,
};

// The event bit an error sets: -1xx command, -2xx execution, -3xx device, -4xx query.
unsigned EventBitFor(int nCode);

// A command error ends the program message it is in: what follows is not carried out.
inline bool IsCommandError(int nCode)
{
    return nCode <= -100 && nCode > -200;
}

// The queue entry as SYSTem:ERRor? answers it: -224,"Illegal parameter value;line 3: ...".
// The detail is made printable ASCII and its quotes doubled, so the string stays one string.
std::string ErrorEntryText(int nCode, const std::string& strDetail);

} // namespace scpi
