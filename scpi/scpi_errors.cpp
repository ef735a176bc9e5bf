#include "scpi/scpi_errors.h"

namespace scpi {

const char* ErrorText(int nCode)
{
    switch (nCode) {
    case kNoError:
        return "No error";
    case kSyntaxError:
        return "Syntax error";
    case kDataTypeError:
        return "Data type error";
    case kParameterNotAllowed:
        return "Parameter not allowed";
    case kMissingParameter:
        return "Missing parameter";
    case kUndefinedHeader:
        return "Undefined header";
    case kInvalidSuffix:
        return "Invalid suffix";
    case kSuffixNotAllowed:
        return "Suffix not allowed";
    case kBlockDataError:
        return "Block data error";
    case kDataOutOfRange:
        return "Data out of range";
    case kTooMuchData:
        return "Too much data";
    case kIllegalParameterValue:
        return "Illegal parameter value";
    case kHardwareError:
        return "Hardware error";
    case kHardwareMissing:
        return "Hardware missing";
    case kQueueOverflow:
        return "Queue overflow";
    case kInputBufferOverrun:
        return "Input buffer overrun";
    case kQueryInterrupted:
        return "Query INTERRUPTED";
    case kQueryUnterminated:
        return "Query UNTERMINATED";
    default:
        return "Unknown error";
    }
}

unsigned EventBitFor(int nCode)
{
    if (nCode <= -100 && nCode > -200)
        return kCommandErrorBit;
    if (nCode <= -200 && nCode > -300)
        return kExecutionErrorBit;
    if (nCode <= -300 && nCode > -400)
        return kDeviceErrorBit;
    if (nCode <= -400 && nCode > -500)
        return kQueryErrorBit;
    return 0;
}

std::string ErrorEntryText(int nCode, const std::string& strDetail)
{
    std::string strText = std::to_string(nCode) + ",\"" + ErrorText(nCode);
    if (!strDetail.empty()) {
        strText += ';';
        for (const char ch : strDetail) {
            const auto byte = static_cast<unsigned char>(ch);
            if (ch == '"')
                strText += "\"\"";
            else
                strText += (byte < 0x20 || byte > 0x7E) ? ' ' : ch;
        }
    }
    return strText + '"';
}

} // namespace scpi
