#include "device/preset_block.h"

#include "device/block_crc.h"
#include "device/scaled_word.h"
#include "waveform/numeric_conversion.h"

#include <type_traits>

namespace {

constexpr int kNormalLevelWord = 2062;
constexpr int kTransientLevelWord = 2063;
constexpr int kCrcWord = 2070;
constexpr int kTableWords = kChannelCount * kSlotCount; // channel-major: word 64 c + slot
const char* const kWhere = "the preset block";

// A member's name as the definition file and the messages spell it; table entries get
// [channel][slot].
struct FieldName
{
    const char* m_strBase;
    int m_nChannel = -1;
    int m_nSlot = -1;

    std::string Text() const
    {
        if (m_nChannel < 0)
            return m_strBase;
        return std::string(m_strBase) + "[" + std::to_string(m_nChannel) + "][" +
               std::to_string(m_nSlot) + "]";
    }
};

template <class Table, class Visit>
void VisitTable(int firstWord, const char* name, Table& table, Visit& visit)
{
    for (int c = 0; c < kChannelCount; ++c)
        for (int s = 0; s < kSlotCount; ++s)
            visit(firstWord + kSlotCount * c + s, FieldName{name, c, s}, table[c][s], 100.0);
}

// Every word of the layout with its member and, for reals, its factor; Def may be const.
template <class Def, class Visit> void VisitPresetFields(Def& def, Visit&& visit)
{
    VisitTable(0, "m_fNormalScale", def.m_fNormalScale, visit);
    VisitTable(kTableWords, "m_fTransientScale", def.m_fTransientScale, visit);
    visit(1024, FieldName{"m_fV12Angle"}, def.m_fV12Angle, 100.0);
    visit(1025, FieldName{"m_fV23Angle"}, def.m_fV23Angle, 100.0);
    visit(1026, FieldName{"m_fVI1Angle"}, def.m_fVI1Angle, 100.0);
    visit(1027, FieldName{"m_fVI2Angle"}, def.m_fVI2Angle, 100.0);
    visit(1028, FieldName{"m_fVI3Angle"}, def.m_fVI3Angle, 100.0);
    visit(1029, FieldName{"m_fTransientV12Angle"}, def.m_fTransientV12Angle, 100.0);
    visit(1030, FieldName{"m_fTransientV23Angle"}, def.m_fTransientV23Angle, 100.0);
    visit(1031, FieldName{"m_fTransientVI1Angle"}, def.m_fTransientVI1Angle, 100.0);
    visit(1032, FieldName{"m_fTransientVI2Angle"}, def.m_fTransientVI2Angle, 100.0);
    visit(1033, FieldName{"m_fTransientVI3Angle"}, def.m_fTransientVI3Angle, 100.0);
    visit(1034, FieldName{"m_fFrequency"}, def.m_fFrequency, 100.0);
    visit(1035, FieldName{"m_nTransientCycles"}, def.m_nTransientCycles, 1.0);
    visit(1036, FieldName{"m_fV1NAngle"}, def.m_fV1NAngle, 100.0);
    visit(1037, FieldName{"m_fTransientV1NAngle"}, def.m_fTransientV1NAngle, 100.0);
    VisitTable(1038, "m_fNormalPhase", def.m_fNormalPhase, visit);
    VisitTable(1038 + kTableWords, "m_fTransientPhase", def.m_fTransientPhase, visit);
    visit(kNormalLevelWord, FieldName{"m_fNormalLevel"}, def.m_fNormalLevel, 100.0);
    visit(kTransientLevelWord, FieldName{"m_fTransientLevel"}, def.m_fTransientLevel, 100.0);
    visit(2064, FieldName{"m_fSubcycleFrequency"}, def.m_fSubcycleFrequency, 10.0);
    visit(2065, FieldName{"m_fSubcycleAmplitude"}, def.m_fSubcycleAmplitude, 100.0);
    visit(2066, FieldName{"m_fSubcycleDuration"}, def.m_fSubcycleDuration, 100.0);
    visit(2067, FieldName{"m_fSubcycleDelay"}, def.m_fSubcycleDelay, 100.0);
    visit(2068, FieldName{"m_fSubcycleDecay"}, def.m_fSubcycleDecay, 100.0);
    visit(2069, FieldName{"m_wSubcycleChannelMask"}, def.m_wSubcycleChannelMask, 1.0);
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

std::vector<std::string> PresetBlockProblems(const WaveformDefinition& def)
{
    std::vector<std::string> problems;
    VisitPresetFields(def, [&](int, const FieldName& name, const auto& member, double factor) {
        using Member = Plain<decltype(member)>;
        if (MemberFits<Member>(member, factor))
            return;
        if constexpr (std::is_same_v<Member, double>)
            problems.push_back(DoesNotFit(name.Text(), member, kWhere));
        else
            problems.push_back(DoesNotFit(name.Text(), static_cast<std::int64_t>(member), kWhere));
    });
    return problems;
}
