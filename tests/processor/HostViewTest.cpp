// What a host sees of the parameters, and what it saves and restores, follows the order of its own
// calls, also when it changes programs on a thread that has run blocks.

#include "ProcessorTestSupport.h"

#include <array>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>

using namespace ProcessorTestSupport;

namespace
{
/** The host's reading of a value: the switch by its one threshold, everything else as it is. */
float asHostReadsIt (int index, float value)
{
    return index == 0 ? LowgrinderParameters::snapSwitch (value) : value;
}

std::array<float, 9> parameterValues (TonvaleLowgrinderAudioProcessor& processor)
{
    std::array<float, 9> values {};
    for (int index = 0; index < 9; ++index)
        values[(size_t) index] = processor.getParameterByIndex (index)->getValue();
    return values;
}
} // namespace

/** As a validator does it on the thread it processes on: change program (the format's program
    parameter calls setCurrentProgram), save, move a parameter, restore, read back. Every program and
    page, repeated: what comes back is what the host held when it saved, and nothing changes later. */
TEST (HostView, ProgramChangeThenSaveMoveRestoreGivesBackWhatTheHostSaw)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 256);
    HostView host (*processor);

    // Every program and page sounds different, the switch included (all at "1 x", which settles
    // quickly). The values have
    // three decimals, which the state's five-decimal numbers carry exactly.
    for (int program = 0; program < 12; ++program)
        for (int channel = 0; channel < 2; ++channel)
            for (int index = 0; index < 9; ++index)
            {
                const auto seed = (float) ((program * 2 + channel) * 9 + index);
                const auto value = index == 0 ? (float) ((program + channel) % 2)
                                 : index == 8 ? 0.0f
                                              : (float) (std::fmod (137.0 * seed, 1000.0) / 1000.0);
                processor->programs.setValue (program, channel, index, value);
            }

    std::mt19937 random (7);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    for (int round = 0; round < 2; ++round)
        for (int program = 0; program < 12; ++program)
            for (int channel = 0; channel < 2; ++channel)
            {
                SCOPED_TRACE (testing::Message() << "round " << round << ", program " << program << ", page " << channel);
                block.clear();
                processor->processBlock (block, midi);

                // Done when the call returns, as the host takes it to be.
                processor->setCurrentProgram (program);
                EXPECT_EQ (processor->getCurrentProgram(), program);

                for (int index = 0; index < 9; ++index)
                    EXPECT_NEAR (processor->getParameterByIndex (index)->getValue(),
                                 processor->programs.getActiveValue (program, index), 1.0e-6f) << "parameter " << index;

                processor->setActiveChannel (channel);

                const auto seen = parameterValues (*processor);
                std::array<float, 9> hostSaw {};
                for (int index = 0; index < 9; ++index)
                    hostSaw[(size_t) index] = asHostReadsIt (index, host.get (index));

                juce::MemoryBlock saved;
                processor->getStateInformation (saved);

                const auto moved = (int) (random() % 9);
                processor->getParameterByIndex (moved)->setValueNotifyingHost ((float) (random() % 1000) / 1000.0f);
                processor->processBlock (block, midi);

                processor->setStateInformation (saved.getData(), (int) saved.getSize());
                processor->processBlock (block, midi);
                ASSERT_TRUE (processor->waitForHandedOverChanges());

                EXPECT_EQ (processor->getCurrentProgram(), program);
                EXPECT_EQ (processor->programs.getActiveChannel (program), channel);

                for (int index = 0; index < 9; ++index)
                {
                    EXPECT_EQ (processor->getParameterByIndex (index)->getValue(), seen[(size_t) index]) << "parameter " << index;
                    EXPECT_EQ (asHostReadsIt (index, host.get (index)), hostSaw[(size_t) index]) << "host's value of " << index;
                    EXPECT_EQ (processor->drive.getParameter (index), seen[(size_t) index]) << "model's value of " << index;
                }
            }
}

namespace
{
thread_local bool hostIsSettingOnThisThread = false;

/** A host behind a wrapper that passes announcements on as our VST3 wrapper does: a value the
    processor announces on the host's own thread (the thread it calls the controller from) or on the
    message thread reaches the host at once (the controller's value and performEdit); one announced
    on another thread is queued and reaches the host with the next block, carrying the parameter's
    latest value (every later change refreshes it, the host's own included). A value the host sets
    reaches the processor without being announced back. */
class WrappedHost : public juce::AudioProcessorListener
{
public:
    explicit WrappedHost (TonvaleLowgrinderAudioProcessor& p) : processor (p)
    {
        for (int index = 0; index < 9; ++index)
            shown[(size_t) index] = processor.getParameterByIndex (index)->getValue();

        processor.addListener (this);
    }

    ~WrappedHost() override { processor.removeListener (this); }

    /** The host calls the controller from the calling thread from now on. */
    void hostCallsFromThisThread()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        hostThread = std::this_thread::get_id();
    }

    void set (int index, float value)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            shown[(size_t) index] = value;
            if (const auto pending = queued.find (index); pending != queued.end())
                pending->second = value;
        }

        hostIsSettingOnThisThread = true;
        processor.getParameterByIndex (index)->setValueNotifyingHost (value);
        hostIsSettingOnThisThread = false;
    }

    /** The next block hands the queued values to the host. */
    void block()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (const auto& [index, value] : queued)
            shown[(size_t) index] = value;
        queued.clear();
    }

    float get (int index) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return shown[(size_t) index];
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (hostIsSettingOnThisThread || index < 0 || index >= 9)
            return;

        const std::lock_guard<std::mutex> lock (mutex);
        if (std::this_thread::get_id() == hostThread || juce::MessageManager::getInstance()->isThisTheMessageThread())
        {
            shown[(size_t) index] = value;
            if (const auto pending = queued.find (index); pending != queued.end())
                pending->second = value;
        }
        else
        {
            queued[index] = value;
        }
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    TonvaleLowgrinderAudioProcessor& processor;
    mutable std::mutex mutex;
    std::array<float, 9> shown {};
    std::map<int, float> queued;
    std::thread::id hostThread;
};

/** Every page of every program distinct from every other, all at "1 x". */
void fillDistinctTable (TonvaleLowgrinderAudioProcessor& processor, int salt)
{
    for (int program = 0; program < 12; ++program)
        for (int channel = 0; channel < 2; ++channel)
            for (int index = 0; index < 9; ++index)
            {
                const auto seed = (float) (((program * 2 + channel) * 9 + index) * 7 + salt);
                const auto value = index == 0 ? (float) ((program + channel + salt) % 2)
                                 : index == 8 ? 0.0f
                                              : (float) (std::fmod (211.0 * seed, 997.0) / 1000.0);
                processor.programs.setValue (program, channel, index, value);
            }
}
} // namespace

/** A whole load that a host makes on its own thread, followed at once (before any block, before the
    message thread has run) by values the host sets: in the end the host shows exactly what the
    plug-in holds and saves, its own values where it set them and the loaded ones elsewhere. A load
    on the host's thread announces its values there, before the host sets its own; one handed to the
    worker from inside a block is queued, and the host's later values refresh what it carries. */
TEST (HostView, ValuesTheHostSetsRightAfterALoadOnItsThreadStand)
{
    auto source = makeProcessor();
    fillDistinctTable (*source, 3);
    source->setCurrentProgram (7);
    source->setActiveChannel (1);
    juce::MemoryBlock state;
    source->getStateInformation (state);
    const auto preset = source->writePatchXml (true)->toString();

    struct Load
    {
        const char* name;
        std::function<void (TonvaleLowgrinderAudioProcessor&)> run;
    };

    const Load loads[] = {
        { "program change", [] (auto& p) { p.setCurrentProgram (5); } },
        { "A/B page switch", [] (auto& p) { p.setActiveChannel (1); } },
        { "state restore", [&] (auto& p) { p.setStateInformation (state.getData(), (int) state.getSize()); } },
        { "preset load", [&] (auto& p) { p.loadPresetData (preset.toRawUTF8(), preset.getNumBytesAsUTF8()); } },
        { "program change asked for inside a block",
          [] (auto& p)
          {
              {
                  const AudioThreadHandOff::BlockScope insideBlock;
                  p.setCurrentProgram (5);
              }
              ASSERT_TRUE (p.waitForHandedOverChanges());
          } },
    };

    // What the host sets at once: the switch and the factor each way from the loaded value, and gain.
    struct Set
    {
        int index;
        float value;
    };
    const Set sets[] = { { LowgrinderParameters::gainIndex, 0.123f }, { LowgrinderParameters::onBypassIndex, -1.0f },
                         { LowgrinderParameters::oversamplingIndex, 1.0f / 3.0f } };

    for (const auto& load : loads)
    {
        SCOPED_TRACE (load.name);
        auto processor = makeProcessor();
        fillDistinctTable (*processor, 0);
        processor->prepareToPlay (48000.0, 256);
        WrappedHost host (*processor);
        const auto before = parameterValues (*processor);

        std::map<int, float> hostSet;
        std::thread hostThread ([&]
        {
            host.hostCallsFromThisThread();
            load.run (*processor);
            for (const auto& set : sets)
            {
                const auto value = set.value >= 0.0f ? set.value : 1.0f - processor->getParameterByIndex (set.index)->getValue();
                hostSet[set.index] = value;
                host.set (set.index, value);
            }
        });
        hostThread.join();

        host.block();
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }

        const auto program = processor->getCurrentProgram();
        for (int index = 0; index < 9; ++index)
        {
            const auto live = processor->getParameterByIndex (index)->getValue();
            EXPECT_NEAR (host.get (index), live, 1.0e-5f) << "host's value of " << index;
            EXPECT_NEAR (processor->programs.getActiveValue (program, index), live, 1.0e-5f) << "saved value of " << index;

            if (const auto set = hostSet.find (index); set != hostSet.end())
            {
                EXPECT_NEAR (live, set->second, 1.0e-5f) << "value the host set of " << index;
            }
            else if (index != LowgrinderParameters::oversamplingIndex)
            {
                EXPECT_NE (live, before[(size_t) index]) << "the load did not reach " << index;
            }
        }
    }
}
