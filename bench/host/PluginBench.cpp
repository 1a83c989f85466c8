// The whole plug-in as a host runs it: the built VST3 loaded through our host's loader, stereo,
// 48 kHz, 512-sample blocks, at each oversampling factor; beside it the circuit model alone, in
// process, so the wrapper's overhead is visible. "audio_s_per_s" is the real-time factor: seconds
// of audio processed per second of CPU time.

#include "model/DrovakLateLowgrind.h"
#include "HostCommands.h"
#include "PluginLoader.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> makeNoise()
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::mt19937 random (5);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, noise (random));
    return buffer;
}

void setRealTimeFactor (benchmark::State& state)
{
    state.counters["audio_s_per_s"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                          benchmark::Counter::kIsRate);
}

void hostedPlugin (benchmark::State& state)
{
    PluginLoader loader;
    juce::PluginDescription description;
    juce::String error;

    if (! loader.describe (juce::File (LOWGRINDER_BUILT_VST3), description, error))
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    auto instance = loader.instantiate (description, sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);
    if (auto* oversampling = findParameter (*instance, "oversampling"))
        oversampling->setValueNotifyingHost ((float) state.range (0) / 3.0f);

    // Let the factor change take effect (the plug-in restarts its circuit on the message thread).
    const auto noise = makeNoise();
    auto buffer = noise;
    juce::MidiBuffer midi;
    // (a fade-out of about a quarter second, the restart on the next tick, then a fade-in)
    for (int i = 0; i < 100; ++i)
    {
        instance->processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        instance->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    setRealTimeFactor (state);
}
BENCHMARK (hostedPlugin)->ArgName ("factorIndex")->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);

/** The circuit model alone, in this process, at the plug-in's default settings. */
void modelInProcess (benchmark::State& state)
{
    DrovakLateLowgrind model;
    model.setSampleRate ((float) sampleRate);
    model.setBlockSize (blockSize, true);
    model.reset();

    for (int index = 0; index < model.getNumParameters(); ++index)
        model.setParameter (index, model.getParameterDefault (index));
    model.setParameter (8, (float) state.range (0) / 3.0f);
    model.initialise();

    const auto noise = makeNoise();
    auto buffer = noise;

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        model.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    setRealTimeFactor (state);
}
BENCHMARK (modelInProcess)->ArgName ("factorIndex")->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
