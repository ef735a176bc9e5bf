// The editable waveform definition: harmonic tables, phase angles, frequency,
// transient length, subcycle burst and the selected preset.
#pragma once

#include <array>
#include <cstdint>

// Channel order of every table, file key, list column, check box, mask bit and sample word.
enum Channel : int
{
    chV1 = 0,
    chV2,
    chV3,
    chVN,
    chI1,
    chI2,
    chI3,
    chIN
};

constexpr int kChannelCount = 8;
constexpr int kSlotCount = 64;      // slot s is harmonic number s + 1
constexpr int kShownSlotCount = 50; // rows of the harmonic lists

// The channel names as captions, legend labels and list headings show them.
extern const std::array<const char*, kChannelCount> kChannelNames;

// [channel][slot] of one half of a harmonic table.
using HarmonicArray = std::array<std::array<double, kSlotCount>, kChannelCount>;

// One harmonic table seen as its scale half (percent of full scale) and phase
// half (degrees of the fundamental period).
struct HarmonicTable
{
    HarmonicArray& m_fScale;
    HarmonicArray& m_fPhase;
};

struct ConstHarmonicTable
{
    const HarmonicArray& m_fScale;
    const HarmonicArray& m_fPhase;
};

struct WaveformDefinition
{
    WaveformDefinition();

    HarmonicArray m_fNormalScale{};
    HarmonicArray m_fNormalPhase{};
    HarmonicArray m_fTransientScale{};
    HarmonicArray m_fTransientPhase{};
    double m_fMidScale = 32000.0;     // sample value of the zero line
    double m_fNormalLevel = 100.0;    // percent
    double m_fTransientLevel = 100.0; // percent
    double m_fV12Angle = 0.0;         // degrees, as are all angles below
    double m_fV23Angle = 0.0;
    double m_fVI1Angle = 0.0;
    double m_fVI2Angle = 0.0;
    double m_fVI3Angle = 0.0;
    double m_fV1NAngle = 0.0;
    double m_fTransientV12Angle = 0.0;
    double m_fTransientV23Angle = 0.0;
    double m_fTransientVI1Angle = 0.0;
    double m_fTransientVI2Angle = 0.0;
    double m_fTransientVI3Angle = 0.0;
    double m_fTransientV1NAngle = 0.0;
    std::uint16_t m_wSubcycleChannelMask = 0; // bit i = channel i
    double m_fSubcycleFrequency = 0.0;        // Hz
    double m_fSubcycleAmplitude = 0.0;        // percent, scaled by m_fTransientLevel
    double m_fSubcycleDuration = 0.0;         // periods of the subcycle frequency
    double m_fSubcycleDelay = 0.0;            // periods of the subcycle frequency
    double m_fSubcycleDecay = 0.0;            // periods of the subcycle frequency, 0 = no decay
    double m_fFrequency = 0.0;                // Hz
    std::int32_t m_nPreset = -1;              // 0 None, 1..7, -1 no radio selected
    std::int32_t m_nTransientCycles = 0;

    HarmonicTable NormalTable() { return {m_fNormalScale, m_fNormalPhase}; }
    HarmonicTable TransientTable() { return {m_fTransientScale, m_fTransientPhase}; }
    ConstHarmonicTable NormalTable() const { return {m_fNormalScale, m_fNormalPhase}; }
    ConstHarmonicTable TransientTable() const { return {m_fTransientScale, m_fTransientPhase}; }

    // Field by field and exact, as the tests compare definitions.
    bool operator==(const WaveformDefinition&) const = default;
};

// Preset 7 holds the inrush sequence: its own synthesis (two normal, twelve decaying and two
// steady cycles), its 16384-word sample block, the "Inrush" caption and no transient duration.
// Every other value, including "None" and no preset at all, is a normal preset.
constexpr int kInrushPreset = 7;
constexpr bool IsInrushPreset(int preset)
{
    return preset == kInrushPreset;
}

// Sets every field that has a reset value; leaves m_fMidScale, both levels and m_nPreset alone.
void ResetDefinition(WaveformDefinition& def);

// The channel's angle sum in degrees, added in the order that places V2 on V1, V3 on V2
// and each current on its voltage. VN and IN have none and give 0.
double ChannelOffset(const WaveformDefinition& def, int channel, bool transient);

// True for V1, V2, V3, I1, I2, I3: the channels that an angle can move.
bool HasChannelOffset(int channel);

// The owning dialog's eight "shown" flags: they only decide what is drawn.
struct ChannelShowFlags
{
    std::array<std::int32_t, kChannelCount> m_bShowChannel{1, 1, 1, 1, 1, 1, 1, 1};

    // Any index outside 0..7 counts as shown.
    bool IsChannelShown(int channel) const;
};
