#include "tools/sequencer_plan_generator.h"

#include "device/register_map.h"
#include "device/transfer_request.h"

#include <string>

void CSequencerPlanGenerator::Begin(bool bStarted, DoneFn fnDone)
{
    m_fnDone = std::move(fnDone);
    if (bStarted)
        return;
    // Refused: the host has been told why (values, the port), unless something else ran.
    const std::optional<Outcome> outcome = m_session.Host().TakeOutcome();
    m_reply = outcome ? ReplyOf(*outcome) : GeneratorReply{};
    m_reply->m_bOk = false;
    if (m_reply->m_strText.empty())
        m_reply->m_strText = "the generator is busy";
    if (!m_failure)
        m_failure = outcome ? outcome->m_kind : OutcomeKind::requestFailed;
}

void CSequencerPlanGenerator::WritePreset(const WaveformDefinition& def, bool bVerify,
                                          DoneFn fnDone)
{
    COperationSequencer& sequencer = m_session.Sequencer();
    sequencer.SetVerifyAfterWrite(bVerify);
    m_bWrite = true;
    m_def = def;
    // The session's calibration as the generator holds it; while unknown the write reads it.
    Begin(sequencer.StartWriteWaveforms(def), std::move(fnDone));
}

void CSequencerPlanGenerator::SelectPreset(int nPreset, DoneFn fnDone)
{
    m_bWrite = false;
    Begin(m_session.Sequencer().StartSelectOnly(nPreset), std::move(fnDone));
}

void CSequencerPlanGenerator::SetFrequency(double fFrequency, DoneFn fnDone)
{
    m_bWrite = false;
    Begin(m_session.Sequencer().StartSetFrequency(fFrequency), std::move(fnDone));
}

void CSequencerPlanGenerator::Trigger(const WaveformDefinition& def, DoneFn fnDone)
{
    m_bWrite = false;
    Begin(m_session.Sequencer().StartTrigger(def), std::move(fnDone));
}

void CSequencerPlanGenerator::Cancel()
{
    m_fnDone = nullptr;
    m_reply.reset();
    m_session.CancelAndClose();
}

const CalibrationTable& CSequencerPlanGenerator::Calibration() const
{
    return m_session.Calibration();
}

GeneratorReply CSequencerPlanGenerator::ReplyOf(const Outcome& outcome)
{
    GeneratorReply reply{true, outcome.m_strText, false, std::nullopt};
    switch (outcome.m_kind) {
    case OutcomeKind::verified:
        reply.m_bVerified = true;
        // Verified means the sample words read back are, word for word, those written.
        reply.m_arSamples = MakePresetWriteRequest(m_def, m_session.Calibration()).m_arSamples;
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
        m_failure = outcome.m_kind;
        break;
    }
    return reply;
}

void CSequencerPlanGenerator::Pump()
{
    if (!m_fnDone)
        return;
    if (!m_reply) {
        if (m_session.Sequencer().IsBusy())
            return;
        const std::optional<Outcome> outcome = m_session.Host().TakeOutcome();
        if (!outcome)
            return;
        m_reply = ReplyOf(*outcome);
    } else {
        (void)m_session.Host().TakeOutcome(); // a refusal told to the host as well
    }
    const GeneratorReply reply = *std::exchange(m_reply, std::nullopt);
    std::exchange(m_fnDone, nullptr)(reply);
}
