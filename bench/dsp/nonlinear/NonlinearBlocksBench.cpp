/*
 * Times two nonlinear blocks per sample: the op-amp block prepared at 176.4 kHz, and the diode
 * table reader loaded with the diode transfer table. Each case copies a fixed 4096-sample sine
 * into a working buffer, runs the block over it in place one sample at a time, and reports items
 * processed and a time per sample.
 */
#include "nonlinear/Diode1TableReader.h"
#include "nonlinear/DiodeTransferTable.h"
#include "nonlinear/OpampNLBlock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockLength = 4096;

// A sine sweeping well past both clamps, so every path of the readers is taken.
std::vector<double> makeInput (double amplitude)
{
    std::vector<double> input (blockLength);

    for (int i = 0; i < blockLength; ++i)
        input[static_cast<std::size_t> (i)] = amplitude * std::sin (0.0123 * i);

    return input;
}

void reportPerSample (benchmark::State& state)
{
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations()) * blockLength);
    // Shown as a time per sample (e.g. "3.3ns").
    state.counters["per_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockLength,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void opampBlockPerSample (benchmark::State& state)
{
    OpampNLBlock block;
    block.setSampleRate (176400.0f);
    block.reset();
    block.update();

    const auto input = makeInput (12.0);
    std::vector<double> buffer (input.size());

    for (auto _ : state)
    {
        // Restored on each pass, so the block always sees the same input rather than its own
        // earlier output.
        buffer = input;

        for (auto& sample : buffer)
            block.processSampleMono (&sample);

        benchmark::DoNotOptimize (buffer.data());
        // Makes the compiler treat every write to memory as observed before the next copy
        // overwrites the buffer.
        benchmark::ClobberMemory();
    }

    reportPerSample (state);
}
BENCHMARK (opampBlockPerSample);

static void diodeReaderPerSample (benchmark::State& state)
{
    Diode1TableReader reader;
    reader.setTableRange (DiodeTransferTable::minInput, DiodeTransferTable::maxInput, DiodeTransferTable::numEntries);
    reader.setTable (DiodeTransferTable::entries);

    const auto input = makeInput (6.0);
    std::vector<double> buffer (input.size());

    for (auto _ : state)
    {
        buffer = input;

        for (auto& sample : buffer)
            reader.processMono (&sample);

        benchmark::DoNotOptimize (buffer.data());
        benchmark::ClobberMemory();
    }

    reportPerSample (state);
}
BENCHMARK (diodeReaderPerSample);
