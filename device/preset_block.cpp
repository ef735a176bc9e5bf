#include "device/preset_block.h"

#include "device/block_crc.h"
#include "device/scaled_word.h"
#include "files/definition_keys.h"
#include "waveform/numeric_conversion.h"

#include <type_traits>

namespace {

constexpr int kNormalLevelWord = 2062;
constexpr int kTransientLevelWord = 2063;
constexpr int kCrcWord = 2070;
constexpr int kTableWords = kChannelCount * kSlotCount; // channel-major: word 64 c + slot
// A field as the operator knows it: the control's own words and the unit after a number.
// Table entries are named by their list: "Normal V1 Harmonic 3 amplitude".
struct FieldName
{
    const char* m_szName;
    const char* m_szUnit;
    int m_nChannel = -1;
    int m_nSlot = -1;
    const char* m_szPart = nullptr; // of a table entry: "amplitude" or "phase"

    ValueName Name() const
    {
        if (m_nChannel < 0)
            return {m_szName, m_szUnit};
        const std::string row =
            m_nSlot == 0 ? std::string("Fundamental") : "Harmonic " + std::to_string(m_nSlot + 1);
        return {std::string(m_szName) + " " + kChannelNames[m_nChannel] + " " + row + " " +
                    m_szPart,
                m_szUnit};
    }
};

template <class Table, class Visit>
void VisitTable(int firstWord, FieldName name, Table& table, Visit& visit)
{
    for (int c = 0; c < kChannelCount; ++c)
        for (int s = 0; s < kSlotCount; ++s) {
            name.m_nChannel = c;
            name.m_nSlot = s;
            visit(firstWord + kSlotCount * c + s, name, table[c][s], kPresetFactor);
        }
}

// Every word of the layout with its member and, for reals, its factor; Def may be const.
template <class Def, class Visit> void VisitPresetFields(Def& def, Visit&& visit)
{
    const char* const kDegrees = "\u00B0";
    VisitTable(0, {"Normal", " %", -1, -1, "amplitude"}, def.m_fNormalScale, visit);
    VisitTable(kTableWords, {"Transient", " %", -1, -1, "amplitude"}, def.m_fTransientScale, visit);
    visit(1024, FieldName{"V12 angle", kDegrees}, def.m_fV12Angle, kPresetFactor);
    visit(1025, FieldName{"V23 angle", kDegrees}, def.m_fV23Angle, kPresetFactor);
    visit(1026, FieldName{"VI1 angle", kDegrees}, def.m_fVI1Angle, kPresetFactor);
    visit(1027, FieldName{"VI2 angle", kDegrees}, def.m_fVI2Angle, kPresetFactor);
    visit(1028, FieldName{"VI3 angle", kDegrees}, def.m_fVI3Angle, kPresetFactor);
    visit(1029, FieldName{"Transient V12 angle", kDegrees}, def.m_fTransientV12Angle,
          kPresetFactor);
    visit(1030, FieldName{"Transient V23 angle", kDegrees}, def.m_fTransientV23Angle,
          kPresetFactor);
    visit(1031, FieldName{"Transient VI1 angle", kDegrees}, def.m_fTransientVI1Angle,
          kPresetFactor);
    visit(1032, FieldName{"Transient VI2 angle", kDegrees}, def.m_fTransientVI2Angle,
          kPresetFactor);
    visit(1033, FieldName{"Transient VI3 angle", kDegrees}, def.m_fTransientVI3Angle,
          kPresetFactor);
    visit(1034, FieldName{"Frequency", " Hz"}, def.m_fFrequency, kPresetFactor);
    visit(1035, FieldName{"Transient duration", " cycles"}, def.m_nTransientCycles, 1.0);
    visit(1036, FieldName{"V1N angle", kDegrees}, def.m_fV1NAngle, kPresetFactor);
    visit(1037, FieldName{"Transient V1N angle", kDegrees}, def.m_fTransientV1NAngle,
          kPresetFactor);
    VisitTable(1038, {"Normal", kDegrees, -1, -1, "phase"}, def.m_fNormalPhase, visit);
    VisitTable(1038 + kTableWords, {"Transient", kDegrees, -1, -1, "phase"}, def.m_fTransientPhase,
               visit);
    visit(kNormalLevelWord, FieldName{"Normal waveform level", " %"}, def.m_fNormalLevel,
          kPresetFactor);
    visit(kTransientLevelWord, FieldName{"Transient waveform level", " %"}, def.m_fTransientLevel,
          kPresetFactor);
    visit(2064, FieldName{"Subcycle frequency", " Hz"}, def.m_fSubcycleFrequency, 10.0);
    visit(2065, FieldName{"Subcycle amplitude", " %"}, def.m_fSubcycleAmplitude, kPresetFactor);
    visit(2066, FieldName{"Subcycle duration", " cycles"}, def.m_fSubcycleDuration, kPresetFactor);
    visit(2067, FieldName{"Subcycle delay", " cycles"}, def.m_fSubcycleDelay, kPresetFactor);
    visit(2068, FieldName{"Subcycle decay", " cycles"}, def.m_fSubcycleDecay, kPresetFactor);
    visit(2069, FieldName{"Subcycle channels", ""}, def.m_wSubcycleChannelMask, 1.0);
}

template <class T> using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

template <class Member> std::uint16_t EncodeMember(const Member& member, double factor)
{
    if constexpr (std::is_same_v<Member, double>)
        return EncodeScaled(member, factor, kPresetBias);
    else
        return LowWord(member);
}

template <class Member> void DecodeMember(std::uint16_t word, Member& member, double factor)
{
    if constexpr (std::is_same_v<Member, double>)
        member = DecodeScaled(word, factor);
    else if constexpr (std::is_same_v<Member, std::int32_t>)
        member = SignExtend(word);
    else
        member = word;
}

template <class Member> bool MemberFits(const Member& member, double factor)
{
    if constexpr (std::is_same_v<Member, double>)
        return ScaledFits(member, factor, kPresetBias);
    else if constexpr (std::is_same_v<Member, std::int32_t>)
        return RawFits(member);
    else
        return member != kAbsentWord;
}

// The level was stored as a percentage; reading it back scales the table instead.
void FoldLevel(std::uint16_t word, HarmonicArray& scale)
{
    const double factor = word == kAbsentWord ? 1.0 : SignExtend(word) / 100.0 / 100.0;
    for (auto& row : scale)
        for (double& value : row)
            value = value * factor;
}

} // namespace

int EncodePresetBlock(const WaveformDefinition& def, BlockBuffer& buffer)
{
    FillAbsent(buffer);
    VisitPresetFields(def, [&](int word, const FieldName&, const auto& member, double factor) {
        buffer[word] = EncodeMember<Plain<decltype(member)>>(member, factor);
    });
    buffer[kCrcWord] = BlockCrc(buffer.data(), kCrcWord);
    return kPresetBlockLength;
}

BlockDecodeResult DecodePresetBlock(const BlockBuffer& buffer, WaveformDefinition& def)
{
    ResetDefinition(def);
    VisitPresetFields(def, [&](int word, const FieldName&, auto& member, double factor) {
        if (word == kNormalLevelWord || word == kTransientLevelWord)
            return; // folded into the scales below, the levels themselves stay
        if (buffer[word] != kAbsentWord)
            DecodeMember<Plain<decltype(member)>>(buffer[word], member, factor);
    });
    FoldLevel(buffer[kNormalLevelWord], def.m_fNormalScale);
    FoldLevel(buffer[kTransientLevelWord], def.m_fTransientScale);
    return CheckBlockCrc(buffer, kCrcWord);
}

// The channel mask holds one bit per channel; only a hand-edited file can set the others, and
// all sixteen set make the word that reads as "no value".
const char* const kMaskProblem =
    "Subcycle channels hold bits beyond the eight channels: open Subcycle and press OK to "
    "clear them.";

std::vector<std::string> PresetBlockProblems(const WaveformDefinition& def)
{
    std::vector<std::string> problems;
    VisitPresetFields(def, [&](int, const FieldName& name, const auto& member, double factor) {
        using Member = Plain<decltype(member)>;
        if (MemberFits<Member>(member, factor))
            return;
        if constexpr (std::is_same_v<Member, double>)
            problems.push_back(ScaledProblem(name.Name(), member, factor, kPresetBias));
        else if constexpr (std::is_same_v<Member, std::int32_t>)
            problems.push_back(RawProblem(name.Name(), member));
        else
            problems.push_back(kMaskProblem);
    });
    return problems;
}

// The file and the block reach the same members, so the member is what joins a key to the
// block's name for it.
std::string PresetFieldCaption(std::string_view key)
{
    const int nKey = FindDefinitionKey(key);
    if (nKey < 0)
        return {};
    static const WaveformDefinition probe{};
    const void* pMember = DefinitionKeyValue(probe, DefinitionKeys()[nKey]);
    std::string caption;
    VisitPresetFields(probe, [&](int, const FieldName& name, const auto& member, double) {
        if (static_cast<const void*>(&member) == pMember)
            caption = name.Name().m_strName;
    });
    return caption;
}
