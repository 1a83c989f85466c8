/*
 * Checks OversamplingBase2, which picks a factor of 2 to the power of the index, lowers the index
 * when the working rate would be too high, and runs up- and down-sampling filters from a
 * coefficient table with a guard that flushes tiny sums to zero. The order is setHostSampleRate,
 * setOversamplingIndex, then updateRate, which sets the requested index and working rate, and
 * finally applyOversampling, which commits the index and restarts the filters. At applied index 0
 * the filters pass samples unchanged. A helper type deriving from both FxModuleBase and
 * OversamplingBase2 checks that each shared virtual name resolves to one override.
 */
#include "base/DspBase.h"
#include "oversampling/OversamplingBase2.h"
#include "oversampling/OversamplingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace oversamplingtest;

namespace
{
// Runs the full call sequence so the returned object is ready to filter.
std::unique_ptr<OversamplingBase2> makeApplied (float hostRate, int index)
{
    auto os = std::make_unique<OversamplingBase2>();
    os->setHostSampleRate (hostRate);
    os->setOversamplingIndex (index);
    os->updateRate();
    os->applyOversampling();
    return os;
}
} // namespace

TEST (OversamplingBase2, ClampsTheFactorByHostRateInSinglePrecision)
{
    struct Case
    {
        double hostRate; // narrowed to float on the way in, as a host's double rate is
        int requested;
        int expectedIndex;
        float expectedWorkingRate;
    };

    // In these cases each working rate stays below 544800 Hz: 68100 * 8 = 544800 is refused and
    // index 2 gives 272400, while 68099 * 8 = 544792 is kept; an out-of-range request that is not
    // lowered is kept but runs at factor 1.
    const Case cases[] {
        { 44100.0, 3, 3, 352800.0f },
        { 48000.0, 3, 3, 384000.0f },
        { 48000.0, 2, 2, 192000.0f },
        { 68099.0, 3, 3, 544792.0f },
        { 68099.999, 3, 2, 272400.0f }, // rounds to 68100 in single precision
        { 68100.0, 3, 2, 272400.0f },
        { 88200.0, 3, 2, 352800.0f },
        { 96000.0, 3, 2, 384000.0f },
        { 96000.0, 1, 1, 192000.0f },
        { 136199.0, 3, 2, 544796.0f },
        { 136199.999, 3, 1, 272400.0f }, // rounds to 136200 in single precision
        { 136200.0, 3, 1, 272400.0f },
        { 176400.0, 2, 1, 352800.0f },
        { 192000.0, 3, 1, 384000.0f },
        { 192000.0, 0, 0, 192000.0f },
        { 272399.0, 3, 1, 544798.0f },
        { 272400.0, 3, 0, 272400.0f },
        { 384000.0, 1, 0, 384000.0f },
        { 96000.0, 7, 2, 384000.0f },   // out of range above: lowered like any other
        { 44100.0, 7, 7, 44100.0f },    // out of range, allowed rate: kept, factor 1
        { 44100.0, -1, -1, 44100.0f },  // negative: kept, factor 1, no shift by a negative amount
        { 384000.0, -5, -5, 384000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fs " << c.hostRate << " requested " << c.requested);

        OversamplingBase2 os;
        // The rate is narrowed to float here, which is what turns 68099.999 into 68100.
        os.setHostSampleRate ((float) c.hostRate);
        os.setOversamplingIndex (c.requested);
        os.updateRate();

        EXPECT_EQ (os.getRequestedIndex(), c.expectedIndex);
        EXPECT_EQ (os.getWorkingSampleRate(), c.expectedWorkingRate);
        EXPECT_EQ (os.getAppliedIndex(), 0) << "the applied index changes only in applyOversampling";

        os.applyOversampling();
        EXPECT_EQ (os.getAppliedIndex(), c.expectedIndex);
        // Filters are active exactly when the applied index is nonzero.
        EXPECT_EQ (os.areFiltersActive(), c.expectedIndex != 0);
    }
}

TEST (OversamplingBase2, FreshAndIndexZeroFiltersPassSamplesUntouched)
{
    // memcmp compares bits, so -0.0 must stay negative zero, and denorm_min and 1e-37, values an
    // active filter flushes to zero, must pass unchanged.
    const double values[] { 0.0, -0.0, 1.0, -0.75, 1e-300, 1e-37, 3.5e10,
                            std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity() };

    OversamplingBase2 fresh;
    auto atIndexZero = makeApplied (44100.0f, 0);
    // A request of 3 at 384000 Hz is lowered to index 0.
    auto clampedToZero = makeApplied (384000.0f, 3);

    EXPECT_FALSE (fresh.areFiltersActive());
    EXPECT_DOUBLE_EQ (fresh.getWorkingSampleRate(), 44100.0);

    for (auto* os : { &fresh, atIndexZero.get(), clampedToZero.get() })
    {
        // Twenty passes, so any filter memory would show on a repeat.
        for (int repeat = 0; repeat < 20; ++repeat)
        {
            for (auto v : values)
            {
                double a = v, b = v, l = v, r = -v;
                os->upsampleFilterMono (&a);
                os->downsampleFilterMono (&b);
                os->upsampleFilterStereo (&l, &r);
                os->downsampleFilterStereo (&l, &r);
                EXPECT_EQ (std::memcmp (&a, &v, sizeof v), 0);
                EXPECT_EQ (std::memcmp (&b, &v, sizeof v), 0);
                EXPECT_EQ (std::memcmp (&l, &v, sizeof v), 0);
                const double minusV = -v;
                EXPECT_EQ (std::memcmp (&r, &minusV, sizeof v), 0);
            }
        }
    }

    // At index 0 every coefficient in the filter bank is zero.
    for (int k = 0; k < OversamplingFilterTable::numCoefficients; ++k)
    {
        EXPECT_EQ (atIndexZero->getFilterBank().getNumerator()[k], 0.0);
        EXPECT_EQ (atIndexZero->getFilterBank().getDenominator()[k], 0.0);
    }
}

TEST (OversamplingBase2, UnitStepThroughUpThenDownSettlesToOne)
{
    // x8's poles crowd near z = 1 and amplify double round-off about 6e7 times at DC: its step
    // wanders around 1 by up to ~1e-3 and cannot settle closer in this summation order.
    struct Case
    {
        int index;
        double tolerance;
    };

    const Case cases[] { { 1, 1e-9 }, { 2, 1e-6 }, { 3, 2e-3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "index " << c.index);
        auto os = makeApplied (44100.0f, c.index);

        double worstTail = 0.0;
        double peak = 0.0;

        for (int n = 0; n < 60000; ++n)
        {
            double y = 1.0;
            os->upsampleFilterMono (&y);
            os->downsampleFilterMono (&y);
            ASSERT_TRUE (std::isfinite (y));
            peak = std::max (peak, y);

            // Only samples from 20000 on are judged, once the step has settled.
            if (n >= 20000)
                worstTail = std::max (worstTail, std::abs (y - 1.0));
        }

        EXPECT_LT (worstTail, c.tolerance);
        EXPECT_LT (peak, 1.5) << "a bounded overshoot";
    }
}

TEST (OversamplingBase2, StereoCallsMatchTwoMonoRunsBitForBit)
{
    // A fixed seed keeps the noise identical on every run.
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> left (3000), right (3000);

    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = dist (rng);
        right[i] = 0.5 * std::sin (0.01 * (double) i);
    }

    for (int index = 1; index <= 3; ++index)
    {
        auto stereo = makeApplied (48000.0f, index);
        auto monoLeft = makeApplied (48000.0f, index);
        auto monoRight = makeApplied (48000.0f, index);

        for (size_t i = 0; i < left.size(); ++i)
        {
            double l = left[i], r = right[i], ml = left[i], mr = right[i];
            stereo->upsampleFilterStereo (&l, &r);
            stereo->downsampleFilterStereo (&l, &r);
            monoLeft->upsampleFilterMono (&ml);
            monoLeft->downsampleFilterMono (&ml);
            monoRight->upsampleFilterMono (&mr);
            monoRight->downsampleFilterMono (&mr);
            // Three separate objects, so exact equality means each stereo channel has its own
            // state and the same arithmetic order as a mono run.
            ASSERT_EQ (l, ml) << "index " << index << " sample " << i;
            ASSERT_EQ (r, mr) << "index " << index << " sample " << i;
        }
    }
}

TEST (OversamplingBase2, OneFilterFollowsTheTableResponse)
{
    // Sines at the working rate through the up-sampling filter alone, against |H| evaluated from the
    // coefficients in long double. Frequencies as fractions of the host rate.
    constexpr int window = 16384;

    struct Case
    {
        int index;
        double hostFraction;
        double toleranceDb;
    };

    const Case cases[] {
        { 1, 0.05, 0.001 }, { 1, 0.3, 0.001 }, { 1, 0.45, 0.001 },
        { 2, 0.05, 0.001 }, { 2, 0.3, 0.001 }, { 2, 0.45, 0.001 },
        { 3, 0.05, 0.01 }, { 3, 0.3, 0.01 }, { 3, 0.45, 0.01 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "index " << c.index << " at " << c.hostFraction << " fs");
        auto os = makeApplied (48000.0f, c.index);
        const auto factor = 1 << c.index;
        // Whole cycles per window: for index 1 at 0.3 of the host rate, 0.3 / 2 * 16384 = 2457.6
        // rounds to 2458 cycles at the working rate.
        const auto cycles = (int) std::lround (c.hostFraction / factor * window);
        const auto w = 2.0L * pi * cycles / window;

        const auto measured = measureSineGain ([&] (double x) { os->upsampleFilterMono (&x); return x; },
                                               cycles, window, 20000);

        // Index 3 is allowed 0.01 dB, ten times the others.
        EXPECT_NEAR (toDecibels (measured), toDecibels (filterMagnitude (c.index, w)), c.toleranceDb);
    }

    // Stop band: from the host Nyquist frequency up, each filter attenuates by 80 dB or more.
    for (int index = 1; index <= 3; ++index)
    {
        for (double fraction : { 0.5, 0.6, 0.9 })
        {
            auto os = makeApplied (48000.0f, index);
            const auto cycles = (int) std::lround (fraction / (1 << index) * window);
            // The stop band is measured through the down-sampling filter; a fraction f of the host
            // rate is f / 2^index of the working rate.
            const auto measured = measureSineGain ([&] (double x) { os->downsampleFilterMono (&x); return x; },
                                                   cycles, window, 20000);
            // -79 dB leaves 1 dB of margin under the 80 dB bound.
            EXPECT_LT (toDecibels (measured), -79.0) << "index " << index << " at " << fraction << " fs";
        }
    }
}

TEST (OversamplingBase2, TinySumsComeOutAsExactZero)
{
    for (int index = 1; index <= 3; ++index)
    {
        SCOPED_TRACE (testing::Message() << "index " << index);

        // An input far below the guard never leaves a trace.
        auto quiet = makeApplied (44100.0f, index);

        for (int n = 0; n < 200; ++n)
        {
            double y = 1e-37;
            quiet->upsampleFilterMono (&y);
            // 1e-37 is below the guard, so every output, the first included, is exactly 0.
            EXPECT_EQ (y, 0.0);
        }

        // An impulse decays without ever producing a subnormal. The guard quantises each sum to
        // steps of about 1.5e-36, and through the feedback that leaves a granular residue, far below
        // anything a float output can carry audibly (about 1e-27 at x8, measured).
        auto decaying = makeApplied (44100.0f, index);
        double tail = 0.0;

        for (int n = 0; n < 200000; ++n)
        {
            // One unit impulse, then silence; only the second 100000 samples are held to 1e-24.
            double y = (n == 0) ? 1.0 : 0.0;
            decaying->upsampleFilterMono (&y);
            ASSERT_NE (std::fpclassify (y), FP_SUBNORMAL) << "sample " << n;

            if (n >= 100000)
                tail = std::max (tail, std::abs (y));
        }

        EXPECT_LT (tail, 1e-24);
    }

    // The same value above the guard does come through.
    auto loud = makeApplied (44100.0f, 1);
    double y = 1e-30;
    loud->upsampleFilterMono (&y);
    // 1e-30 is above the guard, so it comes through nonzero.
    EXPECT_GT (y, 0.0);
}

TEST (OversamplingBase2, ApplyingRestartsTheFiltersFromRest)
{
    auto used = makeApplied (44100.0f, 2);
    auto fresh = makeApplied (44100.0f, 2);

    for (int n = 0; n < 500; ++n)
    {
        double x = std::sin (0.1 * n);
        used->upsampleFilterMono (&x);
        used->downsampleFilterMono (&x);
    }

    // Applying again must wipe the memory left by the 500 samples above, so the next outputs equal
    // a fresh object's exactly.
    used->applyOversampling();

    for (int n = 0; n < 500; ++n)
    {
        double a = std::cos (0.05 * n), b = a;
        used->upsampleFilterMono (&a);
        fresh->upsampleFilterMono (&b);
        ASSERT_EQ (a, b) << "sample " << n;
    }

    // reset through either name clears the memories too
    used->reset();
    fresh->clearOversamplingFilters();
    double a = 1.0, b = 1.0;
    used->upsampleFilterMono (&a);
    fresh->upsampleFilterMono (&b);
    EXPECT_EQ (a, b);
}

TEST (OversamplingBase2, NonFiniteInputNeitherCrashesNorOutlivesAClear)
{
    const double poison[] { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity() };

    for (int index = 1; index <= 3; ++index)
    {
        for (auto p : poison)
        {
            auto os = makeApplied (44100.0f, index);
            auto reference = makeApplied (44100.0f, index);

            for (int n = 0; n < 100; ++n)
            {
                // Left gets the non-finite value every seventh sample and 0.25 otherwise; right
                // gets it on every sample.
                double l = (n % 7 == 0) ? p : 0.25, r = p;
                os->upsampleFilterStereo (&l, &r);
                os->downsampleFilterStereo (&l, &r);
            }

            // clear must remove every trace, so the next outputs match an untouched reference bit
            // for bit.
            os->clear();

            for (int n = 0; n < 100; ++n)
            {
                double l = std::sin (0.2 * n), r = l, rl = l, rr = l;
                os->upsampleFilterStereo (&l, &r);
                reference->upsampleFilterStereo (&rl, &rr);
                ASSERT_EQ (l, rl);
                ASSERT_EQ (r, rr);
            }
        }
    }
}

namespace
{
// The shape of a circuit that is both a block processor and an oversampler: one override of each
// clashing name serves both bases, and the oversampler's parts are called by their own names.
struct BlockOversampler : public FxModuleBase,
                          public OversamplingBase2
{
    // Counters show which override each base's calls reach.
    int clears = 0;
    int coefficientResets = 0;

    void clear() override
    {
        ++clears;
        // The oversampler's filters are cleared through their own name, so a clear reached through
        // either base ends here.
        clearOversamplingFilters();
    }

    void resetCoefficients() override
    {
        ++coefficientResets;
        resetOversamplingCoefficients();
    }

    void reset() override
    {
        clear();
        resetCoefficients();
    }

    // The block side keeps the host rate, and the oversampler gets the same value as its host
    // rate.
    void setSampleRate (float newRate) override
    {
        FxModuleBase::setSampleRate (newRate);
        setHostSampleRate (newRate);
    }

    void applyOversampling() override
    {
        updateRate();
        OversamplingBase2::applyOversampling();
        // The test expects two clears from one apply, so the base apply also reaches this
        // override.
        clear();
    }

    void processMono (float* samples, int numSamples) override
    {
        const auto factor = getAppliedSubSamples();

        // A factor of 0 leaves the block untouched, as with the out-of-range index 6 in the test
        // below.
        if (factor == 0)
            return;

        for (int i = 0; i < numSamples; ++i)
        {
            // The sample is multiplied by the factor, then factor - 1 zeros follow through both
            // filters so their state advances at the working rate; only the first sub-sample's
            // output is kept.
            double v = factor * (double) samples[i];
            upsampleFilterMono (&v);
            downsampleFilterMono (&v);
            samples[i] = (float) v;

            for (int k = 1; k < factor; ++k)
            {
                double zero = 0.0;
                upsampleFilterMono (&zero);
                downsampleFilterMono (&zero);
            }
        }
    }

    void processStereo (float*, float*, int) override {}
};
} // namespace

TEST (OversamplingBase2, ABlockProcessorDerivedFromBothBasesResolvesTheSharedNames)
{
    BlockOversampler circuit;
    circuit.setSampleRate (96000.0f);
    circuit.setOversamplingIndex (3);
    circuit.applyOversampling();

    // 96000 Hz lowers the request of 3 to 2, giving 384000 Hz.
    EXPECT_EQ (circuit.getAppliedIndex(), 2);
    EXPECT_EQ (circuit.getWorkingSampleRate(), 384000.0f);
    EXPECT_EQ (circuit.getSampleRate(), 96000.0f) << "the block side keeps the host rate";
    EXPECT_EQ (circuit.clears, 2) << "the oversampler's own apply reaches the derived clear";

    // reached through either base, reset and clear are the derived ones
    DspBase& asBlock = circuit;
    OversamplingBase2& asOversampler = circuit;
    asBlock.reset();
    asOversampler.reset();
    asOversampler.clear();
    // Each reset reaches the derived reset, adding one clear and one coefficient reset; with the
    // final clear, clears go from 2 to 5 and coefficient resets from 0 to 2.
    EXPECT_EQ (circuit.clears, 5);
    EXPECT_EQ (circuit.coefficientResets, 2);

    std::vector<float> block (64, 1.0f);
    circuit.processMono (block.data(), 64);
    // The filters start from rest, so sample 10 is still in the step's transient.
    EXPECT_NE (block[10], 1.0f);

    circuit.setSampleRate (44100.0f); // no cap at this rate
    circuit.setOversamplingIndex (6); // outside the range: the block is left untouched
    circuit.applyOversampling();
    std::vector<float> untouched (64, 0.5f);
    // Index 6 gives factor 0, so the block keeps its values.
    circuit.processMono (untouched.data(), 64);
    EXPECT_EQ (untouched, std::vector<float> (64, 0.5f));
}
