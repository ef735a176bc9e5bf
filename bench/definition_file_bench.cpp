// Loading a full export file of seven presets: reading the UTF-16 lines and the seven loads
// that an import runs, with the lines in file order and in reverse order (the order must not
// matter for the cost).
#include "files/definition_file.h"
#include "files/export_file.h"
#include "files/memory_source.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

WaveformDefinition SampleDefinition(int nPreset)
{
    WaveformDefinition def;
    for (int c = 0; c < kChannelCount; ++c)
        for (int s = 0; s < kSlotCount; ++s) {
            def.m_fNormalScale[c][s] = 100.0 / (s + 1) + nPreset;
            def.m_fNormalPhase[c][s] = -12.5 * s;
            def.m_fTransientScale[c][s] = 50.0 / (s + 1);
            def.m_fTransientPhase[c][s] = 3.25 * c;
        }
    def.m_fFrequency = 50.0 + nPreset;
    return def;
}

std::u16string ExportText()
{
    std::u16string text;
    for (int n = 1; n <= kExportPresetCount; ++n)
        AppendExportSection(text, n, SampleDefinition(n));
    return text;
}

std::vector<std::uint8_t> FileBytes(const std::u16string& text)
{
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, text);
    return bytes;
}

// The same lines, last first.
std::u16string Reversed(const std::u16string& text)
{
    std::vector<std::u16string_view> lines;
    for (std::size_t nStart = 0, nEnd; (nEnd = text.find(u"\r\n", nStart)) != text.npos;
         nStart = nEnd + 2)
        lines.push_back(std::u16string_view(text).substr(nStart, nEnd - nStart + 2));
    std::u16string reversed;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        reversed += *it;
    return reversed;
}

void LoadExport(benchmark::State& state, const std::vector<std::uint8_t>& bytes)
{
    for (auto _ : state) {
        CMemorySource source(bytes);
        CLineList lines;
        if (ReadDefinitionText(source, lines) != frOk)
            state.SkipWithError("file not read");
        WaveformDefinition def;
        for (int n = 1; n <= kExportPresetCount; ++n) {
            LoadDefinition(def, lines);
            benchmark::DoNotOptimize(def);
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_LoadExportFile(benchmark::State& state)
{
    LoadExport(state, FileBytes(ExportText()));
}
BENCHMARK(BM_LoadExportFile)->Unit(benchmark::kMillisecond);

void BM_LoadExportFileReversed(benchmark::State& state)
{
    LoadExport(state, FileBytes(Reversed(ExportText())));
}
BENCHMARK(BM_LoadExportFileReversed)->Unit(benchmark::kMillisecond);

void BM_SaveExportText(benchmark::State& state)
{
    for (auto _ : state) {
        const std::u16string text = ExportText();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SaveExportText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
