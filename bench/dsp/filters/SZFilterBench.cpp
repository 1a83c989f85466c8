// Per-sample cost of the s-to-z filters that the circuit runs: the static family (orders 2, 3, 4)
// and the block-ramped family (orders 1, 3, 5), mono and stereo. The "per_sample" counter is the
// time per processed sample frame (a stereo frame counts once).

#include "filters/ModSZFilters.h"
#include "filters/SZFilters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr float rate = 96000.0f;

// Well-damped low-pass sections at a few kHz; den and num in ascending powers of s.
template <int N>
void makePolynomials (double cutoffHz, double* den, double* num)
{
    // Time constant of one pole at cutoffHz: 2000 Hz gives tau of about 79.6 microseconds.
    const double tau = 1.0 / (2.0 * M_PI * cutoffHz);
    std::vector<double> d { 1.0 };

    // Multiplies N first-order factors (1 + tau_i s) with tau_i = tau (1 + 0.1 i), so the poles
    // are real and slightly spread; for N = 2 the result is 1 + 2.1 tau s + 1.1 tau^2 s^2.
    for (int i = 0; i < N; ++i)
    {
        std::vector<double> next (d.size() + 1, 0.0);

        for (size_t j = 0; j < d.size(); ++j)
        {
            next[j] += d[j];
            // Each factor shifts the polynomial up one power of s: coefficient j adds to j
            // unchanged and, scaled by the factor's time constant, to j + 1.
            next[j + 1] += d[j] * tau * (1.0 + 0.1 * i);
        }

        d = next;
    }

    for (int i = 0; i <= N; ++i)
    {
        den[i] = d[(size_t) i];
        // den[0] is always 1, so num[0] = 1 keeps the DC gain at 1; each higher numerator
        // coefficient is a fifth of the denominator's.
        num[i] = (i == 0 ? 1.0 : 0.2 * d[(size_t) i]);
    }
}

std::vector<double> makeInput()
{
    std::vector<double> input (blockSize);

    for (int i = 0; i < blockSize; ++i)
        input[(size_t) i] = 0.5 * std::sin (0.05 * i);

    return input;
}

void reportPerSample (benchmark::State& state)
{
    // kInvert turns samples per second into seconds per sample, so smaller is better; only
    // blockSize is counted per iteration, so a stereo frame counts once.
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * blockSize,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Filter>
void staticMono (benchmark::State& state)
{
    Filter filter;
    filter.setSampleRate (rate);
    // Sized from the filter's order, which must be a compile-time constant because it is also the
    // template argument of makePolynomials.
    double den[Filter::order + 1], num[Filter::order + 1];
    makePolynomials<Filter::order> (2000.0, den, num);
    filter.setSCoefficients (den, num);
    auto block = makeInput();

    for (auto _ : state)
    {
        // The block is not reset between passes, so each pass runs on what the previous pass left
        // in it.
        for (auto& s : block)
            filter.processMono (&s);

        benchmark::DoNotOptimize (block.data());
    }

    reportPerSample (state);
}

template <typename Filter>
void staticStereo (benchmark::State& state)
{
    Filter filter;
    filter.setSampleRate (rate);
    double den[Filter::order + 1], num[Filter::order + 1];
    makePolynomials<Filter::order> (2000.0, den, num);
    filter.setSCoefficients (den, num);
    auto left = makeInput();
    auto right = makeInput();

    for (auto _ : state)
    {
        for (size_t i = 0; i < left.size(); ++i)
            filter.processStereo (&left[i], &right[i]);

        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }

    reportPerSample (state);
}

// Block-ramped: a ramp is always running (a new target every few blocks, set with the timer
// paused), so the figure includes the per-sample coefficient interpolation.
template <typename Filter, bool stereo>
void blockRamped (benchmark::State& state)
{
    Filter filter;
    filter.setSampleRate (rate); // ramp of 4096 samples = 8 blocks
    double denA[Filter::order + 1], numA[Filter::order + 1], denB[Filter::order + 1], numB[Filter::order + 1];
    makePolynomials<Filter::order> (2000.0, denA, numA);
    makePolynomials<Filter::order> (3000.0, denB, numB);
    filter.setSCoefficients (denA, numA);
    auto left = makeInput();
    auto right = makeInput();
    int blockCount = 0;

    for (auto _ : state)
    {
        // True on iterations 0, 8, 16 and so on, because blockCount is tested before it is
        // incremented.
        if (blockCount++ % 8 == 0)
        {
            // The coefficient change is kept out of the timing, so only the ramp and the
            // processing are measured.
            state.PauseTiming();
            // Computed after the increment: at the first change blockCount is 1 and 1/8 = 0, so B
            // (3000 Hz) is loaded; at the next, 9/8 = 1 gives A; then 17/8 = 2 gives B again.
            const bool useB = (blockCount / 8) % 2 == 0;
            filter.setSCoefficients (useB ? denB : denA, useB ? numB : numA);
            state.ResumeTiming();
        }

        // Called at the start of every block, after the new target when one was set this
        // iteration.
        filter.beginRamp();

        if constexpr (stereo)
        {
            for (size_t i = 0; i < left.size(); ++i)
                filter.processStereo (&left[i], &right[i]);
        }
        else
        {
            for (auto& s : left)
                filter.processMono (&s);
        }

        benchmark::DoNotOptimize (left.data());
        // right is passed in the mono case as well, where the loop leaves it untouched.
        benchmark::DoNotOptimize (right.data());
    }

    reportPerSample (state);
}
} // namespace

BENCHMARK_TEMPLATE (staticMono, SZBase2s);
BENCHMARK_TEMPLATE (staticMono, SZBase3s);
BENCHMARK_TEMPLATE (staticMono, SZBase4s);
BENCHMARK_TEMPLATE (staticStereo, SZBase2s);
BENCHMARK_TEMPLATE (staticStereo, SZBase3s);
BENCHMARK_TEMPLATE (staticStereo, SZBase4s);

BENCHMARK_TEMPLATE (blockRamped, ModSZBase1y, false);
BENCHMARK_TEMPLATE (blockRamped, ModSZBase3y, false);
BENCHMARK_TEMPLATE (blockRamped, ModSZBase5y, false);
BENCHMARK_TEMPLATE (blockRamped, ModSZBase1y, true);
BENCHMARK_TEMPLATE (blockRamped, ModSZBase3y, true);
BENCHMARK_TEMPLATE (blockRamped, ModSZBase5y, true);
