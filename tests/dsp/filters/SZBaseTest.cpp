/*
 * Tests what the filter families share through SZBase: the bilinear transform from s-domain
 * polynomials to z coefficients (transform, bilinearCoefficient, factorial), the denormal guard on
 * direct-form outputs, the mapping of sample rates to four bands with each family's ramp or fade
 * length per band, and the constructor defaults. A typed suite then drives every family with
 * sines, on both the mono and the stereo path. It compares the measured gain with the analogue
 * prototype's gain at the bilinear-warped frequency.
 */
#include "filters/ModSZFilters.h"
#include "filters/ModSZRampFilters.h"
#include "filters/SZCrossFadeFilters.h"
#include "filters/SZFilters.h"
#include "filters/SZRampFilters.h"
#include "filters/SZTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Exposes the transform that every family runs at the start of setSCoefficients.
template <int N>
struct TransformProbe : public SZBase
{
    // The no-op overrides let the probe be instantiated. setSCoefficients only runs transform<N>
    // into set, whose a[0] holds the unnormalised a0 while the other entries are divided by it, as
    // the worked examples show.
    void restartTransition() override {}
    void setSCoefficients (const double* den, const double* num) override { transform<N> (den, num, set); }
    void processMono (double*) override {}
    void processStereo (double*, double*) override {}

    SZCoefficientSet<N> set;
};

//==============================================================================
struct FirstOrderExample
{
    const char* label;
    double num[2];
    // Expected z coefficients for den {1, 1e-4} at 44100 Hz.
    double a0, a1, b0, b1;
};

TEST (SZTransform, FirstOrderExamplesAreExact)
{
    // With T = 2·44100 = 88200, a0 = 1 + 1e-4·88200 = 9.82 and a1 = (1 − 8.82)/9.82. The low-pass
    // gets b0 = b1 = 1/9.82, and the high-pass gets b0 = −b1 = 8.82/9.82.
    const FirstOrderExample cases[] = {
        { "low-pass", { 1.0, 0.0 }, 9.82, -0.7963340122199593, 0.10183299389002036, 0.10183299389002036 },
        { "high-pass", { 0.0, 1.0e-4 }, 9.82, -0.7963340122199593, 0.8981670061099797, -0.8981670061099797 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const double den[] = { 1.0, 1.0e-4 };
        TransformProbe<1> probe;
        probe.setSampleRate (44100.0f);
        probe.setSCoefficients (den, c.num);

        EXPECT_EQ (probe.set.a[0], c.a0);
        EXPECT_EQ (probe.set.a[1], c.a1);
        EXPECT_EQ (probe.set.b[0], c.b0);
        EXPECT_EQ (probe.set.b[1], c.b1);

        // the family that runs first-order stages stores the same target
        ModSZBase1y filter;
        filter.setSampleRate (44100.0f);
        filter.setSCoefficients (den, c.num);
        const auto target = filter.getTargetCoefficients();
        EXPECT_EQ (target.a, probe.set.a);
        EXPECT_EQ (target.b, probe.set.b);
    }
}

TEST (SZTransform, FirstOrderLowPassHasUnitGainAtDc)
{
    const double den[] = { 1.0, 1.0e-4 };
    const double num[] = { 1.0, 0.0 };
    TransformProbe<1> probe;
    probe.setSampleRate (44100.0f);
    probe.setSCoefficients (den, num);

    // DC is z = 1, where the gain is (b0 + b1)/(1 + a1), using the normalised leading 1. Here that
    // is (2/9.82)/(2/9.82).
    EXPECT_NEAR ((probe.set.b[0] + probe.set.b[1]) / (1.0 + probe.set.a[1]), 1.0, 1.0e-15);
}

TEST (SZTransform, SecondOrderBandPassExampleIsExact)
{
    // With T = 96000: a0 = 1 + 19.2 + 92.16 = 112.36, a1 = (2 − 184.32)/a0, a2 = (1 − 19.2 +
    // 92.16)/a0, b0 = −b2 = 19.2/a0 and b1 = 0.
    const double den[] = { 1.0, 2.0e-4, 1.0e-8 };
    const double num[] = { 0.0, 2.0e-4, 0.0 };
    SZBase2s filter;
    filter.setSampleRate (48000.0f);
    filter.setSCoefficients (den, num);
    const auto& set = filter.getCoefficients();

    EXPECT_EQ (set.a[0], 112.36);
    EXPECT_EQ (set.a[1], -1.6226415094339621);
    EXPECT_EQ (set.a[2], 0.6582413670345318);
    EXPECT_EQ (set.b[0], 0.17087931648273405);
    EXPECT_EQ (set.b[1], 0.0);
    EXPECT_FALSE (std::signbit (set.b[1]) && set.b[1] != 0.0);
    EXPECT_EQ (set.b[2], -0.17087931648273405);
}

TEST (SZTransform, UsesTheRateInForceAtTheCall)
{
    const double den[] = { 1.0, 1.0e-4 };
    const double num[] = { 1.0, 0.0 };
    TransformProbe<1> probe;
    probe.setSampleRate (44100.0f);
    probe.setSCoefficients (den, num);
    const auto at44 = probe.set;

    // Changing the rate to 96000 Hz only stores it. The next setSCoefficients uses T = 192000,
    // giving a0 = 1 + 19.2 = 20.2.
    probe.setSampleRate (96000.0f);
    EXPECT_EQ (probe.set.a, at44.a); // the rate alone changes nothing
    probe.setSCoefficients (den, num);
    EXPECT_EQ (probe.set.a[0], 1.0 + 1.0e-4 * 192000.0);
}

//==============================================================================
TEST (SZBilinearCoefficient, OutsideTheOrderIsZero)
{
    const double poly[] = { 1.5, -2.0, 3.0, 0.25 };
    TransformProbe<3> probe;

    struct Case { int order, k; };
    // Each case has k below 0, k above the order, or a negative order, and all must give 0
    // whatever poly holds.
    const Case cases[] = { { 3, -1 }, { 3, 4 }, { 0, 1 }, { 0, -1 }, { -1, 0 }, { -1, 1 }, { 2, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "order " << c.order << ", k " << c.k);
        EXPECT_EQ (probe.bilinearCoefficient (poly, c.order, c.k, 44100.0), 0.0);
    }
}

TEST (SZBilinearCoefficient, KZeroIsThePolynomialAtTwiceTheRate)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-2.0, 2.0);
    TransformProbe<5> probe;

    for (int order = 0; order <= 5; ++order)
    {
        for (const double fs : { 44100.0, 96000.0, 352800.0 })
        {
            double poly[6] = {};
            const double t = 2.0 * fs;
            double expected = 0.0;

            for (int i = 0; i <= order; ++i)
            {
                // poly[i] is scaled by 1/T^i so that every term poly[i]·T^i is of order 1; the
                // expected sum then stays within a tolerance that grows with the number of terms.
                poly[i] = dist (rng) / std::pow (t, i);
                expected += poly[i] * std::pow (t, i);
            }

            SCOPED_TRACE (::testing::Message() << "order " << order << ", fs " << fs);
            // Coefficient 0 of the expanded substitution is the polynomial evaluated at T = 2·fs.
            EXPECT_NEAR (probe.bilinearCoefficient (poly, order, 0, fs), expected, 1.0e-13 * (order + 1));
        }
    }
}

TEST (SZBilinearCoefficient, ExpandsTheSubstitutedPolynomial)
{
    // s^2 -> T^2 (1 - z^-1)^2: T^2 {1, -2, 1}; 1 -> (1 + z^-1)^2: {1, 2, 1}
    const double sSquared[] = { 0.0, 0.0, 1.0 };
    const double one[] = { 1.0, 0.0, 0.0 };
    const double s[] = { 0.0, 1.0, 0.0 };
    TransformProbe<2> probe;
    // fs = 1000 gives T = 2000 and T² = 4e6, so every expected coefficient is exact in double.
    const double t = 2.0 * 1000.0;

    const double expectedSSquared[] = { t * t, -2.0 * t * t, t * t };
    const double expectedOne[] = { 1.0, 2.0, 1.0 };
    const double expectedS[] = { t, 0.0, -t }; // T (1 - z^-1)(1 + z^-1)

    for (int k = 0; k <= 2; ++k)
    {
        EXPECT_EQ (probe.bilinearCoefficient (sSquared, 2, k, 1000.0), expectedSSquared[k]);
        EXPECT_EQ (probe.bilinearCoefficient (one, 2, k, 1000.0), expectedOne[k]);
        EXPECT_EQ (probe.bilinearCoefficient (s, 2, k, 1000.0), expectedS[k]);
    }
}

TEST (SZBilinearCoefficient, Factorial)
{
    const double expected[] = { 1.0, 1.0, 2.0, 6.0, 24.0, 120.0 };

    // factorial returns doubles, checked exactly up to 5! = 120.
    for (int n = 0; n <= 5; ++n)
        EXPECT_EQ (SZBase::factorial (n), expected[n]) << "n = " << n;
}

//==============================================================================
TEST (SZDenormalGuard, RoundsSmallSums)
{
    struct Case { double sum, expected; };
    // Magnitudes of 1e-37 and below, down to the smallest subnormal, become 0 with either sign.
    // 1e-30 is kept but quantised, and ordinary values and zero pass unchanged.
    const Case cases[] = {
        { 1.0e-37, 0.0 },
        { -1.0e-37, 0.0 },
        { 1.0e-30, 1.0000000031710769e-30 },
        { -1.0e-30, -1.0000000031710769e-30 },
        { 0.5, 0.5 },
        { -0.5, -0.5 },
        { 0.0, 0.0 },
        { std::numeric_limits<double>::denorm_min(), 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SZBase::denormalGuard (c.sum), c.expected) << "sum " << c.sum;
}

TEST (SZDenormalGuard, AppliesToEveryDirectFormIOutput)
{
    // a pure gain of 1: the first output sum is the input itself
    const double den[] = { 1.0, 0.0, 0.0 };
    const double num[] = { 1.0, 0.0, 0.0 };

    struct Case { double input, expected; };
    // The stored history value y[0] must get the same guarded value as the output.
    const Case cases[] = { { 1.0e-37, 0.0 }, { 1.0e-30, 1.0000000031710769e-30 }, { 0.5, 0.5 } };

    for (const auto& c : cases)
    {
        SZBase2s filter;
        filter.setSCoefficients (den, num);
        double x = c.input;
        filter.processMono (&x);
        EXPECT_EQ (x, c.expected) << "input " << c.input;
        EXPECT_EQ (filter.getHistory (0).y[0], c.expected);
    }
}

// Runs the impulse response for 400000 samples; every output and history value must be normal or
// zero. Returns the last output.
template <typename Filter>
double lastOfImpulseResponse (const double* den, const double* num, float rate)
{
    Filter filter;
    filter.setSampleRate (rate);
    filter.setSCoefficients (den, num);

    double x = 1.0;
    // The impulse is sample 0; the loop then feeds zeros.
    filter.processMono (&x);
    double last = x;

    for (int n = 0; n < 400000; ++n)
    {
        double y = 0.0;
        filter.processMono (&y);
        EXPECT_NE (std::fpclassify (y), FP_SUBNORMAL) << "sample " << n;

        for (double v : filter.getHistory (0).y)
            EXPECT_NE (std::fpclassify (v), FP_SUBNORMAL) << "sample " << n;

        // The subnormal output has already been reported once, so stopping here avoids a failure
        // for every later sample, and last keeps the previous value.
        if (std::fpclassify (y) == FP_SUBNORMAL)
            break;

        last = y;
    }

    return last;
}

TEST (SZDenormalGuard, DecayingResponsesNeverPassThroughSubnormals)
{
    // The guard quantises small values to multiples of 2^-119, so a response whose poles lie well
    // inside the unit circle can still end in a tiny dead-band residue (about 1e-35) instead of exact
    // zero; it never passes through subnormal numbers, in the output or in the history.
    const double bandPassDen[] = { 1.0, 2.0e-4, 1.0e-8 };
    const double bandPassNum[] = { 0.0, 2.0e-4, 0.0 };
    // The band-pass from the transform tests and a fourth-order prototype must both decay below
    // 1e-32.
    EXPECT_LT (std::abs (lastOfImpulseResponse<SZBase2s> (bandPassDen, bandPassNum, 48000.0f)), 1.0e-32);

    const auto h = sztest::analogueOfOrder (4);
    EXPECT_LT (std::abs (lastOfImpulseResponse<SZBase4s> (h.den.data(), h.num.data(), 48000.0f)), 1.0e-32);
}

//==============================================================================
struct BandCase
{
    float rate;
    int band;
};

TEST (SZSampleRateBands, EdgesAndTransitionLengths)
{
    // Band edges: below 34050 Hz is band 0, from 34050 band 1, from 68000 band 2 and from 136000
    // band 3. A NaN rate lands in band 3.
    const BandCase cases[] = {
        { 8000.0f, 0 },     { 34049.99f, 0 },  { 34050.0f, 1 },   { 44100.0f, 1 },
        { 67999.0f, 1 },    { 68000.0f, 2 },   { 88200.0f, 2 },   { 135999.0f, 2 },
        { 136000.0f, 3 },   { 176400.0f, 3 },  { 352800.0f, 3 },
        { std::numeric_limits<float>::quiet_NaN(), 3 },
    };

    // Each band doubles the length: block-ramped and coefficient-ramping families go from 1024 to
    // 8192, cross-fading from 64 to 512, and sample-ramped from 2048 to 16384.
    const int blockRamped[] = { 1024, 2048, 4096, 8192 };
    const int crossFading[] = { 64, 128, 256, 512 };
    const int coefficientRamping[] = { 1024, 2048, 4096, 8192 };
    const int sampleRamped[] = { 2048, 4096, 8192, 16384 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "rate " << c.rate);
        EXPECT_EQ (SZBase::getSampleRateBand (c.rate), c.band);

        ModSZBase1y y1; ModSZBase3y y3; ModSZBase5y y5;
        ModSZBase1yTII t1; ModSZBase5yTII t5;
        SZBase2 f2; SZBase4 f4;
        SZBase2x x2; SZBase4x x4;
        ModSZBase3x m3; ModSZBase5x m5;

        for (SZBase* f : std::initializer_list<SZBase*> { &y1, &y3, &y5, &t1, &t5, &f2, &f4, &x2, &x4, &m3, &m5 })
            f->setSampleRate (c.rate);

        for (int length : { y1.getRampLength(), y3.getRampLength(), y5.getRampLength(), t1.getRampLength(), t5.getRampLength() })
            EXPECT_EQ (length, blockRamped[c.band]);

        // The step factor is the exact reciprocal of the ramp length, for example 1/2048 at 44100
        // Hz.
        EXPECT_EQ (y3.getRampStepFactor(), 1.0 / blockRamped[c.band]);
        EXPECT_EQ (f2.getFadeLength(), crossFading[c.band]);
        EXPECT_EQ (f4.getFadeLength(), crossFading[c.band]);
        EXPECT_EQ (x2.getRampLength(), coefficientRamping[c.band]);
        EXPECT_EQ (x4.getRampLength(), coefficientRamping[c.band]);
        EXPECT_EQ (m3.getRampLength(), sampleRamped[c.band]);
        EXPECT_EQ (m5.getRampLength(), sampleRamped[c.band]);
        EXPECT_EQ (m5.getRampStepFactor(), 1.0 / sampleRamped[c.band]);
    }
}

TEST (SZSampleRateBands, ConstructorDefaultsWithoutSetSampleRate)
{
    ModSZBase3y blockRamped;
    ModSZBase3yTII transposed;
    SZBase3 crossFading;
    SZBase3x coefficientRamping;
    ModSZBase3x sampleRamped; // 2048 although 44100 lies in band 1 (4096) for this family

    EXPECT_EQ (blockRamped.getSampleRate(), 44100.0f);
    EXPECT_EQ (blockRamped.getRampLength(), 2048);
    // 0.00048828125 is exactly 1/2048.
    EXPECT_EQ (blockRamped.getRampStepFactor(), 0.00048828125);
    EXPECT_EQ (transposed.getRampLength(), 2048);
    EXPECT_EQ (crossFading.getFadeLength(), 128);
    EXPECT_EQ (coefficientRamping.getRampLength(), 2048);
    EXPECT_EQ (sampleRamped.getRampLength(), 2048);
    EXPECT_STREQ (blockRamped.getName(), "ModuleBase");
    EXPECT_STREQ (SZBase2s().getName(), "ModuleBase");
}

//==============================================================================
// Independent check of the transform and each per-sample step: a sine through the z filter has the
// gain of the analogue transfer function at the bilinear-warped frequency.
template <typename Filter>
class SZFrequencyResponse : public ::testing::Test
{
};

using AllFilters = ::testing::Types<SZBase2s, SZBase3s, SZBase4s,
                                    ModSZBase1y, ModSZBase3y, ModSZBase5y,
                                    ModSZBase1yTII, ModSZBase3yTII, ModSZBase5yTII,
                                    SZBase2, SZBase3, SZBase4,
                                    SZBase2x, SZBase3x, SZBase4x,
                                    ModSZBase3x, ModSZBase5x>;
TYPED_TEST_SUITE (SZFrequencyResponse, AllFilters);

TYPED_TEST (SZFrequencyResponse, SineGainMatchesWarpedAnalogueGain)
{
    constexpr double fs = 48000.0;
    // Every family must get a prototype with order + 1 coefficients in each polynomial.
    const auto h = sztest::analogueOfOrder (TypeParam::order);
    ASSERT_EQ (h.den.size(), (size_t) TypeParam::order + 1);
    ASSERT_EQ (h.num.size(), (size_t) TypeParam::order + 1);

    for (const double hz : { 100.0, 1000.0, 3000.0, 8000.0, 16000.0 })
    {
        SCOPED_TRACE (::testing::Message() << hz << " Hz");
        const double expected = sztest::warpedAnalogueGain (h, hz, fs);
        // 2e-6 absolute plus 2e-5 relative to the expected gain.
        const double tolerance = 2.0e-6 + 2.0e-5 * expected;

        TypeParam mono;
        mono.setSampleRate ((float) fs);
        mono.setSCoefficients (h.den.data(), h.num.data());
        const double monoGain = sztest::measureSineGain ([&] (double x) { mono.processMono (&x); return x; },
                                                         hz, fs, 9600, 40);
        EXPECT_NEAR (monoGain, expected, tolerance);

        // stereo: both channels filtered independently (the right one at a quarter of the level)
        TypeParam stereo;
        stereo.setSampleRate ((float) fs);
        stereo.setSCoefficients (h.den.data(), h.num.data());
        double rightIn = 0.0, rightQuad = 0.0;
        int n = 0;
        // measureSineGain measures the left channel. The lambda correlates the right output with
        // sine and cosine at the test frequency, over the samples from index 9600 on.
        const double leftGain = sztest::measureSineGain ([&] (double x)
                                                         {
                                                             double r = 0.25 * x;
                                                             stereo.processStereo (&x, &r);
                                                             const double phase = 2.0 * M_PI * hz * n++ / fs;
                                                             if (n > 9600)
                                                             {
                                                                 rightIn += r * std::sin (phase);
                                                                 rightQuad += r * std::cos (phase);
                                                             }
                                                             return x;
                                                         },
                                                         hz, fs, 9600, 40);
        // window is the number of samples in 40 periods. 2·√(in² + quad²)/window is the right
        // output's amplitude, and dividing by 0.125 turns it into a gain, which gets an extra 1e-5
        // of tolerance.
        const double window = std::lround (40 * fs / hz);
        const double rightGain = 2.0 * std::sqrt (rightIn * rightIn + rightQuad * rightQuad) / window / 0.125;
        EXPECT_NEAR (leftGain, expected, tolerance);
        EXPECT_NEAR (rightGain, expected, tolerance + 1.0e-5);
    }
}
} // namespace
