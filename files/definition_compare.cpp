#include "files/definition_compare.h"

#include "files/definition_keys.h"

#include <charconv>

namespace {

// The member the preset block holds beside the file's fields.
constexpr const char* kTransientV1NKey = "m_fTransientV1NAngle";

std::string IntegerText(long long nValue)
{
    return std::to_string(nValue);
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
        return IntegerText(def.m_nTransientCycles);
    case kkChannelMask:
        return IntegerText(def.m_wSubcycleChannelMask);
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

std::string FieldValueText(double fValue)
{
    char text[400]; // "%f" of the largest double needs 317 characters
    auto result = std::to_chars(text, text + sizeof text, fValue, std::chars_format::fixed, 6);
    double fRead = 0.0;
    std::from_chars(text, result.ptr, fRead);
    if (fRead != fValue)
        result = std::to_chars(text, text + sizeof text, fValue);
    return std::string(text, result.ptr);
}
