// A plan's generator (plans/plan_generator.h) over quarvexctl's device session: writes are the
// main program's "Write Waveforms" with "Verify after write", frequency and trigger its "Set"
// and "Trigger"; a select is the one register write that switches the output (a preset
// button's read-back of the block would hold every step up by most of a second).
#pragma once

#include "device/outcome.h"
#include "plans/plan_generator.h"
#include "tools/device_session.h"

#include <optional>

class CSequencerPlanGenerator : public CPlanGenerator
{
public:
    explicit CSequencerPlanGenerator(CDeviceSession& session) : m_session(session) {}

    void WritePreset(const WaveformDefinition& def, bool bVerify, DoneFn fnDone) override;
    void SelectPreset(int nPreset, DoneFn fnDone) override;
    void SetFrequency(double fFrequency, DoneFn fnDone) override;
    void Trigger(const WaveformDefinition& def, DoneFn fnDone) override;
    void Cancel() override;
    const CalibrationTable& Calibration() const override;

    // Hands the reply of a request that has ended to its function; call after each Advance.
    void Pump();
    // How the last failed request ended, for the exit status.
    std::optional<OutcomeKind> FailureKind() const { return m_failure; }

private:
    void Begin(bool bStarted, DoneFn fnDone);
    GeneratorReply ReplyOf(const Outcome& outcome);

    CDeviceSession& m_session;
    DoneFn m_fnDone;
    bool m_bWrite = false;
    WaveformDefinition m_def;              // of the write under way
    std::optional<GeneratorReply> m_reply; // of a request the engine ended itself
    std::optional<OutcomeKind> m_failure;
};
