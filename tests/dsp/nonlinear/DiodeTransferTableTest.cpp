/*
 * Checks the stored DiodeTransferTable: 8193 floats sampled at inputs from -4.5 to 4.5 in steps of
 * 9/8192. It covers reference entries, exact odd symmetry with a negative zero at the centre,
 * strict increase, entries equal to their input near the origin, agreement with a Newton solution
 * of the diode equation to within one float step, and a shallow slope at the end.
 */
#include "nonlinear/DiodeTransferTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using DiodeTransferTable::entries;
using DiodeTransferTable::numEntries;

double inputAt (int i)
{
    // Index 0 maps to -4.5, 4096 to 0 and 8192 to 4.5.
    return -4.5 + 9.0 * i / 8192.0;
}

// The diode equation x = y + k sinh (y / vt), solved by Newton's method from the linear region's
// side (the residual is convex for y > 0), with the constants as written in double precision.
double solveDiode (double x)
{
    const double k = 6.29e-10;
    const double vt = 0.025;
    const double sign = x < 0.0 ? -1.0 : 1.0;
    const double target = std::abs (x);
    double y = std::min (target, 0.6);

    for (int iteration = 0; iteration < 200; ++iteration)
    {
        const double residual = y + k * std::sinh (y / vt) - target;
        const double slope = 1.0 + k / vt * std::cosh (y / vt);
        const double next = y - residual / slope;

        // The loop stops once a Newton step no longer changes y, or after 200 iterations.
        if (next == y)
            break;

        y = next;
    }

    // The equation is odd, so the solution for |x| is given the sign of x.
    return sign * y;
}

float ulpAt (float value)
{
    // This is the gap from |value| to the next larger float, the one-step tolerance used below.
    return std::nextafter (std::abs (value), INFINITY) - std::abs (value);
}
} // namespace

TEST (DiodeTransferTable, ReferenceEntriesExactly)
{
    const struct
    {
        int index;
        float entry;
    } cases[] = {
        { 0, -0.581145942f },    { 512, -0.577300966f },  { 1024, -0.572761416f }, { 1536, -0.567221642f },
        { 2048, -0.560117424f }, { 2560, -0.550216973f }, { 3072, -0.533858418f }, { 3584, -0.483532846f },
        { 4096, -0.0f },         { 4608, 0.483532846f },  { 5120, 0.533858418f },  { 5632, 0.550216973f },
        { 6144, 0.560117424f },  { 6656, 0.567221642f },  { 7168, 0.572761416f },  { 7680, 0.577300966f },
        { 8192, 0.581145942f },  { 4122, 0.028564453125f }, { 4123, 0.0296630841f }, { 8191, 0.581138968f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (entries[c.index], c.entry) << c.index;

    // Widening to double shows the exact stored values, equal in size and opposite in sign.
    EXPECT_EQ (static_cast<double> (entries[8192]), 0.5811459422111511);
    EXPECT_EQ (static_cast<double> (entries[0]), -0.5811459422111511);
    EXPECT_TRUE (std::signbit (entries[4096]));
}

TEST (DiodeTransferTable, OddAndStrictlyIncreasing)
{
    // 8193 entries × 4 bytes = 32772.
    static_assert (sizeof (entries) == 32772, "8193 floats");

    for (int i = 0; i < numEntries; ++i)
        ASSERT_EQ (entries[numEntries - 1 - i], -entries[i]) << i;

    for (int i = 1; i < numEntries; ++i)
        ASSERT_LT (entries[i - 1], entries[i]) << i;
}

TEST (DiodeTransferTable, SlopeOneAroundTheOrigin)
{
    // Entries 4070 to 4122 (26 either side of the centre) equal their input exactly in double.
    // Entries 4069 and 4123 are the first that differ.
    for (int i = 4070; i <= 4122; ++i)
        EXPECT_EQ (static_cast<double> (entries[i]), inputAt (i)) << i;

    EXPECT_NE (static_cast<double> (entries[4123]), inputAt (4123));
    EXPECT_NE (static_cast<double> (entries[4069]), inputAt (4069));
}

TEST (DiodeTransferTable, EveryEntrySolvesTheDiodeEquationWithinOneFloatStep)
{
    int exact = 0;

    for (int i = 0; i < numEntries; ++i)
    {
        const double y = solveDiode (inputAt (i));
        const float rounded = static_cast<float> (y);
        // Each entry may differ from the rounded Newton solution by at most one float step at that
        // magnitude.
        ASSERT_LE (std::abs (entries[i] - rounded), ulpAt (rounded)) << i;

        if (entries[i] == rounded)
            ++exact;
    }

    // Most entries are the correctly rounded solution; the rest sit one step away.
    EXPECT_GT (exact, 7000);
}

TEST (DiodeTransferTable, EndSlopeIsShallow)
{
    // The difference of the last two entries over the grid spacing 9/8192 gives the slope at the
    // top end.
    const double slope = (entries[8192] - entries[8191]) / (9.0 / 8192.0);
    EXPECT_NEAR (slope, 0.00635, 0.0001);
}
