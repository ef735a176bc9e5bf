// The fit of a 10 s record sampled at 10 kHz on 8 channels (goal: under 0.5 s), from the
// recording in memory and from the bytes of a BINARY COMTRADE record (reading included).
#include "recordings/comtrade_reader.h"
#include "recordings/recording_fit.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace {

constexpr double kRate = 10000.0;
constexpr int kSamples = 100000; // 10 s
constexpr int kChannels = 8;
constexpr double kLine = 50.0;

double Value(int channel, int n)
{
    const double angle =
        2 * std::numbers::pi * kLine * n / kRate - channel * 2 * std::numbers::pi / 3;
    return 100.0 *
           (std::sin(angle) + 0.1 * std::sin(5 * angle) + 0.03 * std::sin(11 * angle + 0.4));
}

Recording MakeRecording()
{
    Recording rec;
    for (int n = 0; n < kSamples; ++n)
        rec.m_fTimes.push_back(n / kRate);
    for (int c = 0; c < kChannels; ++c) {
        RecordedChannel channel;
        channel.m_strName = "CH" + std::to_string(c + 1);
        for (int n = 0; n < kSamples; ++n)
            channel.m_fValues.push_back(Value(c, n));
        rec.m_channels.push_back(channel);
    }
    return rec;
}

std::pair<std::string, std::string> MakeBinaryComtrade()
{
    std::string cfg = "Bench,Quarvex,2013\r\n9,8A,1D\r\n";
    for (int c = 0; c < kChannels; ++c)
        cfg += std::to_string(c + 1) + ",CH" + std::to_string(c + 1) +
               ",,,V,0.01,0,0,-32767,32767,1,1,P\r\n";
    cfg += "1,Trip,,,0\r\n50\r\n1\r\n10000,100000\r\n17/12/2026,10:00:00.000000\r\n"
           "17/12/2026,10:00:00.000000\r\nBINARY\r\n1\r\n";
    std::string dat;
    auto append = [&dat](std::uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b)
            dat += static_cast<char>((value >> (8 * b)) & 0xFF);
    };
    for (int n = 0; n < kSamples; ++n) {
        append(static_cast<std::uint32_t>(n + 1), 4);
        append(static_cast<std::uint32_t>(n * 100), 4);
        for (int c = 0; c < kChannels; ++c)
            append(static_cast<std::uint16_t>(
                       static_cast<std::int16_t>(std::lround(Value(c, n) / 0.01))),
                   2);
        append(0, 2);
    }
    return {cfg, dat};
}

RecordingFitParameters EightChannels()
{
    RecordingFitParameters params;
    for (int c = 0; c < kChannels; ++c)
        params.m_mappings.push_back({"CH" + std::to_string(c + 1), c});
    params.m_nFirstCycle = 100;
    params.m_nCycleCount = 10;
    return params;
}

void BM_FitRecording(benchmark::State& state)
{
    const Recording rec = MakeRecording();
    const RecordingFitParameters params = EightChannels();
    for (auto _ : state) {
        RecordingFitResult result = FitRecording(rec, params);
        if (!result.Ok())
            state.SkipWithError(result.m_strProblem.c_str());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_FitRecording)->Unit(benchmark::kMillisecond);

void BM_ReadAndFitBinaryComtrade(benchmark::State& state)
{
    const auto [cfg, dat] = MakeBinaryComtrade();
    const RecordingFitParameters params = EightChannels();
    for (auto _ : state) {
        const RecordingRead read = ParseComtrade(cfg, "bench.cfg", dat, "bench.dat");
        if (!read.Ok()) {
            state.SkipWithError(read.m_problem.Describe().c_str());
            break;
        }
        RecordingFitResult result = FitRecording(*read.m_recording, params);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ReadAndFitBinaryComtrade)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
