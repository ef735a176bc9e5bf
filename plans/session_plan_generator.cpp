/*
 * Maps each plan-generator request onto one sequencer action of the session and keeps the
 * request's done function. The outcome the host stores through OnOperationEnded is turned into a
 * GeneratorReply by Pump once the session is idle. Each new request clears any outcome left from
 * the one before, and the destructor restores the "Verify after write" setting read at
 * construction.
 */
#include "plans/session_plan_generator.h"

#include "device/transfer_request.h"

#include <utility>

CSessionPlanGenerator::CSessionPlanGenerator(CGeneratorSession& session)
    : m_session(session), m_bVerifyBefore(session.Sequencer().VerifyAfterWrite())
{
}

CSessionPlanGenerator::~CSessionPlanGenerator()
{
    m_session.Sequencer().SetVerifyAfterWrite(m_bVerifyBefore);
}

void CSessionPlanGenerator::Begin(bool bStarted, DoneFn fnDone)
{
    m_fnDone = std::move(fnDone);
    // A started action, or a refused one whose outcome has already arrived, is left for Pump to
    // answer.
    if (bStarted || m_outcome)
        return;
    // Refused without an outcome: another action holds the session.
    Outcome busy;
    busy.m_kind = OutcomeKind::requestFailed;
    busy.m_strText = "the generator is busy";
    m_outcome = busy;
}

void CSessionPlanGenerator::WritePreset(const WaveformDefinition& def, bool bVerify, DoneFn fnDone)
{
    m_outcome.reset();
    m_session.Sequencer().SetVerifyAfterWrite(bVerify);
    m_bWrite = true;
    m_def = def;
    Begin(m_session.Sequencer().StartWriteWaveforms(def), std::move(fnDone));
}

void CSessionPlanGenerator::SelectPreset(int nPreset, DoneFn fnDone)
{
    m_outcome.reset();
    m_bWrite = false;
    Begin(m_session.Sequencer().StartSelectOnly(nPreset), std::move(fnDone));
}

void CSessionPlanGenerator::SetFrequency(double fFrequency, DoneFn fnDone)
{
    m_outcome.reset();
    m_bWrite = false;
    Begin(m_session.Sequencer().StartSetFrequency(fFrequency), std::move(fnDone));
}

void CSessionPlanGenerator::Trigger(const WaveformDefinition& def, DoneFn fnDone)
{
    m_outcome.reset();
    m_bWrite = false;
    Begin(m_session.Sequencer().StartTrigger(def), std::move(fnDone));
}

// Dropping the function and the outcome first means the cancelled request never replies to the
// runner.
void CSessionPlanGenerator::Cancel()
{
    m_fnDone = nullptr;
    m_outcome.reset();
    m_session.Cancel();
}

const CalibrationTable& CSessionPlanGenerator::Calibration() const
{
    return m_session.Calibration().Table();
}

// Verification counts only for a write, whose reported samples are rebuilt from the definition and
// the calibration. A differing read-back stays ok but lists each differing key, and any kind not
// named here fails.
GeneratorReply CSessionPlanGenerator::ReplyOf(const Outcome& outcome) const
{
    GeneratorReply reply{true, outcome.m_strText, false, std::nullopt};
    switch (outcome.m_kind) {
    case OutcomeKind::verified:
        reply.m_bVerified = m_bWrite;
        // Verified means the sample words read back are, word for word, those written.
        if (m_bWrite)
            reply.m_arSamples = MakePresetWriteRequest(m_def, Calibration()).m_arSamples;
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

void CSessionPlanGenerator::Pump()
{
    // Waits for a function to call, an outcome and an idle session; both are taken out before the
    // call, so the function can start the next request.
    if (!m_fnDone || !m_outcome || m_session.IsBusy())
        return;
    const GeneratorReply reply = ReplyOf(*std::exchange(m_outcome, std::nullopt));
    std::exchange(m_fnDone, nullptr)(reply);
}
