/*
 * Tests the float gain smoother: ramp length by sample-rate band, linear glides that land exactly
 * on the target after one ramp, when a target is taken at once instead, stereo per-frame gain,
 * non-finite input, and targets set from another thread. The last test covers the double-precision
 * SmoothVolume, which only starts ramping after update(). The helpers drive the smoother the way
 * the model does. fullPush sets the rate, clears, resets coefficients, sets a gain and snaps.
 * gainsOfNextBlock reads back the applied gain. Call order matters: a target set after
 * resetCoefficients without a snap is taken at once, while one set after a snap glides.
 */
#include "model/SmoothVolumeFx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
/** Gains applied to a block of ones. */
std::vector<float> gainsOfNextBlock (SmoothVolumeFx& smoother, int numSamples)
{
    // Filling the block with ones makes each output sample equal the gain applied to it, so the
    // returned vector is the gain trajectory itself.
    std::vector<float> block ((size_t) numSamples, 1.0f);
    smoother.processMono (block.data(), numSamples);
    return block;
}

/** Largest sample-to-sample change in a block, counting the step from `previous`. */
float largestStep (float previous, const std::vector<float>& gains)
{
    float largest = 0.0f;

    // The first difference is taken against `previous`, so a jump at a block boundary is counted
    // too. For example, previous 1.0 and a first gain of 0.999755859375 give a step of
    // 0.000244140625.
    for (auto g : gains)
    {
        largest = std::max (largest, std::abs (g - previous));
        previous = g;
    }

    return largest;
}

/** A smoother in the state the model leaves it in after a full push: rate set, coefficients reset,
    target set, restart snapped it. */
void fullPush (SmoothVolumeFx& smoother, float sampleRate, float gain)
{
    // resetCoefficients leaves the first update pending (checked further down), and after
    // snapToTarget it is no longer pending, so later setGain calls glide instead of jumping.
    smoother.setSampleRate (sampleRate);
    smoother.clear();
    smoother.resetCoefficients();
    smoother.setGain (gain);
    smoother.snapToTarget();
}
} // namespace

TEST (SmoothVolumeFx, RampLengthFollowsTheRateBand)
{
    // The bands are 1024 samples below 34050 Hz, 2048 from 34050, 4096 from 68000 and 8192 from
    // 136000. Pairs such as 34049.99 and 34050 sit on either side of each threshold, so a
    // threshold off by one would fail. The 768000 case shows the top band is still 8192 that far
    // up.
    const std::pair<float, int> cases[] {
        { 22050.0f, 1024 }, { 34049.99f, 1024 }, { 34050.0f, 2048 }, { 44100.0f, 2048 }, { 48000.0f, 2048 },
        { 67999.0f, 2048 }, { 68000.0f, 4096 }, { 96000.0f, 4096 }, { 135999.0f, 4096 },
        { 136000.0f, 8192 }, { 192000.0f, 8192 }, { 768000.0f, 8192 },
    };

    for (const auto& [rate, length] : cases)
    {
        SmoothVolumeFx smoother;
        smoother.setSampleRate (rate);
        EXPECT_EQ (smoother.getRampLength(), length) << rate;
    }
}

TEST (SmoothVolumeFx, GlidesToANewTargetAndLandsOnItExactlyAfterOneRamp)
{
    const std::pair<float, int> cases[] { { 22050.0f, 1024 }, { 44100.0f, 2048 }, { 96000.0f, 4096 }, { 192000.0f, 8192 } };

    for (const auto& [rate, length] : cases)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        SmoothVolumeFx smoother;
        fullPush (smoother, rate, 1.0f);
        EXPECT_EQ (gainsOfNextBlock (smoother, 16), std::vector<float> (16, 1.0f));

        smoother.setGain (0.5f);
        // The extra 100 samples check that the gain stays on the target once the ramp is over.
        const auto gains = gainsOfNextBlock (smoother, length + 100);

        // the same float recurrence the ramp is defined by
        const auto step = (1.0f / (float) length) * (0.5f - 1.0f);
        // At 44100 Hz the step is (1/2048) * -0.5 = -0.000244140625, so gains[0] must be
        // 0.999755859375 exactly. All these values are exact in float.
        EXPECT_EQ (gains[0], 1.0f + step) << "the first sample already carries one step";

        // The last ramp sample is left out of the strict check because it must equal the target
        // exactly (next check) rather than sit just above it.
        for (int i = 1; i < length - 1; ++i)
        {
            ASSERT_LT (gains[(size_t) i], gains[(size_t) i - 1]) << i;
            ASSERT_GT (gains[(size_t) i], 0.5f) << i;
        }

        EXPECT_EQ (gains[(size_t) length - 1], 0.5f) << "exact target on sample " << length;

        for (size_t i = (size_t) length; i < gains.size(); ++i)
            ASSERT_EQ (gains[i], 0.5f);

        // The 0.1% slack covers float rounding in the accumulated steps; ideally each step is 0.5
        // / length.
        EXPECT_LE (largestStep (1.0f, gains), 0.5f / (float) length * 1.001f);
        EXPECT_EQ (smoother.getRampCounter(), length) << "the 16-bit counter stops at the ramp length";
    }
}

TEST (SmoothVolumeFx, FirstMoveAfterAFullPushGlides)
{
    // After each full push the restart snaps the gain. The next volume move must glide like any
    // other, not jump to the new gain.
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        SmoothVolumeFx smoother;
        fullPush (smoother, rate, 1.0f);
        EXPECT_FALSE (smoother.isFirstUpdatePending());
        gainsOfNextBlock (smoother, 64);

        smoother.setGain (0.2f);
        const auto gains = gainsOfNextBlock (smoother, 256);
        // At 44100 Hz a glide from 1.0 towards 0.2 starts at 1 - 0.8/2048 ≈ 0.99961. A jump would
        // give 0.2 and fail this bound.
        EXPECT_GT (gains.front(), 0.99f) << rate;
        EXPECT_LE (largestStep (1.0f, gains), 0.8f / (float) smoother.getRampLength() * 1.001f) << rate;

        // and a second full push behaves the same
        fullPush (smoother, rate, 0.2f);
        smoother.setGain (1.6f);
        // A glide from 0.2 towards 1.6 starts at most at 0.2 + 1.4/2048 ≈ 0.2007, the largest
        // first step across these rates.
        EXPECT_LT (gainsOfNextBlock (smoother, 1).front(), 0.21f);
    }
}

TEST (SmoothVolumeFx, FirstTargetWithoutASnapIsTakenAtOnce)
{
    // after construction
    SmoothVolumeFx fresh;
    fresh.setSampleRate (44100.0f);
    fresh.setGain (0.8f);
    // Nothing has snapped since construction, so the first target is applied from sample 0 with no
    // ramp.
    EXPECT_EQ (gainsOfNextBlock (fresh, 32), std::vector<float> (32, 0.8f));

    // after resetCoefficients and a new target
    fresh.resetCoefficients();
    EXPECT_TRUE (fresh.isFirstUpdatePending());
    fresh.setGain (1.3f);
    EXPECT_EQ (gainsOfNextBlock (fresh, 32), std::vector<float> (32, 1.3f));

    // reset does the same as resetCoefficients
    fresh.reset();
    fresh.setGain (0.4f);
    EXPECT_EQ (gainsOfNextBlock (fresh, 8), std::vector<float> (8, 0.4f));
}

TEST (SmoothVolumeFx, ResetWithoutANewTargetIsSilentForOneRampLessOneSample)
{
    SmoothVolumeFx smoother;
    fullPush (smoother, 44100.0f, 0.7f);
    // resetCoefficients follows a full push with no new target, so the gain at 0.7 is not set
    // again.
    smoother.resetCoefficients();

    const auto gains = gainsOfNextBlock (smoother, 3000);

    // At 44100 Hz the ramp is 2048 samples. The output is exactly 0 for 2047 samples and then
    // exactly 0.7 from sample 2047 on, with no values in between.
    for (int i = 0; i < 2047; ++i)
        ASSERT_EQ (gains[(size_t) i], 0.0f) << i;

    for (size_t i = 2047; i < gains.size(); ++i)
        ASSERT_EQ (gains[i], 0.7f) << i;
}

TEST (SmoothVolumeFx, RetargetMidRampStartsAFullRampFromTheGainReached)
{
    SmoothVolumeFx smoother;
    fullPush (smoother, 44100.0f, 0.0f);

    smoother.setGain (1.0f);
    // 1000 samples of a 2048-sample ramp from 0 to 1 reach about 1000/2048 ≈ 0.488, hence the 0.4
    // to 0.6 window.
    const auto first = gainsOfNextBlock (smoother, 1000);
    const auto reached = first.back();
    EXPECT_GT (reached, 0.4f);
    EXPECT_LT (reached, 0.6f);

    smoother.setGain (0.25f);
    const auto second = gainsOfNextBlock (smoother, 2100);
    // The new ramp is a full 2048 samples starting from the gain reached, not the 1048 samples
    // left of the old ramp, so its step is (0.25 - reached) / 2048.
    const auto step = (1.0f / 2048.0f) * (0.25f - reached);
    EXPECT_EQ (second[0], reached + step);
    EXPECT_GT (second[2046], 0.25f);
    EXPECT_EQ (second[2047], 0.25f);
    // Measuring from `reached` also catches a jump between the two blocks.
    EXPECT_LE (largestStep (reached, second), std::abs (step) * 1.001f);
}

TEST (SmoothVolumeFx, StereoAppliesOneGainPerFrame)
{
    SmoothVolumeFx mono, stereo;
    fullPush (mono, 48000.0f, 1.0f);
    fullPush (stereo, 48000.0f, 1.0f);
    mono.setGain (0.1f);
    stereo.setGain (0.1f);

    // The right channel is a different signal from the left (-2·left + 0.5), so a gain applied to
    // the wrong channel or at the wrong index would show.
    std::vector<float> left (3000), right (3000);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = std::sin (0.01f * (float) i);
        right[i] = -2.0f * left[i] + 0.5f;
    }

    auto monoGains = gainsOfNextBlock (mono, 3000);
    stereo.processStereo (left.data(), right.data(), 3000);

    for (size_t i = 0; i < left.size(); ++i)
    {
        const auto in = std::sin (0.01f * (float) i);
        // Exact equality needs each frame to use the same gain the mono smoother applied at that
        // index, on both channels.
        ASSERT_EQ (left[i], in * monoGains[i]) << i;
        ASSERT_EQ (right[i], (-2.0f * in + 0.5f) * monoGains[i]) << i;
    }
}

TEST (SmoothVolumeFx, IgnoresNonFiniteTargetsAndStaysFiniteOnNonFiniteInput)
{
    SmoothVolumeFx smoother;
    fullPush (smoother, 44100.0f, 0.6f);

    smoother.setGain (std::numeric_limits<float>::quiet_NaN());
    smoother.setGain (std::numeric_limits<float>::infinity());
    // Neither NaN nor infinity replaces the stored target, so it stays at 0.6.
    EXPECT_EQ (smoother.getGain(), 0.6f);
    EXPECT_EQ (gainsOfNextBlock (smoother, 16), std::vector<float> (16, 0.6f));

    std::vector<float> poisoned { std::numeric_limits<float>::quiet_NaN(), 1.0f, std::numeric_limits<float>::infinity() };
    smoother.processMono (poisoned.data(), 3);
    // Only the finite middle sample is checked: it is scaled by 0.6, between the non-finite
    // neighbours.
    EXPECT_EQ (poisoned[1], 0.6f);
    EXPECT_EQ (smoother.getCurrentGain(), 0.6f) << "the gain itself never takes the input's poison";

    // Null buffers, and counts of zero or below, must leave the smoother alone; the buffer check
    // after them confirms `one` is untouched.
    smoother.processMono (nullptr, 8);
    smoother.processStereo (nullptr, nullptr, 8);
    float one = 1.0f;
    smoother.processMono (&one, 0);
    smoother.processMono (&one, -3);
    EXPECT_EQ (one, 1.0f);
}

TEST (SmoothVolumeFx, ARateChangeMidRampStillEndsOnTheTarget)
{
    SmoothVolumeFx smoother;
    fullPush (smoother, 192000.0f, 0.0f);
    smoother.setGain (1.0f);
    // At 192000 Hz the ramp is 8192 samples, so after 5000 samples the counter is already past
    // 4096, the length for 96000 Hz.
    gainsOfNextBlock (smoother, 5000); // past the 4096 of the next band

    smoother.setSampleRate (96000.0f);
    // After the switch the counter is beyond the new ramp length. The next samples must sit
    // exactly on the target 1.0, rather than run on or overshoot.
    EXPECT_EQ (gainsOfNextBlock (smoother, 4), std::vector<float> (4, 1.0f));
}

TEST (SmoothVolumeFx, TargetsSetDuringProcessingNeverCauseAJump)
{
    // A parameter thread moves the target while blocks run. Each ramp ends on the target it started
    // for, so no sample-to-sample step is larger than one ramp step over the whole 0..2 range.
    SmoothVolumeFx smoother;
    fullPush (smoother, 22050.0f, 1.0f);
    // Targets span 0 to 2, and at 22050 Hz a ramp is 1024 samples. So no step may exceed 2/1024,
    // plus 0.1% for rounding.
    const auto largestAllowed = 2.0f / 1024.0f * 1.001f;

    std::atomic<bool> running { true };
    std::thread automation ([&]
                            {
                                unsigned n = 0;

                                while (running.load())
                                {
                                    // n % 9 cycles 0..8, giving targets 0, 0.25, ..., 2.0.
                                    smoother.setGain ((float) (n++ % 9) * 0.25f);
                                    std::this_thread::yield();
                                }
                            });

    float previous = 1.0f;
    float worst = 0.0f;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);

    while (std::chrono::steady_clock::now() < end)
    {
        // longer than a ramp, so most ramps end inside a block while the target keeps moving
        const auto gains = gainsOfNextBlock (smoother, 1500);
        worst = std::max (worst, largestStep (previous, gains));
        // The last gain is carried over, so steps across block boundaries are measured as well.
        previous = gains.back();
    }

    running.store (false);
    automation.join();
    EXPECT_LE (worst, largestAllowed);
}

TEST (SmoothVolume, DoublePrecisionTwinRampsOnlyWhenUpdated)
{
    SmoothVolume smoother;
    smoother.setSampleRate (44100.0f);
    EXPECT_EQ (smoother.getRampLength(), 2048);

    smoother.setGain (1.0f);
    // The first update after construction takes the target at once, so x stays 1.0 at gain 1.0.
    smoother.update(); // first update jumps
    double x = 1.0;
    smoother.processMono (&x);
    EXPECT_EQ (x, 1.0);

    smoother.setGain (0.5f);
    x = 1.0;
    smoother.processMono (&x);
    // setGain alone changes nothing in the output until update() is called.
    EXPECT_EQ (x, 1.0) << "no change test of its own: waits for update";

    smoother.update();
    double previous = 1.0;

    for (int i = 1; i <= 2048; ++i)
    {
        double l = 1.0, r = -1.0;
        smoother.processStereo (&l, &r);
        // Both channels get the same gain, so the right output stays the negated left output on
        // every frame of the ramp.
        ASSERT_EQ (r, -l);

        if (i < 2048)
        {
            ASSERT_LT (l, previous);
            ASSERT_GT (l, 0.5);
        }
        else
        {
            EXPECT_EQ (l, 0.5);
        }

        previous = l;
    }

    smoother.setGain (0.9f);
    smoother.snapToTarget();
    // The snapped double gain equals the float target widened to double, not the decimal 0.9.
    EXPECT_EQ (smoother.getCurrentGain(), (double) 0.9f);

    // After resetCoefficients the next update jumps again, so the first sample is already at 0.3.
    smoother.resetCoefficients();
    smoother.setGain (0.3f);
    smoother.update();
    x = 1.0;
    smoother.processMono (&x);
    EXPECT_EQ (x, (double) 0.3f);
}
