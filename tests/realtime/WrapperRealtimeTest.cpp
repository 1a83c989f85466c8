// Parameter changes delivered through the built VST3 and LV2, loaded with JUCE's hosting classes as
// a host loads them. Both wrappers hand the plug-in the host's changes on the audio thread before
// they call processBlock: from the first block of a new audio thread on, the plug-in's own code
// adds no allocation and no blocking lock there.
//
// JUCE's hosting side and the wrappers allocate and lock a little in every process call, moving
// parameters or not, and JUCE notifies a parameter's listeners under that parameter's lock (one
// per delivered change, in every JUCE plug-in). Those are counted in a run with the parameters
// still and allowed for; everything above them would be ours.

#include "AllocationCounter.h"
#include "AudioThreads.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
const char* const parameterNames[] = { "onBypass", "inputVol", "gain", "low", "high", "presence", "level", "dryWet", "oversampling" };

struct Hosted
{
    PluginLoader loader;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::Array<juce::AudioProcessorParameter*> parameters; // in the plug-in's index order

    juce::AudioProcessorParameter* operator[] (const char* name) const
    {
        for (int i = 0; i < 9; ++i)
            if (juce::String (parameterNames[i]) == name)
                return parameters[i];
        return nullptr;
    }
};

std::unique_ptr<Hosted> load (const char* bundle, juce::String& error)
{
    auto hosted = std::make_unique<Hosted>();
    juce::PluginDescription description;

    if (! hosted->loader.describe (juce::File (bundle), description, error))
        return {};

    hosted->instance = hosted->loader.instantiate (description, 48000.0, 512, error);
    if (hosted->instance == nullptr)
        return {};

    for (const auto* name : parameterNames)
        for (auto* parameter : hosted->instance->getParameters())
            if (parameter->getName (64) == name)
                hosted->parameters.add (parameter);

    return hosted;
}

/** A block of a steady stereo tone, the same every time. */
void fillTone (juce::AudioBuffer<float>& buffer, int blockNumber)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            buffer.setSample (c, s, 0.3f * std::sin (0.031f * (float) (blockNumber * buffer.getNumSamples() + s) + (float) c));
}

struct Counts
{
    std::size_t allocations = 0, locks = 0;
};

/** On audio threads of a host's own: each block, every parameter moves to a random value (the
    host's automation, which the wrapper hands the plug-in inside the process call) unless they are
    to stay still, then the block, counted. */
Counts processArmed (Hosted& hosted, int numBlocks, unsigned seed, bool move = true)
{
    Counts counts;
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    runOnTwoAudioThreads (numBlocks, [&] (int block)
    {
        fillTone (buffer, block);

        // JUCE's hosting side takes a lock in setValue; the plug-in receives the values in the
        // process call below.
        if (move)
            for (auto* parameter : hosted.parameters)
                parameter->setValue (unit (random));

        AllocationCounter::Scope armed;
        hosted.instance->processBlock (buffer, midi);
        counts.allocations += AllocationCounter::allocations();
        counts.locks += AllocationCounter::locks();
    });

    return counts;
}

class WrapperRealtime : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P (WrapperRealtime, HostChangesOnTheAudioThreadNeitherAllocateNorLock)
{
    juce::String error;
    auto hosted = load (GetParam(), error);
    ASSERT_NE (hosted, nullptr) << error.toStdString();
    ASSERT_EQ (hosted->parameters.size(), 9);

    hosted->instance->prepareToPlay (48000.0, 512);

    // The counter sees into the plug-in: saving its state there allocates and takes locks.
    {
        juce::MemoryBlock state;
        AllocationCounter::Scope armed;
        hosted->instance->getStateInformation (state);
        EXPECT_GT (AllocationCounter::allocations(), 0u);
        EXPECT_GT (AllocationCounter::locks(), 0u);
    }

    // A first run warms up whatever the hosting side makes on its first blocks; each run after it
    // starts new audio threads, whose first blocks count.
    processArmed (*hosted, 4, 1);

    constexpr int blocks = 16;

    for (unsigned run = 0; run < 4; ++run)
    {
        const auto still = processArmed (*hosted, blocks, 10 + run, false);
        const auto moving = processArmed (*hosted, blocks, 10 + run);
        EXPECT_EQ (moving.allocations, still.allocations) << "run " << run;
        EXPECT_LE (moving.locks, still.locks + (std::size_t) (blocks * hosted->parameters.size())) << "run " << run;
    }

    hosted->instance->releaseResources();
}

/** The host says it renders offline (setNonRealtime before it prepares, as a DAW's export does):
    through either wrapper the processor hears it, and a factor change completes inside the audio
    calls without any timer. Switched on, at "1 x" and all dry, the output is then the input. */
TEST_P (WrapperRealtime, OfflineRenderingReachesThePlugIn)
{
    juce::String error;
    auto hosted = load (GetParam(), error);
    ASSERT_NE (hosted, nullptr) << error.toStdString();
    ASSERT_EQ (hosted->parameters.size(), 9);

    hosted->instance->setNonRealtime (true);
    hosted->instance->prepareToPlay (48000.0, 512);

    // The message thread is not run: nothing but the audio calls can restart the circuit.
    std::thread render ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 8; ++block)
        {
            fillTone (buffer, block);
            hosted->instance->processBlock (buffer, midi);
        }

        (*hosted)["oversampling"]->setValue (1.0f);
        (*hosted)["dryWet"]->setValue (0.0f);

        // 250 ms out, a restart, 250 ms in: about 48 blocks at 48 kHz.
        for (int block = 8; block < 70; ++block)
        {
            fillTone (buffer, block);
            hosted->instance->processBlock (buffer, midi);
        }

        (*hosted)["oversampling"]->setValue (0.0f);
        int equalBlocks = 0;

        for (int block = 70; block < 140; ++block)
        {
            fillTone (buffer, block);
            auto input = buffer;
            hosted->instance->processBlock (buffer, midi);

            if (block >= 130)
            {
                bool same = true;
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < 512; ++s)
                        same = same && buffer.getSample (c, s) == input.getSample (c, s);
                equalBlocks += same ? 1 : 0;
            }
        }

        EXPECT_EQ (equalBlocks, 10);
    });

    render.join();
    hosted->instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, WrapperRealtime, ::testing::Values (LOWGRINDER_VST3_BUNDLE, LOWGRINDER_LV2_BUNDLE),
                          [] (const ::testing::TestParamInfo<const char*>& testInfo)
                          { return juce::File (testInfo.param).getFileExtension().substring (1).toUpperCase().toStdString(); });
