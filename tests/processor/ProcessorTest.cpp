/*
 * Checks the processor as a host sees it: its identity and host queries, which bus layouts it
 * accepts, and what a block becomes when unprepared, suspended, mono or stereo. It also checks
 * that prepare grows the model's buffers only for a larger block. The ramp helper gives
 * deterministic, non-zero input whose channels differ. chainAtProcessorDefaults builds the bare
 * circuit set as the processor's defaults set it, so the stereo test can compare output sample for
 * sample. AnyLayoutProcessor lifts the layout check so a one-in, two-out configuration can be
 * forced with setPlayConfigDetails.
 */
#include "ProcessorTestSupport.h"
#include "circuit/DrovakLateAllStages.h"
#include "nonlinear/DiodeTransferTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using ProcessorTestSupport::makeProcessor;
using Layout = juce::AudioProcessor::BusesLayout;

// Builds a layout with exactly one input bus and one output bus, the shape every case in the
// layout test uses.
Layout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// No host can choose mono in with stereo out; this one accepts any layout so the mono branch's
// copy into the second output can be seen.
struct AnyLayoutProcessor : public TonvaleLowgrinderAudioProcessor
{
    bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
};

/** The circuit alone, set to the processor's default controls as the parameter table gives them
    (presence 0.07 and high 0.917: the two that the processor declares out of index order), at
    "1 x", and settled with 0.35 s of silence as a full push settles it. */
std::unique_ptr<DrovakLateAllStages> chainAtProcessorDefaults (float rate)
{
    auto chain = std::make_unique<DrovakLateAllStages>();
    chain->setDiodeTableRange (DiodeTransferTable::minInput, DiodeTransferTable::maxInput, DiodeTransferTable::numEntries);
    chain->setDiodeTable (DiodeTransferTable::entries);
    chain->setSampleRate (rate);
    chain->reset();
    // These five values equal entries 2 to 6 of the defaults array in the program table test
    // (0.672, 0.389, 0.917, 0.07, 0.487).
    chain->setGain (0.672f);
    chain->setLow (0.389f);
    chain->setHigh (0.917f);
    chain->setPresence (0.07f);
    chain->setVolume (0.487f);
    // Index 0 is "1 x"; applyOversampling runs before the settling loop so the silence passes
    // through the same setting the comparison uses.
    chain->setOversamplingIndex (0);
    chain->applyOversampling();

    // At 96000 Hz this is (int) (96000 * 0.35f) = 33600 samples of zero input on both channels.
    for (int i = 0; i < (int) (rate * 0.35f); ++i)
    {
        double left = 0.0, right = 0.0;
        chain->processSampleStereo (&left, &right);
    }

    return chain;
}

// Sample i of channel c is (c + 1) * 0.01 * (i + 1): channel 0 runs 0.01, 0.02, ... and channel 1
// twice that. A copied channel is therefore visible, and no input sample is zero, so a cleared
// output stands out.
juce::AudioBuffer<float> ramp (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, (float) (c + 1) * 0.01f * (float) (i + 1));
    return buffer;
}
} // namespace

TEST (Processor, IdentityAndHostQueries)
{
    auto processor = makeProcessor();
    ASSERT_NE (processor, nullptr);
    EXPECT_EQ (processor->getName(), "Tonvale Lowgrinder");
    EXPECT_EQ (processor->getNumPrograms(), 12);
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getBypassParameter(), nullptr);
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_EQ (processor->presetFileExtension, "zorta");
    EXPECT_EQ (processor->getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);

    // The same queries are asked again after prepare, so their answers must not depend on
    // preparation.
    processor->prepareToPlay (48000.0, 1024);
    EXPECT_EQ (processor->getNumPrograms(), 12);
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();

    struct Case { juce::AudioChannelSet in, out; bool supported; };
    // Only matching mono/mono and stereo/stereo pass. A disabled bus on either side, a mismatched
    // pair, or a wider matched set (LCR, quadraphonic) is refused.
    const Case cases[] = {
        { mono, mono, true },
        { stereo, stereo, true },
        { mono, stereo, false },
        { stereo, mono, false },
        { none, stereo, false },
        { stereo, none, false },
        { none, none, false },
        { juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false },
        { juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic(), false },
    };

    auto processor = makeProcessor();
    for (const auto& c : cases)
        EXPECT_EQ (processor->checkBusesLayoutSupported (makeLayout (c.in, c.out)), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (Processor, UnpreparedBlockPassesInputThrough)
{
    auto processor = makeProcessor();
    auto buffer = ramp (2, 64);
    const auto original = buffer;
    juce::MidiBuffer midi;

    // Without prepareToPlay, processBlock must leave every sample exactly as given.
    processor->processBlock (buffer, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));
}

TEST (Processor, SuspendedBlockIsSilentOnEveryChannel)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (44100.0, 1024);
    processor->suspendProcessing (true);

    auto buffer = ramp (2, 256);
    juce::MidiBuffer midi;
    {
        // JUCE's suspendProcessing sets its flag under this same callback lock, so the block runs
        // as a host callback would while suspended.
        const juce::ScopedLock lock (processor->getCallbackLock());
        processor->processBlock (buffer, midi);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (c, i), 0.0f);

    // After resuming, channel 0 sample 10 (input 0.11) must come out non-zero.
    processor->suspendProcessing (false);
    auto after = ramp (2, 256);
    processor->processBlock (after, midi);
    EXPECT_NE (after.getSample (0, 10), 0.0f);
}

TEST (Processor, MonoInputIsCopiedToSecondOutput)
{
    auto processor = std::make_unique<AnyLayoutProcessor>();
    // One input and two outputs, a configuration the real isBusesLayoutSupported rejects, reached
    // here only through AnyLayoutProcessor.
    processor->setPlayConfigDetails (1, 2, 48000.0, 512);
    ASSERT_EQ (processor->getTotalNumInputChannels(), 1);
    ASSERT_EQ (processor->getTotalNumOutputChannels(), 2);

    processor->prepareToPlay (48000.0, 512);
    auto buffer = ramp (2, 128);
    const auto original = buffer;
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    // Channel 1 ends equal to channel 0, and at sample 5 it differs from its own input of 2 * 0.01
    // * 6 = 0.12. So it was overwritten by the processed mono signal, not left alone.
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
    EXPECT_NE (buffer.getSample (1, 5), original.getSample (1, 5));
}

TEST (Processor, SurplusOutputsAreClearedEvenBeforePreparation)
{
    auto processor = std::make_unique<AnyLayoutProcessor>();
    processor->setPlayConfigDetails (1, 2, 48000.0, 512);
    ASSERT_EQ (processor->getTotalNumOutputChannels(), 2);

    auto buffer = ramp (2, 32);
    juce::MidiBuffer midi;
    // The block runs unprepared on purpose: the clearing of outputs beyond the input count happens
    // even before preparation.
    processor->processBlock (buffer, midi);

    for (int i = 0; i < 32; ++i)
    {
        // Channel 1 has no input behind it, so it is zeroed, while channel 0 passes through
        // unchanged as 0.01 * (i + 1).
        ASSERT_EQ (buffer.getSample (1, i), 0.0f);
        ASSERT_EQ (buffer.getSample (0, i), 0.01f * (float) (i + 1));
    }
}

TEST (Processor, PrepareGrowsTheModelsBuffersOnlyForALargerBlock)
{
    struct Step { int blockSize; int expectedMax; };
    // Capacity follows the largest block seen so far: 512, stays 512 for 256 and 512, grows to
    // 1024, then stays 1024 for 64.
    const Step steps[] = {
        { 512, 512 },    // the first prepare always grows
        { 256, 512 },
        { 512, 512 },
        { 1024, 1024 },
        { 64, 1024 },
    };

    auto processor = makeProcessor();
    for (const auto& step : steps)
    {
        processor->prepareToPlay (48000.0, step.blockSize);
        EXPECT_EQ (processor->getBlockSize(), step.blockSize);
        EXPECT_EQ (processor->getMaxBlockSize(), step.expectedMax);
        // The model's work buffers grow only when the block grew.
        EXPECT_EQ (processor->drive.getBufferCapacity(), step.expectedMax) << step.blockSize;
        EXPECT_EQ (processor->drive.getSampleRate(), 48000.0f);
        EXPECT_TRUE (processor->isPrepared());
    }

    // releaseResources leaves the processor still marked prepared.
    processor->releaseResources();
    EXPECT_TRUE (processor->isPrepared());
}

TEST (Processor, ProcessesStereoInPlaceThroughTheModel)
{
    auto processor = makeProcessor();
    processor->prepareToPlay (96000.0, 1024);
    auto buffer = ramp (2, 1024);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);

    // At its defaults the processor is the circuit and nothing else: input volume unity, all wet,
    // on, "1 x". The same block through the bare circuit, set up independently of the processor.
    auto chain = chainAtProcessorDefaults (96000.0f);
    auto expected = ramp (2, 1024);
    // The reference block runs through the circuit in place, as the processor runs its buffer.
    chain->processStereo (expected.getWritePointer (0), expected.getWritePointer (1), 1024);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (buffer.getSample (c, i), expected.getSample (c, i)) << c << " " << i;

    // Input sample 500 is 0.01 * 501 = 5.01; the output must differ, so the circuit really changed
    // the block rather than passing it through.
    EXPECT_NE (buffer.getSample (0, 500), ramp (2, 1024).getSample (0, 500));
}
