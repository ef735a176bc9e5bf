#include "files/definition_compare.h"

#include "files/definition_keys.h"
#include "files/number_text.h"

namespace {

// The member the preset block holds beside the file's fields.
constexpr const char* kTransientV1NKey = "m_fTransientV1NAngle";

// A real as the file writes it ("%f"), or in its shortest exact form when six decimals would
// hide the difference ("1e-07").
std::string FieldValueText(double fValue)
{
    return FormatFixedOrShortest(fValue, 6);
}

// The value of a key as text; integer keys as "%d" writes them.
std::string KeyValueText(const WaveformDefinition& def, const DefinitionKey& key)
{
    switch (key.m_nKind) {
    case kkDouble:
        return FieldValueText(def.*key.m_pDouble);
    case kkTable:
        return FieldValueText((def.*key.m_pTable)[key.m_nChannel][key.m_nSlot]);
    case kkCycles:
        return FormatInteger(def.m_nTransientCycles);
    case kkChannelMask:
        return FormatInteger(def.m_wSubcycleChannelMask);
    case kkPreset:
        break;
    }
    return {};
}

bool KeyValuesEqual(const WaveformDefinition& a, const WaveformDefinition& b,
                    const DefinitionKey& key)
{
    switch (key.m_nKind) {
    case kkDouble:
        return a.*key.m_pDouble == b.*key.m_pDouble;
    case kkTable:
        return (a.*key.m_pTable)[key.m_nChannel][key.m_nSlot] ==
               (b.*key.m_pTable)[key.m_nChannel][key.m_nSlot];
    case kkCycles:
        return a.m_nTransientCycles == b.m_nTransientCycles;
    case kkChannelMask:
        return a.m_wSubcycleChannelMask == b.m_wSubcycleChannelMask;
    case kkPreset:
        break;
    }
    return true;
}

} // namespace

std::vector<FieldDifference> CompareDefinitions(const WaveformDefinition& a,
                                                const WaveformDefinition& b, int nPreset)
{
    std::vector<FieldDifference> differences;
    for (const DefinitionKey& key : DefinitionKeys()) {
        if (key.m_nKind == kkPreset || KeyValuesEqual(a, b, key))
            continue;
        differences.push_back({nPreset, key.m_strName, KeyValueText(a, key), KeyValueText(b, key)});
    }
    if (a.m_fTransientV1NAngle != b.m_fTransientV1NAngle)
        differences.push_back({nPreset, kTransientV1NKey, FieldValueText(a.m_fTransientV1NAngle),
                               FieldValueText(b.m_fTransientV1NAngle)});
    return differences;
}
