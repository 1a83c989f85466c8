#include "ProcessorTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using ProcessorTestSupport::makeProcessor;

/** A clock the test moves by hand, so the pace of the blocks is exactly what each case says. */
double fakeMilliseconds = 0.0;

double fakeClock() noexcept
{
    return fakeMilliseconds;
}

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** Values of a program unlike the defaults, the factor included. */
const float otherValues[] = { 1.0f, 0.6f, 0.9f, 0.2f, 0.7f, 0.5f, 0.7f, 0.8f, 2.0f / 3.0f };

void fillBlock (juce::AudioBuffer<float>& buffer, int blockNumber)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            buffer.setSample (c, s, 0.3f * std::sin (0.013f * (float) (blockNumber * blockSize + s) + 0.5f * (float) c));
}

struct WholeLoad
{
    const char* what;
    /** Made ready before the processor is prepared. */
    std::function<void (TonvaleLowgrinderAudioProcessor&)> setUp;
    std::function<void (TonvaleLowgrinderAudioProcessor&)> load;
};

std::vector<WholeLoad> wholeLoads()
{
    return {
        { "A/B page switch",
          [] (auto& p)
          {
              for (int index = 0; index < 9; ++index)
                  p.programs.setValue (0, 1, index, otherValues[index]);
          },
          [] (auto& p) { p.setActiveChannel (1); } },
        { "program change",
          [] (auto& p)
          {
              for (int index = 0; index < 9; ++index)
                  p.programs.setValue (3, 0, index, otherValues[index]);
          },
          [] (auto& p) { p.setCurrentProgram (3); } },
        { "state restore",
          [] (auto&) {},
          [] (auto& p)
          {
              auto source = makeProcessor();

              for (int index = 0; index < 9; ++index)
                  source->programs.setValue (5, 0, index, otherValues[index]);

              source->setCurrentProgram (5);
              juce::MemoryBlock state;
              source->getStateInformation (state);
              p.setStateInformation (state.getData(), (int) state.getSize());
          } },
    };
}
} // namespace

/** A whole load (page switch, program change, state restore) is heard from the first block after
    it, exactly as a new instance prepared with the loaded values plays, whether the blocks come at
    real-time pace (the loading thread pushes the values into the model) or far faster without the
    host saying so (the block itself puts the program in place: a push on the loading thread would
    leave the blocks silent for as long as it runs on the clock, seconds of audio there). */
TEST (WholeLoadPace, AWholeLoadIsHeardFromTheNextBlockAtAnyPace)
{
    for (const auto& load : wholeLoads())
    {
        for (const bool fast : { false, true })
        {
            SCOPED_TRACE (::testing::Message() << load.what << (fast ? ", blocks far faster than real time" : ", real-time pace"));
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> buffer (2, blockSize), expectedBuffer (2, blockSize);

            auto processor = makeProcessor();
            processor->drive.setClock (fakeClock);
            load.setUp (*processor);
            processor->prepareToPlay (rate, blockSize);

            int block = 0;

            for (; block < 100; ++block)
            {
                fillBlock (buffer, block);
                processor->processBlock (buffer, midi);
                fakeMilliseconds += fast ? 0.0 : 1000.0 * blockSize / rate;
            }

            ASSERT_EQ (processor->drive.blocksOutrunTheClock(), fast);
            load.load (*processor);
            EXPECT_EQ (processor->drive.isResetAndInitialiseRequested(), fast);

            // What a new instance with the loaded values plays from its first block.
            auto expected = makeProcessor();
            expected->drive.setClock (fakeClock);
            load.setUp (*expected);
            load.load (*expected);
            expected->prepareToPlay (rate, blockSize);

            for (int after = 0; after < 8; ++after, ++block)
            {
                fillBlock (buffer, block);
                fillBlock (expectedBuffer, block);
                processor->processBlock (buffer, midi);
                expected->processBlock (expectedBuffer, midi);

                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < blockSize; ++s)
                        ASSERT_EQ (buffer.getSample (c, s), expectedBuffer.getSample (c, s))
                            << "block " << after << " after the load, channel " << c << ", sample " << s;
            }

            EXPECT_FALSE (processor->drive.isResetAndInitialiseRequested());
            EXPECT_EQ (processor->drive.getCircuit().getAppliedIndex(), 2);
        }
    }
}

/** Made on another thread while the blocks run far faster than real time, a whole load returns
    once a block has put the program in place: what the host reads or does next meets the loaded
    program, as it did when the loading thread pushed it itself. */
TEST (WholeLoadPace, ALoadLeftToFastBlocksReturnsWithTheProgramInPlace)
{
    for (const auto& load : wholeLoads())
    {
        SCOPED_TRACE (load.what);
        auto processor = makeProcessor();
        processor->drive.setClock (fakeClock); // never moves: the blocks outrun it
        load.setUp (*processor);
        processor->prepareToPlay (rate, blockSize);

        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            for (int block = 0; running.load(); ++block)
            {
                fillBlock (buffer, block);
                {
                    const juce::ScopedLock lock (processor->getCallbackLock());
                    processor->processBlock (buffer, midi);
                }
                ++blocks;
            }
        });

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

        while (! processor->drive.blocksOutrunTheClock() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();

        ASSERT_TRUE (processor->drive.blocksOutrunTheClock()) << "the blocks never came";
        const auto initialised = processor->drive.getInitialiseCount();
        load.load (*processor);

        EXPECT_FALSE (processor->drive.isResetAndInitialiseRequested());
        EXPECT_GT (processor->drive.getInitialiseCount(), initialised);
        EXPECT_EQ (processor->drive.getCircuit().getAppliedIndex(), 2);

        running = false;
        audio.join();
    }
}
