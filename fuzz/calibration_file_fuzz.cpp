// Reads any bytes as a calibration file; a table it accepts must be written and read back to
// the same text (so no value that the file cannot carry, such as a non-finite number, is
// accepted), and a refusal must name a line.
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
    if (!LoadCalibrationText(text, cal, error)) {
        if (!error.starts_with("line "))
            std::abort();
        return 0;
    }
    std::string saved;
    if (!SaveCalibrationText(cal, saved, error))
        std::abort();
    CalibrationTable reloaded;
    std::string resaved;
    if (!LoadCalibrationText(saved, reloaded, error) ||
        !SaveCalibrationText(reloaded, resaved, error) || resaved != saved)
        std::abort();
    return 0;
}
