#include "nonlinear/DiodeTransferTable.h"
#include "model/LowgrindModelTestSupport.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <limits>
#include <memory>

using namespace modeltest;
using State = DrovakLateLowgrind::TransitionState;

namespace
{
/** A bare chain brought into the state the model leaves its circuit in after a full push at x1. */
std::unique_ptr<DrovakLateAllStages> makeSettledChain (float sampleRate, float pot)
{
    auto chain = std::make_unique<DrovakLateAllStages>();
    chain->setDiodeTableRange (DiodeTransferTable::minInput, DiodeTransferTable::maxInput, DiodeTransferTable::numEntries);
    chain->setDiodeTable (DiodeTransferTable::entries);
    chain->setSampleRate (sampleRate);
    chain->reset();
    chain->setGain (pot);
    chain->setLow (pot);
    chain->setHigh (pot);
    chain->setPresence (pot);
    chain->setVolume (pot);
    chain->setOversamplingIndex (0);
    chain->applyOversampling();

    for (int i = 0; i < DrovakLateLowgrind::settleFrameCountOf (sampleRate); ++i)
    {
        double left = 0.0, right = 0.0;
        chain->processSampleStereo (&left, &right);
    }

    return chain;
}

/** Largest sample-to-sample step of the steady wet path (mix 1) at each given factor value. */
float largestWetStep (const StereoSignal& input, float sampleRate, std::initializer_list<float> factors)
{
    float largest = largestStep (input.left, 1, input.left.size());

    for (const float factor : factors)
    {
        DrovakLateLowgrind model;
        prepare (model, sampleRate, 512, withValue (defaults(), 8, factor));
        const auto out = run (model, input, 512);
        largest = std::max (largest, largestStep (out.left, 1, out.left.size()));
    }

    return largest;
}

/** Expected gains of a fade: the float recurrence the model runs, frame by frame. */
struct FadeRecurrence
{
    float dry, wet, step;
    bool fadingOut;
    bool snapped = false;

    void advance()
    {
        if (fadingOut)
        {
            if (dry < 1.0f) { dry += step; wet -= step; }
            else { dry = 1.0f; wet = 0.0f; snapped = true; }
        }
        else
        {
            if (wet < 1.0f) { wet += step; dry -= step; }
            else { dry = 0.0f; wet = 1.0f; snapped = true; }
        }
    }
};

/** A clock the tests move by hand, so that the pace of their blocks is what each case says. */
double paceClockMilliseconds = 0.0;

double paceClock() noexcept
{
    return paceClockMilliseconds;
}
} // namespace

//==============================================================================
TEST (LowgrindModelParameters, NamesDefaultsAndOutOfRangeIndices)
{
    DrovakLateLowgrind model;
    const char* names[] = { "OnBypass", "InputVolume", "Gain", "Low", "High", "Presence", "Volume", "DryWet", "Oversampling" };
    const float defaultValues[] = { 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f };

    EXPECT_STREQ (model.getName(), "DrovakLateLowgrind");
    EXPECT_EQ (model.getNumParameters(), 9);

    for (int i = 0; i < 9; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_STREQ (model.getParameterName (i), names[i]);
        EXPECT_EQ (model.getParameterDefault (i), defaultValues[i]);
        EXPECT_EQ (model.getParameter (i), defaultValues[i]);
    }

    for (int index : { -1, 9, 1000 })
    {
        EXPECT_STREQ (model.getParameterName (index), "");
        EXPECT_EQ (model.getParameterDefault (index), 0.0f);
        model.setParameter (index, 0.25f);
        model.applyParameter (index);
        EXPECT_EQ (model.getParameter (index), 0.0f);
    }

    // The constructor's mapping of the defaults.
    EXPECT_TRUE (model.getIsOn());
    EXPECT_EQ (model.getInputGain(), 1.0f);
    EXPECT_EQ (model.getDryWetMix(), 1.0f);
    EXPECT_EQ (model.getRequestedOversampling(), 0);
    EXPECT_EQ (model.getCircuit().getGainPot(), 0.5f);
    EXPECT_EQ (model.getCircuit().getVolumePot(), 0.5f);

    // The circuit reads the model's own copy of the diode table.
    ASSERT_NE (model.getDiodeTable(), nullptr);
    EXPECT_NE (model.getDiodeTable(), DiodeTransferTable::entries);
    EXPECT_EQ (model.getCircuit().getDiodeReader().getTable(), model.getDiodeTable());
    EXPECT_EQ (0, std::memcmp (model.getDiodeTable(), DiodeTransferTable::entries, sizeof (float) * 8193));
    EXPECT_EQ (model.getCircuit().getDiodeReader().getNumEntries(), 8193);
}

TEST (LowgrindModelParameters, MappingOfEachValue)
{
    DrovakLateLowgrind model;
    model.setParameter (0, 0.5f); // not above 0.5: off
    EXPECT_FALSE (model.getIsOn());
    model.setParameter (0, 0.51f);
    EXPECT_TRUE (model.getIsOn());

    model.setParameter (1, 0.3f);
    EXPECT_EQ (model.getInputGain(), 0.6f);
    EXPECT_EQ (model.getInputVolume().getGain(), 0.6f);

    model.setParameter (2, 0.1f);
    model.setParameter (3, 0.2f);
    model.setParameter (4, 0.3f);
    model.setParameter (5, 0.4f);
    model.setParameter (6, 0.6f);
    EXPECT_EQ (model.getCircuit().getGainPot(), 0.1f);
    EXPECT_EQ (model.getCircuit().getLowPot(), 0.2f);
    EXPECT_EQ (model.getCircuit().getHighPot(), 0.3f);
    EXPECT_EQ (model.getCircuit().getPresencePot(), 0.4f);
    EXPECT_EQ (model.getCircuit().getVolumePot(), 0.6f);

    model.setParameter (7, 0.25f);
    EXPECT_EQ (model.getDryWetMix(), 0.25f);

    // Non-finite values are refused: they would poison the mix or the coefficients for good.
    model.setParameter (7, std::numeric_limits<float>::quiet_NaN());
    model.setParameter (2, std::numeric_limits<float>::infinity());
    EXPECT_EQ (model.getDryWetMix(), 0.25f);
    EXPECT_EQ (model.getCircuit().getGainPot(), 0.1f);
    EXPECT_EQ (model.getParameter (7), 0.25f);
}

TEST (LowgrindModelParameters, OversamplingIndexRoundsHalvesToEven)
{
    struct Case { float value; int index; };
    const Case cases[] = {
        { 0.0f, 0 }, { 0.1666f, 0 }, { 1.0f / 6.0f, 0 }, { 1.0f / 3.0f, 1 }, { 0.5f, 2 },
        { 2.0f / 3.0f, 2 }, { 5.0f / 6.0f, 2 }, { 1.0f, 3 },
        { -0.5f, 0 }, { 1.7f, 3 } // outside 0..1: limited, never a negative or too large index
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (DrovakLateLowgrind::oversamplingIndexOf (c.value), c.index);

        DrovakLateLowgrind model;
        model.setParameter (8, c.value);
        EXPECT_EQ (model.getRequestedOversampling(), c.index);
        EXPECT_EQ (model.getCircuit().getRequestedIndex(), c.index);
        EXPECT_EQ (model.getDryAligner().getRequestedIndex(), c.index);
    }
}

TEST (LowgrindModelParameters, BuffersGrowForALargerBlockAndNeverShrink)
{
    DrovakLateLowgrind model;
    prepare (model, 48000.0f, 64, defaults());
    EXPECT_EQ (model.getBufferCapacity(), 64);

    // A block far larger than prepared is processed correctly, as a reference prepared for it does.
    DrovakLateLowgrind reference;
    prepare (reference, 48000.0f, 4096, defaults());

    const StereoSignal input (4096, 440.0, 0.3f, 48000.0f);
    const auto out = run (model, input, 4096);
    const auto expected = run (reference, input, 4096);
    EXPECT_EQ (out.left, expected.left);
    EXPECT_EQ (out.right, expected.right);
    EXPECT_EQ (model.getBlockSize(), 4096);
    EXPECT_EQ (model.getBufferCapacity(), 4096);

    // A smaller preparation without reallocation keeps the larger buffers.
    model.setBlockSize (128, false);
    EXPECT_EQ (model.getBufferCapacity(), 4096);
    model.allocateBuffers (8192, false); // too large for the buffers: they grow instead of overflowing
    EXPECT_EQ (model.getBufferCapacity(), 8192);
}

//==============================================================================
TEST (LowgrindModelTransitions, FadeLengthsAtCommonRates)
{
    struct Case { float rate; int bypass, oversampling, settle; };
    const Case cases[] = {
        { 44100.0f, 198, 11025, 15435 },
        { 48000.0f, 215, 12000, 16800 },
        { 88200.0f, 396, 22050, 30870 },
        { 96000.0f, 431, 24000, 33600 },
        { 192000.0f, 863, 48000, 67200 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (DrovakLateLowgrind::bypassFadeLengthOf (c.rate), c.bypass);
        EXPECT_EQ (DrovakLateLowgrind::oversamplingFadeLengthOf (c.rate), c.oversampling);
        EXPECT_EQ (DrovakLateLowgrind::settleFrameCountOf (c.rate), c.settle);

        // The model uses them: a switch-off fades over the bypass length, a factor change over 250 ms.
        DrovakLateLowgrind model;
        prepare (model, c.rate, 64, defaults());
        change (model, 0, 0.0f);
        processSilence (model);
        EXPECT_EQ (model.getTransitionState(), State::FadeOutToBypass);
        EXPECT_EQ (model.getFadeLength(), c.bypass);
        EXPECT_EQ (model.getFadeStep(), 1.0f / (float) c.bypass);

        prepare (model, c.rate, 64, defaults());
        change (model, 8, 1.0f / 3.0f);
        processSilence (model);
        EXPECT_EQ (model.getFadeLength(), c.oversampling);
        EXPECT_EQ (model.getTransitionState(), State::FadeOutToSilence);
        model.stopTimer();
    }
}

TEST (LowgrindModelTransitions, InitialiseStartsWithoutAFade)
{
    for (const float on : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (on);
        DrovakLateLowgrind model;
        prepare (model, 48000.0f, 256, withValue (defaults(), 0, on));

        EXPECT_EQ (model.getTransitionState(), on > 0.5f ? State::Active : State::Bypassed);
        EXPECT_EQ (model.getWetGain(), on);
        EXPECT_EQ (model.getDryGain(), 1.0f - on);
        EXPECT_TRUE (model.isSettled());
        EXPECT_FALSE (model.isRestartPending());
        EXPECT_FALSE (model.isTimerRunning());

        const StereoSignal input (256, 440.0, 0.3f, 48000.0f);
        const auto out = run (model, input, 256);
        EXPECT_EQ (model.getTransitionState(), on > 0.5f ? State::Active : State::Bypassed);

        if (on > 0.5f)
        {
            // The first block is the full wet path: the same as a bare chain in the same state.
            auto chain = makeSettledChain (48000.0f, 0.5f);
            auto expected = input;
            chain->processStereo (expected.left.data(), expected.right.data(), 256);
            EXPECT_EQ (out.left, expected.left);
            EXPECT_EQ (out.right, expected.right);
        }
        else
        {
            EXPECT_EQ (out.left, input.left);
            EXPECT_EQ (out.right, input.right);
        }
    }
}

TEST (LowgrindModelTransitions, UntouchedBeforeTheFirstSettle)
{
    DrovakLateLowgrind model;
    model.setSampleRate (48000.0f);
    model.setBlockSize (128, true);

    const StereoSignal input (128, 440.0, 0.3f, 48000.0f);
    const auto out = run (model, input, 128);
    EXPECT_EQ (out.left, input.left);
    EXPECT_EQ (out.right, input.right);
    EXPECT_TRUE (model.hasProcessingStarted());
}

/** Switch-off from Active: bit-exact fade against a model that stays on, the snap frame, flush and
    the settle on the next tick. */
TEST (LowgrindModelTransitions, BypassFadeSnapsOnTheExpectedFrame)
{
    struct Case { float rate; int snapFrame; };

    for (const auto c : { Case { 44100.0f, 200 }, Case { 48000.0f, 216 } })
    {
        SCOPED_TRACE (c.rate);
        constexpr int blockSize = 64;
        DrovakLateLowgrind model, reference;
        prepare (model, c.rate, blockSize, defaults());
        prepare (reference, c.rate, blockSize, defaults());

        const StereoSignal input (1024, 220.0, 0.4f, c.rate);
        const auto warmUp = 256;
        run (model, input, blockSize, 0, warmUp);
        const auto wetRef = run (reference, input, blockSize);

        // The switch takes effect at the start of the next block.
        change (model, 0, 0.0f);
        EXPECT_TRUE (model.hasPendingRequest());
        EXPECT_EQ (model.getTransitionState(), State::Active);
        EXPECT_TRUE (model.isTimerRunning());

        auto out = input;
        int snapFrame = -1;
        FadeRecurrence gains { 0.0f, 1.0f, 1.0f / (float) DrovakLateLowgrind::bypassFadeLengthOf (c.rate), true };

        for (int start = warmUp; start < 1024; start += blockSize)
            model.processStereo (out.left.data() + start, out.right.data() + start, blockSize);

        for (int i = warmUp; i < 1024; ++i)
        {
            const auto k = (size_t) i;
            ASSERT_EQ (out.left[k], gains.dry * input.left[k] + gains.wet * wetRef.left[k]) << i;
            ASSERT_EQ (out.right[k], gains.dry * input.right[k] + gains.wet * wetRef.right[k]) << i;

            if (snapFrame < 0 && gains.dry >= 1.0f)
            {
                snapFrame = i - warmUp + 1;

                if (c.rate == 44100.0f)
                {
                    // The one-frame overshoot of the single-precision sum.
                    EXPECT_NEAR (gains.dry, 1.00505f, 1.0e-5f);
                    EXPECT_NEAR (gains.wet, -0.00505f, 1.0e-5f);
                }
            }

            gains.advance();
        }

        EXPECT_EQ (snapFrame, c.snapFrame);
        EXPECT_EQ (model.getTransitionState(), State::Bypassed);

        // The block that snapped cleared the circuit and asked for a settle.
        EXPECT_TRUE (model.isSettlePending());
        EXPECT_TRUE (model.isTimerRunning());
        model.timerCallback();
        EXPECT_FALSE (model.isSettlePending());
        EXPECT_TRUE (model.isSettled());
        EXPECT_FALSE (model.isTimerRunning());
    }
}

TEST (LowgrindModelTransitions, ReversalMidFadeContinuesFromTheGainsReached)
{
    constexpr float rate = 48000.0f;
    DrovakLateLowgrind model, reference;
    prepare (model, rate, 100, defaults());
    prepare (reference, rate, 100, defaults());

    const StereoSignal input (1000, 330.0, 0.4f, rate);
    const auto wetRef = run (reference, input, 100);
    auto out = input;
    const float step = 1.0f / 215.0f;
    FadeRecurrence gains { 0.0f, 1.0f, step, true };

    model.processStereo (out.left.data(), out.right.data(), 100);
    change (model, 0, 0.0f);
    model.processStereo (out.left.data() + 100, out.right.data() + 100, 100);
    const float dryReached = model.getDryGain();

    change (model, 0, 1.0f); // halfway through the 215-sample fade, applied by the next block
    EXPECT_EQ (model.getDryGain(), dryReached);

    for (int start = 200; start < 1000; start += 100)
        model.processStereo (out.left.data() + start, out.right.data() + start, 100);

    for (int i = 100; i < 1000; ++i)
    {
        const auto k = (size_t) i;

        if (i == 200)
        {
            EXPECT_EQ (gains.dry, dryReached);
            gains.fadingOut = false;
        }

        ASSERT_EQ (out.left[k], gains.dry * input.left[k] + gains.wet * wetRef.left[k]) << i;
        ASSERT_EQ (out.right[k], gains.dry * input.right[k] + gains.wet * wetRef.right[k]) << i;
        gains.advance();
    }

    EXPECT_EQ (model.getTransitionState(), State::Active);
    EXPECT_EQ (model.getWetGain(), 1.0f);

    // And no step larger than the signals themselves make.
    const auto still = std::max (largestStep (input.left, 0, 1000), largestStep (wetRef.left, 0, 1000));
    EXPECT_LE (largestStep (out.left, 0, 1000), still * 1.01f);
}

/** Factor change while on: fade to silence (bit-exact), exact zeros until the tick, restart at the
    new factor, fade in, Active. */
TEST (LowgrindModelTransitions, OversamplingChangeWhileOn)
{
    constexpr float rate = 44100.0f;
    constexpr int blockSize = 512;
    DrovakLateLowgrind model, reference;
    prepare (model, rate, blockSize, defaults());
    prepare (reference, rate, blockSize, defaults());

    const int total = 64 * blockSize;
    const StereoSignal input (total, 220.0, 0.4f, rate);
    const auto wetRef = run (reference, input, blockSize);
    auto out = input;

    change (model, 8, 1.0f / 3.0f);
    EXPECT_TRUE (model.isTimerRunning());

    FadeRecurrence gains { 0.0f, 1.0f, 1.0f / 11025.0f, true };
    model.processStereo (out.left.data(), out.right.data(), blockSize);
    EXPECT_EQ (model.getTransitionState(), State::FadeOutToSilence);
    EXPECT_EQ (model.getCircuit().getAppliedIndex(), 0); // waits for the restart
    int start = blockSize;

    while (model.getTransitionState() == State::FadeOutToSilence && start < total)
    {
        model.processStereo (out.left.data() + start, out.right.data() + start, blockSize);
        start += blockSize;

        // A tick during the fade-out has nothing to do and leaves the timer running.
        if (model.getTransitionState() == State::FadeOutToSilence)
        {
            model.timerCallback();
            EXPECT_TRUE (model.isTimerRunning());
        }
    }

    ASSERT_EQ (model.getTransitionState(), State::Silent);
    int snapFrame = -1;

    for (int i = 0; i < start; ++i)
    {
        const auto k = (size_t) i;
        ASSERT_EQ (out.left[k], gains.dry * 0.0f + gains.wet * wetRef.left[k]) << i;

        if (snapFrame < 0 && gains.dry >= 1.0f)
            snapFrame = i + 1;

        gains.advance();
    }

    EXPECT_EQ (snapFrame, 11026);

    // Silent: exact zeros, and every call asks for the restart.
    model.processStereo (out.left.data() + start, out.right.data() + start, blockSize);
    EXPECT_TRUE (model.isRestartPending());

    for (int i = start; i < start + blockSize; ++i)
        ASSERT_EQ (out.left[(size_t) i], 0.0f);

    start += blockSize;

    model.timerCallback();
    EXPECT_EQ (model.getTransitionState(), State::FadeInFromSilence);
    EXPECT_FALSE (model.isTimerRunning());
    EXPECT_EQ (model.getCircuit().getAppliedIndex(), 1);
    EXPECT_EQ (model.getDryAligner().getAppliedIndex(), 1);
    EXPECT_EQ (model.getFadeLength(), 11025);

    const int fadeInStart = start;

    while (model.getTransitionState() == State::FadeInFromSilence && start < total)
    {
        model.processStereo (out.left.data() + start, out.right.data() + start, blockSize);
        start += blockSize;
    }

    EXPECT_EQ (model.getTransitionState(), State::Active);
    EXPECT_EQ (model.getWetGain(), 1.0f);
    EXPECT_GE (start - fadeInStart, 11026);
    EXPECT_TRUE (allFinite (out.left));

    // The fade-in starts from silence.
    EXPECT_LT (std::abs (out.left[(size_t) fadeInStart]), 1.0e-3f);
}

TEST (LowgrindModelTransitions, OversamplingChangeWhileBypassedNeverAltersTheOutput)
{
    constexpr float rate = 48000.0f;
    DrovakLateLowgrind model;
    prepare (model, rate, 256, withValue (defaults(), 0, 0.0f));

    const StereoSignal input (4096, 220.0, 0.4f, rate);
    auto out = input;
    model.processStereo (out.left.data(), out.right.data(), 1024);

    change (model, 8, 1.0f);
    EXPECT_TRUE (model.hasPendingRequest());
    EXPECT_TRUE (model.isTimerRunning());

    model.processStereo (out.left.data() + 1024, out.right.data() + 1024, 1024);
    EXPECT_TRUE (model.isRestartPending());
    EXPECT_EQ (model.getTransitionState(), State::Bypassed);
    model.timerCallback(); // one period later the new factor is in place
    EXPECT_EQ (model.getCircuit().getAppliedIndex(), 3);
    EXPECT_EQ (model.getDryAligner().getAppliedIndex(), 3);
    EXPECT_FALSE (model.isTimerRunning());
    EXPECT_EQ (model.getTransitionState(), State::Bypassed);
    run (model, out, 256, 2048, 2048).left.swap (out.left);

    EXPECT_EQ (out.left, input.left);

    // The same index again does nothing and starts no timer.
    change (model, 8, 1.0f);
    EXPECT_FALSE (model.isTimerRunning());
    EXPECT_FALSE (model.isRestartPending());
}

TEST (LowgrindModelTransitions, SameFactorAfterAFullPushStillStartsAChange)
{
    DrovakLateLowgrind model;
    prepare (model, 48000.0f, 256, defaults());
    EXPECT_EQ (model.getAppliedOversampling(), -1);
    change (model, 8, 0.0f);
    processSilence (model);
    EXPECT_EQ (model.getTransitionState(), State::FadeOutToSilence);
    model.stopTimer();
}

/** Switching off while a factor change fades out, or waits silent for its restart, keeps the change;
    from silence the input fades in over the bypass fade instead of jumping in. */
TEST (LowgrindModelTransitions, SwitchOffDuringAFactorChangeKeepsTheChange)
{
    constexpr float rate = 48000.0f;
    struct Case { const char* phase; int switchAt; State state; };
    const Case cases[] = { { "fading out", 2048, State::FadeOutToSilence }, { "silent", 14336, State::Silent } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.phase);
        DrovakLateLowgrind model;
        prepare (model, rate, 512, defaults());
        const StereoSignal input (c.switchAt + 8192, 220.0, 0.4f, rate);

        change (model, 8, 2.0f / 3.0f);
        run (model, input, 512, 0, c.switchAt);
        EXPECT_EQ (model.getTransitionState(), c.state);

        change (model, 0, 0.0f);
        const auto faded = run (model, input, 512, c.switchAt, 2048);
        EXPECT_EQ (model.getTransitionState(), State::Bypassed);

        if (c.state == State::Silent)
        {
            EXPECT_EQ (faded.left[(size_t) c.switchAt], 0.0f);
            EXPECT_LE (largestStep (faded.left, (size_t) c.switchAt + 1, (size_t) c.switchAt + 2048),
                       largestStep (input.left, 0, input.left.size()) * 1.01f);
        }

        model.timerCallback();
        EXPECT_EQ (model.getCircuit().getAppliedIndex(), 2);
        EXPECT_EQ (model.getDryAligner().getAppliedIndex(), 2);
        EXPECT_FALSE (model.isTimerRunning());

        const auto out = run (model, input, 512, c.switchAt + 2048, 4096);
        EXPECT_TRUE (std::equal (out.left.begin() + c.switchAt + 2048, out.left.begin() + c.switchAt + 6144,
                                 input.left.begin() + c.switchAt + 2048));
    }
}

/** A host that renders far faster than real time without saying so never gives the timer a chance:
    once the silence has lasted 0.5 s of audio in much less time on the clock, the processing calls
    restart the circuit themselves. At real-time pace the restart stays the timer's. The pace is
    read against a clock the test moves, whatever the machine's own pace. */
TEST (LowgrindModelTransitions, ARenderThatOutrunsTheClockRestartsWithoutTheTimer)
{
    constexpr float rate = 48000.0f;
    constexpr int blockSize = 512;
    constexpr double blockMilliseconds = 1000.0 * blockSize / rate;
    const StereoSignal input (blockSize, 220.0, 0.4f, rate);

    // Each block, then the clock moves on by this much.
    auto processBlock = [&] (DrovakLateLowgrind& model, double clockStep)
    {
        auto block = input;
        model.processStereo (block.left.data(), block.right.data(), blockSize);
        paceClockMilliseconds += clockStep;
    };

    auto fadeToSilence = [&] (DrovakLateLowgrind& model, double clockStep)
    {
        model.setClock (paceClock);
        prepare (model, rate, blockSize, defaults());
        change (model, 8, 1.0f / 3.0f);

        for (int i = 0; i < 64 && model.getTransitionState() != State::Silent; ++i)
            processBlock (model, clockStep);

        ASSERT_EQ (model.getTransitionState(), State::Silent);
    };

    {
        SCOPED_TRACE ("far faster than real time");
        DrovakLateLowgrind model;
        fadeToSilence (model, 0.0);
        int silentBlocks = 0;

        for (; silentBlocks < 200 && model.getTransitionState() == State::Silent; ++silentBlocks)
            processBlock (model, 0.0);

        EXPECT_TRUE (model.blocksOutrunTheClock());

        EXPECT_GE (silentBlocks, (int) (0.5f * rate) / blockSize);
        EXPECT_LT (silentBlocks, 200);
        EXPECT_EQ (model.getCircuit().getAppliedIndex(), 1);
        model.stopTimer();
    }

    {
        SCOPED_TRACE ("at real-time pace");
        DrovakLateLowgrind model;
        fadeToSilence (model, blockMilliseconds);

        for (int i = 0; i < (int) (0.7f * rate) / blockSize; ++i)
            processBlock (model, blockMilliseconds);

        EXPECT_FALSE (model.blocksOutrunTheClock());
        EXPECT_EQ (model.getTransitionState(), State::Silent);
        model.timerCallback();
        EXPECT_EQ (model.getTransitionState(), State::FadeInFromSilence);
        EXPECT_EQ (model.getCircuit().getAppliedIndex(), 1);
    }
}

/** A host that delivers a change on the audio thread: the processor raises the request there and
    leaves the rest of the change to its worker, and the next block may take the request before the
    worker runs. The fade that block began still needs the timer to restart or settle afterwards. */
TEST (LowgrindModelTransitions, AChangeTheBlockTookFirstStillStartsTheTimer)
{
    constexpr float rate = 48000.0f;
    constexpr int blockSize = 512;

    struct Case
    {
        const char* what;
        int index;
        float value;
        State fadeBegun;
    };

    const Case cases[] {
        { "factor change", DrovakLateLowgrind::oversamplingIndex, 1.0f / 3.0f, State::FadeOutToSilence },
        { "switch-off", DrovakLateLowgrind::onBypassIndex, 0.0f, State::FadeOutToBypass },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DrovakLateLowgrind model;
        prepare (model, rate, blockSize, defaults());
        ASSERT_FALSE (model.isTimerRunning());

        model.setParameter (c.index, c.value);
        model.raiseTransitionRequest (c.index);
        processSilence (model);
        ASSERT_EQ (model.getTransitionState(), c.fadeBegun);

        model.applyParameter (c.index);
        EXPECT_TRUE (model.isTimerRunning());
        model.stopTimer();
    }
}

/** A second factor change while fading or silent continues from the level reached. */
TEST (LowgrindModelTransitions, SecondFactorChangeNeverJumpsToFullLevel)
{
    constexpr float rate = 48000.0f;
    DrovakLateLowgrind model;
    prepare (model, rate, 512, defaults());
    const StereoSignal input (48000, 220.0, 0.4f, rate);
    auto out = input;

    change (model, 8, 1.0f / 3.0f);
    model.processStereo (out.left.data(), out.right.data(), 4096);
    const float wetReached = model.getWetGain();
    ASSERT_LT (wetReached, 0.75f);

    change (model, 8, 2.0f / 3.0f); // during the fade-out
    EXPECT_EQ (model.getWetGain(), wetReached);
    EXPECT_EQ (model.getTransitionState(), State::FadeOutToSilence);

    int start = 4096;

    while (model.getTransitionState() != State::Silent)
    {
        model.processStereo (out.left.data() + start, out.right.data() + start, 512);
        start += 512;
    }

    change (model, 8, 1.0f); // while silent: stays silent
    EXPECT_EQ (model.getTransitionState(), State::Silent);
    model.processStereo (out.left.data() + start, out.right.data() + start, 512);

    for (int i = start; i < start + 512; ++i)
        ASSERT_EQ (out.left[(size_t) i], 0.0f);

    start += 512;
    model.timerCallback();
    EXPECT_EQ (model.getCircuit().getAppliedIndex(), 3);

    // Fade-in, then a change during it: fades out from where it got to.
    model.processStereo (out.left.data() + start, out.right.data() + start, 2048);
    start += 2048;
    const float wetIn = model.getWetGain();
    change (model, 8, 0.0f);
    EXPECT_EQ (model.getWetGain(), wetIn);
    model.processStereo (out.left.data() + start, out.right.data() + start, 2048);
    start += 2048;
    EXPECT_EQ (model.getTransitionState(), State::FadeOutToSilence);
    EXPECT_LT (model.getWetGain(), wetIn);

    EXPECT_LE (largestStep (out.left, 1, (size_t) start),
               largestWetStep (input, rate, { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f }) * 1.01f);
    model.stopTimer();
}

/** Switching on within a tick of a switch-off: the pending settle is cancelled, so no settle runs
    while the wet path is audible (it would pass the input through meanwhile). */
TEST (LowgrindModelTransitions, SwitchOnCancelsAPendingSettleAndInitialiseStopsTheTimer)
{
    DrovakLateLowgrind model;
    prepare (model, 48000.0f, 512, defaults());
    const StereoSignal input (4096, 220.0, 0.4f, 48000.0f);

    change (model, 0, 0.0f);
    run (model, input, 512, 0, 512);
    EXPECT_TRUE (model.isSettlePending());

    change (model, 0, 1.0f);
    run (model, input, 512, 512, 512);
    EXPECT_FALSE (model.isSettlePending());
    EXPECT_EQ (model.getTransitionState(), State::Active);
    model.timerCallback();
    EXPECT_TRUE (model.isSettled());
    EXPECT_FALSE (model.isTimerRunning());

    // A full push right after a switch-off: the stale settle and the timer are gone.
    change (model, 0, 0.0f);
    run (model, input, 512, 1024, 512);
    EXPECT_TRUE (model.isSettlePending());
    prepare (model, 48000.0f, 512, defaults());
    EXPECT_FALSE (model.isSettlePending());
    EXPECT_FALSE (model.isTimerRunning());
    EXPECT_EQ (model.getTransitionState(), State::Active);
}

/** Switching on while a factor change made in bypass waits for its restart: the restart fades in
    from the input, never from silence. */
TEST (LowgrindModelTransitions, SwitchOnWhileARestartIsPendingFadesInFromTheInput)
{
    DrovakLateLowgrind model;
    prepare (model, 48000.0f, 512, withValue (defaults(), 0, 0.0f));
    const StereoSignal input (8192, 220.0, 0.4f, 48000.0f);
    auto out = input;

    change (model, 8, 1.0f / 3.0f);
    change (model, 0, 1.0f);
    model.processStereo (out.left.data(), out.right.data(), 1024);
    EXPECT_EQ (model.getTransitionState(), State::Bypassed);

    model.timerCallback();
    EXPECT_EQ (model.getTransitionState(), State::FadeInFromBypass);
    EXPECT_EQ (model.getCircuit().getAppliedIndex(), 1);
    model.processStereo (out.left.data() + 1024, out.right.data() + 1024, 4096);
    EXPECT_EQ (model.getTransitionState(), State::Active);

    EXPECT_TRUE (std::equal (out.left.begin(), out.left.begin() + 1024, input.left.begin()));
    EXPECT_LE (largestStep (out.left, 1, 5120), largestWetStep (input, 48000.0f, { 1.0f / 3.0f }) * 1.01f);
}

/** A factor can be stored (setParameter) on one thread while a restart is due and runs on another,
    before the storing thread raises its request; automation may then return to the factor the
    change was for. Whoever runs the restart and whatever factor it reads, once the requests stop the
    circuit and the dry aligner both end on the requested factor. */
TEST (LowgrindModelTransitions, AFactorStoredBeforeARestartRunsIsNeverLeftHalfApplied)
{
    constexpr float rate = 48000.0f;
    constexpr int blockSize = 512;
    static constexpr auto stoppedClock = []() noexcept { return 0.0; };

    enum class RestartBy
    {
        timer,
        offlineBlock,
        fastBlock
    };

    struct Case
    {
        const char* what;
        RestartBy restartBy;
    };

    const Case cases[] = {
        { "the timer", RestartBy::timer },
        { "a block of an offline render", RestartBy::offlineBlock },
        { "a block of a render that outruns the clock", RestartBy::fastBlock },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DrovakLateLowgrind model;

        if (c.restartBy == RestartBy::fastBlock)
            model.setClock (stoppedClock);

        prepare (model, rate, blockSize, defaults());
        model.setNonRealtime (c.restartBy == RestartBy::offlineBlock);

        change (model, 8, 1.0f / 3.0f);

        for (int i = 0; i < 64 && model.getTransitionState() != State::Silent; ++i)
            processSilence (model, blockSize);

        ASSERT_EQ (model.getTransitionState(), State::Silent);

        // The next factor is stored; its request has not been raised yet when the restart runs.
        model.setParameter (8, 2.0f / 3.0f);

        if (c.restartBy == RestartBy::timer)
            model.timerCallback();

        for (int i = 0; i < 200 && model.getTransitionState() == State::Silent; ++i)
            processSilence (model, blockSize);

        ASSERT_EQ (model.getTransitionState(), State::FadeInFromSilence) << "the restart never ran";

        // Its request comes, and automation goes back to the factor the first change was for.
        model.applyParameter (8);
        change (model, 8, 1.0f / 3.0f);

        const auto busy = [&]
        {
            return model.getTransitionState() != State::Active || model.isRestartPending() || model.hasPendingRequest();
        };

        for (int i = 0; i < 1000 && busy(); ++i)
        {
            processSilence (model, blockSize);
            model.timerCallback();
        }

        model.stopTimer();
        EXPECT_EQ (model.getTransitionState(), State::Active) << "the model never settled";
        EXPECT_EQ (model.getRequestedOversampling(), 1);
        EXPECT_EQ (model.getCircuit().getAppliedIndex(), 1);
        EXPECT_EQ (model.getDryAligner().getAppliedIndex(), 1);
    }
}

TEST (LowgrindModelTransitions, StereoFadeUsesOneGainPerFrame)
{
    DrovakLateLowgrind model;
    prepare (model, 48000.0f, 64, withValue (defaults(), 0, 0.0f));
    change (model, 0, 1.0f);

    // Identical channels stay identical through the fade although the gains change every frame.
    StereoSignal signal (512, 440.0, 0.4f, 48000.0f);
    signal.right = signal.left;
    const auto out = run (model, signal, 64);
    EXPECT_EQ (out.left, out.right);
}

//==============================================================================
TEST (LowgrindModelWetPath, MeterRisesDecaysToOneOverEAndReachesZero)
{
    constexpr float rate = 48000.0f;
    DrovakLateLowgrind model;
    prepare (model, rate, 512, defaults());
    const float decay = std::exp (-1000.0f / (rate * 200.0f));
    EXPECT_EQ (model.getMeterDecay(), decay);
    EXPECT_EQ (model.getInputPeakLevel(), 0.0f);

    // Rise: a sample louder than the held level replaces it; every other sample decays it a step.
    std::vector<float> left (512), right (512);
    auto processBlock = [&] (int numSamples, int loudIndex, float loudLeft, float loudRight, int rightIndex = 1)
    {
        // Fresh buffers: the model works in place.
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);

        if (loudIndex >= 0)
        {
            left[(size_t) loudIndex] = loudLeft;
            right[(size_t) rightIndex] = loudRight;
        }

        model.processStereo (left.data(), right.data(), numSamples);
    };

    processBlock (512, 0, 0.5f, -0.8f);
    float expected = 0.8f;

    for (int i = 2; i < 512; ++i)
        expected *= decay;

    EXPECT_EQ (model.getInputPeakLevel(), expected);

    // Samples above full scale hold exactly 1.
    processBlock (512, 511, 3.0f, 0.0f);
    EXPECT_EQ (model.getInputPeakLevel(), 1.0f);

    // 1/e after 200 ms of silence.
    for (int block = 0; block < 9600 / 512; ++block)
        processBlock (512, -1, 0.0f, 0.0f);

    processBlock (9600 % 512, -1, 0.0f, 0.0f);
    EXPECT_NEAR (model.getInputPeakLevel(), std::exp (-1.0f), 1.0e-4f);

    // Exactly zero once the level falls below 2e-8 (about 3.5 s).
    for (int block = 0; block < 4 * 48000 / 512; ++block)
        processBlock (512, -1, 0.0f, 0.0f);

    EXPECT_EQ (model.getInputPeakLevel(), 0.0f);
}

TEST (LowgrindModelWetPath, DryWetMixIsLinearAndZeroReturnsTheAlignedInput)
{
    constexpr float rate = 48000.0f;
    const StereoSignal input (4096, 220.0, 0.5f, rate);

    for (const float factor : { 0.0f, 1.0f / 3.0f, 1.0f })
    {
        SCOPED_TRACE (factor);
        DrovakLateLowgrind dryOnly, wetOnly, blend;
        prepare (dryOnly, rate, 512, withValue (withValue (defaults(), 7, 0.0f), 8, factor));
        prepare (wetOnly, rate, 512, withValue (withValue (defaults(), 7, 1.0f), 8, factor));
        prepare (blend, rate, 512, withValue (withValue (defaults(), 7, 0.3f), 8, factor));

        const auto out0 = run (dryOnly, input, 512);
        const auto out1 = run (wetOnly, input, 512);
        const auto outM = run (blend, input, 512);

        for (size_t i = 0; i < 4096; ++i)
            ASSERT_EQ (outM.left[i], (1.0f - 0.3f) * out0.left[i] + 0.3f * out1.left[i]) << i;

        if (factor == 0.0f)
        {
            // At x1 the aligner leaves the dry copy alone: mix 0 returns the input bit for bit.
            EXPECT_EQ (out0.left, input.left);
            EXPECT_EQ (out0.right, input.right);
        }
        else
        {
            // Otherwise it is the aligner's output alone.
            OversamplingAlignment aligner;
            aligner.setSampleRate (rate);
            aligner.setOversamplingIndex (DrovakLateLowgrind::oversamplingIndexOf (factor));
            aligner.clear();
            aligner.update();
            auto expected = input;
            aligner.processStereo (expected.left.data(), expected.right.data(), 4096);
            EXPECT_EQ (out0.left, expected.left);
        }

        // The circuit still runs and the meter still moves at mix 0.
        EXPECT_GT (dryOnly.getInputPeakLevel(), 0.4f);
    }
}

TEST (LowgrindModelWetPath, InputVolumeHalfIsUnityAndZeroIsSilence)
{
    constexpr float rate = 48000.0f;
    const StereoSignal input (4096, 220.0, 0.5f, rate);

    // 0.5: the circuit hears the raw input.
    {
        DrovakLateLowgrind model;
        prepare (model, rate, 512, defaults());
        EXPECT_EQ (model.getInputGain(), 1.0f);
        const auto out = run (model, input, 512);

        auto chain = makeSettledChain (rate, 0.5f);
        auto expected = input;

        for (int start = 0; start < 4096; start += 512)
            chain->processStereo (expected.left.data() + start, expected.right.data() + start, 512);

        EXPECT_EQ (out.left, expected.left);
        EXPECT_EQ (out.right, expected.right);
    }

    // 0: the circuit hears silence (its own settled response to silence), the meter stays at zero.
    {
        DrovakLateLowgrind model;
        prepare (model, rate, 512, withValue (defaults(), 1, 0.0f));
        const auto out = run (model, input, 512);
        EXPECT_EQ (model.getInputPeakLevel(), 0.0f);

        auto chain = makeSettledChain (rate, 0.5f);
        StereoSignal expected (4096, 0.0, 0.0f, rate);

        for (int start = 0; start < 4096; start += 512)
            chain->processStereo (expected.left.data() + start, expected.right.data() + start, 512);

        EXPECT_EQ (out.left, expected.left);

        // At mix 0 the dry side is not scaled by the input volume.
        DrovakLateLowgrind dryModel;
        prepare (dryModel, rate, 512, withValue (withValue (defaults(), 1, 0.0f), 7, 0.0f));
        EXPECT_EQ (run (dryModel, input, 512).left, input.left);
    }
}

/** The first input-volume move after a full push glides over the smoother's ramp. */
TEST (LowgrindModelWetPath, FirstInputVolumeMoveAfterAFullPushGlides)
{
    DrovakLateLowgrind model;
    prepare (model, 48000.0f, 64, withValue (defaults(), 7, 0.0f));
    change (model, 1, 1.0f);
    std::vector<float> left (64, 0.1f), right (64, 0.1f);
    model.processStereo (left.data(), right.data(), 64);
    EXPECT_GT (model.getInputVolume().getCurrentGain(), 1.0f);
    EXPECT_LT (model.getInputVolume().getCurrentGain(), 1.1f);
}

/** With dry and wet in step, a 50 % mix of a sine has the same level and phase relation at every
    factor as at x1; unaligned, the 4 to 5 samples of filter delay would put a comb dip into it. */
TEST (LowgrindModelWetPath, AlignerKeepsDryAndWetInStep)
{
    constexpr float rate = 48000.0f;
    constexpr int length = 16384;
    constexpr int window = 9600; // whole periods of every test frequency below

    auto phasor = [] (const std::vector<float>& x, double frequency)
    {
        double s = 0.0, c = 0.0;

        for (int n = length - window; n < length; ++n)
        {
            const double w = 2.0 * pi * frequency * (double) n / (double) rate;
            s += x[(size_t) n] * std::sin (w);
            c += x[(size_t) n] * std::cos (w);
        }

        return std::complex<double> (c, s) * (2.0 / window);
    };

    for (const double frequency : { 1000.0, 5000.0, 10000.0 })
    {
        const StereoSignal input (length, frequency, 0.05f, rate);
        std::complex<double> reference;
        double referenceCoherence = 1.0;

        for (int index = 0; index < 4; ++index)
        {
            SCOPED_TRACE (testing::Message() << frequency << " Hz, index " << index);
            DrovakLateLowgrind dryOnly, wetOnly, half;
            const auto values = withValue (defaults(), 8, (float) index / 3.0f);
            prepare (dryOnly, rate, 512, withValue (values, 7, 0.0f));
            prepare (wetOnly, rate, 512, withValue (values, 7, 1.0f));
            prepare (half, rate, 512, withValue (values, 7, 0.5f));

            const auto dry = phasor (run (dryOnly, input, 512).left, frequency);
            const auto wet = phasor (run (wetOnly, input, 512).left, frequency);
            const auto mixed = phasor (run (half, input, 512).left, frequency);

            // No comb dip: the 50 % mix keeps the same share of its halves' levels as at x1, and the
            // phase of wet relative to dry stays what it is at x1, well inside what the filters'
            // four-odd samples of delay would turn it by without the aligner.
            const double coherence = std::abs (mixed) / (0.5 * std::abs (dry) + 0.5 * std::abs (wet));
            const auto relation = wet / dry;
            const double delayTurn = 2.0 * pi * frequency * 4.0 / (double) rate;

            if (index == 0)
            {
                reference = relation;
                referenceCoherence = coherence;
            }
            else
            {
                EXPECT_NEAR (coherence, referenceCoherence, 0.05);
                EXPECT_LT (std::abs (std::arg (relation / reference)), 0.25 * delayTurn);
            }
        }
    }
}

//==============================================================================
/** Non-finite input is replaced by 0 at the model's input: finite output, and the next blocks are
    exactly what a model fed zeros in its place produces. */
TEST (LowgrindModelWetPath, NonFiniteInputRecovers)
{
    constexpr float rate = 48000.0f;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

    for (const float factor : { 0.0f, 1.0f })
    {
        for (const float on : { 1.0f, 0.0f })
        {
            SCOPED_TRACE (testing::Message() << "factor " << factor << " on " << on);
            DrovakLateLowgrind model, reference;
            const auto values = withValue (withValue (withValue (defaults(), 8, factor), 0, on), 7, 0.7f);
            prepare (model, rate, 256, values);
            prepare (reference, rate, 256, values);

            StereoSignal input (4096, 220.0, 0.5f, rate);
            auto clean = input;

            for (int i = 1024; i < 1280; ++i)
            {
                input.left[(size_t) i] = bad[i % 3];
                input.right[(size_t) i] = bad[(i + 1) % 3];
                clean.left[(size_t) i] = 0.0f;
                clean.right[(size_t) i] = 0.0f;
            }

            const auto out = run (model, input, 256);
            const auto expected = run (reference, clean, 256);
            EXPECT_TRUE (allFinite (out.left));
            EXPECT_TRUE (allFinite (out.right));
            EXPECT_EQ (out.left, expected.left);
            EXPECT_EQ (out.right, expected.right);

            // Sound after the bad block.
            EXPECT_GT (largestStep (out.left, 2048, 4096), 1.0e-3f);
        }
    }
}
