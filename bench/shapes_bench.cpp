// Times every named shape from its parameters to the series placed and the figures of what
// the synthesis plays (one synthesis and the transforms of each channel): the work of one
// `quarvexctl shape` or one change in the shape dialog. Each should stay well under 5 ms.
#include "shapes/shape_library.h"

#include <benchmark/benchmark.h>

namespace {

void BM_Shape(benchmark::State& state)
{
    const ShapeKind kind = kShapeKinds[static_cast<std::size_t>(state.range(0))];
    WaveformDefinition base;
    ResetDefinition(base);
    ShapeRequest request;
    request.m_kind = kind;
    request.m_arChannels = {chI1};
    request.m_fLevel = 30;
    request.m_arSpectrum = {{3, 20, 180}, {5, 10, 0}, {7, 5, -45}};
    state.SetLabel(ShapeKindName(kind));
    for (auto _ : state) {
        const ShapeResult result = BuildShape(base, request);
        benchmark::DoNotOptimize(result.m_series.m_arChannels.data());
        if (!result.Ok())
            state.SkipWithError(result.m_strError.c_str());
    }
}
BENCHMARK(BM_Shape)
    ->DenseRange(0, static_cast<int>(kShapeKinds.size()) - 1)
    ->Unit(benchmark::kMillisecond);

// All six phase channels at once: one synthesis, six placements and comparisons.
void BM_PhaseFiredOnSixChannels(benchmark::State& state)
{
    WaveformDefinition base;
    ResetDefinition(base);
    ShapeRequest request;
    request.m_kind = ShapeKind::PhaseFired;
    request.m_arChannels = {chV1, chV2, chV3, chI1, chI2, chI3};
    request.m_fLevel = 30;
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildShape(base, request).m_series.m_arChannels.data());
}
BENCHMARK(BM_PhaseFiredOnSixChannels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
