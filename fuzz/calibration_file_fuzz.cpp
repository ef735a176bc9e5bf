// Reads any bytes as a calibration file; a table it accepts must be written and read back to
// the same text (so no value that the file cannot carry, such as a non-finite number, is
// accepted), and a refusal must name a line. Read with every key required, the same bytes give
// the same table, or a refusal that names a missing key when only keys were lacking; a file
// as written always has every key.
#include "files/calibration_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    CalibrationTable cal;
    std::string error;
    CalibrationTable whole;
    std::string wholeError;
    const bool bWhole = LoadCalibrationText(text, whole, wholeError, FileCompleteness::whole);
    if (!LoadCalibrationText(text, cal, error)) {
        if (!error.starts_with("line ") || bWhole || wholeError != error)
            std::abort();
        return 0;
    }
    if (bWhole ? !(whole == cal)
               : !wholeError.starts_with("line ") ||
                     wholeError.find(" is missing") == std::string::npos)
        std::abort();
    std::string saved;
    if (!SaveCalibrationText(cal, saved, error))
        std::abort();
    CalibrationTable reloaded;
    std::string resaved;
    if (!LoadCalibrationText(saved, reloaded, error, FileCompleteness::whole) ||
        !SaveCalibrationText(reloaded, resaved, error) || resaved != saved)
        std::abort();
    return 0;
}
