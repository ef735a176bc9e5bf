// Reads any bytes as a CSV recording.
#include "recordings/csv_reader.h"

#include "fuzz/recording_fuzz_check.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string_view input(reinterpret_cast<const char*>(pData), nSize);
    CheckRecordingRead(ParseCsv(input, "fuzz.csv"), "fuzz");
    return 0;
}
