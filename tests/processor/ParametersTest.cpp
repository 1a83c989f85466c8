/*
 * Tests for the processor's nine parameters: what a host sees of each (ID, name, range, default,
 * text), how an assignment travels into the program table and the model, when the model applies it
 * at once and when a worker applies it, and which values are refused. Each test builds a fresh
 * processor with makeProcessor, so no state carries from one test to the next. Defaults are
 * compared bit for bit, and the live value is checked against the table slot and the model value
 * wherever a change is made.
 */
#include "ProcessorTestSupport.h"

#include <cstring>

using namespace ProcessorTestSupport;

namespace
{
// Copies the float's bytes into an integer, so defaults compare exactly: a value off by its last
// bit, or a negative zero, fails where a float comparison with tolerance would pass.
juce::uint32 bitsOf (float v)
{
    juce::uint32 bits;
    std::memcpy (&bits, &v, sizeof (bits));
    return bits;
}

// One row per parameter, in index order: a row's position is the index the parameter must have, so
// reordering either this table or the processor's parameters fails the test.
struct ParameterCase
{
    const char* id;
    const char* name;
    juce::uint32 defaultBits;   // the default normalised value, bit for bit
    const char* defaultText;
    // Compared with the mirror's maxValue: 0 for the switch, 1 for the continuous controls, 3 for
    // the four oversampling choices.
    int maxValue;
    bool isInteger;
};

// IDs never change: hosts store automation by them.
const ParameterCase parameterCases[] = {
    { "Xolv_000000", "onBypass", 0x3f800000, "On", 0, false },
    { "Xolv_000010", "inputVol", 0x3f000000, "0.50000", 1, false },
    { "Xolv_000100", "gain", 0x3f2c0831, "0.67200", 1, false },
    { "Xolv_000200", "low", 0x3ec72b02, "0.38900", 1, false },
    { "Xolv_000300", "high", 0x3f6ac083, "0.91700", 1, false },
    { "Xolv_000400", "presence", 0x3d8f5c29, "0.07000", 1, false },
    { "Xolv_000500", "level", 0x3ef95810, "0.48700", 1, false },
    { "Xolv_000600", "dryWet", 0x3f800000, "1.00000", 1, false },
    { "Xolv_000610", "oversampling", 0x00000000, "1 x", 3, true },
};
} // namespace

TEST (Parameters, IdentitiesRangesAndDefaults)
{
    auto processor = makeProcessor();
    const auto& parameters = processor->getParameters();
    // Both counts are asserted so that the loop below never indexes parameterCases or the mirrors
    // past nine entries.
    ASSERT_EQ (parameters.size(), 9);
    ASSERT_EQ (processor->getParameterMirrors().size(), 9);

    for (int index = 0; index < 9; ++index)
    {
        const auto& c = parameterCases[index];
        SCOPED_TRACE (c.name);
        // The cast to RangedAudioParameter gives access to getParameterID; a null result stops
        // this case before it is dereferenced.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterIndex(), index);
        EXPECT_EQ (parameter->getParameterID(), c.id);
        EXPECT_EQ (parameter->getName (100), c.name);
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (bitsOf (parameter->getDefaultValue()), c.defaultBits);
        // A fresh processor must hold exactly its defaults, not merely something close to them.
        EXPECT_EQ (bitsOf (parameter->getValue()), c.defaultBits);
        EXPECT_EQ (parameter->getCurrentValueAsText(), c.defaultText);
        EXPECT_EQ (parameter, processor->getParameterByIndex (index));

        const auto& mirror = *processor->getParameterMirrors()[index];
        EXPECT_EQ (mirror.index, index);
        EXPECT_EQ (mirror.name, c.name);
        EXPECT_EQ (mirror.maxValue, c.maxValue);
        EXPECT_EQ (mirror.isInteger, c.isInteger);
        EXPECT_EQ (bitsOf (mirror.getInitialNormalisedValue()), c.defaultBits);
        EXPECT_EQ (processor->getParameterMirrorName (index), c.name);
    }

    // Out-of-range indices, -1 and 9, give null, an empty name and 0 rather than reading past the
    // nine parameters.
    EXPECT_EQ (processor->getParameterByIndex (9), nullptr);
    EXPECT_EQ (processor->getParameterMirrorName (-1), "");
    EXPECT_EQ (processor->getInitialNormalisedValue (9), 0.0f);

    // The named fields point at the parameters of their indices (presence is declared before high).
    EXPECT_EQ (processor->high, parameters[4]);
    EXPECT_EQ (processor->presence, parameters[5]);
    EXPECT_EQ (processor->oversampling, parameters[8]);
    // Choice k of these four is stored as the normalised value k/3, as the conversion test checks.
    EXPECT_EQ (processor->oversampling->choices, juce::StringArray ({ "1 x", "2 x", "4 x", "8 x" }));
}

// Each case is checked both ways: normalised value to text, and text back to a value within 1e-6.
// Continuous values show five decimals; the oversampling values 0, 1/3, 2/3 and 1 give the four
// choices.
TEST (Parameters, TextAndValueConversions)
{
    struct Case { int index; float normalised; const char* text; };
    const Case cases[] = {
        { 0, 0.0f, "Off" }, { 0, 1.0f, "On" },
        { 1, 0.0f, "0.00000" }, { 1, 0.25f, "0.25000" }, { 1, 1.0f, "1.00000" },
        { 2, 0.672f, "0.67200" }, { 3, 0.389f, "0.38900" }, { 4, 0.917f, "0.91700" },
        { 5, 0.07f, "0.07000" }, { 6, 0.487f, "0.48700" }, { 7, 0.5f, "0.50000" },
        { 8, 0.0f, "1 x" }, { 8, 1.0f / 3.0f, "2 x" }, { 8, 2.0f / 3.0f, "4 x" }, { 8, 1.0f, "8 x" },
    };

    auto processor = makeProcessor();
    for (const auto& c : cases)
    {
        auto* parameter = processor->getParameterByIndex (c.index);
        SCOPED_TRACE (juce::String (c.index) + " " + c.text);
        EXPECT_EQ (parameter->getText (c.normalised, 100), c.text);
        EXPECT_NEAR (parameter->getValueForText (c.text), c.normalised, 1.0e-6f);
    }
}

TEST (Parameters, EditorAssignmentRunsTheRoadIntoTheActiveChannel)
{
    auto processor = makeProcessor();
    // The flags are cleared first, so the checks see only what the assignments below raise.
    processor->controlsRefreshPending = false;
    processor->modifiedCheckPending = false;

    // Assigning the present value changes nothing and raises no flag.
    *processor->gain = processor->gain->get();
    EXPECT_FALSE (processor->controlsRefreshPending);
    EXPECT_FALSE (processor->modifiedCheckPending);

    // Makes channel 1 live for program 0, so the gain assignment (index 2) must land in slot (0,
    // 1, 2) and in the model's parameter 2.
    processor->programs.setActiveChannel (0, 1);
    *processor->gain = 0.25f;

    EXPECT_TRUE (processor->controlsRefreshPending);
    EXPECT_TRUE (processor->modifiedCheckPending);
    EXPECT_EQ (processor->programs.getValue (0, 1, 2), 0.25f);
    EXPECT_EQ (processor->drive.getParameter (2), 0.25f);

    // Only the live slot changes: the other channel and the other programs keep the default.
    EXPECT_EQ (processor->programs.getValue (0, 0, 2), 0.672f);
    // 0.672 is gain's default from the table above; every other program keeps it on both channels.
    for (int program = 1; program < 12; ++program)
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ (processor->programs.getValue (program, channel, 2), 0.672f);
}

TEST (Parameters, ModelAppliesChangesOnlyOnceCommitted)
{
    auto processor = makeProcessor();
    const auto& gainStage = processor->drive.getCircuit().getGainStage();
    // The model counts as committed only after prepareToPlay.
    EXPECT_FALSE (processor->isModelCommitted());

    // Before the first prepare the model only stores the value: no stage computes coefficients.
    *processor->gain = 0.3f;
    EXPECT_FLOAT_EQ (processor->drive.getParameter (2), 0.3f);
    // No pending target shows that, before prepare, the gain stage computed no coefficients for
    // the stored value.
    EXPECT_FALSE (gainStage.isTargetPending());

    processor->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (processor->isModelCommitted());
    EXPECT_FLOAT_EQ (processor->drive.getParameter (2), 0.3f);

    // Let an audio thread take whatever the full push handed over.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        // A block on another thread takes what prepare handed over, so the pending flag checked
        // below comes from the 0.4 change alone.
        processor->processBlock (block, midi);
    });
    audio.join();
    const auto before = gainStage.getTargetCoefficients();

    // Once committed, a change is applied at once: the gain stage has a new target waiting.
    *processor->gain = 0.4f;
    EXPECT_FLOAT_EQ (processor->drive.getParameter (2), 0.4f);
    EXPECT_TRUE (gainStage.isTargetPending());
    // Comparing the b coefficient of the new target with the settled one shows the change produced
    // different coefficients.
    EXPECT_NE (gainStage.getTargetCoefficients().b, before.b);
}

/** A parameter change where a block may be running (a thread other than the message thread, as a
    format's process call delivers it before its block, or inside a block) is applied by the
    worker. A program change is handed over only from inside a block: on any other thread it is
    done when the call returns, also on a thread that has run blocks before (as a validator does). */
TEST (Parameters, ChangesOnTheAudioThreadAreAppliedByTheWorker)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 512);
    const auto& gainStage = processor->drive.getCircuit().getGainStage();

    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    const auto before = gainStage.getTargetCoefficients();

    // A new thread, before its first block.
    std::thread audio ([&] { *processor->gain = 0.9f; });
    audio.join();
    // The assignment came from a thread other than the message thread, so the worker applies it;
    // this waits for that before the coefficients are read, and stops the test if it returns
    // false.
    ASSERT_TRUE (processor->waitForHandedOverChanges());
    EXPECT_NE (gainStage.getTargetCoefficients().b, before.b);

    {
        // Marks this thread as inside a block, so the program change is handed over rather than
        // done at once, which is why the wait follows.
        const AudioThreadHandOff::BlockScope insideABlock;
        processor->setCurrentProgram (5);
    }

    ASSERT_TRUE (processor->waitForHandedOverChanges());
    EXPECT_EQ (processor->getCurrentProgram(), 5);

    // Outside any block the change is done by the time the call returns, on this thread and on a
    // fresh one alike.
    processor->setCurrentProgram (6);
    EXPECT_EQ (processor->getCurrentProgram(), 6);

    std::thread other ([&] { processor->setCurrentProgram (7); });
    other.join();
    EXPECT_EQ (processor->getCurrentProgram(), 7);
}

TEST (Parameters, TableStoresNormalisedValuesOfEveryKind)
{
    auto processor = makeProcessor();
    struct Case { int choice; float stored; };
    // The choices run out of order, so every assignment changes the stored value; choice k is
    // stored as k/3.
    const Case cases[] = { { 3, 1.0f }, { 1, 1.0f / 3.0f }, { 2, 2.0f / 3.0f }, { 0, 0.0f } };

    for (const auto& c : cases)
    {
        *processor->oversampling = c.choice;
        EXPECT_FLOAT_EQ (processor->programs.getValue (0, 0, 8), c.stored) << c.choice;
        // Exact equality: the table slot and the parameter hold the same float.
        EXPECT_EQ (processor->programs.getValue (0, 0, 8), processor->getParameterByIndex (8)->getValue());
    }
}

TEST (Parameters, SwitchHasOneThresholdForPlayingSavingAndRestoring)
{
    struct Case { float hostValue; float stored; bool on; };
    // The threshold is 0.5: 0.49 is off and 0.5 is on; values far outside 0..1, such as -5 and 7,
    // fall on the matching side.
    const Case cases[] = {
        { 0.3f, 0.0f, false }, { 0.49f, 0.0f, false }, { 0.5f, 1.0f, true }, { 0.7f, 1.0f, true },
        { 0.0f, 0.0f, false }, { 1.0f, 1.0f, true }, { -5.0f, 0.0f, false }, { 7.0f, 1.0f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.hostValue);
        auto processor = makeProcessor();
        processor->prepareToPlay (48000.0, 256);
        // Starting from the opposite state makes every case a real change of the switch.
        processor->setParameterNotifyingHost (0, 1.0f - c.stored); // start from the other state
        processor->setParameterNotifyingHost (0, c.hostValue);

        EXPECT_EQ (processor->onBypass->get(), c.on);
        EXPECT_EQ (processor->programs.getValue (0, 0, 0), c.stored);   // what is saved
        EXPECT_EQ (processor->drive.getParameter (0), c.stored);        // what plays

        const auto preset = processor->writePatchXml (true);
        // The preset stores the switch as the text "true" or "false" in the first child of
        // Properties.
        EXPECT_EQ (preset->getChildByName ("Properties")->getFirstChildElement()->getAllSubText(),
                   c.on ? "true" : "false");

        auto restored = makeProcessor();
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        // A state round trip into a second fresh processor must restore the same switch position.
        restored->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (restored->onBypass->get(), c.on);
    }
}

TEST (Parameters, ListenerIgnoresIndicesOutsideTheParameters)
{
    auto processor = makeProcessor();
    processor->controlsRefreshPending = false;
    processor->modifiedCheckPending = false;

    for (int index : { -1, 9, 100 })
    {
        // Both entry points are called with -1, 9 and 100; none of them may touch a flag or a
        // table slot.
        processor->parameterValueChanged (index, 0.123f);
        processor->handleParameterChange (index, 0.123f);
    }

    EXPECT_FALSE (processor->controlsRefreshPending);
    EXPECT_FALSE (processor->modifiedCheckPending);
    for (int index = 0; index < 9; ++index)
        EXPECT_EQ (processor->programs.getValue (0, 0, index), processor->getInitialNormalisedValue (index));
}

TEST (Parameters, NonFiniteHostValuesNeverReachTheTableOrTheModel)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (48000.0, 256);

    for (int index : { 0, 2, 8 })
    {
        const auto before = processor->getParameterByIndex (index)->getValue();

        // Each of NaN, +infinity and -infinity is tried on the switch, gain and oversampling.
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity() })
        {
            SCOPED_TRACE (juce::String (index) + " " + juce::String (bad));
            processor->getParameterByIndex (index)->setValueNotifyingHost (bad);

            // The parameter, the table slot and the model all keep what they held before the bad
            // value.
            EXPECT_EQ (processor->getParameterByIndex (index)->getValue(), before);
            EXPECT_EQ (processor->programs.getValue (0, 0, index), processor->getInitialNormalisedValue (index));
            EXPECT_EQ (processor->drive.getParameter (index), before);

            // A full push to the model must not carry the refused value either.
            processor->pushAllParametersToModel();
            EXPECT_EQ (processor->drive.getParameter (index), before);
        }
    }
}
