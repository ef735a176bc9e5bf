// Reads any bytes as a COMTRADE configuration and its data file: the input is split at its
// first "\n#DAT#\n" into the .cfg text and the .dat bytes (no split: an empty data file).
#include "recordings/comtrade_reader.h"

#include "fuzz/recording_fuzz_check.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string_view input(reinterpret_cast<const char*>(pData), nSize);
    constexpr std::string_view kSplit = "\n#DAT#\n";
    const std::size_t split = input.find(kSplit);
    const std::string_view cfg = input.substr(0, split);
    const std::string_view dat =
        split == std::string_view::npos ? std::string_view() : input.substr(split + kSplit.size());
    CheckRecordingRead(ParseComtrade(cfg, "fuzz.cfg", dat, "fuzz.dat"), "fuzz");
    return 0;
}
