/*
 * Checks that the processor's processBlock neither allocates nor takes a blocking lock once
 * prepared, using the allocation counter. processArmed runs blocks on two alternating audio
 * threads, arming the counter afresh per block around optional parameter moves and processBlock,
 * and sums each block's counts. One test proves the counter sees a new[] and a std::mutex lock.
 * Another covers mono and stereo and, if present, each oversampling factor, with still and moving
 * parameters. A third runs 256-sample blocks after preparing for 1024.
 */
#include "AllocationCounter.h"
#include "AudioThreads.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using ProcessorTestSupport::makeProcessor;

// Uniform noise in [-0.5, 0.5) on every channel and sample.
void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& random)
{
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, noise (random));
}

// Linear search by name (truncated to 64 characters); null when absent, which the steady-state
// test uses to skip the factor loop.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

struct Counts
{
    std::size_t allocations = 0, locks = 0;
};

/** Runs blocks with the counter armed around processBlock, on audio threads of their own (not the
    message thread). When parameters move, they move on the block's thread just before it, the way
    the formats deliver automation: the parameter's new value, then our listener's road. */
Counts processArmed (TonvaleLowgrinderAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int numBlocks,
                     std::mt19937& random, bool moveParameters)
{
    // Shared by both threads without atomics: the runner hands blocks over strictly in turn with
    // acquire/release, so each += sees the previous one.
    Counts counts;
    juce::MidiBuffer midi;
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    runOnTwoAudioThreads (numBlocks, [&] (int)
    {
        // Filled before arming, so the noise generation is outside the count.
        fillNoise (buffer, random);
        // Each block's Scope zeroes the counters, so the reads below give this block alone, and
        // they are added before the scope disarms.
        AllocationCounter::Scope armed;

        if (moveParameters)
            for (auto* parameter : processor.getParameters())
            {
                const auto value = unit (random);
                parameter->setValue (value);
                // setValue alone does not notify listeners, so the listener callback is called by
                // hand on this same thread, as a format would.
                processor.parameterValueChanged (parameter->getParameterIndex(), value);
            }

        processor.processBlock (buffer, midi);
        counts.allocations += AllocationCounter::allocations();
        counts.locks += AllocationCounter::locks();
    });

    return counts;
}
} // namespace

TEST (RealtimeSafety, TheCounterSeesAllocationsAndLocks)
{
    // Volatile and static so that the compiler cannot know the size and fold the allocation away.
    static volatile std::size_t size = 16;
    AllocationCounter::arm();
    auto* p = new int[size];
    asm volatile ("" : : "r"(p) : "memory"); // keep the compiler from eliding the allocation
    delete[] p;
    std::mutex mutex;
    // std::mutex::lock goes through pthread_mutex_lock here, so this exercises the lock counter.
    mutex.lock();
    mutex.unlock();
    AllocationCounter::disarm();
    // At least one of each; exact totals are not asserted.
    EXPECT_GE (AllocationCounter::allocations(), 1u);
    EXPECT_GE (AllocationCounter::locks(), 1u);
}

TEST (RealtimeSafety, SteadyStateBlocksNeitherAllocateNorLock)
{
    // A fixed seed makes the noise and parameter values repeat from run to run.
    std::mt19937 random (1234);

    for (const int channels : { 1, 2 })
    {
        auto processor = makeProcessor();
        // One channel gives the mono set, two the stereo set.
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        ASSERT_TRUE (processor->setBusesLayout (layout));

        // Prepared for 1024 samples and processed in 1024-sample buffers, so no block exceeds the
        // prepared size.
        processor->prepareToPlay (48000.0, 1024);
        juce::AudioBuffer<float> buffer (channels, 1024);

        auto* oversampling = findParameter (*processor, "oversampling");
        // Four factor indices, 0 to 3, when the parameter exists; otherwise one pass with no
        // factor change.
        const int factors = oversampling != nullptr ? 4 : 1;

        for (int factor = 0; factor < factors; ++factor)
        {
            if (oversampling != nullptr)
            {
                // Index i maps to i/3: 0, 0.333, 0.667 and 1.
                oversampling->setValueNotifyingHost ((float) factor / 3.0f);
                // Let a factor change run its course, as the message thread would.
                for (int i = 0; i < 20; ++i)
                {
                    // Counts from these 20 rounds of 4 blocks are discarded; they only let the
                    // change settle between timer calls.
                    processArmed (*processor, buffer, 4, random, false);
                    processor->drive.timerCallback(); // the model's restart, as its timer would run it
                }
            }

            const auto still = processArmed (*processor, buffer, 16, random, false);
            EXPECT_EQ (still.allocations, 0u) << "channels " << channels << ", factor index " << factor;
            EXPECT_EQ (still.locks, 0u) << "channels " << channels << ", factor index " << factor;

            const auto moving = processArmed (*processor, buffer, 16, random, true);
            EXPECT_EQ (moving.allocations, 0u) << "moving parameters, channels " << channels << ", factor index " << factor;
            EXPECT_EQ (moving.locks, 0u) << "moving parameters, channels " << channels << ", factor index " << factor;

            // What the audio thread handed over reaches the model from the worker.
            EXPECT_TRUE (processor->waitForHandedOverChanges());
            // Parameter 2 as the model holds it must match the plug-in parameter's value left by
            // the last moving block.
            EXPECT_EQ (processor->drive.getParameter (2), processor->getParameters()[2]->getValue());
        }
    }
}

TEST (RealtimeSafety, OnlyALargerBlockThanEverBeforeMayAllocate)
{
    std::mt19937 random (99);
    auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 1024);

    juce::AudioBuffer<float> small (2, 256);
    // Blocks of 256 after preparing for 1024 must not allocate; locks are not checked here.
    const auto counts = processArmed (*processor, small, 8, random, false);
    EXPECT_EQ (counts.allocations, 0u);
}
