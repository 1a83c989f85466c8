/*
 * Tests the fixed-coefficient SZBase*s filters without any fade. It pins a band-pass impulse
 * response and checks that a filter with no set outputs zeros while still recording its inputs. It
 * also checks that a new set switches at once on the existing histories, that the two stereo
 * channels behave as separate mono filters, and what clear, restartTransition, reset and
 * resetCoefficients each keep or empty.
 */
#include "filters/SZFilters.h"
#include "filters/SZTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Ascending powers of s: 1 + s/(Q w) + s²/w² with w = 1e4 rad/s and Q = 0.5. The numerator s/(Q w)
// gives a gain of 1 at w.
const double bandPassDen[] = { 1.0, 2.0e-4, 1.0e-8 };
const double bandPassNum[] = { 0.0, 2.0e-4, 0.0 };

// A sine plus a cosine with phase growing in i·i, so the signal sweeps frequency. scale sets both
// amplitude and sign.
std::vector<double> testSignal (int length, double scale)
{
    std::vector<double> v ((size_t) length);

    for (int i = 0; i < length; ++i)
        v[(size_t) i] = scale * (std::sin (0.3 * i) + 0.5 * std::cos (0.071 * i * i));

    return v;
}

TEST (SZStaticFilter, BandPassImpulseResponse)
{
    SZBase2s filter;
    filter.setSampleRate (48000.0f);
    filter.setSCoefficients (bandPassDen, bandPassNum);

    double x = 1.0;
    filter.processMono (&x);
    // From empty histories, the first output of a unit impulse is b0 alone; the next test relies
    // on this.
    EXPECT_EQ (x, 0.17087931648273405);

    x = 0.0;
    filter.processMono (&x);
    EXPECT_EQ (x, 0.2772758720285873);
}

TEST (SZStaticFilter, SilentBeforeTheFirstSetWhileTheInputHistoryFills)
{
    SZBase2s filter;
    filter.setSampleRate (48000.0f);

    // With no set the output is 0, but the x history still records the inputs, newest first, while
    // y stays zero.
    for (double in : { 1.0, 2.0, 3.0 })
    {
        double x = in;
        filter.processMono (&x);
        EXPECT_EQ (x, 0.0);
    }

    EXPECT_EQ (filter.getHistory (0).x, (std::array<double, 2> { 3.0, 2.0 }));
    EXPECT_EQ (filter.getHistory (0).y, (std::array<double, 2> { 0.0, 0.0 }));

    // the first set works on the recorded inputs: b2 x2 + b1 x1 + b0 x0 = -2 b0 + 0 + 4 b0
    filter.setSCoefficients (bandPassDen, bandPassNum);
    double x = 4.0;
    filter.processMono (&x);
    EXPECT_EQ (x, 2.0 * 0.17087931648273405);
}

TEST (SZStaticFilter, NewSetSwitchesAtOnceOnTheOldHistories)
{
    const auto a = sztest::analogueOfOrder (3);
    const auto b = sztest::multiply (sztest::firstOrder (3000.0), sztest::secondOrder (200.0, 0.5));
    const auto input = testSignal (400, 0.3);

    SZBase3s filter;
    filter.setSampleRate (44100.0f);
    filter.setSCoefficients (a.den.data(), a.num.data());

    for (int i = 0; i < 200; ++i)
    {
        double x = input[(size_t) i];
        filter.processMono (&x);
    }

    // The history is copied before the set, because the set keeps the histories and the expected
    // value is built from them.
    const auto h = filter.getHistory (0);
    filter.setSCoefficients (b.data(), a.num.data());
    const auto& c = filter.getCoefficients();
    const double x0 = input[200];
    // The direct-form difference equation, with index 0 as the newest history entry, fed through
    // denormalGuard so the result can be compared exactly.
    const double expected = SZBase::denormalGuard (c.b[3] * h.x[2] + c.b[2] * h.x[1] + c.b[1] * h.x[0] + c.b[0] * x0
                                                   - c.a[3] * h.y[2] - c.a[2] * h.y[1] - c.a[1] * h.y[0]);
    double x = x0;
    filter.processMono (&x);
    EXPECT_EQ (x, expected);

    // not what a fresh filter with the new set gives
    SZBase3s fresh;
    fresh.setSampleRate (44100.0f);
    fresh.setSCoefficients (b.data(), a.num.data());
    double y = x0;
    fresh.processMono (&y);
    // A fresh filter has empty histories, so its different output shows the switch really reused
    // the old ones.
    EXPECT_NE (x, y);
}

TEST (SZStaticFilter, StereoChannelsAreIndependentMonoFilters)
{
    const auto h = sztest::analogueOfOrder (4);
    const auto left = testSignal (500, 0.4);
    const auto right = testSignal (500, -0.7);

    SZBase4s stereo, monoLeft, monoRight, sameStereo;

    for (SZBase4s* f : { &stereo, &monoLeft, &monoRight, &sameStereo })
    {
        f->setSampleRate (96000.0f);
        f->setSCoefficients (h.den.data(), h.num.data());
    }

    for (size_t i = 0; i < left.size(); ++i)
    {
        // sameStereo gets the left signal on both channels, so both outputs must equal monoLeft;
        // the channels run the same coefficients on separate histories.
        double l = left[i], r = right[i], ml = left[i], mr = right[i], sl = left[i], sr = left[i];
        stereo.processStereo (&l, &r);
        monoLeft.processMono (&ml);
        monoRight.processMono (&mr);
        sameStereo.processStereo (&sl, &sr);
        ASSERT_EQ (l, ml) << i;
        ASSERT_EQ (r, mr) << i;
        ASSERT_EQ (sl, ml) << i;
        ASSERT_EQ (sr, ml) << i;
    }
}

TEST (SZStaticFilter, LifecycleCalls)
{
    const auto h = sztest::analogueOfOrder (2);
    const auto input = testSignal (300, 0.5);

    auto run = [&] (SZBase2s& f, std::vector<double>& out)
    {
        out.clear();

        for (double v : input)
        {
            f.processMono (&v);
            out.push_back (v);
        }
    };

    SZBase2s reference;
    reference.setSCoefficients (h.den.data(), h.num.data());
    std::vector<double> expected, got;
    run (reference, expected);

    // clear empties the histories and keeps the coefficients
    SZBase2s filter;
    filter.setSCoefficients (h.den.data(), h.num.data());
    run (filter, got);
    filter.clear();
    EXPECT_EQ (filter.getHistory (0).x, (std::array<double, 2> {}));
    EXPECT_EQ (filter.getHistory (1).y, (std::array<double, 2> {}));
    run (filter, got);
    EXPECT_EQ (got, expected);

    // restartTransition changes nothing
    filter.clear();
    // On a static filter restartTransition has no effect, so a cleared filter still matches the
    // reference.
    filter.restartTransition();
    run (filter, got);
    EXPECT_EQ (got, expected);

    // reset: silent again, empty histories
    filter.reset();
    // reset brings the denominator back to { 1, 0, 0 }, and the filter is silent until the next
    // set.
    EXPECT_EQ (filter.getCoefficients().a, (std::array<double, 3> { 1.0, 0.0, 0.0 }));
    run (filter, got);
    EXPECT_EQ (got, std::vector<double> (input.size(), 0.0));

    // resetCoefficients keeps the histories
    filter.setSCoefficients (h.den.data(), h.num.data());
    run (filter, got);
    const auto before = filter.getHistory (0);
    filter.resetCoefficients();
    EXPECT_EQ (filter.getHistory (0).x, before.x);
    EXPECT_EQ (filter.getHistory (0).y, before.y);
}
} // namespace
