// The waveforms a lab asks for by name, each a function of its parameters that gives the
// harmonic series to play on the chosen channels (shapes/played_series.h places them and
// measures what is played) and, where the line is no harmonic of the output, the output
// frequency that makes it one.
#pragma once

#include "shapes/played_series.h"
#include "shapes/spectrum_table.h"
#include "waveform/waveform_definition.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ShapeKind
{
    Sine,
    Harmonic,
    Spectrum,
    PhaseFired,
    HalfWave,
    Burst,
    Clipped,
    En50160,
    Square,
    Triangle
};

inline constexpr std::array kShapeKinds{
    ShapeKind::Sine,     ShapeKind::Harmonic, ShapeKind::Spectrum, ShapeKind::PhaseFired,
    ShapeKind::HalfWave, ShapeKind::Burst,    ShapeKind::Clipped,  ShapeKind::En50160,
    ShapeKind::Square,   ShapeKind::Triangle};

// "sine", "harmonic", "spectrum", "phase-fired", "half-wave", "burst", "clipped", "en50160",
// "square", "triangle".
const char* ShapeKindName(ShapeKind kind);
std::optional<ShapeKind> ShapeKindFromName(std::string_view name);

struct ShapeRequest
{
    ShapeKind m_kind = ShapeKind::Sine;
    std::vector<int> m_arChannels;          // chV1..chIN, at least one
    double m_fLevel = 100.0;                // the fundamental's peak, percent of full scale
    std::optional<double> m_fFrequency;     // the line frequency in Hz; the base's when none
    double m_fAngle = 90.0;                 // phase-fired: firing angle, degrees 0 up to 180
    int m_nOrder = 5;                       // harmonic: order 2..63
    double m_fPercent = 10.0;               // harmonic: percent of the fundamental
    double m_fPhase = 0.0;                  // harmonic: degrees of its own period, sine form
    int m_nOn = 2;                          // burst: line cycles on, 1..
    int m_nOff = 2;                         // burst: line cycles off; on + off at most 63
    double m_fClip = 90.0;                  // clipped: the flat top, percent of the peak
    std::vector<SpectrumLine> m_arSpectrum; // spectrum: the table's lines
};

struct ShapeResult
{
    std::string m_strError;             // why the request was refused; empty when built
    PlayedSeries m_series;              // m_series.m_definition is the definition to write
    double m_fOutputFrequency = 0.0;    // Hz, as set in the definition
    int m_nLineHarmonic = 1;            // the harmonic of the output that the line plays as
    std::vector<std::string> m_arNotes; // what was set, scaled or dropped, for the operator

    bool Ok() const { return m_strError.empty(); }
};

// The options a shape takes beside its channels, level and frequency, each of one kind: one
// list for the command line, the test plans and the dialog.
enum class ShapeOptionType
{
    Number, // a decimal number
    Count,  // a whole number
    File,   // a file's name: the spectrum's table
};

struct ShapeOption
{
    std::string_view m_name;
    ShapeOptionType m_type;
    ShapeKind m_kind; // the only kind that takes it
};

inline constexpr std::array kShapeOptions{
    ShapeOption{"order", ShapeOptionType::Count, ShapeKind::Harmonic},
    ShapeOption{"percent", ShapeOptionType::Number, ShapeKind::Harmonic},
    ShapeOption{"phase", ShapeOptionType::Number, ShapeKind::Harmonic},
    ShapeOption{"table", ShapeOptionType::File, ShapeKind::Spectrum},
    ShapeOption{"angle", ShapeOptionType::Number, ShapeKind::PhaseFired},
    ShapeOption{"on", ShapeOptionType::Count, ShapeKind::Burst},
    ShapeOption{"off", ShapeOptionType::Count, ShapeKind::Burst},
    ShapeOption{"clip", ShapeOptionType::Number, ShapeKind::Clipped},
};

// The request's field of a Number or Count option; nullptr for any other name.
double* ShapeNumberOption(ShapeRequest& request, std::string_view name);
int* ShapeCountOption(ShapeRequest& request, std::string_view name);

// The shape on the request's channels, built into a copy of `base` (its angles place each
// channel: a channel's shape starts at its angle from V1, as its fundamental would). Refuses
// parameters out of range and a shape whose played peak leaves the generator's range.
ShapeResult BuildShape(const WaveformDefinition& base, const ShapeRequest& request);

// The shape's ideal curve at theta radians of the output fundamental, the peak of its
// underlying sine 1 (the line's sine for burst), not yet scaled to the level; the right-hand
// value at a jump. For previews and tests.
double ShapeValue(const ShapeRequest& request, double theta);

// The EN 50160 limit of harmonic `order` in percent of the fundamental (orders 2..25; 0 else).
double En50160Limit(int order);
