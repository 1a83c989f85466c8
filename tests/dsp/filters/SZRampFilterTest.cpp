/*
 * Tests two families of ramping s-to-z filters that share one fixture of three analogue sets (a,
 * b, c) and a check that a fresh filter is silent before its first set. The coefficient-ramping
 * filters start a ramp on every set, adding a step per sample and ending near the target. The
 * sample-ramped filters hold a set as pending until beginRamp, then add steps per sample and write
 * the target itself on the last sample. Both families must take a set at once when it is the first
 * after construction or reset, and take one step per stereo pair.
 */
#include "filters/ModSZRampFilters.h"
#include "filters/SZRampFilters.h"
#include "filters/SZTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using sztest::processSilence;
using sztest::rampedPart;
using sztest::scaled;

// Copies any begin/end container into a vector, so whole coefficient arrays can be compared with
// ASSERT_EQ against rampedPart or rampedTargetOf results.
template <typename Array>
std::vector<double> toVector (const Array& a)
{
    return std::vector<double> (a.begin(), a.end());
}

/** What both ramp families' tests start from: three analogue sets of the filter's order, and the
    check that a fresh filter is silent before its first set. */
template <typename Filter>
class RampFilterFixture : public ::testing::Test
{
protected:
    // scaled divides the analogue frequencies by the factor and multiplies the numerator by the
    // gain, so the three sets have the same order and shape but different coefficients.
    const sztest::Analogue a = scaled (Filter::order, 1.0, 1.0);
    const sztest::Analogue b = scaled (Filter::order, 1.6, 0.5);
    const sztest::Analogue c = scaled (Filter::order, 0.7, 1.5);

    void set (Filter& f, const sztest::Analogue& h) { f.setSCoefficients (h.den.data(), h.num.data()); }

    /** 50 non-zero samples through a filter that has had no set yet all come out as 0. */
    static void expectSilentBeforeAnySet (Filter& f)
    {
        for (int i = 0; i < 50; ++i)
        {
            double x = 1.0 + i;
            f.processMono (&x);
            // The ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
            // stop the test too.
            ASSERT_EQ (x, 0.0);
        }
    }
};

//==============================================================================
// Coefficient-ramping family: every set starts a ramp of added steps at once.
template <typename Filter>
class CoefficientRampingFilter : public RampFilterFixture<Filter>
{
protected:
    // Each set is cut down to a1..aN, b0..bN, which is 2N + 1 values (a0 is left out), so the
    // three vectors line up index by index.
    std::vector<double> current (const Filter& f) { return rampedPart (f.getCurrentCoefficients()); }
    std::vector<double> target (const Filter& f) { return rampedPart (f.getTargetCoefficients()); }
    std::vector<double> step (const Filter& f) { return rampedPart (f.getRampStep()); }
};

using CoefficientRampingTypes = ::testing::Types<SZBase2x, SZBase3x, SZBase4x>;
TYPED_TEST_SUITE (CoefficientRampingFilter, CoefficientRampingTypes);

TYPED_TEST (CoefficientRampingFilter, SilentUntilTheFirstSetWhichAppliesAtOnce)
{
    TypeParam f;
    f.setSampleRate (44100.0f);
    ASSERT_NO_FATAL_FAILURE (this->expectSilentBeforeAnySet (f));

    this->set (f, this->a);
    // A first set does not ramp: current already equals target and the step is all zeros.
    EXPECT_EQ (this->current (f), this->target (f));
    EXPECT_EQ (this->step (f), std::vector<double> (2 * TypeParam::order + 1, 0.0));
    processSilence (f, 3000);
    EXPECT_EQ (this->current (f), this->target (f));
}

TYPED_TEST (CoefficientRampingFilter, RampAddsOneStepPerSampleAndEndsNearTheTarget)
{
    TypeParam f;
    f.setSampleRate (44100.0f);
    this->set (f, this->a);
    processSilence (f, 100);
    const auto start = this->current (f);

    this->set (f, this->b);
    const auto goal = this->target (f);
    const auto s = this->step (f);
    // A new set restarts the counter at 0.
    ASSERT_EQ (f.getRampCounter(), 0);

    // At 44100 Hz the step is exactly the remaining distance times 1/2048.
    for (size_t i = 0; i < s.size(); ++i)
        EXPECT_EQ (s[i], (goal[i] - start[i]) * (1.0 / 2048.0));

    // the first sample after the set already uses the coefficients plus one step
    processSilence (f, 1);

    for (size_t i = 0; i < s.size(); ++i)
        EXPECT_EQ (this->current (f)[i], start[i] + s[i]);

    // 1 + 2047 samples bring the counter to 2048. The sum of 2048 rounded steps only comes near
    // the goal, hence the tolerance of 1e-12 relative.
    processSilence (f, 2047);
    EXPECT_EQ (f.getRampCounter(), 2048);
    const auto reached = this->current (f);

    for (size_t i = 0; i < goal.size(); ++i)
        EXPECT_NEAR (reached[i], goal[i], 1.0e-12 * (1.0 + std::abs (goal[i])));

    // The counter has stopped, so further samples leave the coefficients where the ramp left them.
    processSilence (f, 500);
    EXPECT_EQ (this->current (f), reached);
}

TYPED_TEST (CoefficientRampingFilter, SetMidRampStartsAFullRampFromTheReachedValues)
{
    TypeParam f;
    f.setSampleRate (44100.0f);
    this->set (f, this->a);
    // a lands at once and b starts a ramp from it, so 1000 samples leave the coefficients about
    // halfway.
    this->set (f, this->b);
    processSilence (f, 1000);
    const auto reached = this->current (f);

    this->set (f, this->c);
    const auto goal = this->target (f);
    const auto s = this->step (f);

    for (size_t i = 0; i < s.size(); ++i)
        EXPECT_EQ (s[i], (goal[i] - reached[i]) * (1.0 / 2048.0));

    processSilence (f, 2047);
    // A counter of 2047 after 2047 samples shows the set to c reset it to 0 and restarted a full
    // ramp from the reached values.
    EXPECT_EQ (f.getRampCounter(), 2047);
    processSilence (f, 1);

    for (size_t i = 0; i < goal.size(); ++i)
        EXPECT_NEAR (this->current (f)[i], goal[i], 1.0e-12 * (1.0 + std::abs (goal[i])));
}

TYPED_TEST (CoefficientRampingFilter, StereoAdvancesOncePerPair)
{
    TypeParam mono, stereo;

    // Both filters get the same sets. The mono filter sees one sample per iteration and the stereo
    // filter one pair, so equal counters mean one step per pair, and equal outputs mean both
    // channels use the same coefficients.
    for (TypeParam* f : { &mono, &stereo })
    {
        this->set (*f, this->a);
        this->set (*f, this->b);
    }

    for (int i = 0; i < 2100; ++i)
    {
        double m = std::sin (0.02 * i), l = m, r = m;
        mono.processMono (&m);
        stereo.processStereo (&l, &r);
        ASSERT_EQ (stereo.getRampCounter(), mono.getRampCounter());
        ASSERT_EQ (l, m);
        ASSERT_EQ (r, m);
    }
}

TEST (CoefficientRampingFilter, RampLengthByRate)
{
    struct Case { float rate; int length; };
    // Pinned lengths per rate. 20000 samples is more than the longest ramp, so the counter has
    // stopped at the full length.
    const Case cases[] = { { 44100.0f, 2048 }, { 34049.0f, 1024 }, { 96000.0f, 4096 }, { 192000.0f, 8192 } };

    for (const auto& c : cases)
    {
        const auto a = scaled (3, 1.0, 1.0), b = scaled (3, 2.0, 1.0);
        SZBase3x f;
        f.setSampleRate (c.rate);
        f.setSCoefficients (a.den.data(), a.num.data());
        f.setSCoefficients (b.den.data(), b.num.data());
        processSilence (f, 20000);
        EXPECT_EQ (f.getRampCounter(), c.length) << c.rate;
    }
}

//==============================================================================
// Sample-ramped family: a pending target, beginRamp, per-sample additions, exact end.
template <typename Filter>
class SampleRampedFilter : public RampFilterFixture<Filter>
{
protected:
    // The expected values come from a fresh probe filter at the same rate, so they match what the
    // filter makes of the set bit for bit.
    std::vector<double> rampedOf (const sztest::Analogue& h, float rate) { return sztest::rampedTargetOf<Filter> (h, rate); }

    std::vector<double> current (const Filter& f) { return toVector (f.getCurrentCoefficients()); }
};

using SampleRampedTypes = ::testing::Types<ModSZBase3x, ModSZBase5x>;
TYPED_TEST_SUITE (SampleRampedFilter, SampleRampedTypes);

TYPED_TEST (SampleRampedFilter, RampAddsStepsAndEndsOnTheTargetExactly)
{
    TypeParam f;
    f.setSampleRate (44100.0f);
    // The ramp length is known from setSampleRate alone, before any set.
    ASSERT_EQ (f.getRampLength(), 4096);
    this->set (f, this->a);
    processSilence (f, 5000);
    const auto start = this->current (f);
    ASSERT_EQ (start, this->rampedOf (this->a, 44100.0f));

    this->set (f, this->b);
    processSilence (f, 10);
    EXPECT_EQ (this->current (f), start); // pending: nothing moves before beginRamp

    f.beginRamp();
    const auto goal = this->rampedOf (this->b, 44100.0f);
    auto expected = start;
    // The step is (goal - start) / 4096 at 44100 Hz.
    const auto step = toVector (f.getRampStep());

    for (size_t i = 0; i < step.size(); ++i)
        EXPECT_EQ (step[i], (goal[i] - start[i]) * (1.0 / 4096.0));

    // Samples 1 to 4095 each add exactly one step. expected adds the same doubles in the same
    // order, so the comparison can be exact.
    for (int k = 1; k < 4096; ++k)
    {
        processSilence (f, 1);

        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] += step[i];

        ASSERT_EQ (this->current (f), expected) << "sample " << k;
    }

    // The 4096th sample writes the target itself rather than adding a last step, so the ramp ends
    // exactly on goal.
    processSilence (f, 1);
    EXPECT_EQ (this->current (f), goal);
    processSilence (f, 100);
    EXPECT_EQ (this->current (f), goal);
}

TYPED_TEST (SampleRampedFilter, SetDuringARampLetsItRunAndEndsOnTheNewestTarget)
{
    TypeParam f;
    f.setSampleRate (44100.0f);
    this->set (f, this->a);
    this->set (f, this->b);
    f.beginRamp();
    processSilence (f, 2000);
    const auto step = toVector (f.getRampStep());

    this->set (f, this->c);
    // A set during a ramp keeps the running step and changes only the pending target.
    EXPECT_EQ (toVector (f.getRampStep()), step);
    // 2000 + 2095 samples give a counter of 4095. The last sample then lands on c, the newest
    // target, not on b.
    processSilence (f, 2095);
    EXPECT_EQ (f.getRampCounter(), 4095);
    processSilence (f, 1);
    EXPECT_EQ (this->current (f), this->rampedOf (this->c, 44100.0f));
}

TYPED_TEST (SampleRampedFilter, BeginRampInBetweenRestartsFromTheReachedValues)
{
    TypeParam f;
    f.setSampleRate (44100.0f);
    this->set (f, this->a);
    this->set (f, this->b);
    f.beginRamp();
    processSilence (f, 2000);
    const auto reached = this->current (f);

    this->set (f, this->c);
    // beginRamp in mid-ramp resets the counter to 0 and works out a new step from the reached
    // values.
    f.beginRamp();
    EXPECT_EQ (f.getRampCounter(), 0);
    const auto goal = this->rampedOf (this->c, 44100.0f);
    const auto step = toVector (f.getRampStep());

    for (size_t i = 0; i < step.size(); ++i)
        EXPECT_EQ (step[i], (goal[i] - reached[i]) * (1.0 / 4096.0));

    processSilence (f, 4096);
    EXPECT_EQ (this->current (f), goal);
}

TYPED_TEST (SampleRampedFilter, SilentUntilTheFirstSetWhichAppliesAtOnce)
{
    TypeParam f;
    f.setSampleRate (48000.0f);
    ASSERT_NO_FATAL_FAILURE (this->expectSilentBeforeAnySet (f));

    this->set (f, this->a);
    this->set (f, this->b);
    processSilence (f, 1);
    // a lands at once as the first set. b stays pending because beginRamp is never called.
    EXPECT_EQ (this->current (f), this->rampedOf (this->a, 48000.0f));

    // reset makes the filter silent again, and the next set counts as a first set that applies
    // without beginRamp.
    f.reset();
    double x = 1.0;
    f.processMono (&x);
    EXPECT_EQ (x, 0.0);
    this->set (f, this->c);
    processSilence (f, 1);
    EXPECT_EQ (this->current (f), this->rampedOf (this->c, 48000.0f));
}

TYPED_TEST (SampleRampedFilter, StereoAdvancesOncePerPairAndRoundsToSinglePrecision)
{
    TypeParam mono, stereo;

    for (TypeParam* f : { &mono, &stereo })
    {
        this->set (*f, this->a);
        this->set (*f, this->b);
        f->beginRamp();
    }

    for (int i = 0; i < 2100; ++i)
    {
        double m = std::sin (0.02 * i), l = m, r = m;
        mono.processMono (&m);
        stereo.processStereo (&l, &r);
        ASSERT_EQ (stereo.getRampCounter(), mono.getRampCounter());
        ASSERT_EQ (l, m);
        ASSERT_EQ (r, m);
        // Each output equals its own float rounding, so the output is rounded to single precision.
        ASSERT_EQ (m, (double) (float) m);
    }

    EXPECT_EQ (this->current (stereo), this->rampedOf (this->b, 44100.0f));
}

TEST (SampleRampedFilter, RampLengthByRate)
{
    struct Case { float rate; int length; };
    // Pinned lengths: 32000 → 2048, 44100 → 4096, 96000 → 8192, 176400 → 16384. At 44100 and 96000
    // these are twice the coefficient-ramping lengths.
    const Case cases[] = { { 44100.0f, 4096 }, { 176400.0f, 16384 }, { 32000.0f, 2048 }, { 96000.0f, 8192 } };

    for (const auto& c : cases)
    {
        const auto a = scaled (3, 1.0, 1.0), b = scaled (3, 2.0, 1.0);
        ModSZBase3x f;
        f.setSampleRate (c.rate);
        f.setSCoefficients (a.den.data(), a.num.data());
        f.setSCoefficients (b.den.data(), b.num.data());
        f.beginRamp();
        processSilence (f, 20000);
        EXPECT_EQ (f.getRampCounter(), c.length) << c.rate;
    }
}
} // namespace
