// "Write Waveforms" as a chain of requests handed to the transfer engine one after another: the
// generator's calibration read first when it is unknown (what is stored depends on it), then the
// write request built from the definition and that calibration, then, with "Verify after write",
// the read-back of the preset and its comparison with what was sent. Its end is one outcome: that
// of the failed request, or done (crcError when a block read on the way failed its CRC twice), or
// verified, readBackDiffers (with the fields that differ) or notVerified.
#pragma once

#include "device/generator_calibration.h"
#include "device/outcome.h"
#include "device/transfer_engine.h"
#include "files/definition_compare.h"
#include "waveform/calibration_table.h"
#include "waveform/waveform_definition.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPresetWriteChain
{
public:
    using EndedFn = std::function<void(const Outcome&)>;

    // Both must outlive the chain. While the calibration is unknown, it is read first and
    // taken into it.
    CPresetWriteChain(CTransferEngine& engine, CGeneratorCalibration& calibration);

    struct Texts
    {
        std::string m_strReadingCalibration; // the status line of each request of the chain
        std::string m_strSending;
        std::string m_strVerifying;
    };
    // Starts the chain for def's preset; the caller has opened the port and refused values that
    // do not fit (PresetWriteProblems). The write request is made from def with the
    // generator's calibration, read first when it is unknown.
    void Start(const WaveformDefinition& def, const Texts& texts, bool bVerify, EndedFn fnEnded);

private:
    void WritePreset(const CalibrationTable& cal);
    void OnWritten(const Outcome& outcome);
    void OnReadBack(const Outcome& outcome);
    void End(const Outcome& outcome);

    CTransferEngine& m_engine;
    WaveformDefinition m_def; // what is written
    CGeneratorCalibration& m_calibration;
    Texts m_texts;
    bool m_bVerify = false;
    bool m_bCrcError = false; // a block read on the way failed its CRC twice
    EndedFn m_fnEnded;
    std::shared_ptr<const PresetWriteRequest> m_pWritten;
};

// A request that ended as it should (its CRC failures, if any, told and what was read kept).
inline bool Succeeded(const Outcome& outcome)
{
    return outcome.m_kind == OutcomeKind::done || outcome.m_kind == OutcomeKind::crcError;
}
