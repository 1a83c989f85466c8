/*
 * Checks ParametricShaper, which fills a table with a piecewise soft-clip curve, tanh between the
 * thresholds and a scaled tanh knee beyond them, and reads it by linear interpolation. update()
 * fills the table over bounds at twice each threshold, so a shaper reads zero until its first
 * update, and it rebuilds only when a parameter compares unequal. evaluate() computes the curve
 * directly and is the yardstick for the table. The tests cover table geometry, interpolation
 * error, clamping at the ends including NaN, sign and monotonicity, slope continuity at the
 * thresholds, and when update rebuilds.
 */
#include "nonlinear/ParametricShaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
struct CurveParameters
{
    double tp, tn, kp, kn;
};

// The soft-clip curve written out from its definition, independent of the class.
double referenceCurve (const CurveParameters& p, double x)
{
    const double ttp = std::tanh (p.tp);
    const double ttn = std::tanh (p.tn);

    if (x > p.tp)
        return ttp + std::tanh ((x - p.tp) * p.kp) * (1.0 - ttp * ttp) / p.kp;

    if (x < -p.tn)
        return -ttn + std::tanh ((x + p.tn) * p.kn) * (1.0 - ttn * ttn) / p.kn;

    return std::tanh (x);
}

// lookup is const and rewrites its argument in place.
double lookedUp (const ParametricShaper& shaper, double x)
{
    shaper.lookup (x);
    return x;
}

class BuiltShaper : public ::testing::Test
{
protected:
    void SetUp() override { shaper.update(); }

    ParametricShaper shaper;
};

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST (ParametricShaper, FreshShaperReadsZeroUntilItsFirstUpdate)
{
    ParametricShaper shaper;
    EXPECT_STREQ (shaper.getName(), "DspBase");

    // Before update the table holds zeros, so every input reads 0.
    for (double x : { -3.0, -0.5, 0.0, 0.3, 1.9, 7.0 })
        EXPECT_EQ (lookedUp (shaper, x), 0.0) << x;
}

TEST_F (BuiltShaper, DefaultTableSpansPlusMinusTwo)
{
    EXPECT_EQ (shaper.getUpperBound(), 2.0);
    EXPECT_EQ (shaper.getLowerBound(), -2.0);
    EXPECT_EQ (shaper.getOffset(), 2.0);
    // 65536 steps over a span of 4 give scale 16384, so x maps to index (x + 2) * 16384: x = 0
    // gives 32768, x = 1 gives 49152 holding tanh(1), and index 65536 holds tanh(2) at the upper
    // end.
    EXPECT_EQ (shaper.getScale(), 16384.0);

    EXPECT_DOUBLE_EQ (shaper.getTableEntry (0), -0.9640275800758169);
    EXPECT_EQ (shaper.getTableEntry (32768), 0.0);
    EXPECT_DOUBLE_EQ (shaper.getTableEntry (49152), 0.7615941559557649);
    EXPECT_DOUBLE_EQ (shaper.getTableEntry (65536), 0.9640275800758169);
    EXPECT_DOUBLE_EQ (shaper.getTableEntry (65536), std::tanh (2.0));
}

TEST_F (BuiltShaper, LookupInterpolatesBetweenEntries)
{
    // x = 0.3 falls at index 2.3 * 16384 = 37683.2, so the value is 80% of entry 37683 plus 20% of
    // entry 37684; that chord sits about 1.6e-10 below tanh(0.3), hence the 2e-10 margin.
    EXPECT_DOUBLE_EQ (lookedUp (shaper, 0.3), 0.29131261229268524);
    EXPECT_NEAR (lookedUp (shaper, 0.3), 0.2913126124515909, 2.0e-10);
}

TEST (ParametricShaper, StaticCurveFollowsItsDefinition)
{
    const CurveParameters cases[] = {
        { 1.0, 1.0, 2.0, 2.0 },
        { 0.8, 1.0, 2.0, 2.0 },
        { 0.8, 1.2, 3.0, 1.5 },
        { 1.5, 0.6, 0.5, 6.0 },
    };

    for (const auto& p : cases)
    {
        ParametricShaper shaper;
        shaper.setPositiveThreshold (p.tp);
        shaper.setNegativeThreshold (p.tn);
        shaper.setPositiveKnee (p.kp);
        shaper.setNegativeKnee (p.kn);
        shaper.update();

        double worstTable = 0.0;
        double worstEvaluate = 0.0;

        for (int i = 0; i <= 20000; ++i)
        {
            // The sweep spans the whole table, and the factor 0.999999 keeps the last point just
            // inside the upper end.
            const double x = -2.0 * p.tn + (2.0 * p.tp + 2.0 * p.tn) * i / 20000.0 * 0.999999;
            const double expected = referenceCurve (p, x);
            worstTable = std::max (worstTable, std::abs (lookedUp (shaper, x) - expected));
            worstEvaluate = std::max (worstEvaluate, std::abs (shaper.evaluate (x) - expected));
        }

        // Linear interpolation stays within h^2/8 max|f''|: |tanh''| <= 0.7698 inside the thresholds,
        // (1 - t^2) k 0.7698 beyond them. The slack covers the fill's repeated addition.
        const double h = (2.0 * p.tp + 2.0 * p.tn) / 65536.0;
        const double ttp = std::tanh (p.tp), ttn = std::tanh (p.tn);
        const double curvature = 0.7698 * std::max ({ 1.0, (1.0 - ttp * ttp) * p.kp, (1.0 - ttn * ttn) * p.kn });
        // For the defaults h = 4 / 65536 ≈ 6.1e-5 and curvature 0.7698, so the bound is about
        // 3.6e-10 before the slack.
        EXPECT_LT (worstTable, h * h / 8.0 * curvature + 5.0e-11) << p.tp << " " << p.tn << " " << p.kp << " " << p.kn;
        EXPECT_LT (worstEvaluate, 1.0e-15);
    }
}

TEST_F (BuiltShaper, InputsOutsideTheTableReadTheEndEntries)
{
    const double first = shaper.getTableEntry (0);
    const double last = shaper.getTableEntry (ParametricShaper::numSteps);

    const struct
    {
        double input;
        double expected;
    } cases[] = {
        { -2.0000001, first }, { -3.0, first }, { -1.0e300, first }, { -inf, first },
        { 2.0, last },         { 2.5, last },   { 1.0e300, last },   { inf, last },
        { notANumber, first }, // never an index computed from NaN
    };

    for (const auto& c : cases)
        EXPECT_EQ (lookedUp (shaper, c.input), c.expected) << c.input;
}

TEST_F (BuiltShaper, OutputHasTheSignOfTheInputAndRisesMonotonically)
{
    double previous = lookedUp (shaper, -5.0);

    for (int i = -5000; i <= 5000; ++i)
    {
        const double x = i * 0.001;
        const double y = lookedUp (shaper, x);

        // Zero itself is not sign-checked.
        if (x > 0.0)
        {
            EXPECT_GT (y, 0.0) << x;
        }
        else if (x < 0.0)
        {
            EXPECT_LT (y, 0.0) << x;
        }

        EXPECT_GE (y, previous) << x;
        previous = y;
    }
}

TEST (ParametricShaper, EvaluateIsContinuousWithContinuousSlopeAtTheThresholds)
{
    ParametricShaper shaper;
    shaper.setPositiveThreshold (0.7);
    shaper.setNegativeThreshold (1.3);
    shaper.setPositiveKnee (3.0);
    shaper.setNegativeKnee (0.8);

    // (The compiler may fold a constant tanh with another rounding than the library's.)
    EXPECT_DOUBLE_EQ (shaper.evaluate (0.7), std::tanh (0.7));
    EXPECT_DOUBLE_EQ (shaper.evaluate (-1.3), std::tanh (-1.3));

    const double h = 1.0e-6;

    for (double threshold : { 0.7, -1.3 })
    {
        // Both one-sided slopes at each threshold must equal tanh's slope there, 1 - t^2; at 0.7
        // that is about 0.635.
        const double t = std::tanh (threshold);
        const double below = (shaper.evaluate (threshold) - shaper.evaluate (threshold - h)) / h;
        const double above = (shaper.evaluate (threshold + h) - shaper.evaluate (threshold)) / h;
        EXPECT_NEAR (below, 1.0 - t * t, 1.0e-5) << threshold;
        EXPECT_NEAR (above, 1.0 - t * t, 1.0e-5) << threshold;
    }

    ParametricShaper defaults;
    EXPECT_DOUBLE_EQ (defaults.evaluate (1.0), 0.7615941559557649);
    EXPECT_DOUBLE_EQ (defaults.evaluate (-1.0), -0.7615941559557649);
    // At 50 the knee's tanh has saturated, leaving tanh(1) + (1 - tanh(1)^2) / 2 ≈ 0.97158.
    EXPECT_NEAR (defaults.evaluate (50.0), 0.971581326762778, 1.0e-15);
    EXPECT_NEAR (defaults.evaluate (-50.0), -0.971581326762778, 1.0e-15);
}

TEST (ParametricShaper, UnchangedParametersDoNotRebuildTheTable)
{
    ParametricShaper shaper;
    shaper.update();

    // A fill over other bounds survives an update with the same parameters...
    shaper.fillTable (1.0, -1.0);
    EXPECT_EQ (shaper.getTableEntry (0), std::tanh (-1.0));
    // No parameter changed, so update leaves the table filled over +-1 in place.
    shaper.update();
    EXPECT_EQ (shaper.getTableEntry (0), std::tanh (-1.0));
    EXPECT_EQ (shaper.getScale(), 16384.0);

    // ...and a changed knee rebuilds over the update's own bounds.
    shaper.setNegativeKnee (4.0);
    shaper.update();
    // The rebuild uses update's own bounds of +-2, so entry 0 returns to the curve at -2.
    EXPECT_EQ (shaper.getTableEntry (0), shaper.evaluate (-2.0));
    EXPECT_NE (shaper.getTableEntry (0), std::tanh (-1.0));

    // A NaN parameter never compares equal, so every update rebuilds.
    shaper.setPositiveKnee (notANumber);
    shaper.update();
    shaper.fillTable (1.0, -1.0);
    shaper.update();
    // The last entry is filled from the positive knee, so it is NaN only if the update after the
    // manual fill rebuilt the table.
    EXPECT_TRUE (std::isnan (shaper.getTableEntry (ParametricShaper::numSteps)));
}

TEST (ParametricShaper, LoweredPositiveThresholdShrinksTheTableOnItsSide)
{
    ParametricShaper shaper;
    shaper.setPositiveThreshold (0.8);
    shaper.update();

    // The upper bound is twice the positive threshold, 1.6, while the lower stays at -2; the span
    // 3.6 gives scale 65536 / 3.6 ≈ 18204.4.
    EXPECT_EQ (shaper.getUpperBound(), 1.6);
    EXPECT_EQ (shaper.getLowerBound(), -2.0);
    EXPECT_DOUBLE_EQ (shaper.getScale(), 65536.0 / 3.6);
    EXPECT_EQ (shaper.getTableEntry (0), shaper.evaluate (-2.0));
    // The fill steps across the span by repeated addition, so the last entry matches evaluate(1.6)
    // only to 1e-12.
    EXPECT_NEAR (shaper.getTableEntry (ParametricShaper::numSteps), shaper.evaluate (1.6), 1.0e-12);
    EXPECT_EQ (lookedUp (shaper, 1.6), shaper.getTableEntry (ParametricShaper::numSteps));
    EXPECT_NEAR (lookedUp (shaper, 1.0), shaper.evaluate (1.0), 1.0e-9);
}

TEST_F (BuiltShaper, BlockFormsApplyTheLookupToEachChannel)
{
    double mono = 0.3;
    shaper.processMono (&mono);
    EXPECT_EQ (mono, lookedUp (shaper, 0.3));

    double left = -0.7;
    double right = 1.4;
    shaper.processStereo (&left, &right);
    EXPECT_EQ (left, lookedUp (shaper, -0.7));
    EXPECT_EQ (right, lookedUp (shaper, 1.4));

    // The table survives the lifecycle calls.
    shaper.reset();
    shaper.flush();
    EXPECT_EQ (lookedUp (shaper, 0.3), mono);
}
