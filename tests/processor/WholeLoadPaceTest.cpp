#include "ProcessorTestSupport.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using ProcessorTestSupport::HostView;
using ProcessorTestSupport::makeProcessor;

/** A clock the test moves by hand, so the pace of the blocks is exactly what each case says. */
double fakeMilliseconds = 0.0;

double fakeClock() noexcept
{
    return fakeMilliseconds;
}

/** The clock a load's wait for fast blocks gives up by, held still: the wait ends for the block it
    waits for, however long the machine keeps that block's thread from running, never for time. */
double stoppedClock() noexcept
{
    return 0.0;
}

/** A wait clock that moves a quarter of a second each time it is read: a wait that gives up ends
    after a few looks, however fast or slow the machine lets it take them. */
std::atomic<std::int64_t> readings { 0 };

double countingClock() noexcept
{
    return 250.0 * (double) readings.fetch_add (1, std::memory_order_relaxed);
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

/** A host's audio thread running blocks back to back under the callback lock, far faster than the
    test's clock, which never moves; afterBlock sees each block's output. */
class FastBlocks
{
public:
    using AfterBlock = std::function<void (int block, const juce::AudioBuffer<float>& output)>;

    FastBlocks (TonvaleLowgrinderAudioProcessor& p, AfterBlock afterBlockToUse = {})
        : processor (p), afterBlock (std::move (afterBlockToUse)), thread ([this] { run(); })
    {
    }

    ~FastBlocks() { stop(); }

    /** Waits (30 s at the most) until the processor reads the blocks as outrunning its clock. */
    bool outrunTheClock() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! processor.drive.blocksOutrunTheClock() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return processor.drive.blocksOutrunTheClock();
    }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int count() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; running.load(); ++block)
        {
            fillBlock (buffer, block);
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            if (afterBlock)
                afterBlock (block, buffer);
            ++blocks;
        }
    }

    TonvaleLowgrinderAudioProcessor& processor;
    AfterBlock afterBlock;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};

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
    program, as it did when the loading thread pushed it itself. The wait's limit on the clock is
    held still: the machine may keep the block thread from running for as long as it likes. */
TEST (WholeLoadPace, ALoadLeftToFastBlocksReturnsWithTheProgramInPlace)
{
    for (const auto& load : wholeLoads())
    {
        SCOPED_TRACE (load.what);
        auto processor = makeProcessor();
        processor->drive.setClock (fakeClock); // never moves: the blocks outrun it
        processor->drive.setWaitClock (stoppedClock);
        load.setUp (*processor);
        processor->prepareToPlay (rate, blockSize);

        FastBlocks blocks (*processor);
        ASSERT_TRUE (blocks.outrunTheClock()) << "the blocks never came";
        const auto initialised = processor->drive.getInitialiseCount();
        load.load (*processor);

        EXPECT_FALSE (processor->drive.isResetAndInitialiseRequested());
        EXPECT_GT (processor->drive.getInitialiseCount(), initialised);
        EXPECT_EQ (processor->drive.getCircuit().getAppliedIndex(), 2);
    }
}

namespace
{
enum class Pace
{
    offline,
    fastNotDeclared,
    realTime
};

const char* describe (Pace pace)
{
    return pace == Pace::offline ? "offline" : pace == Pace::fastNotDeclared ? "far faster than real time, not declared" : "real-time pace";
}
} // namespace

/** A program the host sends in its audio stream (the VST3 wrapper asks for it inside its audio
    call, before the block): offline and while the blocks outrun the clock, the block of that call
    already plays it, exactly as a new instance prepared with it does, at the same place in every
    render; at real-time pace the worker loads it, and the blocks after that play it. Either way the
    processor goes on processing, and the host is told the new values. */
TEST (WholeLoadPace, AProgramAskedForInTheAudioStreamIsPlayedFromItsBlockOn)
{
    for (const auto pace : { Pace::offline, Pace::fastNotDeclared, Pace::realTime })
    {
        SCOPED_TRACE (describe (pace));
        const bool clockMoves = pace != Pace::fastNotDeclared;
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, blockSize), expectedBuffer (2, blockSize);

        auto setUp = [pace] (TonvaleLowgrinderAudioProcessor& p)
        {
            p.drive.setClock (fakeClock);
            p.setNonRealtime (pace == Pace::offline);
            for (int index = 0; index < 9; ++index)
                p.programs.setValue (3, 0, index, otherValues[index]);
        };

        auto processor = makeProcessor();
        setUp (*processor);
        processor->prepareToPlay (rate, blockSize);
        HostView host (*processor);

        int block = 0;
        for (; block < 100; ++block)
        {
            fillBlock (buffer, block);
            processor->processBlock (buffer, midi);
            fakeMilliseconds += clockMoves ? 1000.0 * blockSize / rate : 0.0;
        }

        fillBlock (buffer, block);
        {
            // One audio call: the host's program change, then the block.
            const AudioThreadHandOff::BlockScope audioCall;
            processor->setCurrentProgram (3);

            if (pace != Pace::realTime)
                processor->processBlock (buffer, midi);
        }

        ASSERT_TRUE (processor->waitForHandedOverChanges()) << "the worker never finished what the audio call left to it";
        EXPECT_EQ (processor->getCurrentProgram(), 3);

        auto expected = makeProcessor();
        setUp (*expected);
        expected->setCurrentProgram (3);
        expected->prepareToPlay (rate, blockSize);

        // At real-time pace the call carried no samples (the worker's load comes between blocks).
        const int first = pace == Pace::realTime ? 0 : 1;

        for (int after = 0; after < 8; ++after)
        {
            fillBlock (expectedBuffer, block);
            expected->processBlock (expectedBuffer, midi);

            if (after >= first)
            {
                fillBlock (buffer, block);
                processor->processBlock (buffer, midi);
            }

            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < blockSize; ++s)
                    ASSERT_EQ (buffer.getSample (c, s), expectedBuffer.getSample (c, s))
                        << "block " << after << " from the call, channel " << c << ", sample " << s;

            ++block;
            fakeMilliseconds += clockMoves ? 1000.0 * blockSize / rate : 0.0;
        }

        for (int index = 0; index < 9; ++index)
        {
            const auto value = processor->getParameterByIndex (index)->getValue();
            EXPECT_NEAR (value, processor->programs.getActiveValue (3, index), 1.0e-5f) << "parameter " << index;
            EXPECT_NEAR (host.get (index), value, 1.0e-5f) << "the host's value of " << index;
        }
    }
}

/** Loads made on another thread while the blocks outrun the clock (program changes, A/B switches
    and state restores, as a host's or the editor's thread makes them during a fast render): no
    block in between is silent. A load that suspended processing would leave every block silent
    for as long as it ran on the clock, which is many blocks when they come this fast. The loads
    wait for the blocks however long the machine holds them back (a load that gave up on them
    would suspend processing, which a host that stops its blocks for a while may well meet). */
TEST (WholeLoadPace, BlocksThatOutrunTheClockAreNeverSilentWhileWholeLoadsComeIn)
{
    auto processor = makeProcessor();
    processor->drive.setClock (fakeClock); // never moves: the blocks outrun it
    processor->drive.setWaitClock (stoppedClock);
    for (int index = 0; index < 9; ++index)
        processor->programs.setValue (3, 0, index, otherValues[index]);
    processor->prepareToPlay (rate, blockSize);

    auto source = makeProcessor();
    source->setCurrentProgram (3);
    juce::MemoryBlock state;
    source->getStateInformation (state);

    std::atomic<int> silentBlocks { 0 };
    FastBlocks blocks (*processor, [&silentBlocks] (int block, const juce::AudioBuffer<float>& output)
    {
        if (block > 0 && output.getMagnitude (0, blockSize) == 0.0f)
            ++silentBlocks;
    });
    ASSERT_TRUE (blocks.outrunTheClock()) << "the blocks never came";

    for (int round = 0; round < 20; ++round)
    {
        processor->setCurrentProgram (round % 2 == 0 ? 3 : 0);
        processor->setActiveChannel (1);
        processor->setActiveChannel (0);
        processor->setStateInformation (state.getData(), (int) state.getSize());
    }

    blocks.stop();

    EXPECT_EQ (silentBlocks.load(), 0) << "of " << blocks.count() << " blocks";
    EXPECT_EQ (processor->getCurrentProgram(), 3);
    for (int index = 0; index < 9; ++index)
        EXPECT_NEAR (processor->drive.getParameter (index), processor->getParameterByIndex (index)->getValue(), 1.0e-6f) << index;
}

/** A load waiting for fast blocks to put its program in place returns when they stop coming: the
    host stops processing, or suspends it, while the pace still reads fast (as it does for a while
    after the last block, long with huge blocks). The program is then in place all the same. The
    wait's limit is counted on a clock that only the waiting thread moves. */
TEST (WholeLoadPace, ALoadWaitingForFastBlocksReturnsWhenTheyStop)
{
    for (const bool suspended : { false, true })
    {
        SCOPED_TRACE (suspended ? "processing suspended" : "blocks stopped");
        auto processor = makeProcessor();
        processor->drive.setClock (fakeClock); // never moves: the pace reads fast to the end
        processor->drive.setWaitClock (countingClock);
        for (int index = 0; index < 9; ++index)
            processor->programs.setValue (3, 0, index, otherValues[index]);
        processor->prepareToPlay (rate, blockSize);

        // The host's audio thread stays (a thread that ends may hand its ID to the next one).
        std::atomic<bool> running { true }, processing { true };
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;

            for (int block = 0; running.load(); ++block)
            {
                if (! processing.load())
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    continue;
                }

                fillBlock (buffer, block);
                const juce::ScopedLock lock (processor->getCallbackLock());
                processor->processBlock (buffer, midi);
            }
        });

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! processor->drive.blocksOutrunTheClock() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE (processor->drive.blocksOutrunTheClock()) << "the blocks never came";

        if (suspended)
            processor->suspendProcessing (true);
        else
            processing = false;

        std::atomic<bool> returned { false };
        std::thread host ([&]
        {
            processor->setCurrentProgram (3);
            returned = true;
        });

        while (! returned.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        running = false;

        if (! returned.load())
        {
            // The threads still use the processor: it is left to them.
            ADD_FAILURE() << "the program change never returned (waited 30 s)";
            host.detach();
            audio.detach();
            processor.release();
            return;
        }

        host.join();
        audio.join();

        EXPECT_EQ (processor->getCurrentProgram(), 3);
        for (int index = 0; index < 9; ++index)
            EXPECT_EQ (processor->drive.getParameter (index), processor->getParameterByIndex (index)->getValue()) << index;
    }
}
