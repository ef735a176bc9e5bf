// The keys of a definition file, one per line, in the order they are written and looked up.
#pragma once

#include "waveform/waveform_definition.h"

#include <string>
#include <string_view>
#include <vector>

// Where the value of one key lives in the definition.
enum KeyKind
{
    kkDouble,     // a double field, "%f"
    kkTable,      // one [channel][slot] entry of a harmonic array, "%f"
    kkPreset,     // m_nPreset, "%d"; written, never read
    kkCycles,     // m_nTransientCycles, "%d"
    kkChannelMask // m_wSubcycleChannelMask, "%d" of the unsigned value
};

struct DefinitionKey
{
    std::string m_strName;
    KeyKind m_nKind = kkDouble;
    double WaveformDefinition::*m_pDouble = nullptr;       // kkDouble
    HarmonicArray WaveformDefinition::*m_pTable = nullptr; // kkTable
    int m_nChannel = 0;                                    // kkTable
    int m_nSlot = 0;                                       // kkTable
};

// The 2068 keys in file order: 20 single fields, then the four tables channel by channel,
// slots ascending, named like m_fNormalScale000 ... m_fNormalScale763.
const std::vector<DefinitionKey>& DefinitionKeys();

// Where the key's value lives in the definition; null for m_nPreset, which a load never reads.
const void* DefinitionKeyValue(const WaveformDefinition& def, const DefinitionKey& key);

// Index in DefinitionKeys() of the key that is exactly this text, or -1.
int FindDefinitionKey(std::string_view name);

// Shortest and longest key in characters: a line can only match a key when its first "="
// stands at a position between them.
std::size_t ShortestDefinitionKey();
std::size_t LongestDefinitionKey();
