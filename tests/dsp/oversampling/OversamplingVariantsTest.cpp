/*
 * Tests the rate switching of OversamplingBase and the filter setup of OversamplingFxBase, with
 * OversamplingBase2 at the same index as an unfaded reference. On OversamplingBase a change of
 * index goes through updateRate, which fades out at the old factor down to silence, then
 * applyOversampling, which restarts the filters at the new factor and fades in to idle. The fade
 * gain is applied in the downsampling calls. Outputs are compared with exact equality: fade
 * lengths are powers of two, so each gain step k / length is exact and scaling the reference by it
 * reproduces the result bit for bit.
 */
#include "oversampling/OversamplingBase.h"
#include "oversampling/OversamplingBase2.h"
#include "oversampling/OversamplingFxBase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
/** Drives an OversamplingBase to rest at `index`: apply it and let the fade-in finish. */
void settleAt (OversamplingBase& os, int index)
{
    os.setOversamplingIndex (index);
    os.updateRate();
    os.applyOversampling();

    // Zeros are pushed only to advance the fade; the guard of 200000 calls exceeds the longest
    // fade length, 131072 at index 3.
    for (int guard = 0; os.getFadePhase() != OversamplingBase::idle && guard < 200000; ++guard)
    {
        double x = 0.0;
        os.downsampleFilterMono (&x);
    }

    // The tests then compare this object exactly with a freshly built reference, which holds only
    // if clear() leaves the filters as a new object has them.
    os.clear();
}

std::unique_ptr<OversamplingBase2> referenceAt (int index)
{
    auto os = std::make_unique<OversamplingBase2>();
    os->setHostSampleRate (44100.0f);
    os->setOversamplingIndex (index);
    os->updateRate();
    os->applyOversampling();
    return os;
}

// The 0.3 offset shifts the sine off zero, so a wrong gain shows on almost every sample.
double signal (int n) { return 0.6 * std::sin (0.03 * n) + 0.3; }

// A minimal concrete OversamplingFxBase: each sample goes through the up- and down-sampling
// filters in double and back to float, so its output is the filter pair's alone.
struct ZeroStuffingOversampler : public OversamplingFxBase
{
    void processMono (float* samples, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
        {
            double x = samples[i];
            upsampleFilterMono (&x);
            downsampleFilterMono (&x);
            samples[i] = (float) x;
        }
    }

    void processStereo (float* left, float* right, int numSamples) override
    {
        for (int i = 0; i < numSamples; ++i)
        {
            double l = left[i], r = right[i];
            upsampleFilterStereo (&l, &r);
            downsampleFilterStereo (&l, &r);
            left[i] = (float) l;
            right[i] = (float) r;
        }
    }
};
} // namespace

TEST (OversamplingBase, FadeLengthsAndClampByIndex)
{
    // Fade length is 16384 << index for indexes 0 to 3; any index outside that range, including
    // negative ones, gets the index 0 length.
    const std::pair<int, int> lengths[] { { 0, 16384 }, { 1, 32768 }, { 2, 65536 }, { 3, 131072 },
                                          { 4, 16384 }, { -1, 16384 }, { -2147483647, 16384 } };

    for (const auto& [index, length] : lengths)
        EXPECT_EQ (OversamplingBase::fadeLengthOfIndex (index), length) << index;

    OversamplingBase os;
    EXPECT_EQ (os.getFadePhase(), OversamplingBase::idle);
    EXPECT_EQ (os.getFadeGain(), 1.0);
    EXPECT_EQ (os.getWorkingSampleRate(), 44100.0f);

    os.setHostSampleRate (96000.0f);
    os.setOversamplingIndex (3);
    os.updateRate();
    // The clamp is by host rate: 96000 Hz times 8 would be 768000 Hz, so index 3 drops to 2,
    // giving 96000 times 4 = 384000 Hz.
    EXPECT_EQ (os.getRequestedIndex(), 2);
    EXPECT_EQ (os.getWorkingSampleRate(), 384000.0f);

    OversamplingBase negative;
    negative.setOversamplingIndex (-3);
    negative.updateRate();
    EXPECT_EQ (negative.getWorkingSampleRate(), 44100.0f);
    EXPECT_EQ (negative.getFadeInLength(), 16384);
}

TEST (OversamplingBase, FirstRateUpdateAtIndexZeroStartsNoFade)
{
    OversamplingBase os;
    os.setHostSampleRate (48000.0f);
    os.updateRate();
    EXPECT_EQ (os.getFadePhase(), OversamplingBase::idle);

    for (double v : { 0.5, -1.0, 3.0 })
    {
        double x = v;
        os.downsampleFilterMono (&x);
        EXPECT_EQ (x, v);
    }
}

TEST (OversamplingBase, ChangeFromX2ToX4FadesOutAtTheOldFactorAndInAtTheNew)
{
    OversamplingBase os;
    os.setHostSampleRate (44100.0f);
    settleAt (os, 1);
    auto reference = referenceAt (1);

    os.setOversamplingIndex (2);
    os.updateRate();
    ASSERT_EQ (os.getFadePhase(), OversamplingBase::fadingOut);
    EXPECT_EQ (os.getFadeOutLength(), 32768);
    EXPECT_EQ (os.getFadeInLength(), 65536);

    // fade-out: the x2 filter's output times 1, 1 - 1/32768, ..., 1/32768 (exact: power-of-two steps)
    for (int k = 0; k < 32768; ++k)
    {
        double x = signal (k), r = signal (k);
        os.upsampleFilterMono (&x);
        os.downsampleFilterMono (&x);
        reference->upsampleFilterMono (&r);
        reference->downsampleFilterMono (&r);
        // Gain 1 - k/32768 reaches 1/32768 on the last call, after which the phase is silent.
        ASSERT_EQ (x, r * (1.0 - k / 32768.0)) << k;
        ASSERT_EQ (os.getFadePhase(), k < 32767 ? OversamplingBase::fadingOut : OversamplingBase::silent) << k;
    }

    // Once silent, downsampleFilterMono outputs zero whatever it gets, even without an upsampling
    // call.
    for (int k = 0; k < 100; ++k)
    {
        double x = signal (k);
        os.downsampleFilterMono (&x);
        ASSERT_EQ (x, 0.0);
    }

    // fade-in at x4 from silence, restarted filters: 0, 1/65536, ..., then idle on 1
    os.applyOversampling();
    EXPECT_EQ (os.getAppliedIndex(), 2);
    EXPECT_EQ (os.getFadePhase(), OversamplingBase::fadingIn);
    auto x4 = referenceAt (2);

    for (int k = 0; k < 65536 + 50; ++k)
    {
        double x = signal (k), r = signal (k);
        os.upsampleFilterMono (&x);
        os.downsampleFilterMono (&x);
        x4->upsampleFilterMono (&r);
        x4->downsampleFilterMono (&r);
        // The fade-in starts at gain 0 on the first call; matching a fresh x4 reference also shows
        // the filters were restarted with empty state.
        ASSERT_EQ (x, k < 65536 ? r * (k / 65536.0) : r) << k;
    }

    EXPECT_EQ (os.getFadePhase(), OversamplingBase::idle);
    EXPECT_EQ (os.getFadeGain(), 1.0);
}

TEST (OversamplingBase, AtIndexZeroARunningFadeStillScalesTheSamples)
{
    // x1 to x2: the fade-out runs at x1, where the filters pass samples through
    OversamplingBase fromX1;
    // Index 1 requested from the default 0: the fade-out uses the index 0 length, 16384, and the
    // scaling happens in downsampleFilterMono alone, since the filters are inactive.
    fromX1.setOversamplingIndex (1);
    fromX1.updateRate();
    ASSERT_FALSE (fromX1.areFiltersActive());

    for (int k = 0; k < 16384 + 10; ++k)
    {
        double x = signal (k);
        fromX1.downsampleFilterMono (&x);
        ASSERT_EQ (x, k < 16384 ? signal (k) * (1.0 - k / 16384.0) : 0.0) << k;
    }

    // x2 to x1: the fade-in runs at x1 over 16384 calls, stereo with one gain per call
    OversamplingBase toX1;
    settleAt (toX1, 1);
    toX1.setOversamplingIndex (0);
    toX1.updateRate();
    // The fade-out length belongs to the index being left, 32768 for index 1, not to the new one.
    EXPECT_EQ (toX1.getFadeOutLength(), 32768);
    toX1.applyOversampling();
    ASSERT_FALSE (toX1.areFiltersActive());
    ASSERT_EQ (toX1.getFadeGain(), 1.0) << "applied before the fade-out ran: fades in from where it was";

    OversamplingBase fromSilence;
    settleAt (fromSilence, 1);
    fromSilence.setOversamplingIndex (0);
    fromSilence.updateRate();

    while (fromSilence.getFadePhase() != OversamplingBase::silent)
    {
        double l = 1.0, r = 1.0;
        fromSilence.downsampleFilterStereo (&l, &r);
    }

    fromSilence.applyOversampling();

    for (int k = 0; k < 16384 + 10; ++k)
    {
        double l = signal (k), r = -2.0 * signal (k);
        fromSilence.downsampleFilterStereo (&l, &r);
        // One gain per stereo call, shared by both channels: the first call gets 0 and call 16384
        // the full 1.
        const auto gain = k < 16384 ? k / 16384.0 : 1.0;
        ASSERT_EQ (l, signal (k) * gain) << k;
        ASSERT_EQ (r, -2.0 * signal (k) * gain) << k;
    }
}

TEST (OversamplingBase, ResetCoefficientsRestoresFullGain)
{
    OversamplingBase os;
    settleAt (os, 2);
    os.setOversamplingIndex (3);
    os.updateRate();

    for (int k = 0; k < 1000; ++k)
    {
        double x = 1.0;
        os.downsampleFilterMono (&x);
    }

    // Partway into the fade-out (1000 of 65536 steps at index 2) the gain is below 1; reset() must
    // restore it and drop both lengths.
    EXPECT_LT (os.getFadeGain(), 1.0);
    os.reset();
    EXPECT_EQ (os.getFadeGain(), 1.0);
    EXPECT_EQ (os.getFadeInLength(), 0);
    EXPECT_EQ (os.getFadeOutLength(), 0);
}

TEST (OversamplingFxBase, UpdateClampsByItsOwnRateAndLoadsTheFilters)
{
    struct Case
    {
        float rate;
        int requested;
        int expectedIndex;
        bool expectedActive;
    };

    // The cases fit the largest index whose working rate stays at or below 384000 Hz: 176400 Hz
    // allows only x2 (352800 Hz), and at 384000 Hz the filters turn off.
    const Case cases[] { { 44100.0f, 3, 3, true }, { 96000.0f, 3, 2, true }, { 176400.0f, 3, 1, true },
                         { 192000.0f, 1, 1, true }, { 384000.0f, 2, 0, false }, { 44100.0f, 0, 0, false } };

    for (const auto& c : cases)
    {
        ZeroStuffingOversampler os;
        os.setSampleRate (c.rate);
        os.setOversamplingIndex (c.requested);
        os.update();
        EXPECT_EQ (os.getOversamplingIndex(), c.expectedIndex) << c.rate;
        EXPECT_EQ (os.areFiltersActive(), c.expectedActive) << c.rate;

        if (c.expectedActive)
        {
            // The first numerator value shows which table row the bank holds: the one for the
            // clamped index.
            EXPECT_EQ (os.getFilterBank().getNumerator()[0], OversamplingFilterTable::numerators[c.expectedIndex - 1][0]);
        }
    }

    // index 0 switches the filters off and keeps the coefficients; resetCoefficients zeroes them
    ZeroStuffingOversampler os;
    EXPECT_STREQ (os.getName(), "FxModuleBase");
    os.setOversamplingIndex (2);
    os.update();
    os.setOversamplingIndex (0);
    os.update();
    EXPECT_FALSE (os.areFiltersActive());
    // Row 1 is index 2: switching to 0 leaves the last loaded coefficients in the bank.
    EXPECT_EQ (os.getFilterBank().getNumerator()[0], OversamplingFilterTable::numerators[1][0]);

    std::vector<float> block { 0.25f, -0.5f, 1.0f };
    const auto untouched = block;
    os.processMono (block.data(), 3);
    EXPECT_EQ (block, untouched);

    os.resetCoefficients();
    EXPECT_EQ (os.getOversamplingIndex(), 0);
    EXPECT_EQ (os.getFilterBank().getNumerator()[0], 0.0);
}

TEST (OversamplingFxBase, FiltersMatchTheCircuitOversampler)
{
    for (int index = 1; index <= 3; ++index)
    {
        ZeroStuffingOversampler os;
        os.setOversamplingIndex (index);
        os.update();
        auto reference = referenceAt (index);

        std::vector<float> left (2000), right (2000);

        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = (float) signal ((int) i);
            right[i] = -left[i];
        }

        const auto input = left;
        os.processStereo (left.data(), right.data(), (int) left.size());

        for (size_t i = 0; i < left.size(); ++i)
        {
            double l = input[i], r = -input[i];
            reference->upsampleFilterStereo (&l, &r);
            reference->downsampleFilterStereo (&l, &r);
            // Both sides filter in double and round to float once, so the floats must match
            // exactly.
            ASSERT_EQ (left[i], (float) l) << index << " " << i;
            ASSERT_EQ (right[i], (float) r) << index << " " << i;
        }
    }
}
