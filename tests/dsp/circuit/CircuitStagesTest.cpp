/*
 * Checks each circuit stage's filter against reference responses built from its own s-polynomials.
 * Fixed stages, pot-controlled stages and the tone stage each get three kinds of check: their z
 * coefficients compared with the analogue curve at the bilinear-warped frequency, a time-domain
 * sine or constant-input measurement, and the digits of printed reference values. The workingRates
 * table and the helpers in the anonymous namespaces serve every suite: worstWarpedDeviation
 * compares a coefficient set with an AnalogueResponse, and processOnce drives a stage one sample
 * at a time. Stages are driven in the order setSampleRate, pot setter, update, then processing.
 */
#include "circuit/CircuitStageTestSupport.h"
#include "circuit/DrovakLateFixedStages.h"
#include "circuit/DrovakLatePotStages.h"
#include "circuit/DrovakLateToneStageV2.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace stagetest;

namespace
{
// Working rates of a 44.1 kHz host at x1, x2, x4, x8, with the largest relative deviation of the z
// response from the warped analogue one that double-precision coefficients reach there (the poles
// crowd towards z = 1 as the rate rises).
const struct
{
    // The host rate times the oversampling factor. It is passed to setSampleRate as a float, and
    // the tolerance bounds what worstWarpedDeviation may return at that rate.
    double rate;
    double tolerance;
} workingRates[] = { { 44100.0, 1e-7 }, { 88200.0, 1e-6 }, { 176400.0, 1e-5 }, { 352800.0, 1e-4 } };

// Copies N + 1 entries from each array, so both arrays must hold ascending powers s^0 .. s^N. The
// denominator comes first in the braces because AnalogueResponse declares den before num.
template <int N>
AnalogueResponse analogueOf (const double* den, const double* num)
{
    return { std::vector<double> (den, den + N + 1), std::vector<double> (num, num + N + 1) };
}

/** Largest |Hz - Hs(warped)| / |Hs| over 20 Hz .. 20 kHz (floored at 1e-3 of the largest |Hs|). */
template <int N>
double worstWarpedDeviation (const SZCoefficientSet<N>& set, const AnalogueResponse& analogue, double fs)
{
    // 61 points over three decades give 20 per decade. For example, i = 20 yields 20 *
    // 1000^(20/60) = 200 Hz.
    const auto freqs = logFrequencies (20.0, 20000.0, 61);
    // A first pass finds the largest |Hs| over the whole band, because the second pass needs it to
    // set the floor before judging any single point.
    long double peak = 0.0L;

    for (double f : freqs)
        peak = std::max (peak, std::abs (analogue.atWarped (f, fs)));

    double worst = 0.0;

    for (double f : freqs)
    {
        const auto expected = analogue.atWarped (f, fs);
        const auto actual = zResponse<N> (set, f, fs);
        // The divisor is floored so that a zero of Hs, such as at DC, cannot turn a tiny absolute
        // error into a huge relative one. With a peak of 2 the floor is 0.002, so an expected
        // magnitude of 1e-6 is judged against 0.002 instead.
        const auto scale = std::max (std::abs (expected), peak * 1e-3L);
        // The deviation is complex, so phase errors count as well as magnitude errors.
        worst = std::max (worst, (double) (std::abs (actual - expected) / scale));
    }

    return worst;
}

// processMono works in place through the pointer, so the sample written back is the output.
// Wrapped in a lambda, this turns any stage into the per-sample process that measureSine expects.
template <typename Stage>
double processOnce (Stage& stage, double x)
{
    stage.processMono (&x);
    return x;
}
} // namespace

//==============================================================================
// Fixed stages

template <typename Stage>
class FixedStageTest : public ::testing::Test
{
protected:
    // Stage::den and Stage::num must each hold order + 1 coefficients, since analogueOf copies
    // that many.
    static constexpr int N = Stage::order;
    // Built once per test object from the stage's static arrays, so it is independent of anything
    // the stage computes at run time.
    AnalogueResponse analogue = analogueOf<N> (Stage::den, Stage::num);
};

using FixedStages = ::testing::Types<DrovakLateFirstStage, DrovakLatePostGainStage3, DrovakLatePostGainStage4,
                                     DrovakLatePostGainStage5, DrovakLateLastStage>;
// Every TYPED_TEST below runs once for each of the five stage types listed.
TYPED_TEST_SUITE (FixedStageTest, FixedStages);

TYPED_TEST (FixedStageTest, ZResponseIsTheAnalogueOneAtTheWarpedFrequency)
{
    for (const auto& r : workingRates)
    {
        // A fresh stage for each rate, so no coefficients or filter state carry over from the
        // previous rate.
        TypeParam stage;
        stage.setSampleRate ((float) r.rate);
        stage.update();
        // getCoefficients is read only after update, which is when the coefficients for the new
        // rate take effect.
        EXPECT_LT (worstWarpedDeviation<TestFixture::N> (stage.getCoefficients(), this->analogue, r.rate), r.tolerance)
            << "at " << r.rate << " Hz";
    }
}

TYPED_TEST (FixedStageTest, SilentBeforeUpdateAndRepeatableAfter)
{
    // This stage is never updated. It must return exactly 0 for every nonzero input, showing that
    // processing before update produces silence.
    TypeParam stage;

    for (double x : { 1.0, -0.5, 3.0 })
        EXPECT_EQ (processOnce (stage, x), 0.0);

    // defaultRate never gets setSampleRate, so comparing it with an explicit 44.1 kHz stage checks
    // that the default rate yields the same coefficients.
    TypeParam defaultRate, explicitRate;
    explicitRate.setSampleRate (44100.0f);
    defaultRate.update();
    explicitRate.update();
    // The set is copied before the second update, so the memcmp below compares two separate update
    // results byte by byte.
    const auto first = explicitRate.getCoefficients();
    explicitRate.update();

    EXPECT_EQ (std::memcmp (&first, &explicitRate.getCoefficients(), sizeof (first)), 0);
    EXPECT_EQ (std::memcmp (&first, &defaultRate.getCoefficients(), sizeof (first)), 0);
}

TYPED_TEST (FixedStageTest, SineGainMatchesTheAnalogueCurve)
{
    // Only the lowest and highest working rates are tried. At each one a stage is built per
    // frequency, and every frequency is a multiple of 10, as measureSine needs for whole periods.
    for (double fs : { 44100.0, 352800.0 })
    {
        for (double f : { 100.0, 1000.0, 10000.0 })
        {
            TypeParam stage;
            stage.setSampleRate ((float) fs);
            stage.update();
            const auto measured = measureSine ([&] (double x) { return processOnce (stage, x); }, f, fs, 1.0);
            // Only magnitudes are compared, since the measured phase depends on measureSine's
            // sine/cosine projection convention. Example bound: an expected 0.5 allows 1e-6 + 5e-6
            // = 6e-6.
            const auto expected = (double) std::abs (this->analogue.atWarped (f, fs));
            EXPECT_NEAR (std::abs (measured), expected, 1e-6 + 1e-5 * expected) << f << " Hz at " << fs;
        }
    }
}

TEST (FixedStages, CoefficientsAreThePrintedDoublesBitForBit)
{
    // Each printed decimal is the shortest that reads back as the double the stage uses, so one
    // changed digit anywhere is a different value (0.05042019999999999 is not 0.0504202).
    const struct
    {
        // Names the stage in failure messages only.
        const char* stage;
        const double* den;
        const double* num;
        // The loop indexes both lists with the same k, so each case's printedDen and printedNum
        // must have equal lengths. The stage arrays must hold at least that many entries.
        std::vector<const char*> printedDen, printedNum;
    } cases[] = {
        { "First", DrovakLateFirstStage::den, DrovakLateFirstStage::num,
          { "1.0", "0.05042019999999999", "0.00014101399399999993", "4.598130679999998e-08", "1.4405625959999997e-12" },
          { "0.0", "0.047", "3.525939999999999e-05", "2.0473199999999995e-09", "1.4262995999999997e-12" } },
        { "PostGain3", DrovakLatePostGainStage3::den, DrovakLatePostGainStage3::num,
          { "1.0", "0.00248202", "5.197401000000001e-08", "2.917431e-12" },
          { "1.0", "0.00057", "0.0", "0.0" } },
        { "PostGain4", DrovakLatePostGainStage4::den, DrovakLatePostGainStage4::num,
          { "1.0", "5e-05", "2.6367000000000002e-09" },
          { "1.0", "0.0", "0.0" } },
        { "PostGain5", DrovakLatePostGainStage5::den, DrovakLatePostGainStage5::num,
          { "1.0", "0.0014393999999999998", "1.5066e-07" },
          { "1.0", "0.0005394", "1.5066e-07" } },
        { "Last", DrovakLateLastStage::den, DrovakLateLastStage::num,
          { "104700.0", "25337.4", "506.74800000000005" },
          { "0.0", "22000.0", "484.00000000000006" } },
    };

    // Copying the bytes avoids aliasing problems. Comparing bit patterns also tells +0.0 from
    // -0.0, which == would treat as equal, so a printed "0.0" requires a positive zero.
    const auto bitsOf = [] (double v)
    {
        uint64_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return bits;
    };

    for (const auto& c : cases)
    {
        for (size_t k = 0; k < c.printedDen.size(); ++k)
        {
            // strtod turns each printed decimal back into a double, which must match the stage's
            // value bit for bit.
            EXPECT_EQ (bitsOf (c.den[k]), bitsOf (std::strtod (c.printedDen[k], nullptr))) << c.stage << " den[" << k << "]";
            EXPECT_EQ (bitsOf (c.num[k]), bitsOf (std::strtod (c.printedNum[k], nullptr))) << c.stage << " num[" << k << "]";
        }
    }
}

TEST (FixedStages, AnalogueChecks)
{
    // Gain at DC, the limit for f -> infinity (num[n] / den[n]) and |H| at 1 kHz, to every one of the
    // six decimals the reference prints.
    const struct
    {
        const char* stage;
        // Built from the stage's static arrays with the order written out: 4 for the first stage,
        // 3 for PostGain3 and 2 for the others.
        AnalogueResponse analogue;
        // Compared exactly, not as text. At s = 0 the Horner loop reduces to num[0] / den[0], so
        // these are exact: 0 where num[0] is 0, and 1 where num[0] equals den[0].
        double dc;
        const char* top;
        const char* at1k;
    } cases[] = {
        { "First", analogueOf<4> (DrovakLateFirstStage::den, DrovakLateFirstStage::num), 0.0, "0.990099", "0.074098" },
        { "PostGain3", analogueOf<3> (DrovakLatePostGainStage3::den, DrovakLatePostGainStage3::num), 1.0, "0.000000", "0.249416" },
        { "PostGain4", analogueOf<2> (DrovakLatePostGainStage4::den, DrovakLatePostGainStage4::num), 1.0, "0.000000", "1.053305" },
        { "PostGain5", analogueOf<2> (DrovakLatePostGainStage5::den, DrovakLatePostGainStage5::num), 1.0, "1.000000", "0.581752" },
        { "Last", analogueOf<2> (DrovakLateLastStage::den, DrovakLateLastStage::num), 0.0, "0.955110", "0.955110" },
    };

    for (const auto& c : cases)
    {
        // The index of the highest power. The ratio at that index is the high-frequency limit only
        // while den[n] is nonzero, which holds for every case listed.
        const auto n = c.analogue.den.size() - 1;
        EXPECT_EQ ((double) std::abs (c.analogue.at (0.0)), c.dc) << c.stage;
        // The limit is compared after fixed six-decimal rounding. A case printed "0.000000"
        // therefore only needs a ratio below 5e-7 in magnitude.
        EXPECT_EQ (decimals (c.analogue.num[n] / c.analogue.den[n], 6), c.top) << c.stage;
        EXPECT_EQ (decimals ((double) std::abs (c.analogue.at (1000.0)), 6), c.at1k) << c.stage;
    }
}

TEST (FixedStages, SettledConstantInputGivesTheDcGain)
{
    // The z-domain DC gain differs from the exact 0 or 1 only by coefficient rounding, which grows
    // with the rate (the input stage's 3.35 Hz pole sits ever closer to z = 1).
    const struct
    {
        double rate;
        double tolerance;
    } rates[] = { { 44100.0, 1e-8 }, { 352800.0, 1e-4 } };

    for (const auto& r : rates)
    {
        DrovakLateFirstStage first;
        DrovakLatePostGainStage3 third;
        DrovakLatePostGainStage4 fourth;
        DrovakLatePostGainStage5 fifth;
        DrovakLateLastStage last;
        // All five are used through the SZBase interface for setSampleRate, update and
        // processMono, so one loop can treat them alike.
        SZBase* stages[] = { &first, &third, &fourth, &fifth, &last };
        const double dcGains[] = { 0.0, 1.0, 1.0, 1.0, 0.0 };
        // For example, 44100 * 6 = 264600 samples, or 2116800 at 352.8 kHz.
        const int settle = (int) (r.rate * 6.0); // 27 time constants of the slowest stage (the 0.72 Hz output)

        for (int s = 0; s < 5; ++s)
        {
            stages[s]->setSampleRate ((float) r.rate);
            stages[s]->update();
            double y = 0.0;

            for (int n = 0; n < settle; ++n)
            {
                // y is reset before every call because processMono overwrites it with the output.
                // After the loop, y holds the last output.
                y = 0.25;
                stages[s]->processMono (&y);
            }

            // Two stages block DC (gain 0) and three pass it (gain 1), so the expected value is
            // either 0 or 0.25.
            EXPECT_NEAR (y, 0.25 * dcGains[s], r.tolerance) << "stage " << s << " at " << r.rate;
        }
    }
}

//==============================================================================
// Pot-controlled stages

TEST (PotStages, GainTaperInSinglePrecision)
{
    const struct
    {
        float g;
        float w;
    } cases[] = {
        { 0.0f, 1.1920928955078125e-07f }, { 0.25f, 0.28878456354141235f }, { 0.5f, 0.5500000715255737f },
        { 0.75f, 0.7862783074378967f },    { 1.0f, 1.0f },
    };

    // The tolerance is the gap from c.w to the next float towards 2, which is one unit in the last
    // place. For 1.0f that gap is 2^-23.
    for (const auto& c : cases)
        EXPECT_NEAR (DrovakLatePots::gainTaper (c.g), c.w, std::nextafter (c.w, 2.0f) - c.w) << c.g;
}

// For every pot position, the gain section keeps den at {1, 0.022} and num[0] at 0, with only
// num[1] moving. The second section keeps its numerator fixed, and only den[1] moves.
TEST (PotStages, GainSectionsFollowTheTaper)
{
    const struct
    {
        float g;
        double gainNumerator;   // gain stage: num[1]
        double secondPole;      // second section: den[1]
    } cases[] = {
        { 0.0f, -0.048400026226043696, 0.2419999737739563 },
        { 0.5f, -0.16940001573562624, 0.12099998426437378 },
        { 1.0f, -0.26839999999999997, 0.022 },
    };

    for (const auto& c : cases)
    {
        // The same arrays serve both calls. The checks after each call test every entry of both,
        // so nothing can be left over from the first call.
        double den[2], num[2];
        DrovakLateGainStage::computeSPolynomials (c.g, den, num);
        EXPECT_EQ (den[0], 1.0);
        EXPECT_EQ (den[1], 0.022);
        EXPECT_EQ (num[0], 0.0);
        // EXPECT_DOUBLE_EQ allows four units in the last place, so these moving entries need not
        // be bit-exact.
        EXPECT_DOUBLE_EQ (num[1], c.gainNumerator) << c.g;

        DrovakLatePostGainStage1::computeSPolynomials (c.g, den, num);
        EXPECT_EQ (den[0], 1.0);
        EXPECT_DOUBLE_EQ (den[1], c.secondPole) << c.g;
        EXPECT_EQ (num[0], 0.0);
        EXPECT_EQ (num[1], -0.484);
    }
}

namespace
{
AnalogueResponse presenceAt (float p)
{
    // A third-order network, so four coefficients per polynomial. The tone network below is fifth
    // order and needs six.
    double den[4], num[4];
    DrovakLatePresenceStage::computeSPolynomials (p, den, num);
    return analogueOf<3> (den, num);
}

AnalogueResponse volumeAt (float v)
{
    double den[4], num[4];
    DrovakLateVolumeStage::computeSPolynomials (v, den, num);
    return analogueOf<3> (den, num);
}

AnalogueResponse toneAt (float low, float high)
{
    double den[6], num[6];
    DrovakLateToneStageV2::computeSPolynomials (low, high, den, num);
    return analogueOf<5> (den, num);
}
} // namespace

TEST (PotStages, PresenceAndLevelMagnitudes)
{
    // |H| at 100 Hz, 1 kHz and 10 kHz and the signed limit for f -> infinity, to the six significant
    // digits the reference prints.
    const struct
    {
        const char* stage;
        AnalogueResponse analogue;
        // Compared as text via significant, so "1" also matches an exact 1 printed without
        // trailing zeros.
        const char *at100, *at1k, *at10k, *top;
    } cases[] = {
        { "presence 0", presenceAt (0.0f), "0.810214", "0.997393", "0.999974", "1" },
        { "presence 0.5", presenceAt (0.5f), "0.916551", "1.8777", "1.87675", "1" },
        { "presence 1", presenceAt (1.0f), "0.968378", "6.45959", "24.1045", "1" },
        { "volume 0", volumeAt (0.0f), "0.0309378", "0.0579231", "0.0237585", "-0.0215686" },
        { "volume 0.5", volumeAt (0.5f), "1.27223", "2.38194", "0.977008", "-0.886957" },
        { "volume 1", volumeAt (1.0f), "3.15542", "5.90815", "2.42336", "-2.2" },
    };

    for (const auto& c : cases)
    {
        const auto& d = c.analogue.den;
        const auto& n = c.analogue.num;
        // Presence at position 0 has leg a = 0, which per presenceTable makes den[3] = 0. The
        // limit then falls back to n[2] / d[2], and with b = 1e5 both are 7.26e-08 + 2.2e-06,
        // giving the printed "1".
        const double top = d[3] != 0.0 ? n[3] / d[3] : n[2] / d[2];
        EXPECT_EQ (significant ((double) std::abs (c.analogue.at (100.0)), 6), c.at100) << c.stage;
        EXPECT_EQ (significant ((double) std::abs (c.analogue.at (1000.0)), 6), c.at1k) << c.stage;
        EXPECT_EQ (significant ((double) std::abs (c.analogue.at (10000.0)), 6), c.at10k) << c.stage;
        EXPECT_EQ (significant (top, 6), c.top) << c.stage;
    }

    // Presence at 0 is flat within 0.03 dB above 1 kHz; fully up it lifts 10 kHz by about 27.6 dB.
    for (double f : logFrequencies (1000.0, 20000.0, 20))
        EXPECT_LT (std::abs (20.0 * std::log10 ((double) std::abs (presenceAt (0.0f).at (f)))), 0.03) << f;

    EXPECT_NEAR (20.0 * std::log10 ((double) std::abs (presenceAt (1.0f).at (10000.0))), 27.64, 0.01);
}

namespace
{
// setPosition moves the stage's pot, and analogueAt returns the reference response for that
// position. Both are called with the same float, so the reference sees exactly the value the stage
// got.
template <typename Stage, int N, typename Set, typename Analogue>
void checkPotStageResponses (Set&& setPosition, Analogue&& analogueAt)
{
    for (float position : { 0.0f, 0.3f, 0.5f, 1.0f })
    {
        for (const auto& r : workingRates)
        {
            Stage stage;
            stage.setSampleRate ((float) r.rate);
            // The pot is set before update, since update is what brings a new position into
            // effect.
            setPosition (stage, position);
            stage.update();
            // Pot stages expose getTargetCoefficients, and that is the set compared here.
            EXPECT_LT (worstWarpedDeviation<N> (stage.getTargetCoefficients(), analogueAt (position), r.rate), r.tolerance)
                << "position " << position << " at " << r.rate;
        }

        // In the time domain (outputs rounded to single precision) at 44.1 kHz and x8 of it.
        for (double fs : { 44100.0, 352800.0 })
        {
            Stage stage;
            stage.setSampleRate ((float) fs);
            setPosition (stage, position);
            stage.update();

            for (double f : { 100.0, 1000.0, 10000.0 })
            {
                const auto measured = measureSine ([&] (double x) { return processOnce (stage, x); }, f, fs, 1.0);
                const auto expected = (double) std::abs (analogueAt (position).atWarped (f, fs));
                // The relative part is twice the fixed stages' allowance.
                EXPECT_NEAR (std::abs (measured), expected, 1e-6 + 2e-5 * expected)
                    << "position " << position << ", " << f << " Hz at " << fs;
            }
        }
    }
}
} // namespace

TEST (PotStages, ZResponsesMatchTheAnalogueCurves)
{
    // The first-order stages need only two coefficients each, so the reference lambda computes
    // their polynomials inline at each position.
    checkPotStageResponses<DrovakLateGainStage, 1> ([] (DrovakLateGainStage& s, float p) { s.setGain (p); },
                                                    [] (float p)
                                                    {
                                                        double den[2], num[2];
                                                        DrovakLateGainStage::computeSPolynomials (p, den, num);
                                                        return analogueOf<1> (den, num);
                                                    });
    checkPotStageResponses<DrovakLatePostGainStage1, 1> ([] (DrovakLatePostGainStage1& s, float p) { s.setGain (p); },
                                                         [] (float p)
                                                         {
                                                             double den[2], num[2];
                                                             DrovakLatePostGainStage1::computeSPolynomials (p, den, num);
                                                             return analogueOf<1> (den, num);
                                                         });
    checkPotStageResponses<DrovakLatePresenceStage, 3> ([] (DrovakLatePresenceStage& s, float p) { s.setPresence (p); },
                                                        presenceAt);
    checkPotStageResponses<DrovakLateVolumeStage, 3> ([] (DrovakLateVolumeStage& s, float p) { s.setVolume (p); },
                                                      volumeAt);
}

TEST (PotStages, SilentUntilUpdateAndBlockConstantInput)
{
    DrovakLateGainStage gain;
    DrovakLatePostGainStage1 second;
    DrovakLatePresenceStage presence;
    DrovakLateVolumeStage volume;
    // The pointers have the two intermediate base types so that processOnce can be instantiated on
    // them.
    ModSZBase1y* firstOrder[] = { &gain, &second };
    ModSZBase3y* thirdOrder[] = { &presence, &volume };

    gain.setGain (0.7f);
    second.setGain (0.7f);
    presence.setPresence (0.7f);
    volume.setVolume (0.7f);

    // The setters have run but update has not, so one input sample must still give exactly 0.
    for (auto* s : firstOrder)
        EXPECT_EQ (processOnce (*s, 1.0), 0.0);
    for (auto* s : thirdOrder)
        EXPECT_EQ (processOnce (*s, 1.0), 0.0);

    // Every pot stage blocks DC: a constant input settles to 0.
    std::vector<SZBase*> all { &gain, &second, &presence, &volume };

    for (auto* s : all)
    {
        // Each stage is cleared and updated with the 0.7 position set above. No setSampleRate is
        // called, so the stages run at their default rate.
        s->clear();
        s->update();
        double y = 1.0;

        // Four seconds of samples at 44.1 kHz with a constant input of 1.
        for (int n = 0; n < 44100 * 4; ++n)
        {
            y = 1.0;
            s->processMono (&y);
        }

        EXPECT_NEAR (y, 0.0, 1e-6);
    }
}

TEST (PotStages, SetterAloneChangesNothing)
{
    DrovakLatePresenceStage moved, still;

    // Both stages start from the same updated position, 0.2.
    for (auto* s : { &moved, &still })
    {
        s->setPresence (0.2f);
        s->update();
    }

    moved.setPresence (0.9f); // no update
    // Both stages start a ramp before the first block, so the only difference between them is the
    // pending setter call.
    moved.beginRamp();
    still.beginRamp();

    for (int n = 0; n < 3000; ++n)
    {
        const double x = std::sin (0.05 * n);
        // ASSERT stops at the first mismatch instead of reporting up to 3000 failures.
        ASSERT_EQ (processOnce (moved, x), processOnce (still, x)) << n;
    }

    moved.update();
    moved.beginRamp();
    still.beginRamp();
    bool differs = false;

    for (int n = 0; n < 3000; ++n)
    {
        const double x = std::sin (0.05 * n);
        // Once differs is true the || short-circuits, so neither stage is driven any further. That
        // is harmless, because the outcome is already fixed.
        differs = differs || processOnce (moved, x) != processOnce (still, x);
    }

    EXPECT_TRUE (differs);
}

//==============================================================================
// Tone stage

TEST (ToneStage, CoefficientsAtSeveralSettings)
{
    // To the ten significant digits the reference prints.
    const struct
    {
        // Each den and num string is the reference text at ten significant digits, compared with
        // significant (value, 10).
        float low, high;
        const char *den[6], *num[6];
    } cases[] = {
        { 0.0f, 0.0f,
          { "1.136356e+16", "1.41058596e+14", "7.471829126e+10", "13022739.85", "673.7590958", "0.007554395831" },
          { "-1.136356e+16", "-2.379859604e+13", "-4.537547604e+10", "-4864122.69", "-150.8007135", "0" } },
        { 0.5f, 0.5f,
          { "1.136356e+16", "8.536009604e+13", "6.528852896e+10", "11402185.66", "638.5839515", "0.01057661865" },
          { "-1.136356e+16", "-8.536009604e+13", "-6.526298973e+10", "-11342024.51", "-595.9235742", "-0.001164279918" } },
        { 1.0f, 1.0f,
          { "1.136356e+16", "2.379859604e+13", "4.540356919e+10", "4923301.774", "196.2064141", "0.007554395831" },
          { "-1.136356e+16", "-1.41058596e+14", "-7.469530596e+10", "-12997533.64", "-647.3803117", "0" } },
        { 1.0f, 0.0f,
          { "1.136356e+16", "3.445859604e+13", "6.377582126e+10", "12905018.95", "673.7590958", "0.007554395831" },
          { "-1.136356e+16", "-1.30398596e+14", "-5.631794604e+10", "-4981843.59", "-150.8007135", "0" } },
    };

    for (const auto& c : cases)
    {
        double den[6], num[6];
        DrovakLateToneStageV2::computeSPolynomials (c.low, c.high, den, num);

        for (int k = 0; k < 6; ++k)
        {
            EXPECT_EQ (significant (den[k], 10), c.den[k]) << c.low << "/" << c.high << " den " << k;
            EXPECT_EQ (significant (num[k], 10), c.num[k]) << c.low << "/" << c.high << " num " << k;
        }

        // Exactly -1 at DC for every setting.
        EXPECT_EQ (num[0], -den[0]);
    }
}

TEST (ToneStage, Magnitudes)
{
    const struct
    {
        float low, high;
        const char *at100, *at1k, *at10k;
    } cases[] = {
        { 0.0f, 0.0f, "0.174344", "0.633968", "0.225184" }, { 0.0f, 0.5f, "0.225839", "1.07461", "0.766402" },
        { 0.0f, 1.0f, "0.282453", "1.71403", "1.52711" },   { 0.5f, 0.0f, "0.889294", "0.565556", "0.208969" },
        { 0.5f, 0.5f, "1.00024", "1.03747", "0.747891" },   { 0.5f, 1.0f, "1.12504", "1.91713", "1.4707" },
        { 1.0f, 0.0f, "3.5422", "0.62076", "0.221804" },    { 1.0f, 0.5f, "4.43047", "0.991245", "0.762557" },
        { 1.0f, 1.0f, "5.74018", "1.7016", "1.51252" },
    };

    for (const auto& c : cases)
    {
        // One reference response per setting serves both the printed digits and the z-domain
        // comparison at every working rate.
        const auto analogue = toneAt (c.low, c.high);
        // to the six significant digits the reference prints
        EXPECT_EQ (significant ((double) std::abs (analogue.at (100.0)), 6), c.at100) << c.low << "/" << c.high;
        EXPECT_EQ (significant ((double) std::abs (analogue.at (1000.0)), 6), c.at1k) << c.low << "/" << c.high;
        EXPECT_EQ (significant ((double) std::abs (analogue.at (10000.0)), 6), c.at10k) << c.low << "/" << c.high;

        for (const auto& r : workingRates)
        {
            DrovakLateToneStageV2 stage;
            stage.setSampleRate ((float) r.rate);
            stage.setLow (c.low);
            stage.setHigh (c.high);
            stage.update();
            // The tone stage, like the pot stages, is judged on getTargetCoefficients.
            EXPECT_LT (worstWarpedDeviation<5> (stage.getTargetCoefficients(), analogue, r.rate), r.tolerance)
                << c.low << "/" << c.high << " at " << r.rate;
        }
    }
}

TEST (ToneStage, InvertsDcAndVanishesAtTheTopWithHighAtEitherEnd)
{
    for (double fs : { 44100.0, 352800.0 })
    {
        DrovakLateToneStageV2 stage;
        stage.setSampleRate ((float) fs);
        stage.setLow (0.5f);
        stage.setHigh (0.5f);
        stage.update();

        double y = 0.0;

        // One second of a constant 0.5 at each rate. Since num[0] = -den[0], the DC gain is -1 and
        // the output settles towards -0.5.
        for (int n = 0; n < (int) fs; ++n)
        {
            y = 0.5;
            stage.processMono (&y);
        }

        // The looser bound at 352.8 kHz matches the larger coefficient rounding seen at high rates
        // elsewhere in this file.
        EXPECT_NEAR (y, -0.5, fs > 100000.0 ? 1e-4 : 1e-6) << fs;
    }

    // Every numerator term of s^5 holds aH bH: it vanishes with High at either end.
    for (float low : { 0.0f, 0.3f, 1.0f })
    {
        for (float high : { 0.0f, 1.0f })
        {
            double den[6], num[6];
            DrovakLateToneStageV2::computeSPolynomials (low, high, den, num);
            // With High at 0 leg a is exactly 0, and at 1 leg b is exactly 0, so each aH bH
            // product is zero and the s^5 term must be exactly 0.0.
            EXPECT_EQ (num[5], 0.0) << low << "/" << high;
        }
    }
}

TEST (ToneStage, LowOrHighAloneChangesNothingUntilUpdate)
{
    // A stage whose pot moved without update, against a twin that stayed: block after block (a ramp
    // start at each) they sound the same, bit for bit; once updated, the moved one differs.
    const struct
    {
        const char* pot;
        // A pointer to member, so one loop drives both setHigh and setLow.
        void (DrovakLateToneStageV2::*set) (float);
    } pots[] = { { "High", &DrovakLateToneStageV2::setHigh }, { "Low", &DrovakLateToneStageV2::setLow } };

    constexpr int blockSize = 256, numBlocks = 12;

    for (const auto& pot : pots)
    {
        DrovakLateToneStageV2 moved, still;

        for (auto* s : { &moved, &still })
        {
            s->setSampleRate (44100.0f);
            s->setLow (0.5f);
            s->setHigh (0.5f);
            s->update();
        }

        (moved.*pot.set) (1.0f);
        // n is captured by reference, so the second call to largestDifference continues the test
        // signal where the first left off instead of restarting it.
        int n = 0;

        const auto largestDifference = [&]
        {
            double largest = 0.0;

            for (int block = 0; block < numBlocks; ++block)
            {
                moved.beginRamp();
                still.beginRamp();

                // Blocks of 256 samples, 12 in all, with a ramp started before each block on both
                // stages.
                for (int i = 0; i < blockSize; ++i, ++n)
                {
                    // Two sines, one slow and one near 0.37 rad per sample, so both low and high
                    // frequencies pass through the pots' range.
                    const double x = std::sin (0.01 * n) + 0.5 * std::sin (0.37 * n);
                    largest = std::max (largest, std::abs (processOnce (moved, x) - processOnce (still, x)));
                }
            }

            return largest;
        };

        EXPECT_EQ (largestDifference(), 0.0) << pot.pot << " moved without update";

        moved.update();
        // Moving the pot to 1 after update must change the output by more than 0.05 at some
        // sample.
        EXPECT_GT (largestDifference(), 0.05) << pot.pot << " at 1 after update";
    }
}

//==============================================================================
// The pot networks' coefficient tables

namespace
{
// The tables as the circuit analysis prints them: each coefficient of s^k is a sum of constants times
// products of the pot legs. Evaluated here in long double, independently of how the stages order
// their arithmetic; a stage may differ from this only by the rounding of its own double evaluation.

// Presence and level: rows den[0..3], num[0..3]; columns constant, x a, x b, x a b.
constexpr long double presenceTable[8][4] = {
    { 1, 0, 0, 0 },
    { 0.002233L, 1e-10L, 1e-08L, 0 },
    { 7.26e-08L, 2.233e-13L, 2.2e-11L, 1e-18L },
    { 0, 7.26e-18L, 0, 2.2e-21L },
    { 0, 0, 0, 0 },
    { 0.0022L, 0, 0, 0 },
    { 7.26e-08L, 2.222e-11L, 2.2e-11L, 0 },
    { 0, 7.26e-18L, 0, 2.2e-21L },
};

// Per this table, the numerator rows for s^0 and s^1 are zero, so the level network's response
// vanishes at DC.
constexpr long double volumeTable[8][4] = {
    { -1010000000, -10000, 0, 0 },
    { -3159434, -2256.034L, -2269.47L, -0.02247L },
    { -2113.487L, -2.030767L, -2.050239198L, -2.0299398e-05L },
    { -0.18587184L, -0.00018587184L, -0.0001877305584L, -1.8587184e-09L },
    { 0, 0, 0, 0 },
    { 0, 0, 0, 0 },
    { 12655.104L, 12.655104L, 0, 0 },
    { 0.408918048L, 0.000408918048L, 0, 0 },
};

// Tone: rows the 16 leg products (1, aL, bL, aH, bH, aL aH, aL bH, bL aH, bL bH, aL bL, aH bH,
// aL bL aH, aL bL bH, aL aH bH, bL aH bH, aL bL aH bH); columns s^0 .. s^5.
constexpr long double toneDenTable[16][6] = {
    { 4.356e+13L, 285511842000, 33666486.183L, 1607.318262L, 0, 0 },
    { 6600000000, 14724270, 32458.39971L, 3.6141347583L, 0.0001607318262L, 0 },
    { 6600000000, 80724270, 34963.09971L, 3.6141347583L, 0.0001607318262L, 0 },
    { 6600000000, 40414572, 4357.3923954L, 0.1677459433221L, 7.5543958314e-06L, 0 },
    { 6600000000, 47014572, 11543.8711674L, 0.6452986250601L, 7.5543958314e-06L, 0 },
    { 1000000, 1799.92L, 4.168832349L, 0.000454350638577L, 1.793777919021e-08L, 7.5543958314e-13L },
    { 1000000, 2799.92L, 5.934192769L, 0.001247746829637L, 6.569304736401e-08L, 7.5543958314e-13L },
    { 1000000, 11799.92L, 5.238032349L, 0.000468518528577L, 1.793777919021e-08L, 7.5543958314e-13L },
    { 1000000, 12799.92L, 7.003392769L, 0.001259518919637L, 6.569304736401e-08L, 7.5543958314e-13L },
    { 0, 66, 0.0790647L, 2.5828902e-05L, 1.581228e-09L, 0 },
    { 0, 6.6L, 0.040392792L, 4.1220679896e-06L, 4.47132538314e-11L, 0 },
    { 0, 0.01L, 7.6692e-06L, 8.7493989e-10L, 1.229770674e-13L, 7.4317716e-18L },
    { 0, 0.01L, 1.76692e-05L, 8.19854409e-09L, 6.005558394e-13L, 7.4317716e-18L },
    { 0, 0.001L, 1.79662e-06L, 4.147444686e-09L, 4.13369983818e-13L, 4.47132538314e-18L },
    { 0, 0.001L, 1.179662e-05L, 5.183644686e-09L, 4.24630243818e-13L, 4.47132538314e-18L },
    { 0, 0, 1e-11L, 7.6362e-15L, 6.9515226e-19L, 7.4317716e-24L },
};

// Indexed [product][power], the transpose of the presence layout, as the reads at
// toneNumTable[t][k] show.
constexpr long double toneNumTable[16][6] = {
    { -4.356e+13L, -285511842000, -32085258.183L, 0, 0, 0 },
    { -6600000000, -80724270, -34723.51971L, -3.2085258183L, 0, 0 },
    { -6600000000, -14724270, -32218.81971L, -3.2085258183L, 0, 0 },
    { -6600000000, -47014572, -11545.4523954L, -0.6473803117221L, 0, 0 },
    { -6600000000, -40414572, -4355.8111674L, -0.1508007134601L, 0, 0 },
    { -1000000, -12799.92L, -7.003632349L, -0.001261194302577L, -6.473803117221e-08L, 0 },
    { -1000000, -11799.92L, -5.237792769L, -0.000464591093637L, -1.508007134601e-08L, 0 },
    { -1000000, -2799.92L, -5.934432349L, -0.001247026412577L, -6.473803117221e-08L, 0 },
    { -1000000, -1799.92L, -4.168592769L, -0.000452819003637L, -1.508007134601e-08L, 0 },
    { 0, -66, -0.0790647L, -2.3433102e-05L, 0, 0 },
    { 0, -6.6L, -0.040392792L, -4.1220679896e-06L, -4.47132538314e-11L, 0 },
    { 0, -0.01L, -1.76692e-05L, -8.20093989e-09L, -5.908768074e-13L, 0 },
    { 0, -0.01L, -7.6692e-06L, -8.7254409e-10L, -1.101355794e-13L, 0 },
    { 0, -0.001L, -1.179662e-05L, -5.183644686e-09L, -4.24630243818e-13L, -4.47132538314e-18L },
    { 0, -0.001L, -1.79662e-06L, -4.147444686e-09L, -4.13369983818e-13L, -4.47132538314e-18L },
    { 0, 0, -1e-11L, -7.6362e-15L, -6.9515226e-19L, -7.4317716e-24L },
};

// The two legs of one pot. They always sum to 100000, and a grows with the position.
struct LongLegs
{
    long double a, b;
};

LongLegs longLegsOf (float position)
{
    // The float position is widened as given. For example, 0.25f yields a = 25000 and b = 75000,
    // and 0.07f uses the float's exact value, just as the stage receives it.
    const auto x = (long double) position;
    return { x * 100000.0L, (1.0L - x) * 100000.0L };
}

/** A coefficient from its table and the leg products; also the sum of the magnitudes of its terms,
    the scale of any evaluation's rounding. */
struct Reference
{
    long double value = 0.0L;
    long double magnitude = 0.0L;

    // The magnitude adds the absolute value of each term, so cancelling terms do not shrink it.
    void add (long double constant, long double term)
    {
        value += constant * term;
        magnitude += std::abs (constant * term);
    }
};

/** Each computed coefficient against its reference: no further than a few roundings of a double
    evaluation (8 units of 2^-53 of the terms' magnitude), far tighter than any digit of a constant. */
void expectWithinRounding (const double* computed, const Reference* reference, int count, const std::string& what)
{
    // 2^-53 is about 1.11e-16. For example, terms of +1e10 and -1e10 have a magnitude of 2e10 and
    // allow an error of about 1.8e-5, even though their sum is near 0.
    constexpr long double roundings = 8.0L * 1.1102230246251565e-16L;

    for (int k = 0; k < count; ++k)
        EXPECT_LE (std::abs ((long double) computed[k] - reference[k].value), roundings * reference[k].magnitude)
            << what << " [" << k << "]: " << computed[k] << " against " << (double) reference[k].value;
}
} // namespace

TEST (PotStages, PresenceAndLevelCoefficientsAreTheirTablesWithinRounding)
{
    const struct
    {
        const char* stage;
        void (*compute) (float, double*, double*);
        // Points to rows of four. Rows 0..3 give den and rows 4..7 give num, as the loop below
        // reads them.
        const long double (*table)[4];
    } stages[] = {
        { "presence", &DrovakLatePresenceStage::computeSPolynomials, presenceTable },
        { "volume", &DrovakLateVolumeStage::computeSPolynomials, volumeTable },
    };

    for (const auto& stage : stages)
    {
        for (float position : { 0.0f, 0.07f, 0.25f, 0.5f, 0.9f, 1.0f })
        {
            double den[4], num[4];
            stage.compute (position, den, num);

            const auto legs = longLegsOf (position);
            // The order matches the table columns: constant, a, b, a b.
            const long double terms[4] = { 1.0L, legs.a, legs.b, legs.a * legs.b };
            Reference expectedDen[4], expectedNum[4];

            for (int k = 0; k < 4; ++k)
            {
                for (int t = 0; t < 4; ++t)
                {
                    // Each reference coefficient sums one table row times the leg products, in
                    // long double, in the table's order.
                    expectedDen[k].add (stage.table[k][t], terms[t]);
                    expectedNum[k].add (stage.table[4 + k][t], terms[t]);
                }
            }

            const auto what = std::string (stage.stage) + " at " + std::to_string (position);
            expectWithinRounding (den, expectedDen, 4, what + " den");
            expectWithinRounding (num, expectedNum, 4, what + " num");
        }
    }
}

TEST (ToneStage, CoefficientsAreTheTablesWithinRounding)
{
    for (float low : { 0.0f, 0.25f, 0.5f, 0.9f, 1.0f })
    {
        for (float high : { 0.0f, 0.25f, 0.5f, 0.9f, 1.0f })
        {
            double den[6], num[6];
            DrovakLateToneStageV2::computeSPolynomials (low, high, den, num);

            // Each tone pot has its own pair of legs. A 5 x 5 grid of settings covers both ends
            // and interior points.
            const auto l = longLegsOf (low), h = longLegsOf (high);
            // The order must match the row list in the comment above the tone tables, since row t
            // multiplies terms[t].
            const long double terms[16] = {
                1.0L, l.a, l.b, h.a, h.b,
                l.a * h.a, l.a * h.b, l.b * h.a, l.b * h.b,
                l.a * l.b, h.a * h.b,
                l.a * l.b * h.a, l.a * l.b * h.b, l.a * h.a * h.b, l.b * h.a * h.b,
                l.a * l.b * h.a * h.b,
            };
            Reference expectedDen[6], expectedNum[6];

            for (int k = 0; k < 6; ++k)
            {
                for (int t = 0; t < 16; ++t)
                {
                    // Column k holds the s^k coefficient, so each reference sums one column over
                    // the 16 leg products.
                    expectedDen[k].add (toneDenTable[t][k], terms[t]);
                    expectedNum[k].add (toneNumTable[t][k], terms[t]);
                }
            }

            const auto what = "tone " + std::to_string (low) + "/" + std::to_string (high);
            expectWithinRounding (den, expectedDen, 6, what + " den");
            expectWithinRounding (num, expectedNum, 6, what + " num");
        }
    }
}
