// Reads any bytes as a definition or export file and loads up to eight definitions from them,
// checking that the first one survives a save and a second load unchanged (so no value that
// the file format cannot carry, such as a non-finite number, enters a definition).
//
// A save writes every key on a line of its own and a load reads every key from its own line,
// so the round trip of a whole file is the round trip of each key. Keys the input left at
// their reset value are checked once, with the whole file, at start-up; each input then checks
// only the keys it changed. That keeps an execution proportional to the input instead of to
// the file's 2068 lines, which is what lets a long run reach millions of executions. Further
// sections are loaded only while key lines are left, so a file of a few lines loads once.
//
// The strict readers see the same bytes: a definition file they find clean must be exactly the
// 2068 key lines, once each; an export file they find clean must hold seven whole definitions.
#include "files/definition_file.h"
#include "files/export_file.h"
#include "files/file_review.h"
#include "files/memory_source.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

WaveformDefinition g_reset;

void Check(bool bCondition)
{
    if (!bCondition)
        std::abort();
}

void CheckWholeFileRoundTrip(const WaveformDefinition& def)
{
    std::u16string saved;
    SaveDefinition(def, saved);
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    AppendUtf16Le(bytes, saved);
    CMemorySource source(bytes);
    CLineList lines;
    Check(ReadDefinitionText(source, lines) == frOk &&
          lines.Count() == static_cast<std::size_t>(kDefinitionLineCount));
    WaveformDefinition reloaded;
    LoadDefinition(reloaded, lines);
    std::u16string resaved;
    SaveDefinition(reloaded, resaved);
    Check(resaved == saved);
}

// Bit for bit, so that a NaN or a negative zero counts as a change.
template <typename T> bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool KeyUnchanged(const WaveformDefinition& def, const DefinitionKey& key)
{
    switch (key.m_nKind) {
    case kkDouble:
        return SameBits(def.*key.m_pDouble, g_reset.*key.m_pDouble);
    case kkTable:
        return SameBits((def.*key.m_pTable)[key.m_nChannel][key.m_nSlot],
                        (g_reset.*key.m_pTable)[key.m_nChannel][key.m_nSlot]);
    case kkCycles:
        return def.m_nTransientCycles == g_reset.m_nTransientCycles;
    case kkChannelMask:
        return def.m_wSubcycleChannelMask == g_reset.m_wSubcycleChannelMask;
    case kkPreset:
        return true; // never read from a file
    }
    return false;
}

// Only keys that had a line can have changed.
void CheckChangedKeysRoundTrip(const WaveformDefinition& def, const CLineList& lines)
{
    WaveformDefinition reloaded;
    std::u16string saved;
    std::u16string resaved;
    for (const int nKey : lines.KeysWithLines()) {
        const DefinitionKey& key = DefinitionKeys()[static_cast<std::size_t>(nKey)];
        if (KeyUnchanged(def, key))
            continue;
        saved.clear();
        AppendDefinitionValue(saved, def, key, def.m_nPreset);
        // A value must stay on its own line for the reader to find it again.
        Check(!saved.empty() && saved.find_first_of(u"\r\n") == std::u16string::npos);
        StoreDefinitionValue(reloaded, key, saved);
        resaved.clear();
        AppendDefinitionValue(resaved, reloaded, key, def.m_nPreset);
        Check(resaved == saved);
    }
}

// A clean definition file is one line per key and nothing else.
void CheckCleanDefinition(const CLineList& lines)
{
    Check(lines.Count() == static_cast<std::size_t>(kDefinitionLineCount) &&
          lines.KeyLines() == lines.Count());
    for (std::size_t i = 0; i < DefinitionKeys().size(); ++i)
        Check(lines.Count(static_cast<int>(i)) == 1);
}

void CheckStrictReadings(std::span<const std::uint8_t> text, const CLineList& lines)
{
    CMemorySource definitionSource(text);
    const FileReview definition = ReviewDefinitionText(definitionSource, FileCompleteness::whole);
    if (definition.IsClean())
        CheckCleanDefinition(lines);
    else
        Check(definition.m_firstProblem->m_nLine > 0);
    CMemorySource exportSource(text);
    const FileReview exported = ReviewExportText(exportSource, FileCompleteness::whole);
    if (exported.IsClean())
        Check(CountDefinitions(lines).m_nWhole == kExportPresetCount &&
              lines.SectionHeaders() == static_cast<std::size_t>(kExportPresetCount));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CLineList none;
    LoadDefinition(g_reset, none);
    CheckWholeFileRoundTrip(g_reset);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::span<const std::uint8_t> bytes(pData, nSize);
    CMemorySource source(bytes);
    CLineList lines;
    if (ReadDefinitionText(source, lines) != frOk)
        return 0;
    CheckStrictReadings(bytes.subspan(2), lines);
    WaveformDefinition def;
    LoadDefinition(def, lines);
    CheckChangedKeysRoundTrip(def, lines);
    // Further sections, as an import takes them, while lines of keys are left.
    for (int i = 1; i < 8 && lines.KeyLines() > 0; ++i)
        LoadDefinition(def, lines);
    return 0;
}
