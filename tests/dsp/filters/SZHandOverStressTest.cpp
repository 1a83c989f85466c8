// Two parameter threads keep handing alternating coefficient sets to a modulated filter while the
// processing thread runs blocks (beginRamp, then 64 samples). Every coefficient set the processing
// thread uses must be one of the written sets or a point of a ramp between them: a torn set (rows of
// two different filters) would leave the segment between the two. Meant to run under
// -fsanitize=thread as well.

#include "filters/ModSZFilters.h"
#include "filters/ModSZRampFilters.h"
#include "filters/SZTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
using sztest::rampedTargetOf;
using sztest::rampedPart;
using sztest::scaled;

/** Where c lies on the segment from a to b: one common fraction for every coefficient, or NaN. */
double fractionOnSegment (const std::vector<double>& a, const std::vector<double>& b, const double* c)
{
    double lowest = 1.0e300, highest = -1.0e300;

    for (size_t i = 0; i < a.size(); ++i)
    {
        const double span = b[i] - a[i];
        const double scale = 1.0 + std::abs (a[i]) + std::abs (b[i]);

        if (std::abs (span) < 1.0e-6 * scale)
        {
            if (std::abs (c[i] - a[i]) > 1.0e-12 * scale)
                return std::nan ("");

            continue;
        }

        const double lambda = (c[i] - a[i]) / span;
        lowest = std::min (lowest, lambda);
        highest = std::max (highest, lambda);
    }

    if (highest - lowest > 1.0e-9 || lowest < -1.0e-9 || highest > 1.0 + 1.0e-9)
        return std::nan ("");

    return 0.5 * (lowest + highest);
}

template <typename Filter>
void runHandOverStress (float rate, int writesPerThread)
{
    const auto a = scaled (Filter::order, 1.0, 1.0);
    const auto b = scaled (Filter::order, 1.8, 0.4);
    const auto rampedA = rampedTargetOf<Filter> (a, rate);
    const auto rampedB = rampedTargetOf<Filter> (b, rate);

    Filter filter;
    filter.setSampleRate (rate);
    filter.setSCoefficients (a.den.data(), a.num.data());

    std::atomic<bool> started { false };
    std::atomic<int> writersDone { 0 };
    std::atomic<bool> rampSeen { false };

    // Each writer makes its writes and, on a loaded machine where they could all land before the
    // processing thread runs at all, goes on (for a bounded time) until a ramp has been caught.
    auto writer = [&] (int phase)
    {
        while (! started.load())
            std::this_thread::yield();

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

        for (int i = 0; i < writesPerThread || (! rampSeen.load() && std::chrono::steady_clock::now() < deadline); ++i)
        {
            const auto& h = ((i + phase) % 2 == 0) ? b : a;
            filter.setSCoefficients (h.den.data(), h.num.data());

            if (i % 64 == 0)
                std::this_thread::yield();
        }

        writersDone.fetch_add (1);
    };

    std::thread first (writer, 0);
    std::thread second (writer, 1);

    int blocks = 0, badSets = 0, inBetween = 0;
    bool outputFinite = true;
    started.store (true);

    while (writersDone.load() < 2 || blocks < 200)
    {
        filter.beginRamp();

        for (int i = 0; i < 64; ++i)
        {
            double l = std::sin (0.05 * (blocks * 64 + i)), r = -l;

            if (i % 2 == 0)
                filter.processMono (&l);
            else
                filter.processStereo (&l, &r);

            outputFinite = outputFinite && std::isfinite (l) && std::isfinite (r);
            const double lambda = fractionOnSegment (rampedA, rampedB, filter.getCurrentCoefficients().data());

            if (std::isnan (lambda))
                ++badSets;
            else if (lambda > 1.0e-6 && lambda < 1.0 - 1.0e-6)
            {
                ++inBetween;
                rampSeen.store (true);
            }
        }

        ++blocks;
    }

    first.join();
    second.join();

    EXPECT_EQ (badSets, 0);
    EXPECT_TRUE (outputFinite);
    EXPECT_GT (inBetween, 0) << "no ramp ran while the writers were busy";

    // once the writers are done, the next ramp ends exactly on the last written target
    const auto lastRamped = rampedPart (filter.getTargetCoefficients());

    EXPECT_TRUE (lastRamped == rampedA || lastRamped == rampedB);
    filter.beginRamp();

    for (int i = 0; i <= filter.getRampLength(); ++i)
    {
        double x = 0.0;
        filter.processMono (&x);
    }

    const auto& current = filter.getCurrentCoefficients();
    EXPECT_EQ (std::vector<double> (current.begin(), current.end()), lastRamped);
}

TEST (SZHandOverStress, BlockRampedOrder5) { runHandOverStress<ModSZBase5y> (32000.0f, 20000); }
TEST (SZHandOverStress, BlockRampedOrder3) { runHandOverStress<ModSZBase3y> (32000.0f, 20000); }
TEST (SZHandOverStress, TransposedOrder1) { runHandOverStress<ModSZBase1yTII> (32000.0f, 20000); }
TEST (SZHandOverStress, SampleRampedOrder5) { runHandOverStress<ModSZBase5x> (32000.0f, 20000); }
TEST (SZHandOverStress, SampleRampedOrder3) { runHandOverStress<ModSZBase3x> (32000.0f, 20000); }
} // namespace
