// What a plan's runner needs of a generator, and nothing more: each request starts at once and
// ends by calling its function, from the loop that drives the generator (never from inside the
// call that started it). A runner so written runs on a virtual clock in tests and over whatever
// drives the real generator (device/'s sequencer today) through a small adapter.
#pragma once

#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct GeneratorReply
{
    bool m_bOk = false;
    std::string m_strText;    // why it failed, in the operator's words
    bool m_bVerified = false; // a verified write: block and samples read back as written
    // A verified write: the sample words read back, as the generator stores them.
    std::optional<std::vector<std::uint16_t>> m_arSamples;
};

class CPlanGenerator
{
public:
    using DoneFn = std::function<void(const GeneratorReply&)>;

    virtual ~CPlanGenerator() = default;

    // Writes def into preset def.m_nPreset; with bVerify reads it back, block and samples.
    virtual void WritePreset(const WaveformDefinition& def, bool bVerify, DoneFn fnDone) = 0;
    virtual void SelectPreset(int nPreset, DoneFn fnDone) = 0;
    virtual void SetFrequency(double fFrequency, DoneFn fnDone) = 0;
    // Triggers the transient of def (its preset and cycle count).
    virtual void Trigger(const WaveformDefinition& def, DoneFn fnDone) = 0;
    // Abandons the request under way between two frames; its function is not called.
    virtual void Cancel() = 0;
    // The generator's calibration as last read: what the sample words were worked out with.
    virtual const CalibrationTable& Calibration() const = 0;
};
