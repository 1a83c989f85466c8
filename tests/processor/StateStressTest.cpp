// Blocks run on one thread while other threads automate every parameter, switch programs and
// pages, load presets and save and restore states. Run it under -fsanitize=thread too.

#include "ProcessorTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace ProcessorTestSupport;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int blockSize = 256;
const auto runTime = std::chrono::milliseconds (1500);

/** Runs body (iteration) on its own thread until stop is set; counts the iterations. */
class Worker
{
public:
    template <typename Body>
    Worker (std::atomic<bool>& stop, Body body)
        : thread ([this, &stop, body]() mutable
                  {
                      for (int i = 0; ! stop.load(); ++i)
                      {
                          body (i);
                          iterations.fetch_add (1);
                      }
                  })
    {
    }

    ~Worker() { thread.join(); }

    std::atomic<int> iterations { 0 };

private:
    std::thread thread;
};
} // namespace

TEST (StateStress, ConcurrentLoadsAutomationAndBlocks)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, blockSize);

    // A source of states and presets that differ from the defaults.
    auto source = makeProcessor();
    for (int program = 0; program < 12; ++program)
        for (int index = 1; index < 8; ++index)
            source->programs.setValue (program, 1, index, (float) ((program + index) % 8) / 8.0f);
    source->programs.setActiveChannel (4, 1);
    source->setCurrentProgram (4);
    juce::MemoryBlock sourceState, sourceProgramState;
    source->getStateInformation (sourceState);
    source->getCurrentProgramStateInformation (sourceProgramState);
    const auto presetText = source->writePatchXml (true)->toString();

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 };

    {
        // The audio thread: automation as some hosts deliver it on this thread, then the block under
        // the callback lock, as the plug-in wrappers run it.
        Worker audio (stop, [&] (int i)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < blockSize; ++s)
                    buffer.setSample (c, s, std::sin ((float) (s + i) * 0.05f) * 0.5f);

            processor->getParameterByIndex (i % 9)->setValueNotifyingHost ((float) (i % 17) / 16.0f);

            {
                const juce::ScopedLock lock (processor->getCallbackLock());
                processor->processBlock (buffer, midi);
            }

            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < blockSize; ++s)
                    if (! std::isfinite (buffer.getSample (c, s)))
                        finite = false;

            blocks.fetch_add (1);
        });

        Worker automation (stop, [&] (int i)
        {
            juce::Random random (i);
            const auto index = random.nextInt (9);
            processor->getParameterByIndex (index)->setValueNotifyingHost (random.nextFloat());

            if (i % 7 == 0)
                processor->getParameterByIndex (index)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        });

        Worker programChanges (stop, [&] (int i)
        {
            switch (i % 4)
            {
                case 0: processor->setCurrentProgram (i % 12); break;
                case 1: processor->setActiveChannel ((i / 4) % 2); break;
                case 2: processor->copyChannel ((i / 4) % 2, 1 - (i / 4) % 2); break;
                default: processor->loadPresetData (presetText.toRawUTF8(), presetText.getNumBytesAsUTF8()); break;
            }
        });

        Worker states (stop, [&] (int i)
        {
            juce::MemoryBlock saved;
            switch (i % 4)
            {
                case 0: processor->setStateInformation (sourceState.getData(), (int) sourceState.getSize()); break;
                case 1: processor->getStateInformation (saved); break;
                case 2: processor->setCurrentProgramStateInformation (sourceProgramState.getData(), (int) sourceProgramState.getSize()); break;
                default:
                    processor->getStateInformation (saved);
                    processor->setStateInformation (saved.getData(), (int) saved.getSize());
                    break;
            }
        });

        // The editor's side: names, the modified mark, the refresh flags, the paths.
        Worker editor (stop, [&] (int i)
        {
            const auto preset = processor->writePatchXml (true);
            juce::ignoreUnused (processor->isPresetModified (preset.get()));
            juce::ignoreUnused (processor->getProgramName (i % 12));
            processor->programs.setPresetPath (processor->getCurrentProgram(), i % 2, "Edited " + juce::String (i) + ".zorta");
            processor->controlsRefreshPending.exchange (false);
            processor->presetDisplayRefreshPending.exchange (false);
            processor->modifiedCheckPending.exchange (false);
            processor->uiScale = 1.0f + (float) (i % 3) * 0.25f;
        });

        // For the run time, and on a loaded machine on until every thread has had some turns (for a
        // minute at most), so that they have met.
        const auto start = Clock::now();
        const auto everyThreadRan = [&]
        {
            for (auto* worker : { &audio, &automation, &programChanges, &states, &editor })
                if (worker->iterations.load() < 10)
                    return false;
            return true;
        };
        while (Clock::now() < start + runTime || (! everyThreadRan() && Clock::now() < start + std::chrono::seconds (60)))
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        EXPECT_TRUE (everyThreadRan()) << "a thread barely ran within a minute";

        stop = true;
        std::printf ("stress: %d blocks, %d automation, %d program/page/preset, %d state, %d editor iterations\n",
                     audio.iterations.load(), automation.iterations.load(), programChanges.iterations.load(),
                     states.iterations.load(), editor.iterations.load());
    }

    EXPECT_TRUE (finite);
    EXPECT_GT (blocks.load(), 0);
    EXPECT_FALSE (processor->isSuspended());
    EXPECT_TRUE (processor->isModelCommitted());

    // The table is whole: active channels 0 or 1, values finite and inside 0..1.
    expectWholeTable (*processor);

    for (int index = 0; index < 9; ++index)
    {
        EXPECT_TRUE (std::isfinite (processor->getParameterByIndex (index)->getValue()));
        EXPECT_TRUE (std::isfinite (processor->drive.getParameter (index)));
    }

    // And it still saves and restores faithfully.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    auto copy = makeProcessor();
    copy->setStateInformation (state.getData(), (int) state.getSize());
    juce::MemoryBlock again;
    copy->getStateInformation (again);
    EXPECT_TRUE (again == state);
}
