#include "device/preset_write_chain.h"

#include "device/block_buffer.h"
#include "device/operation_texts.h"
#include "device/preset_read_back.h"
#include "device/sample_compare.h"
#include "device/transfer_request.h"

#include <algorithm>

CPresetWriteChain::CPresetWriteChain(CTransferEngine& engine, CGeneratorCalibration& calibration)
    : m_engine(engine), m_calibration(calibration)
{
}

void CPresetWriteChain::Start(const WaveformDefinition& def, const Texts& texts, bool bVerify,
                              EndedFn fnEnded)
{
    m_def = def;
    m_texts = texts;
    m_bVerify = bVerify;
    m_bCrcError = false;
    m_fnEnded = std::move(fnEnded);
    m_pWritten.reset();
    if (m_calibration.IsKnown()) {
        WritePreset(m_calibration.Table());
        return;
    }
    m_engine.Read(MakeCalibrationReadRequest(m_calibration.Table()),
                  m_texts.m_strReadingCalibration, [this](const Outcome& outcome) {
                      if (!Succeeded(outcome)) {
                          End(outcome);
                          return;
                      }
                      m_bCrcError = outcome.m_kind == OutcomeKind::crcError;
                      m_calibration.TakeRead(outcome.m_pRead->m_cal);
                      WritePreset(m_calibration.Table());
                  });
}

// What is stored is worked out here, once, with the generator's calibration.
void CPresetWriteChain::WritePreset(const CalibrationTable& cal)
{
    m_pWritten = std::make_shared<const PresetWriteRequest>(MakePresetWriteRequest(m_def, cal));
    m_engine.WritePreset(m_pWritten, m_texts.m_strSending,
                         [this](const Outcome& outcome) { OnWritten(outcome); });
}

void CPresetWriteChain::OnWritten(const Outcome& outcome)
{
    if (!Succeeded(outcome) || !m_bVerify) {
        End(outcome);
        return;
    }
    m_engine.Read(MakeReadBackRequest(*m_pWritten, m_def), m_texts.m_strVerifying,
                  [this](const Outcome& readBack) { OnReadBack(readBack); });
}

// What the preset gave back against what the block just sent holds, and the sample pages read
// against the samples sent. A read-back that failed its CRC twice has been told ("CRC Error")
// and verifies nothing; the fields that differ are listed either way.
void CPresetWriteChain::OnReadBack(const Outcome& outcome)
{
    if (!Succeeded(outcome)) {
        End(outcome);
        return;
    }
    const ReadResult& read = *outcome.m_pRead;
    auto pSent = std::make_unique<BlockBuffer>();
    FillAbsent(*pSent);
    std::copy_n(m_pWritten->m_arBlockPages.begin(),
                std::min(m_pWritten->m_arBlockPages.size(), pSent->size()), pSent->begin());
    const WaveformDefinition defWritten = DecodedFrom(*pSent, m_def);
    std::vector<FieldDifference> differences =
        CompareDefinitions(defWritten, read.m_def, m_def.m_nPreset);
    for (FieldDifference& difference : SampleDifferenceFields(
             CompareSamples(m_pWritten->m_arSamples, read.m_arSamples), m_def.m_nPreset))
        differences.push_back(std::move(difference));
    Outcome verdict{OutcomeKind::verified, OperationTexts::kDoneVerified};
    if (!differences.empty())
        verdict = {OutcomeKind::readBackDiffers, OperationTexts::kDoneDiffers, nullptr,
                   std::move(differences)};
    else if (read.m_bCrcFailed)
        verdict = {OutcomeKind::notVerified, OperationTexts::kDoneNotVerified};
    End(verdict);
}

void CPresetWriteChain::End(const Outcome& outcome)
{
    Outcome ended = outcome;
    if (ended.m_kind == OutcomeKind::done && m_bCrcError)
        ended = {OutcomeKind::crcError, OperationTexts::kCrcError, outcome.m_pRead, {}};
    const EndedFn fnEnded = std::move(m_fnEnded);
    m_fnEnded = nullptr;
    if (fnEnded)
        fnEnded(ended);
}
