#include "model/DrovakLateLowgrind.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
/** The whole effect (input volume, meter, circuit, aligner, mix), stereo, 48 kHz, 512-sample blocks,
    at the factor index given as the argument; "realtime" is seconds of audio per CPU second. */
void wholeModelStereo (benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr float sampleRate = 48000.0f;

    juce::MessageManager::getInstance(); // the model is a timer and a broadcaster

    DrovakLateLowgrind model;
    model.setSampleRate (sampleRate);
    model.setBlockSize (blockSize, true);
    model.reset();

    const float values[] = { 1.0f, 0.5f, 0.672f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, (float) state.range (0) / 3.0f };

    for (int i = 0; i < 9; ++i)
        model.setParameter (i, values[i]);

    model.initialise();

    std::vector<float> sourceLeft (blockSize), sourceRight (blockSize), left (blockSize), right (blockSize);

    for (int i = 0; i < blockSize; ++i)
    {
        sourceLeft[(size_t) i] = 0.5f * std::sin (0.0287f * (float) i);
        sourceRight[(size_t) i] = 0.5f * std::sin (0.0431f * (float) i);
    }

    for (auto _ : state)
    {
        left = sourceLeft;
        right = sourceRight;
        model.processStereo (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    state.counters["realtime"] = benchmark::Counter ((double) blockSize / (double) sampleRate,
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK (wholeModelStereo)->ArgName ("factorIndex")->DenseRange (0, 3);
