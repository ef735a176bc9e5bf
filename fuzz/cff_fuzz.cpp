// Reads any bytes as a single-file COMTRADE record (.cff).
#include "recordings/comtrade_reader.h"

#include "fuzz/recording_fuzz_check.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string_view input(reinterpret_cast<const char*>(pData), nSize);
    CheckRecordingRead(ParseCff(input, "fuzz.cff"), "fuzz");
    return 0;
}
