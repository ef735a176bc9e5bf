// Reads any bytes as the harmonic table of the spectrum shape. A table it accepts holds only
// lines a shape takes (each order once, 1..63, percents 0..1000, finite phases); a refusal
// names a line of the text and keeps no line.
#include "shapes/spectrum_table.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SpectrumTable table = ReadSpectrumTable(text);
    if (!table.Ok()) {
        Check(table.m_arLines.empty() && !table.m_strError.empty() && table.m_nErrorLine >= 1);
        Check(static_cast<std::size_t>(table.m_nErrorLine) <= size + 1);
        return 0;
    }
    std::array<bool, 64> seen{};
    for (const SpectrumLine& line : table.m_arLines) {
        Check(!CheckSpectrumLine(line).has_value());
        Check(!seen[static_cast<std::size_t>(line.m_nOrder)]);
        seen[static_cast<std::size_t>(line.m_nOrder)] = true;
    }
    return 0;
}
