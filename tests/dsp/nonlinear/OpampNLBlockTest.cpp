/*
 * Checks OpampNLBlock against a closed-form soft-clip curve: the input is multiplied by the input
 * gain, clamped to the shaper's table, passed through the curve and multiplied by the output gain.
 * The PreparedOpamp fixture sets the rate, clears, resets coefficients and then updates, and every
 * TEST_F relies on that sequence having run before the first sample. Standalone tests build their
 * own blocks. They check how rails, bias and knees set the thresholds and output gain, that a
 * block never updated outputs zero, that block and per-sample calls agree, and how the envelope
 * path and its two one-poles are set.
 */
#include "nonlinear/OpampNLBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The soft-clip curve from its definition (thresholds tp, tn; knees kp, kn).
double referenceCurve (double x, double tp = 1.0, double tn = 1.0, double kp = 2.0, double kn = 2.0)
{
    const double ttp = std::tanh (tp);
    const double ttn = std::tanh (tn);

    // Past tp the curve starts at tanh(tp) with tanh's own slope there, 1 - tanh(tp)^2, and levels
    // off at tanh(tp) + (1 - tanh(tp)^2) / kp; with tp = 1 and kp = 2 that limit is 0.7616 +
    // 0.4200 / 2 = 0.9716.
    if (x > tp)
        return ttp + std::tanh ((x - tp) * kp) * (1.0 - ttp * ttp) / kp;

    // The negative branch mirrors the positive one with tn and kn, so equal thresholds and knees
    // make the curve odd.
    if (x < -tn)
        return -ttn + std::tanh ((x + tn) * kn) * (1.0 - ttn * ttn) / kn;

    return std::tanh (x);
}

// The sample is taken by value and processSampleMono, callable on a const block, rewrites it in
// place, so the result comes back without touching the caller's variable.
double processed (const ParametricNLBlock& block, double x)
{
    block.processSampleMono (&x);
    return x;
}

class PreparedOpamp : public ::testing::Test
{
protected:
    // Update comes last because it fills the table and sets the one-poles; a block without it
    // reads zero, as a later test shows.
    void SetUp() override
    {
        block.setSampleRate (176400.0f);
        block.clear();
        block.resetCoefficients();
        block.update();
    }

    OpampNLBlock block;
};

// The output once the scaled input passes the table end; a later test checks it equals 4.5 *
// tanh(2) within 1e-6, the output gain times the last table entry.
constexpr double railLimit = 4.3381242752075195;
} // namespace

TEST_F (PreparedOpamp, StaticCurveAtTheDefaultRails)
{
    const struct
    {
        double input;
        double expected;
    } cases[] = {
        { 0.1, 0.10123291611671448 },  { 1.0, 0.9957531094551086 }, { 4.0, 3.2233405113220215 },
        { 8.0, 4.298097133636475 },    { 10.0, railLimit },         { -10.0, -railLimit },
    };

    // Each input goes through the mono, stereo and float block paths, and all three must give the
    // same value exactly, not just nearly.
    for (const auto& c : cases)
    {
        EXPECT_EQ (processed (block, c.input), c.expected) << c.input;

        double left = c.input, right = -c.input;
        block.processSampleStereo (&left, &right);
        EXPECT_EQ (left, c.expected) << c.input;
        // The right channel carries the negated input and must read the same curve as a mono call
        // on that value.
        EXPECT_EQ (right, processed (block, -c.input)) << c.input;

        // The float block path must give exactly the double result narrowed to float.
        float mono = static_cast<float> (c.input);
        block.processMono (&mono, 1);
        EXPECT_EQ (mono, static_cast<float> (c.expected)) << c.input;
    }
}

TEST_F (PreparedOpamp, FollowsTheScaledCurveBetweenTheRails)
{
    EXPECT_EQ (block.getOutputGain(), 4.5);
    EXPECT_EQ (block.getInputGain(), 0.225);

    double previous = -railLimit;

    // 48001 points from -12 to 12 in steps of 0.0005, wide enough to cross both saturation points
    // at about +-8.89.
    for (int i = -24000; i <= 24000; ++i)
    {
        const double x = i * 0.0005;
        const double y = processed (block, x);
        // For x = 12 the scaled value 2.7 clamps to 2, so the reference reads the curve at the
        // table end.
        const double expected = 4.5 * referenceCurve (std::clamp (0.225 * x, -2.0, 2.0)); // the table ends at +-2

        // Relative tolerance 1e-6, floored at an absolute 1e-6 near zero where the output is
        // small.
        ASSERT_NEAR (y, expected, 1.0e-6 * std::max (1.0, std::abs (expected))) << x;
        ASSERT_EQ (processed (block, -x), -y) << x; // odd for symmetric rails
        // The output may hold flat at the rail but must never fall as x rises.
        ASSERT_GE (y, previous) << x;
        previous = y;
    }
}

TEST_F (PreparedOpamp, RailsBoundTheOutputFromTheSaturationPointOn)
{
    // The input at which 0.225 * x reaches the table end, about 8.889.
    const double saturation = 2.0 / 0.225;

    for (double x : { saturation + 1.0e-9, 9.5, 100.0, 1.0e6, 1.0e300 })
    {
        EXPECT_EQ (processed (block, x), railLimit) << x;
        EXPECT_EQ (processed (block, -x), -railLimit) << x;
    }

    // Just inside saturation the output is still below the rail, so the rail is reached at the
    // table end and not earlier.
    EXPECT_LT (processed (block, saturation - 0.01), railLimit);
    EXPECT_GT (processed (block, -saturation + 0.01), -railLimit);
    EXPECT_NEAR (railLimit, 4.5 * std::tanh (2.0), 1.0e-6);

    // Small signals see the stage's linear gain.
    EXPECT_NEAR (processed (block, 1.0e-4) / 1.0e-4, 1.0125, 1.0e-5);
}

TEST_F (PreparedOpamp, KneeSetsTheSaturationBeyondTheThreshold)
{
    // The curve leaves tanh at x = 1 / 0.225 with an unbroken slope.
    const double knee = 1.0 / 0.225;
    // A step of 1e-3 around x = 4.444, the threshold 1 in input units; the two one-sided slopes
    // must agree within 0.2%.
    const double h = 1.0e-3;
    const double below = (processed (block, knee) - processed (block, knee - h)) / h;
    const double above = (processed (block, knee + h) - processed (block, knee)) / h;
    EXPECT_NEAR (below, above, 2.0e-3 * below);

    // A softer positive knee raises the positive limit only.
    block.setPositiveKnee (0.5);
    block.update();
    // At x = 20 the scaled input clamps to 2, and with kp = 0.5 the curve there is 0.7616 +
    // tanh(0.5) * 0.42 / 0.5 ≈ 1.150, an output near 5.17, above the old rail of about 4.34.
    EXPECT_NEAR (processed (block, 20.0), 4.5 * referenceCurve (2.0, 1.0, 1.0, 0.5, 2.0), 1.0e-6);
    EXPECT_GT (processed (block, 20.0), railLimit);
    // The negative side keeps kn = 2 and so still reads exactly the old rail.
    EXPECT_EQ (processed (block, -20.0), -railLimit);

    block.setNegativeKnee (8.0);
    block.update();
    EXPECT_NEAR (processed (block, -20.0), 4.5 * referenceCurve (-2.0, 1.0, 1.0, 0.5, 8.0), 1.0e-6);
}

TEST (OpampNLBlock, RailsAndBiasSetThresholdsAndOutputGain)
{
    const struct
    {
        double positiveRail, negativeRail, bias;
        double tp, tn, gain;
    } cases[] = {
        { 4.5, -4.5, 0.0, 1.0, 1.0, 4.5 },
        { 4.5, -4.5, 2.25, 0.75, 1.0, 4.5 },
        { 4.5, -4.5, -2.25, 1.0, 0.75, 4.5 },
        { 6.0, -6.0, 0.0, 1.0, 1.0, 6.0 },
        { 9.0, 0.0, 4.5, 1.0, 1.0, 4.5 },
        { 9.0, 0.0, 6.75, 0.75, 1.0, 4.5 },
    };

    for (const auto& c : cases)
    {
        OpampNLBlock block;
        block.setPositiveRail (c.positiveRail);
        block.setNegativeRail (c.negativeRail);
        block.setBias (c.bias);
        block.update();

        EXPECT_EQ (block.getShaper().getPositiveThreshold(), c.tp) << c.bias;
        EXPECT_EQ (block.getShaper().getNegativeThreshold(), c.tn) << c.bias;
        EXPECT_EQ (block.getOutputGain(), c.gain) << c.bias;

        // The table follows: saturation at the new thresholds, scaled by the new gain.
        EXPECT_NEAR (processed (block, 1000.0), static_cast<float> (c.gain * referenceCurve (2.0 * c.tp, c.tp, c.tn)), 1.0e-6);
        EXPECT_NEAR (processed (block, -1000.0), static_cast<float> (c.gain * referenceCurve (-2.0 * c.tn, c.tp, c.tn)), 1.0e-6);
    }
}

TEST (OpampNLBlock, MovingTheBiasKeepsTheOtherThreshold)
{
    OpampNLBlock block;
    block.setBias (2.25);
    block.update();
    block.setBias (-2.25);
    block.update();
    // After bias 2.25 then -2.25 both thresholds read 0.75, so the second update moved only the
    // negative one; a bias of 0 then moves neither.
    EXPECT_EQ (block.getShaper().getPositiveThreshold(), 0.75);
    EXPECT_EQ (block.getShaper().getNegativeThreshold(), 0.75);

    block.setBias (0.0);
    block.update();
    EXPECT_EQ (block.getShaper().getPositiveThreshold(), 0.75);
    EXPECT_EQ (block.getShaper().getNegativeThreshold(), 0.75);
}

TEST (OpampNLBlock, BlockWithoutUpdateOutputsZero)
{
    OpampNLBlock block;
    EXPECT_STREQ (block.getName(), "FxModuleBase");

    // Never updated, the table is unfilled and every input, saturated or not, reads 0.
    for (double x : { -20.0, -1.0, 0.5, 3.0 })
        EXPECT_EQ (processed (block, x), 0.0) << x;
}

TEST_F (PreparedOpamp, NonFiniteInputReadsInsideTheTable)
{
    // NaN lands on the first table entry and so reads the negative rail; the infinities clamp to
    // their own ends.
    EXPECT_EQ (processed (block, std::numeric_limits<double>::quiet_NaN()), -railLimit);
    EXPECT_EQ (processed (block, std::numeric_limits<double>::infinity()), railLimit);
    EXPECT_EQ (processed (block, -std::numeric_limits<double>::infinity()), -railLimit);
}

TEST_F (PreparedOpamp, BlockCallsMatchThePerSampleCall)
{
    std::vector<float> left (257), right (257);

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        // Left swings to +-12, past saturation at about 8.89, while right stays within +-3; 257
        // samples is not a power of two.
        left[i] = static_cast<float> (12.0 * std::sin (0.037 * static_cast<double> (i)));
        right[i] = static_cast<float> (3.0 * std::cos (0.11 * static_cast<double> (i)));
    }

    auto mono = left;
    const auto originalLeft = left;
    const auto originalRight = right;

    block.processMono (mono.data(), static_cast<int> (mono.size()));
    block.processStereo (left.data(), right.data(), static_cast<int> (left.size()));

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        // Each float sample is widened, run through the per-sample call and narrowed again, which
        // must equal the block output bit for bit.
        const auto expectedLeft = static_cast<float> (processed (block, originalLeft[i]));
        ASSERT_EQ (mono[i], expectedLeft) << i;
        ASSERT_EQ (left[i], expectedLeft) << i;
        ASSERT_EQ (right[i], static_cast<float> (processed (block, originalRight[i]))) << i;
    }

    // Counts of zero or less leave the buffers alone.
    auto untouched = originalLeft;
    block.processMono (untouched.data(), 0);
    // A negative count, with one buffer passed as both channels, must also write nothing.
    block.processStereo (untouched.data(), untouched.data(), -5);
    EXPECT_EQ (untouched, originalLeft);
}

TEST_F (PreparedOpamp, UpdateConfiguresBothOnePolesAtTheBlockRate)
{
    EXPECT_EQ (block.getEnvelopeSmoother().getSampleRate(), 176400.0f);
    EXPECT_EQ (block.getSecondSmoother().getSampleRate(), 176400.0f);
    EXPECT_EQ (block.getEnvelopeSmoother().getCutoff(), 5.0f);
    EXPECT_EQ (block.getSecondSmoother().getCutoff(), 10.0f);
    // The feedback coefficient is minus exp(-2 pi fc / fs); for fc = 5 at 176400 that is about
    // -0.999822.
    EXPECT_DOUBLE_EQ (-block.getEnvelopeSmoother().getA(), std::exp (-6.283185307179586 * 5.0 / 176400.0));
    EXPECT_DOUBLE_EQ (-block.getSecondSmoother().getA(), std::exp (-6.283185307179586 * 10.0 / 176400.0));

    // Resetting coefficients touches only the one-poles: the curve stays.
    const double before = processed (block, 3.0);
    // reset zeroes one-pole coefficients, seen here as B of the first and A of the second, yet the
    // curve at 3.0 is unchanged.
    block.reset();
    EXPECT_EQ (block.getEnvelopeSmoother().getB(), 0.0);
    EXPECT_EQ (block.getSecondSmoother().getA(), 0.0);
    EXPECT_EQ (processed (block, 3.0), before);
}

TEST (ParametricNLBlock, EnvelopeOfAFullScaleSineSettlesAtItsRectifiedMean)
{
    // The mono and stereo forms share the first one-pole's left state, so each runs on its own block.
    OpampNLBlock block, stereoBlock;
    block.setSampleRate (44100.0f);
    block.update();
    stereoBlock.setSampleRate (44100.0f);
    stereoBlock.update();
    EXPECT_EQ (block.getEnvelopeGain(), 0.1);

    const double rate = 44100.0;
    const double frequency = 220.0;
    // Four seconds; only the last second, after the one-poles have settled, is measured.
    const int length = static_cast<int> (4.0 * rate);
    double low = 1.0, high = 0.0, sumRight = 0.0;
    int counted = 0;

    for (int n = 0; n < length; ++n)
    {
        double x = std::sin (6.283185307179586 * frequency * n / rate);
        double left = x, right = 0.5 * x;
        block.processEnvelopeMono (&x);
        stereoBlock.processEnvelopeStereo (&left, &right);

        ASSERT_EQ (left, x) << n; // the stereo left channel runs the same path

        if (n >= length - static_cast<int> (rate))
        {
            low = std::min (low, x);
            high = std::max (high, x);
            sumRight += right;
            ++counted;
        }
    }

    // A full-scale sine has rectified mean 2 / pi ≈ 0.6366, so with envelope gain 0.1 the output
    // should settle near 0.06366.
    const double rectifiedMean = 0.1 * 2.0 / 3.141592653589793;
    EXPECT_NEAR (0.5 * (low + high), rectifiedMean, 0.01 * rectifiedMean);
    EXPECT_GT (high - low, 0.0);
    EXPECT_LT (high - low, 0.05 * rectifiedMean);
    // The right channel carries half the amplitude, so its mean is half as large.
    EXPECT_NEAR (sumRight / counted, 0.5 * rectifiedMean, 0.01 * rectifiedMean);

    // The envelope gain scales the level; clear forgets it.
    block.setEnvelopeGain (0.0);
    block.clear();
    double x = 0.9;
    block.processEnvelopeMono (&x);
    // With gain 0 and cleared state the first output is exactly 0, so nothing from the sine run
    // survives.
    EXPECT_EQ (x, 0.0);
}

TEST (ParametricNLBlock, InputGainScalesBeforeTheCurve)
{
    ParametricNLBlock block;
    block.update();
    EXPECT_EQ (block.getOutputGain(), 1.0);
    // The result survives a round trip through float unchanged, so the block's output is exactly a
    // float value.
    EXPECT_EQ (processed (block, 4.0), static_cast<double> (static_cast<float> (processed (block, 4.0))));

    block.setInputGain (1.0);
    block.setOutputGain (2.0);
    EXPECT_NEAR (processed (block, 0.5), 2.0 * std::tanh (0.5), 1.0e-6);
    // An input of 2 reaches the default table end, so the output is twice the last entry, narrowed
    // to float.
    EXPECT_EQ (processed (block, 2.0), static_cast<double> (static_cast<float> (2.0 * block.getShaper().getTableEntry (ParametricShaper::numSteps))));
}
