// A plan's generator (plans/plan_generator.h) over a program's generator session: writes are
// "Write Waveforms" with "Verify after write", frequency and trigger are "Set" and "Trigger", a
// select is the one register write that switches the output. The session's host hands every
// outcome the sequencer tells it to OnOperationEnded while the plan runs; Pump, called from the
// host's loop after the session's pump, hands it on to the runner.
#pragma once

#include "device/generator_session.h"
#include "device/outcome.h"
#include "plans/plan_generator.h"

#include <optional>

class CSessionPlanGenerator : public CPlanGenerator
{
public:
    // The session must outlive the generator, which leaves "Verify after write" as it found it.
    explicit CSessionPlanGenerator(CGeneratorSession& session);
    ~CSessionPlanGenerator() override;
    CSessionPlanGenerator(const CSessionPlanGenerator&) = delete;
    CSessionPlanGenerator& operator=(const CSessionPlanGenerator&) = delete;

    void WritePreset(const WaveformDefinition& def, bool bVerify, DoneFn fnDone) override;
    void SelectPreset(int nPreset, DoneFn fnDone) override;
    void SetFrequency(double fFrequency, DoneFn fnDone) override;
    void Trigger(const WaveformDefinition& def, DoneFn fnDone) override;
    void Cancel() override;
    const CalibrationTable& Calibration() const override;

    // What the sequencer told the host as an action ended (a refused start included).
    void OnOperationEnded(const Outcome& outcome) { m_outcome = outcome; }
    // Hands the reply of a request that has ended to its function.
    void Pump();

private:
    void Begin(bool bStarted, DoneFn fnDone);
    GeneratorReply ReplyOf(const Outcome& outcome) const;

    CGeneratorSession& m_session;
    const bool m_bVerifyBefore;
    DoneFn m_fnDone;
    WaveformDefinition m_def; // of the write under way
    bool m_bWrite = false;
    std::optional<Outcome> m_outcome;
};
