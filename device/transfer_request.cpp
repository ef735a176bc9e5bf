#include "device/transfer_request.h"

#include "device/block_buffer.h"
#include "device/outcome.h"
#include "device/preset_block.h"
#include "device/register_map.h"
#include "waveform/graph_point_sink.h"
#include "waveform/sample_block.h"
#include "waveform/waveform_synthesizer.h"

#include <algorithm>
#include <memory>

namespace {

// The write needs the samples only, not the points of the graph views.
class CNoGraph : public CGraphPointSink
{
public:
    void ClearPoints() override {}
    void AddPoint(int, double) override {}
    void Redraw() override {}
};

int WholePages(int nWords)
{
    return (nWords + kPageWords - 1) / kPageWords;
}

} // namespace

PresetWriteRequest MakePresetWriteRequest(const WaveformDefinition& def,
                                          const CalibrationTable& cal)
{
    // Large (a sine table and the whole block): kept off the stack.
    auto pSynthesizer = std::make_unique<CWaveformSynthesizer>();
    CNoGraph normal;
    CNoGraph transient;
    pSynthesizer->RecomputeWaveforms(def, cal, ChannelShowFlags(), normal, transient);

    PresetWriteRequest request;
    request.m_nPreset = def.m_nPreset;
    request.m_nArea = PresetArea(def.m_nPreset);
    request.m_nSamplePages = SamplePageCount(def.m_nPreset);
    request.m_wFrequency = FrequencyRegisterValue(def.m_fFrequency);
    const SampleBlock& samples = pSynthesizer->Block();
    const std::size_t nSampleWords = std::min(SentWordCount(def.m_nPreset), samples.Words().size());
    request.m_arSamples.assign(samples.Words().begin(), samples.Words().begin() + nSampleWords);

    auto pBlock = std::make_unique<BlockBuffer>();
    const int nBlockPages = WholePages(EncodePresetBlock(def, *pBlock));
    request.m_arBlockPages.assign(pBlock->begin(), pBlock->begin() + nBlockPages * kPageWords);
    return request;
}

ReadRequest MakePresetReadRequest(const WaveformDefinition& def)
{
    ReadRequest request;
    request.m_target = ReadTarget::preset;
    request.m_nPreset = def.m_nPreset;
    request.m_defBase = def;
    return request;
}

ReadRequest MakeReadBackRequest(const PresetWriteRequest& written, const WaveformDefinition& def)
{
    ReadRequest request = MakePresetReadRequest(def);
    request.m_target = ReadTarget::presetReadBack;
    request.m_nPreset = written.m_nPreset;
    return request;
}

ReadRequest MakeSampleReadRequest(int nPreset)
{
    ReadRequest request;
    request.m_target = ReadTarget::samples;
    request.m_nPreset = nPreset;
    return request;
}

ReadRequest MakeCalibrationReadRequest(const CalibrationTable& cal)
{
    ReadRequest request;
    request.m_target = ReadTarget::calibration;
    request.m_calBase = cal;
    return request;
}

ReadRequest MakeSelectedPresetReadRequest()
{
    ReadRequest request;
    request.m_target = ReadTarget::selectedPreset;
    return request;
}

TakenIn TakeInto(const Outcome& outcome, WaveformDefinition& def, CalibrationTable& cal)
{
    TakenIn taken;
    if (outcome.m_pCalibration) {
        cal = *outcome.m_pCalibration;
        taken.m_bCalibration = true;
    }
    if (!outcome.m_pRead)
        return taken;
    switch (outcome.m_pRead->m_target) {
    case ReadTarget::preset:
        def = outcome.m_pRead->m_def;
        taken.m_bDefinition = true;
        break;
    case ReadTarget::selectedPreset:
        def.m_nPreset = outcome.m_pRead->m_nPreset;
        taken.m_bDefinition = true;
        break;
    default:
        break;
    }
    return taken;
}
