// What a host sees of the parameters, and what it saves and restores, follows the order of its own
// calls, also when it changes programs on a thread that has run blocks.

#include "ProcessorTestSupport.h"

#include <array>
#include <mutex>
#include <random>

using namespace ProcessorTestSupport;

namespace
{
/** The values a host holds: the last one reported for each parameter, as a wrapper passes them on. */
class HostView : public juce::AudioProcessorListener
{
public:
    explicit HostView (juce::AudioProcessor& p) : processor (p)
    {
        for (int index = 0; index < 9; ++index)
            values[(size_t) index] = processor.getParameters()[index]->getValue();

        processor.addListener (this);
    }

    ~HostView() override { processor.removeListener (this); }

    float get (int index) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return values[(size_t) index];
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (index >= 0 && index < 9)
            values[(size_t) index] = value;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    juce::AudioProcessor& processor;
    mutable std::mutex mutex;
    std::array<float, 9> values {};
};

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
