// A plan's generator (plans/plan_generator.h) for `quarvexctl serve`: the requests of the plan
// runner on the server's own generator session, whose port stays open between clients. The
// requests are those quarvexctl run makes (tools/sequencer_plan_generator.h); only the session
// and where its outcomes are told differ.
#pragma once

#include "device/generator_session.h"
#include "device/outcome.h"
#include "plans/plan_generator.h"
#include "tools/console_host.h"

#include <optional>

class CServePlanGenerator : public CPlanGenerator
{
public:
    // Both must outlive the generator; host is the one the session tells its outcomes to.
    CServePlanGenerator(CGeneratorSession& session, CConsoleHost& host)
        : m_session(session), m_host(host)
    {
    }

    void WritePreset(const WaveformDefinition& def, bool bVerify, DoneFn fnDone) override;
    void SelectPreset(int nPreset, DoneFn fnDone) override;
    void SetFrequency(double fFrequency, DoneFn fnDone) override;
    void Trigger(const WaveformDefinition& def, DoneFn fnDone) override;
    void Cancel() override;
    const CalibrationTable& Calibration() const override;

    // Hands the reply of a request that has ended to its function; call after each pump.
    void Pump();

private:
    void Begin(bool bStarted, DoneFn fnDone);
    GeneratorReply ReplyOf(const Outcome& outcome) const;

    CGeneratorSession& m_session;
    CConsoleHost& m_host;
    DoneFn m_fnDone;
    WaveformDefinition m_def;              // of the write under way
    std::optional<GeneratorReply> m_reply; // of a request the sequencer refused at once
};
