#include "tools/serve_plan_generator.h"

#include "device/transfer_request.h"

#include <utility>

void CServePlanGenerator::Begin(bool bStarted, DoneFn fnDone)
{
    m_fnDone = std::move(fnDone);
    if (bStarted)
        return;
    // Refused at once: the host has been told why (values, the port).
    const std::optional<Outcome> outcome = m_host.TakeOutcome();
    m_reply = outcome ? ReplyOf(*outcome) : GeneratorReply{};
    m_reply->m_bOk = false;
    if (m_reply->m_strText.empty())
        m_reply->m_strText = "the generator is busy";
}

void CServePlanGenerator::WritePreset(const WaveformDefinition& def, bool bVerify, DoneFn fnDone)
{
    COperationSequencer& sequencer = m_session.Sequencer();
    sequencer.SetVerifyAfterWrite(bVerify);
    m_def = def;
    Begin(sequencer.StartWriteWaveforms(def), std::move(fnDone));
}

// The one register write that switches the output, as quarvexctl run selects.
void CServePlanGenerator::SelectPreset(int nPreset, DoneFn fnDone)
{
    Begin(m_session.Sequencer().StartSelectOnly(nPreset), std::move(fnDone));
}

void CServePlanGenerator::SetFrequency(double fFrequency, DoneFn fnDone)
{
    Begin(m_session.Sequencer().StartSetFrequency(fFrequency), std::move(fnDone));
}

void CServePlanGenerator::Trigger(const WaveformDefinition& def, DoneFn fnDone)
{
    Begin(m_session.Sequencer().StartTrigger(def), std::move(fnDone));
}

void CServePlanGenerator::Cancel()
{
    m_fnDone = nullptr;
    m_reply.reset();
    m_session.Cancel();
    (void)m_host.TakeOutcome();
}

const CalibrationTable& CServePlanGenerator::Calibration() const
{
    return m_session.Calibration().Table();
}

GeneratorReply CServePlanGenerator::ReplyOf(const Outcome& outcome) const
{
    GeneratorReply reply{true, outcome.m_strText, false, std::nullopt};
    switch (outcome.m_kind) {
    case OutcomeKind::verified:
        reply.m_bVerified = true;
        // Verified means the sample words read back are, word for word, those written.
        reply.m_arSamples =
            MakePresetWriteRequest(m_def, m_session.Calibration().Table()).m_arSamples;
        break;
    case OutcomeKind::readBackDiffers:
        for (const FieldDifference& difference : outcome.m_differences)
            reply.m_strText += "; " + difference.m_strKey;
        break;
    case OutcomeKind::done:
    case OutcomeKind::crcError:
    case OutcomeKind::notVerified:
        break;
    default:
        reply.m_bOk = false;
        break;
    }
    return reply;
}

void CServePlanGenerator::Pump()
{
    if (!m_fnDone)
        return;
    if (!m_reply) {
        if (m_session.Sequencer().IsBusy())
            return;
        const std::optional<Outcome> outcome = m_host.TakeOutcome();
        if (!outcome)
            return;
        m_reply = ReplyOf(*outcome);
    } else {
        (void)m_host.TakeOutcome(); // a refusal told to the host as well
    }
    const GeneratorReply reply = *std::exchange(m_reply, std::nullopt);
    std::exchange(m_fnDone, nullptr)(reply);
}
