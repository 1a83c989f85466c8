/*
 * Measures the amp-stage chain's per-block cost with Google Benchmark. makeChain builds one chain
 * at the 48 kHz host rate, with the diode table, fixed knob settings and the oversampling index
 * given as the argument. The mono and stereo cases feed it 512-sample slices of a decaying sine,
 * cycling through a 16-block source, and each case reports seconds of audio per CPU second through
 * reportRealTime.
 */
#include "nonlinear/DiodeTransferTable.h"
#include "circuit/DrovakLateAllStages.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

// The amp-stage chain's cost at a 48 kHz host in 512-sample blocks, per oversampling factor, mono
// and stereo. "realtime" is seconds of audio processed per CPU second (higher is better).

namespace
{
constexpr float hostRate = 48000.0f;
constexpr int blockSize = 512;

std::unique_ptr<DrovakLateAllStages> makeChain (int index)
{
    auto chain = std::make_unique<DrovakLateAllStages>();
    chain->setSampleRate (hostRate);
    // The range and entry count go in before the entries, the same order the diode reader bench
    // uses.
    chain->setDiodeTableRange (DiodeTransferTable::minInput, DiodeTransferTable::maxInput, DiodeTransferTable::numEntries);
    chain->setDiodeTable (DiodeTransferTable::entries);
    chain->setGain (0.6f);
    chain->setLow (0.5f);
    chain->setHigh (0.5f);
    chain->setPresence (0.5f);
    chain->setVolume (0.5f);
    chain->setOversamplingIndex (index);
    // Called after the index is set and before any block is processed.
    chain->applyOversampling();
    return chain;
}

std::vector<float> guitarLikeSignal (int length, double frequency)
{
    std::vector<float> x ((size_t) length);

    // Each sample is a 0.3-amplitude sine under an envelope that falls to e^-2 (about 0.135) at
    // the last sample; at 110 Hz and 48 kHz one period is about 436 samples.
    for (int n = 0; n < length; ++n)
        x[(size_t) n] = (float) (0.3 * std::sin (2.0 * 3.141592653589793 * frequency * n / hostRate)
                                 * std::exp (-2.0 * n / (double) length));

    return x;
}

void reportRealTime (benchmark::State& state)
{
    // Iterations times 512 samples over 48000 Hz: 1000 iterations are 10.67 s of audio, and
    // kIsRate divides that by the measured time.
    const double audioSeconds = (double) state.iterations() * blockSize / hostRate;
    state.counters["realtime"] = benchmark::Counter (audioSeconds, benchmark::Counter::kIsRate);
}

void chainMono (benchmark::State& state)
{
    auto chain = makeChain ((int) state.range (0));
    const auto source = guitarLikeSignal (blockSize * 16, 110.0);
    std::vector<float> block (blockSize);
    size_t position = 0;

    for (auto _ : state)
    {
        // The block is refilled from the source on each iteration, so anything the chain writes
        // into it never becomes the next input; position is always a multiple of 512 below 8192,
        // so the slice stays inside the source.
        std::copy (source.begin() + (long) position, source.begin() + (long) position + blockSize, block.begin());
        chain->processMono (block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
        // After 16 blocks the position wraps to 0: (7680 + 512) % 8192 = 0.
        position = (position + blockSize) % source.size();
    }

    reportRealTime (state);
}

void chainStereo (benchmark::State& state)
{
    auto chain = makeChain ((int) state.range (0));
    const auto sourceLeft = guitarLikeSignal (blockSize * 16, 110.0);
    // A different frequency on the right, so the two channels carry different signals.
    const auto sourceRight = guitarLikeSignal (blockSize * 16, 164.8);
    std::vector<float> left (blockSize), right (blockSize);
    size_t position = 0;

    for (auto _ : state)
    {
        std::copy (sourceLeft.begin() + (long) position, sourceLeft.begin() + (long) position + blockSize, left.begin());
        std::copy (sourceRight.begin() + (long) position, sourceRight.begin() + (long) position + blockSize, right.begin());
        chain->processStereo (left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        // Both sources have the same length, so one position serves both channels.
        position = (position + blockSize) % sourceLeft.size();
    }

    reportRealTime (state);
}
} // namespace

// Argument: the oversampling index (0 = x1, 1 = x2, 2 = x4, 3 = x8).
BENCHMARK (chainMono)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
BENCHMARK (chainStereo)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
