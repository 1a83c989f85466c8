#include "filters/SZCrossFadeFilters.h"
#include "filters/SZFilters.h"
#include "filters/SZTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Order-2 pure gains g (1 + z^-1)^2 / (1 + z^-1)^2: every output is exactly g x, from the first
// sample on and for any history, so fade weights can be read off the output.
struct PureGain
{
    double den[3] = { 1.0, 0.0, 0.0 };
    double num[3];

    explicit PureGain (double g) : num { g, 0.0, 0.0 } {}
};

double run (SZBase2& f, double x)
{
    f.processMono (&x);
    return x;
}

TEST (SZCrossFadeFilter, FadeWeightGrowsByOneOverTheLengthPerSample)
{
    const PureGain oldGain (0.5), newGain (0.25);
    SZBase2 f;
    f.setSampleRate (44100.0f);
    f.setSCoefficients (oldGain.den, oldGain.num);

    for (int i = 0; i < 300; ++i)
        run (f, 1.0);

    ASSERT_EQ (run (f, 1.0), 0.5);

    f.restartTransition();
    f.setSCoefficients (newGain.den, newGain.num);

    for (int k = 0; k < 128; ++k)
    {
        const double t = k / 128.0;
        ASSERT_EQ (run (f, 1.0), ((1.0 - t) * 0.5) + (t * 0.25)) << "sample " << k;
    }

    for (int k = 128; k < 300; ++k)
        ASSERT_EQ (run (f, 1.0), 0.25) << "sample " << k;

    // settled: the old filter follows the new one
    EXPECT_EQ (f.getOldSet().b, f.getNewSet().b);
    EXPECT_EQ (f.getOldHistory (0).x, f.getNewHistory (0).x);
    EXPECT_EQ (f.getOldHistory (0).y, f.getNewHistory (0).y);
}

TEST (SZCrossFadeFilter, SetWithoutRestartSwitchesAtOnceFromAnEmptyHistory)
{
    const auto a = sztest::analogueOfOrder (2);
    const auto b = sztest::multiply (sztest::firstOrder (300.0), sztest::firstOrder (5000.0));
    SZBase2 f;
    f.setSampleRate (44100.0f);
    f.setSCoefficients (a.den.data(), a.num.data());

    for (int i = 0; i < 500; ++i)
        run (f, std::sin (0.1 * i));

    f.setSCoefficients (b.data(), a.num.data());
    SZBase2s fresh;
    fresh.setSampleRate (44100.0f);
    fresh.setSCoefficients (b.data(), a.num.data());

    for (int i = 500; i < 700; ++i)
    {
        double x = std::sin (0.1 * i);
        fresh.processMono (&x);
        ASSERT_EQ (run (f, std::sin (0.1 * i)), x - 1.0e-20) << i; // the first half of the guard
    }
}

TEST (SZCrossFadeFilter, RestartWithoutASetFadesToTheHeldOutput)
{
    const PureGain gain (0.5);
    SZBase2 f;
    f.setSCoefficients (gain.den, gain.num);

    for (int i = 0; i < 200; ++i)
        run (f, 1.0);

    f.restartTransition();
    EXPECT_FALSE (f.isNewSetValid());

    // the old filter (a copy of the new one) hears the new input 2; the new filter holds 0.5
    for (int k = 0; k < 128; ++k)
    {
        const double t = k / 128.0;
        ASSERT_EQ (run (f, 2.0), ((1.0 - t) * 1.0) + (t * 0.5)) << k;
        ASSERT_EQ (f.getNewHistory (0).x, (std::array<double, 2> {}));
    }

    for (int k = 0; k < 50; ++k)
        ASSERT_EQ (run (f, 3.0), 0.5);
}

TEST (SZCrossFadeFilter, SilenceOutputsTheFirstHalfOfTheGuard)
{
    SZBase2 f;

    // before any set: the old filter's -1e-20 fades out against the held 0
    for (int k = 0; k < 128; ++k)
        ASSERT_EQ (run (f, 0.0), (1.0 - k / 128.0) * -1.0e-20) << k;

    for (int k = 0; k < 10; ++k)
        ASSERT_EQ (run (f, 0.7), 0.0);

    // a running filter in silence: -1e-20 out, exact zeros in the history
    const auto h = sztest::analogueOfOrder (2);
    f.reset();
    f.setSCoefficients (h.den.data(), h.num.data());

    for (int k = 0; k < 128; ++k) // reset restarted the fade: both filters give -1e-20
        ASSERT_NEAR (run (f, 0.0), -1.0e-20, 1.0e-35) << k;

    for (int k = 0; k < 200; ++k)
        ASSERT_EQ (run (f, 0.0), -1.0e-20) << k;

    EXPECT_EQ (f.getNewHistory (0).y, (std::array<double, 2> {}));
    EXPECT_EQ (f.getOldHistory (0).y, (std::array<double, 2> {}));
}

TEST (SZCrossFadeFilter, FirstSetAfterAResetAlsoGoesToTheOldFilter)
{
    const PureGain gain (0.5);
    SZBase2 f;
    f.setSCoefficients (gain.den, gain.num);
    EXPECT_EQ (f.getOldSet().b, f.getNewSet().b);
    EXPECT_EQ (f.getOldSet().a[0], 1.0);

    // the fade that runs from construction passes between two equal filters
    for (int k = 0; k < 200; ++k)
        ASSERT_EQ (run (f, 1.0), 0.5) << k;

    // a second set (without restart, fade over) does not touch the old set until the next sample
    const PureGain other (0.125);
    f.setSCoefficients (other.den, other.num);
    EXPECT_EQ (f.getOldSet().b[0], 0.5);
}

TEST (SZCrossFadeFilter, StereoTakesOneFadeStepPerPair)
{
    const PureGain oldGain (1.0), newGain (0.5);
    SZBase2 f;
    f.setSampleRate (96000.0f); // fade of 256
    f.setSCoefficients (oldGain.den, oldGain.num);

    for (int i = 0; i < 300; ++i)
    {
        double l = 1.0, r = 2.0;
        f.processStereo (&l, &r);
    }

    f.restartTransition();
    f.setSCoefficients (newGain.den, newGain.num);

    for (int k = 0; k < 300; ++k)
    {
        const double t = std::min (k, 256) / 256.0;
        double l = 1.0, r = 2.0;
        f.processStereo (&l, &r);
        ASSERT_EQ (f.getFadeCounter(), std::min (k + 1, 256));
        ASSERT_EQ (l, k < 256 ? ((1.0 - t) * 1.0) + (t * 0.5) : 0.5) << k;
        ASSERT_EQ (r, k < 256 ? ((1.0 - t) * 2.0) + (t * 1.0) : 1.0) << k;
    }
}

TEST (SZCrossFadeFilter, FadeLengthByRate)
{
    struct Case { float rate; int length; };
    const Case cases[] = { { 32000.0f, 64 }, { 48000.0f, 128 }, { 96000.0f, 256 }, { 192000.0f, 512 } };

    for (const auto& c : cases)
    {
        SZBase3 f; // order-3 pure gains behave like the order-2 ones
        const double den[] = { 1.0, 0.0, 0.0, 0.0 };
        const double numOld[] = { 1.0, 0.0, 0.0, 0.0 };
        const double numNew[] = { 0.0, 0.0, 0.0, 0.0 };
        f.setSampleRate (c.rate);
        f.setSCoefficients (den, numOld);
        f.restartTransition();
        f.setSCoefficients (den, numNew);
        int samples = 0;
        double x = 1.0;

        do
        {
            x = 1.0;
            f.processMono (&x);
            ++samples;
        } while (x > 0.0 && samples < 1000);

        EXPECT_EQ (samples - 1, c.length) << c.rate;
    }
}
} // namespace
