/*
 * Times the dry-path aligner on stereo 512-sample blocks at 48 kHz for oversampling indices 0 to
 * 3. The result is reported as seconds of audio per CPU second.
 */
#include "model/OversamplingAlignment.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// The dry-path aligner, stereo, 48 kHz, 512-sample blocks; "realtime" is seconds of audio per CPU second.
void alignerStereo (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr float sampleRate = 48000.0f;

    OversamplingAlignment aligner;
    aligner.setSampleRate (sampleRate);
    aligner.setOversamplingIndex ((int) state.range (0));
    // Cleared and updated after the rate and index are set, before the first block is processed.
    aligner.clear();
    aligner.update();

    std::vector<float> left (blockSize), right (blockSize);

    for (int i = 0; i < blockSize; ++i)
    {
        left[(size_t) i] = 0.5f * std::sin (0.1f * (float) i);
        right[(size_t) i] = 0.5f * std::cos (0.1f * (float) i);
    }

    for (auto _ : state)
    {
        aligner.processStereo (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    // kIsIterationInvariantRate multiplies 512/48000 s by the iteration count and divides by the
    // time, giving the real-time factor.
    state.counters["realtime"] = benchmark::Counter ((double) blockSize / (double) sampleRate,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (alignerStereo)->Arg (0)->Arg (1)->Arg (2)->Arg (3);
