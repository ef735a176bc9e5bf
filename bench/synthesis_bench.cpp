// Times a full recomputation of the sample block and both views, for a normal preset and for
// the inrush preset 7, beside the plain evaluation that calls sin() for every harmonic term,
// and prints how many times faster the synthesizer is; and the recomputation together with
// the measurement that follows it in the main window.
#include "measure/waveform_measurement.h"
#include "waveform/waveform_synthesizer.h"

#include "tests/waveform/reference_synthesis.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Counts points the way a view stores them, so the sink costs what a real one costs.
class CCountingSink : public CGraphPointSink
{
public:
    void ClearPoints() override { m_nPoints = 0; }
    void AddPoint(int, double value) override
    {
        ++m_nPoints;
        benchmark::DoNotOptimize(value);
    }
    void Redraw() override {}

private:
    long m_nPoints = 0;
};

// A busy definition: every channel with harmonics, phases and a calibration, odd angles.
void Prepare(WaveformDefinition& def, CalibrationTable& cal, int preset)
{
    def.m_nPreset = preset;
    def.m_fV12Angle = 121;
    def.m_fVI1Angle = -30;
    def.m_fTransientVI3Angle = 400;
    def.m_wSubcycleChannelMask = 0x11;
    for (int c = 0; c < kChannelCount; ++c) {
        for (int s = 0; s < kSlotCount; s += 3) {
            def.m_fNormalScale[c][s] = 40.0 / (s + 1);
            def.m_fNormalPhase[c][s] = 7.0 * s - 100;
            def.m_fTransientScale[c][s] = 30.0 / (s + 1);
            def.m_fTransientPhase[c][s] = -3.0 * s;
            cal.m_fAmplitude[c][s] = 1.0 + 0.001 * s;
            cal.m_fPhase[c][s] = 0.5 * c;
        }
        cal.m_nOffset[c] = 10 * c - 40;
    }
}

// The busy definition under the benchmark's preset, with the views it is drawn into.
struct BusyInput
{
    explicit BusyInput(const benchmark::State& state)
    {
        Prepare(m_def, m_cal, static_cast<int>(state.range(0)));
    }

    WaveformDefinition m_def;
    CalibrationTable m_cal;
    const ChannelShowFlags m_show;
    CCountingSink m_normal;
    CCountingSink m_transient;
};

void Synthesizer(benchmark::State& state)
{
    BusyInput in(state);
    CWaveformSynthesizer synth;
    for (auto _ : state) {
        synth.RecomputeWaveforms(in.m_def, in.m_cal, in.m_show, in.m_normal, in.m_transient);
        benchmark::DoNotOptimize(synth.Block().Word(0));
    }
}

void PlainEvaluation(benchmark::State& state)
{
    BusyInput in(state);
    CReferenceSynthesis reference(in.m_def, in.m_cal);
    for (auto _ : state) {
        reference.Recompute(in.m_show, in.m_normal, in.m_transient);
        benchmark::DoNotOptimize(reference.m_arWords[0]);
    }
}

// What the main window does on each keystroke: its own recomputation for the graphs, then the
// measurement (a second synthesis of all eight channels and the readings of every cycle).
void RecomputeAndMeasure(benchmark::State& state)
{
    BusyInput in(state);
    CWaveformSynthesizer synth;
    CWaveformMeter meter;
    for (auto _ : state) {
        synth.RecomputeWaveforms(in.m_def, in.m_cal, in.m_show, in.m_normal, in.m_transient);
        const WaveformMeasurement measurement = meter.Measure(in.m_def, in.m_cal);
        benchmark::DoNotOptimize(measurement.m_arCycles.back().m_fTotalPower);
    }
}

BENCHMARK(Synthesizer)->ArgName("preset")->Arg(2)->Arg(7)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainEvaluation)->ArgName("preset")->Arg(2)->Arg(7)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecomputeAndMeasure)->ArgName("preset")->Arg(7)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then the speed-up of each preset from the CPU times just measured.
class CRatioReporter : public benchmark::ConsoleReporter
{
public:
    CRatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                m_arTimes[run.run_name.str()] = run.GetAdjustedCPUTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* preset : {"2", "7"}) {
            const std::string suffix = std::string("/preset:") + preset;
            const auto fast = m_arTimes.find("Synthesizer" + suffix);
            const auto plain = m_arTimes.find("PlainEvaluation" + suffix);
            if (fast != m_arTimes.end() && plain != m_arTimes.end() && fast->second > 0)
                std::printf("preset %s: synthesizer %.1fx faster than the plain evaluation\n",
                            preset, plain->second / fast->second);
        }
    }

private:
    std::map<std::string, double> m_arTimes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
