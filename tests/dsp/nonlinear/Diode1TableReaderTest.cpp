/*
 * Tests Diode1TableReader with DiodeTransferTable loaded. It covers the range values the reader
 * derives and holds as floats, fixed lookup results including clamping of far and non-finite
 * input, and closeness to a bisection solution of the diode equation inside the range. It also
 * checks four-point cubic interpolation on a small synthetic table, pass-through when no usable
 * table is set, and that stereo and lifecycle calls leave lookups unchanged. The fixture and the
 * other tests set the range before handing over the table.
 */
#include "nonlinear/Diode1TableReader.h"
#include "nonlinear/DiodeTransferTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace
{
class DiodeReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reader.setTableRange (DiodeTransferTable::minInput, DiodeTransferTable::maxInput, DiodeTransferTable::numEntries);
        reader.setTable (DiodeTransferTable::entries);
    }

    double processed (double x)
    {
        // processMono works in place, so returning x gives the looked-up value.
        reader.processMono (&x);
        return x;
    }

    Diode1TableReader reader;
};

double solveDiode (double x)
{
    const double k = 6.29e-10;
    const double vt = 0.025;
    // The left-hand side mid + k·sinh(mid/vt) rises with mid and is zero at zero, so the solution
    // lies between 0 and x. 200 halvings shrink this bracket far below double resolution.
    double lo = std::min (x, 0.0), hi = std::max (x, 0.0);

    for (int iteration = 0; iteration < 200; ++iteration)
    {
        const double mid = 0.5 * (lo + hi);
        (mid + k * std::sinh (mid / vt) < x ? lo : hi) = mid;
    }

    return 0.5 * (lo + hi);
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST_F (DiodeReader, RangeIsHeldInSinglePrecision)
{
    EXPECT_STREQ (reader.getName(), "ModuleBase");
    EXPECT_EQ (reader.getSampleRate(), 44100.0f);
    EXPECT_EQ (reader.getNumEntries(), 8193);
    EXPECT_EQ (reader.getLastIndex(), 8192);
    EXPECT_EQ (reader.getRange(), 9.0f);
    EXPECT_EQ (reader.getOffset(), 4.5f);
    // The scale is lastIndex / range = 8192 / 9 = 910.222..., held as a float. Widened to double
    // it reads 910.2222290039062.
    EXPECT_EQ (static_cast<double> (reader.getScale()), 910.2222290039062);
}

TEST_F (DiodeReader, LookupResults)
{
    // The top clamp reads entry 8191, not the last entry 8192. Below the range the first entry is
    // read.
    const double top = DiodeTransferTable::entries[8191];
    const double bottom = DiodeTransferTable::entries[0];

    const struct
    {
        double input;
        double expected;
    } cases[] = {
        { 0.0, 3.3527612686157227e-08 },
        { 0.01, 0.010000033304095268 },
        { 0.1, 0.10000001639127731 },
        { 0.5, 0.46393805742263794 },
        { 1.0, 0.5282198786735535 },
        { -1.0, -0.5282198786735535 },
        { 2.0, 0.5561832189559937 },
        { 4.0, 0.5777583122253418 },
        { 4.4995, 0.5811389684677124 },
        { 4.5, 0.5811389684677124 },
        { 5.0, 0.5811389684677124 },
        { -4.4995, -0.5811459422111511 },
        { -5.0, -0.5811459422111511 },
        // Far outside and non-finite input read the clamps, never outside the table.
        { 1.0e30, top },
        { -1.0e30, bottom },
        { inf, top },
        { -inf, bottom },
        { notANumber, bottom },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (processed (c.input), c.expected) << c.input;
        // lookup and in-place processMono must agree for every input, including the non-finite
        // ones.
        EXPECT_EQ (reader.lookup (c.input), c.expected) << c.input;
    }

    // The clamps are asymmetric: entry 8191 above, entry 0 below.
    EXPECT_NEAR (std::abs (bottom) - top, 7.0e-6, 0.5e-6);
}

TEST_F (DiodeReader, FollowsTheDiodeCurveInsideTheRange)
{
    double worst = 0.0;

    // The sweep covers -4.49 to 4.49 in steps of 1e-4, staying inside the ±4.5 ends where clamping
    // takes over.
    for (int i = -44900; i <= 44900; ++i)
    {
        const double x = i * 1.0e-4;
        worst = std::max (worst, std::abs (processed (x) - solveDiode (x)));
    }

    EXPECT_LT (worst, 1.0e-7);
}

TEST (Diode1TableReader, CubicInterpolationReproducesACubic)
{
    // A cubic sampled on 16 points is reproduced exactly by 4-point Lagrange interpolation, up to
    // the float rounding of the entries and the result.
    const auto cubic = [] (double x) { return 0.3 * x * x * x - 0.5 * x * x + 0.25 * x - 0.125; };
    const float minInput = -1.0f, maxInput = 2.0f;
    std::array<float, 16> table {};

    // The 16 samples are spaced 3/15 = 0.2 apart over [-1, 2].
    for (int i = 0; i < 16; ++i)
        table[static_cast<std::size_t> (i)] = static_cast<float> (cubic (minInput + (maxInput - minInput) * i / 15.0));

    Diode1TableReader reader;
    reader.setTableRange (minInput, maxInput, 16);
    reader.setTable (table.data());

    // Interpolated region: positions 1 .. 14, i.e. x in [-0.8, 1.8).
    for (int i = 0; i <= 1000; ++i)
    {
        const double x = -0.79 + 2.58 * i / 1000.0;
        EXPECT_NEAR (reader.lookup (x), cubic (x), 2.0e-6) << x;
    }

    // Below the interpolated region the reader returns entry 0. Above it, it returns entry 14, one
    // before the last, as with 8191 in the diode table.
    EXPECT_EQ (reader.lookup (-0.9), static_cast<double> (table[0]));
    EXPECT_EQ (reader.lookup (1.9), static_cast<double> (table[14]));
}

TEST (Diode1TableReader, WithoutATablePassesSamplesThrough)
{
    Diode1TableReader reader;

    for (double x : { 0.7, -12.0, 0.0 })
        EXPECT_EQ (reader.lookup (x), x);

    // Setting a range without a table still passes samples through unchanged.
    reader.setTableRange (-4.5f, 4.5f, 8193);
    double left = 0.3, right = -7.0;
    reader.processStereo (&left, &right);
    EXPECT_EQ (left, 0.3);
    EXPECT_EQ (right, -7.0);

    // A range too short for the four-point cubic is not read either.
    std::array<float, 8> shortTable { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
    // Three entries are fewer than the four points the cubic reads, so the lookup returns its
    // input.
    reader.setTableRange (0.0f, 1.0f, 3);
    reader.setTable (shortTable.data());
    EXPECT_EQ (reader.lookup (0.5), 0.5);
}

TEST_F (DiodeReader, StereoAndLifecycleCallsLeaveLookupsAlone)
{
    const double expectedLeft = processed (0.5);
    const double expectedRight = processed (-2.0);

    // The oversampling index, sample rate, reset and update change only their own state; the
    // lookups before and after must match exactly.
    reader.setOversamplingIndex (3);
    reader.setSampleRate (352800.0f);
    reader.reset();
    reader.update();
    EXPECT_EQ (reader.getOversamplingIndex(), 3);

    double left = 0.5, right = -2.0;
    reader.processStereo (&left, &right);
    EXPECT_EQ (left, expectedLeft);
    EXPECT_EQ (right, expectedRight);
}
