// Reads any bytes as a definition or export file and loads up to eight definitions from them,
// checking that the first one survives a save and a second load unchanged (so no
// value that the file format cannot carry, such as a non-finite number, enters a definition).
#include "files/definition_file.h"
#include "files/memory_source.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

void CheckRoundTrip(const WaveformDefinition& def)
{
    std::u16string saved;
    SaveDefinition(def, saved);
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, saved);
    CMemorySource source(bytes);
    CLineList lines;
    if (ReadDefinitionText(source, lines) != frOk ||
        lines.Count() != static_cast<std::size_t>(kDefinitionLineCount))
        std::abort();
    WaveformDefinition reloaded;
    LoadDefinition(reloaded, lines);
    std::u16string resaved;
    SaveDefinition(reloaded, resaved);
    if (resaved != saved)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CMemorySource source(std::span<const std::uint8_t>(pData, nSize));
    CLineList lines;
    if (ReadDefinitionText(source, lines) != frOk)
        return 0;
    WaveformDefinition def;
    LoadDefinition(def, lines);
    CheckRoundTrip(def);
    // Further sections, as an import takes them.
    for (int i = 1; i < 8 && lines.Count() > 0; ++i)
        LoadDefinition(def, lines);
    return 0;
}
