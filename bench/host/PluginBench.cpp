// The whole plug-in as a host runs it: the built VST3 loaded through our host's loader, stereo,
// 48 kHz, 512-sample blocks, at each oversampling factor; beside it the circuit model alone, in
// process, so the wrapper's overhead is visible. "audio_s_per_s" is the real-time factor: seconds
// of audio processed per second of CPU time.

#include "PluginLoader.h"
#include "HostCommands.h"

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
    for (int i = 0; i < 20; ++i)
    {
        instance->processBlock (buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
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
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
