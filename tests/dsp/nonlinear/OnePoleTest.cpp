/*
 * Tests OnePole, whose update() turns sample rate and cutoff into coefficients a and b for y = b·x
 * − a·y[-1]. It covers a fresh filter, coefficient values, measured sine gain against the exact
 * digital and the analogue responses, and the step-response time constant. It also covers low-pass
 * and high-pass outputs, per-channel stereo state, float overloads that keep double state, and
 * clear and resetCoefficients. makeFilter shows the order the tests rely on: set rate and cutoff,
 * then call update.
 */
#include "nonlinear/OnePole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr double twoPi = 6.283185307179586;

OnePole makeFilter (float rate, float cutoff)
{
    OnePole filter;
    filter.setSampleRate (rate);
    filter.setCutoff (cutoff);
    filter.update();
    return filter;
}

// Steady-state amplitude of a unit sine through the filter, measured over whole periods.
double measuredGain (OnePole& filter, double rate, double frequency)
{
    // One second of settling lets the start-up transient die out before the peak is measured.
    const int settle = static_cast<int> (rate); // one second: far beyond the time constants used
    const int periods = 20;
    // 20 whole periods are measured; for example, at 48000 Hz and 1000 Hz that is 960 samples.
    const int measure = static_cast<int> (std::round (periods * rate / frequency));
    double peak = 0.0;

    for (int n = 0; n < settle + measure; ++n)
    {
        double x = std::sin (twoPi * frequency * n / rate);
        filter.processMono (&x);

        if (n >= settle)
            peak = std::max (peak, std::abs (x));
    }

    return peak;
}
} // namespace

TEST (OnePole, FreshFilterOutputsZeroAndHasANamedCutoff)
{
    OnePole filter;
    EXPECT_STREQ (filter.getName(), "ModuleBase");
    EXPECT_EQ (filter.getSampleRate(), 44100.0f);
    EXPECT_EQ (filter.getCutoff(), 0.0f);

    double x = 0.8;
    filter.processMono (&x);
    // Before any update the filter outputs 0 for a 0.8 input.
    EXPECT_EQ (x, 0.0);

    // Updating with the initial cut-off gives a defined (fully smoothing) filter, not garbage.
    filter.update();
    // A cutoff of 0 gives a = -1 and b = 0, so the output holds its previous value and ignores new
    // input.
    EXPECT_EQ (filter.getA(), -1.0);
    EXPECT_EQ (filter.getB(), 0.0);
}

TEST (OnePole, CoefficientsForTheBlockSmoothers)
{
    const struct
    {
        float cutoff;
        double pole;
        double b;
    } cases[] = {
        { 5.0f, 0.9992878743953528, 0.0007121256046471736 },
        { 10.0f, 0.9985762559135825, 1.0 - 0.9985762559135825 },
    };

    for (const auto& c : cases)
    {
        const auto filter = makeFilter (44100.0f, c.cutoff);
        EXPECT_DOUBLE_EQ (-filter.getA(), c.pole) << c.cutoff;
        EXPECT_DOUBLE_EQ (filter.getB(), c.b) << c.cutoff;
        EXPECT_EQ (filter.getCutoff(), c.cutoff);
    }
}

TEST (OnePole, SineResponseMatchesTheOnePoleLowPass)
{
    const double rate = 48000.0;
    const double cutoff = 100.0;

    for (double frequency : { 10.0, 50.0, 100.0, 200.0, 1000.0, 5000.0 })
    {
        auto filter = makeFilter (static_cast<float> (rate), static_cast<float> (cutoff));

        // Exact response of y = b x - a y[-1]; the analogue RC low-pass is close to it far below
        // the sample rate.
        const std::complex<double> z = std::polar (1.0, -twoPi * frequency / rate);
        const double digital = std::abs (filter.getB() / (1.0 + filter.getA() * z));
        const double analogue = 1.0 / std::sqrt (1.0 + (frequency / cutoff) * (frequency / cutoff));

        const double gain = measuredGain (filter, rate, frequency);
        // The measurement must match the exact digital response within 0.2%, and the analogue
        // curve within 3%.
        EXPECT_NEAR (gain, digital, 2.0e-3 * digital) << frequency;
        EXPECT_NEAR (gain, analogue, 0.03 * analogue) << frequency;
    }
}

TEST (OnePole, StepResponseReachesOneMinusOneOverEAfterOneTimeConstant)
{
    const double rate = 48000.0;
    const double cutoff = 100.0;
    auto filter = makeFilter (static_cast<float> (rate), static_cast<float> (cutoff));
    // The time constant in samples is 48000 / (2π·100) ≈ 76.4, and the crossing must land within
    // one sample of it.
    const double tau = rate / (twoPi * cutoff);

    int crossing = -1;

    for (int n = 0; n < 1000 && crossing < 0; ++n)
    {
        double x = 1.0;
        filter.processMono (&x);

        if (x >= 1.0 - std::exp (-1.0))
            crossing = n + 1; // samples taken in
    }

    EXPECT_NEAR (crossing, tau, 1.0);
}

TEST (OnePole, ConstantInputSettlesInLowPassAndDecaysInHighPass)
{
    auto low = makeFilter (44100.0f, 50.0f);
    auto high = makeFilter (44100.0f, 50.0f);
    auto lowFloat = makeFilter (44100.0f, 50.0f);
    auto highFloat = makeFilter (44100.0f, 50.0f);

    double l = 0.0, h = 0.0;
    float lf = 0.0f, hf = 0.0f;

    // One second at a 50 Hz cutoff is many time constants, so the low-pass settles at 0.6 and the
    // high-pass at 0.
    for (int n = 0; n < 44100; ++n)
    {
        l = 0.6;
        h = 0.6;
        lf = 0.6f;
        hf = 0.6f;
        low.processLowpassMono (&l);
        high.processHighpassMono (&h);
        lowFloat.processLowpassMono (&lf);
        highFloat.processHighpassMono (&hf);
    }

    EXPECT_NEAR (l, 0.6, 1.0e-9);
    EXPECT_NEAR (h, 0.0, 1.0e-9);
    EXPECT_NEAR (lf, 0.6f, 1.0e-7f);
    EXPECT_NEAR (hf, 0.0f, 1.0e-7f);
}

TEST (OnePole, StereoChannelsKeepTheirOwnStateAndMatchMono)
{
    auto stereo = makeFilter (44100.0f, 300.0f);
    auto monoLeft = makeFilter (44100.0f, 300.0f);
    auto monoRight = makeFilter (44100.0f, 300.0f);
    auto highStereo = makeFilter (44100.0f, 300.0f);
    auto highLeft = makeFilter (44100.0f, 300.0f);
    auto highRight = makeFilter (44100.0f, 300.0f);

    for (int n = 0; n < 500; ++n)
    {
        const double inLeft = std::sin (0.05 * n);
        // The right channel is a pulse every 7 samples, unlike the left sine, so shared state
        // between channels would show up as a mismatch.
        const double inRight = n % 7 == 0 ? 1.0 : -0.25;

        double l = inLeft, r = inRight, ml = inLeft, mr = inRight;
        stereo.processStereo (&l, &r);
        monoLeft.processMono (&ml);
        // processLowpassMono is compared with processMono through the stereo path, so both names
        // must give identical results.
        monoRight.processLowpassMono (&mr);
        ASSERT_EQ (l, ml);
        ASSERT_EQ (r, mr);

        double hl = inLeft, hr = inRight, hml = inLeft, hmr = inRight;
        highStereo.processHighpassStereo (&hl, &hr);
        highLeft.processHighpassMono (&hml);
        highRight.processHighpassMono (&hmr);
        ASSERT_EQ (hl, hml);
        ASSERT_EQ (hr, hmr);
    }
}

TEST (OnePole, FloatFormsKeepDoubleStateAndRoundOnlyTheOutput)
{
    auto reference = makeFilter (44100.0f, 700.0f);
    auto lowMono = makeFilter (44100.0f, 700.0f);
    auto lowAlias = makeFilter (44100.0f, 700.0f);
    auto lowStereo = makeFilter (44100.0f, 700.0f);
    auto lowStereoAlias = makeFilter (44100.0f, 700.0f);
    auto highMono = makeFilter (44100.0f, 700.0f);
    auto highStereo = makeFilter (44100.0f, 700.0f);

    for (int n = 0; n < 1000; ++n)
    {
        // sin(0.01·n²) sweeps upward in frequency, so the low-pass output changes a lot over the
        // run.
        const float in = static_cast<float> (std::sin (0.01 * n * n));
        double y = in;
        reference.processMono (&y);

        float a = in, b = in, c = in, d = in, e = in, f = in, g = in, h = in, k = in;
        lowMono.processMono (&a);
        lowAlias.processLowpassMono (&b);
        lowStereo.processStereo (&c, &d);
        lowStereoAlias.processLowpassStereo (&e, &f);
        highMono.processHighpassMono (&g);
        highStereo.processHighpassStereo (&h, &k);

        const float expectedLow = static_cast<float> (y);
        // Every float form must equal the double reference rounded once at the output, which needs
        // the state to stay in double.
        ASSERT_EQ (a, expectedLow) << n;
        ASSERT_EQ (b, expectedLow) << n;
        ASSERT_EQ (c, expectedLow) << n;
        ASSERT_EQ (d, expectedLow) << n;
        ASSERT_EQ (e, expectedLow) << n;
        ASSERT_EQ (f, expectedLow) << n;
        // The float high-pass output is exactly the input minus the rounded low-pass output.
        ASSERT_EQ (g, in - expectedLow) << n;
        ASSERT_EQ (h, in - expectedLow) << n;
        ASSERT_EQ (k, in - expectedLow) << n;
    }
}

TEST (OnePole, ClearForgetsTheStateAndResetCoefficientsSilences)
{
    auto filter = makeFilter (44100.0f, 1000.0f);
    auto fresh = makeFilter (44100.0f, 1000.0f);

    for (int n = 0; n < 100; ++n)
    {
        double l = 1.0, r = -1.0;
        filter.processStereo (&l, &r);
    }

    // After clear the filter must match a fresh filter sample for sample, so the earlier 100
    // frames leave nothing behind.
    filter.clear();
    double l = 0.5, r = 0.25, fl = 0.5, fr = 0.25;
    filter.processStereo (&l, &r);
    fresh.processStereo (&fl, &fr);
    EXPECT_EQ (l, fl);
    EXPECT_EQ (r, fr);

    // After resetCoefficients the filter outputs 0, as before its first update.
    filter.resetCoefficients();
    double x = 0.9;
    filter.processMono (&x);
    EXPECT_EQ (x, 0.0);
}
