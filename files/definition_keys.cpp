#include "files/definition_keys.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace {

DefinitionKey DoubleKey(const char* pszName, double WaveformDefinition::*pField)
{
    DefinitionKey key;
    key.m_strName = pszName;
    key.m_nKind = kkDouble;
    key.m_pDouble = pField;
    return key;
}

DefinitionKey IntegerKey(const char* pszName, KeyKind nKind)
{
    DefinitionKey key;
    key.m_strName = pszName;
    key.m_nKind = nKind;
    return key;
}

void AppendTableKeys(std::vector<DefinitionKey>& keys, const char* pszName,
                     HarmonicArray WaveformDefinition::*pTable)
{
    for (int c = 0; c < kChannelCount; ++c) {
        for (int s = 0; s < kSlotCount; ++s) {
            DefinitionKey key;
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, "%d%02d", c, s);
            key.m_strName = std::string(pszName) + suffix;
            key.m_nKind = kkTable;
            key.m_pTable = pTable;
            key.m_nChannel = c;
            key.m_nSlot = s;
            keys.push_back(std::move(key));
        }
    }
}

std::vector<DefinitionKey> BuildKeys()
{
    using WD = WaveformDefinition;
    std::vector<DefinitionKey> keys = {
        DoubleKey("m_fV12Angle", &WD::m_fV12Angle),
        DoubleKey("m_fV23Angle", &WD::m_fV23Angle),
        DoubleKey("m_fVI1Angle", &WD::m_fVI1Angle),
        DoubleKey("m_fVI2Angle", &WD::m_fVI2Angle),
        DoubleKey("m_fVI3Angle", &WD::m_fVI3Angle),
        DoubleKey("m_fV1NAngle", &WD::m_fV1NAngle),
        DoubleKey("m_fTransientV12Angle", &WD::m_fTransientV12Angle),
        DoubleKey("m_fTransientV23Angle", &WD::m_fTransientV23Angle),
        DoubleKey("m_fTransientVI1Angle", &WD::m_fTransientVI1Angle),
        DoubleKey("m_fTransientVI2Angle", &WD::m_fTransientVI2Angle),
        DoubleKey("m_fTransientVI3Angle", &WD::m_fTransientVI3Angle),
        DoubleKey("m_fFrequency", &WD::m_fFrequency),
        IntegerKey("m_nPreset", kkPreset),
        IntegerKey("m_nTransientCycles", kkCycles),
        DoubleKey("m_fSubcycleFrequency", &WD::m_fSubcycleFrequency),
        DoubleKey("m_fSubcycleAmplitude", &WD::m_fSubcycleAmplitude),
        DoubleKey("m_fSubcycleDuration", &WD::m_fSubcycleDuration),
        DoubleKey("m_fSubcycleDelay", &WD::m_fSubcycleDelay),
        DoubleKey("m_fSubcycleDecay", &WD::m_fSubcycleDecay),
        IntegerKey("m_wSubcycleChannelMask", kkChannelMask),
    };
    AppendTableKeys(keys, "m_fNormalScale", &WD::m_fNormalScale);
    AppendTableKeys(keys, "m_fNormalPhase", &WD::m_fNormalPhase);
    AppendTableKeys(keys, "m_fTransientScale", &WD::m_fTransientScale);
    AppendTableKeys(keys, "m_fTransientPhase", &WD::m_fTransientPhase);
    return keys;
}

// Views into the names of DefinitionKeys(), which lives as long as the program.
std::unordered_map<std::string_view, int> BuildIndex()
{
    std::unordered_map<std::string_view, int> index;
    const auto& keys = DefinitionKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
        index.emplace(keys[i].m_strName, static_cast<int>(i));
    return index;
}

} // namespace

const std::vector<DefinitionKey>& DefinitionKeys()
{
    static const std::vector<DefinitionKey> keys = BuildKeys();
    return keys;
}

int FindDefinitionKey(std::string_view name)
{
    static const std::unordered_map<std::string_view, int> index = BuildIndex();
    const auto found = index.find(name);
    return found == index.end() ? -1 : found->second;
}

std::size_t ShortestDefinitionKey()
{
    static const std::size_t nShortest =
        std::min_element(DefinitionKeys().begin(), DefinitionKeys().end(),
                         [](const DefinitionKey& a, const DefinitionKey& b) {
                             return a.m_strName.size() < b.m_strName.size();
                         })
            ->m_strName.size();
    return nShortest;
}

std::size_t LongestDefinitionKey()
{
    static const std::size_t nLongest =
        std::max_element(DefinitionKeys().begin(), DefinitionKeys().end(),
                         [](const DefinitionKey& a, const DefinitionKey& b) {
                             return a.m_strName.size() < b.m_strName.size();
                         })
            ->m_strName.size();
    return nLongest;
}

const void* DefinitionKeyValue(const WaveformDefinition& def, const DefinitionKey& key)
{
    switch (key.m_nKind) {
    case kkDouble:
        return &(def.*key.m_pDouble);
    case kkTable:
        return &(def.*key.m_pTable)[key.m_nChannel][key.m_nSlot];
    case kkCycles:
        return &def.m_nTransientCycles;
    case kkChannelMask:
        return &def.m_wSubcycleChannelMask;
    case kkPreset:
        break;
    }
    return nullptr;
}
