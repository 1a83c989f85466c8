/*
 * Checks the block-ramped filters (the ModSZBase…y types and their TII variants). A set published
 * with setSCoefficients becomes a pending target, beginRamp at a block's start takes it and starts
 * a linear ramp from the current coefficients, and each processed sample or stereo pair advances
 * the ramp counter until the coefficients land exactly on the target. The typed fixture first
 * settles each type on set a; the tests then publish b or c and follow getCurrentCoefficients,
 * getRampCounter and getRampStart sample by sample. Later tests cover ramp length per rate, output
 * rounding, generation tags and the transposed forms.
 */
#include "filters/ModSZFilters.h"
#include "filters/SZTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
using sztest::processSilence;
using sztest::scaled;

/** sztest::rampedTargetOf in the filter's own array type. */
template <typename Filter>
typename Filter::RampedCoefficients rampedOf (const sztest::Analogue& h, float rate)
{
    // The helper's values are copied in order into the filter's own RampedCoefficients array, so
    // results compare directly with getCurrentCoefficients() using ==.
    const auto v = sztest::rampedTargetOf<Filter> (h, rate);
    typename Filter::RampedCoefficients r;
    std::copy (v.begin(), v.end(), r.begin());
    return r;
}

//==============================================================================
template <typename Filter>
class BlockRampedFilter : public ::testing::Test
{
protected:
    // At this rate every block-ramped type has a ramp length of 2048 samples, which the tests
    // below hard-code.
    static constexpr float rate = 44100.0f;
    // Three distinct prototypes of the filter's order: prepare settles on a, and the tests publish
    // b and c as later targets.
    const sztest::Analogue a = scaled (Filter::order, 1.0, 1.0);
    const sztest::Analogue b = scaled (Filter::order, 1.7, 0.6);
    const sztest::Analogue c = scaled (Filter::order, 0.8, 1.4);

    // Denominator first, then numerator; this is the overload without a generation.
    void set (Filter& f, const sztest::Analogue& h) { f.setSCoefficients (h.den.data(), h.num.data()); }

    /** A filter running steadily on set a. */
    void prepare (Filter& f)
    {
        f.setSampleRate (rate);
        set (f, a);
        f.beginRamp();
        // 3000 samples is well past the 2048-sample ramp, so any ramp beginRamp started has
        // finished and the coefficients sit exactly on a.
        processSilence (f, 3000);
        ASSERT_EQ (f.getCurrentCoefficients(), rampedOf<Filter> (a, rate));
    }
};

using BlockRampedTypes = ::testing::Types<ModSZBase1y, ModSZBase3y, ModSZBase5y,
                                          ModSZBase1yTII, ModSZBase3yTII, ModSZBase5yTII>;
TYPED_TEST_SUITE (BlockRampedFilter, BlockRampedTypes);

TYPED_TEST (BlockRampedFilter, RampFollowsTheInterpolationAndEndsOnTheTargetExactly)
{
    TypeParam f;
    this->prepare (f);
    const auto start = rampedOf<TypeParam> (this->a, this->rate);
    const auto target = rampedOf<TypeParam> (this->b, this->rate);
    const int length = f.getRampLength();
    ASSERT_EQ (length, 2048);

    this->set (f, this->b);
    f.beginRamp();
    int done = 0;

    // Cumulative sample counts: the first steps, the midpoint and the last sample before the end.
    // Processing k - done keeps the running total at k.
    for (const int k : { 1, 2, 17, 1024, 2047 })
    {
        processSilence (f, k - done);
        done = k;
        SCOPED_TRACE (::testing::Message() << "after " << k << " samples");
        EXPECT_EQ (f.getRampCounter(), k);

        // The expected value repeats the ramp's arithmetic in the same order, step = (target −
        // start)·(1/length) and value = k·step + start, because EXPECT_EQ demands bit-equal
        // doubles. With length 2048 the factor 1/length is the exact power of two 0.00048828125.
        for (size_t i = 0; i < start.size(); ++i)
            EXPECT_EQ (f.getCurrentCoefficients()[i], (double) k * ((target[i] - start[i]) * (1.0 / length)) + start[i]);
    }

    // Sample 2048 ends the ramp on the target itself, not on 2048·step + start, which could differ
    // by rounding. After that, both the coefficients and the counter (now equal to the length)
    // stay put.
    processSilence (f, 1);
    EXPECT_EQ (f.getCurrentCoefficients(), target);
    processSilence (f, 100);
    EXPECT_EQ (f.getCurrentCoefficients(), target);
    EXPECT_EQ (f.getRampCounter(), length);
}

TYPED_TEST (BlockRampedFilter, NewTargetFreezesTheRampUntilTheNextBlock)
{
    TypeParam f;
    this->prepare (f);
    this->set (f, this->b);
    f.beginRamp();
    processSilence (f, 1024);
    const auto halfway = f.getCurrentCoefficients();

    // Publishing c after 1024 of 2048 steps leaves it pending. The ramp freezes on the halfway
    // values, and the counter reads the full length although only half the steps ran.
    this->set (f, this->c);
    EXPECT_TRUE (f.isTargetPending());
    processSilence (f, 500);
    EXPECT_EQ (f.getCurrentCoefficients(), halfway);
    EXPECT_EQ (f.getRampCounter(), f.getRampLength());

    // The next beginRamp takes c and ramps from the frozen halfway point. It again needs the full
    // 2048 samples, so after 2047 it is still short of the target.
    f.beginRamp();
    EXPECT_FALSE (f.isTargetPending());
    EXPECT_EQ (f.getRampStart(), halfway);
    const auto target = rampedOf<TypeParam> (this->c, this->rate);
    processSilence (f, 2047);
    EXPECT_NE (f.getCurrentCoefficients(), target);
    processSilence (f, 1);
    EXPECT_EQ (f.getCurrentCoefficients(), target);
}

TYPED_TEST (BlockRampedFilter, OnlyTheLastOfTwoTargetsInOneBlockIsRampedTo)
{
    TypeParam f;
    this->prepare (f);
    // Two sets in one block with no beginRamp between them leave the running coefficients alone.
    // At beginRamp only c, the later one, becomes the target, and b is dropped.
    this->set (f, this->b);
    this->set (f, this->c);
    processSilence (f, 64); // the rest of the block: unchanged
    EXPECT_EQ (f.getCurrentCoefficients(), rampedOf<TypeParam> (this->a, this->rate));

    f.beginRamp();
    EXPECT_EQ (f.getRampStart(), rampedOf<TypeParam> (this->a, this->rate));
    processSilence (f, 2048);
    EXPECT_EQ (f.getCurrentCoefficients(), rampedOf<TypeParam> (this->c, this->rate));
}

TYPED_TEST (BlockRampedFilter, BeginRampWithoutATargetLeavesARunningRampAlone)
{
    TypeParam reference, f;
    this->prepare (reference);
    this->prepare (f);

    for (TypeParam* x : { &reference, &f })
    {
        this->set (*x, this->b);
        x->beginRamp();
    }

    // reference got a single beginRamp, while f gets one at every 64-sample block. With no new
    // target these calls must neither restart nor reset the ramp. The counter therefore grows by
    // 64 per block up to 2048, which 40 blocks (2560 samples) pass.
    for (int block = 0; block < 40; ++block)
    {
        f.beginRamp();
        processSilence (f, 64);
        processSilence (reference, 64);
        ASSERT_EQ (f.getCurrentCoefficients(), reference.getCurrentCoefficients());
        ASSERT_EQ (f.getRampCounter(), std::min (64 * (block + 1), 2048));
    }
}

TYPED_TEST (BlockRampedFilter, SilentUntilTheFirstSetWhichAppliesAtOnce)
{
    TypeParam f;
    f.setSampleRate (this->rate);

    // Before any set the output is 0, whatever the input.
    for (int i = 0; i < 100; ++i)
    {
        double x = 0.5 + i;
        f.processMono (&x);
        ASSERT_EQ (x, 0.0);
    }

    // first set: used from the next sample, and the following ramp has steps of 0
    const auto rampedA = rampedOf<TypeParam> (this->a, this->rate);
    this->set (f, this->a);
    processSilence (f, 1);
    EXPECT_EQ (f.getCurrentCoefficients(), rampedA);
    f.beginRamp();
    EXPECT_EQ (f.getRampStep(), typename TypeParam::RampedCoefficients {});
    processSilence (f, 3000);
    EXPECT_EQ (f.getCurrentCoefficients(), rampedA);

    // reset: silent again, and again the first set applies at once
    f.reset();
    EXPECT_EQ (f.getCurrentCoefficients(), typename TypeParam::RampedCoefficients {});
    EXPECT_FALSE (f.isTargetPending());
    // After reset the target is the unit set from SZCoefficientSet, while the running coefficients
    // are all zero and the output is 0 again.
    const auto unit = SZCoefficientSet<TypeParam::order>::unitSet();
    EXPECT_EQ (f.getTargetCoefficients().a, unit.a);
    EXPECT_EQ (f.getTargetCoefficients().b, unit.b);
    double x = 1.0;
    f.processMono (&x);
    EXPECT_EQ (x, 0.0);

    // Even with a beginRamp following, the first set after reset applies at once: one sample later
    // the coefficients equal b.
    this->set (f, this->b);
    f.beginRamp();
    processSilence (f, 1);
    EXPECT_EQ (f.getCurrentCoefficients(), rampedOf<TypeParam> (this->b, this->rate));
}

TYPED_TEST (BlockRampedFilter, FirstSetIsAppliedEvenWhenASecondFollowsBeforeProcessing)
{
    TypeParam f;
    f.setSampleRate (this->rate);
    // Two sets before any processing: a, as the first, is applied at once. b stays pending and is
    // ramped to from a at the next beginRamp.
    this->set (f, this->a);
    this->set (f, this->b);
    processSilence (f, 10);
    EXPECT_EQ (f.getCurrentCoefficients(), rampedOf<TypeParam> (this->a, this->rate));

    f.beginRamp();
    EXPECT_EQ (f.getRampStart(), rampedOf<TypeParam> (this->a, this->rate));
    processSilence (f, 2048);
    EXPECT_EQ (f.getCurrentCoefficients(), rampedOf<TypeParam> (this->b, this->rate));
}

/** The processing thread takes a set it computed itself at a block's start (a writer was late
    with it). A set a writer publishes with a generation not newer than that is stale: it neither
    holds up the ramp nor is ramped to, whether it was published just before or after, so a late
    writer never takes the filter back to an older setting. Newer sets, and sets without a
    generation, are taken as always. */
TYPED_TEST (BlockRampedFilter, ASetTakenOnTheProcessingThreadOutranksOlderPublishedSets)
{
    struct Case
    {
        const char* published;
        bool beforeTheOwnSet;
        bool tagged;
        std::uint64_t generation;
        bool taken;
    };

    // The filter's own set below carries generation 5, so 4 and 5 are stale and 6 is newer; a set
    // without a generation is always taken. In the beforeTheOwnSet row c is published ahead of the
    // own set; in the other rows it arrives 100 samples into the ramp.
    const Case cases[] = { { "older, afterwards", false, true, 4, false },
                           { "of the same generation, afterwards", false, true, 5, false },
                           { "of the same generation, just before", true, true, 5, false },
                           { "newer, afterwards", false, true, 6, true },
                           { "without a generation, afterwards", false, false, 0, true } };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.published);
        // alone receives only the own set, giving the coefficient path that a stale c must not
        // disturb.
        TypeParam f, alone;
        this->prepare (f);
        this->prepare (alone);

        auto publishC = [&]
        {
            if (row.tagged)
                f.setSCoefficients (this->c.den.data(), this->c.num.data(), row.generation);
            else
                f.setSCoefficients (this->c.den.data(), this->c.num.data());
        };

        if (row.beforeTheOwnSet)
            publishC();

        // As the chain does it: the set taken before the block, then the block's ramp start.
        for (TypeParam* x : { &f, &alone })
        {
            x->rampToOwnCoefficients (this->b.den.data(), this->b.num.data(), 5);
            x->beginRamp();
        }

        EXPECT_EQ (f.getRampStart(), rampedOf<TypeParam> (this->a, this->rate));
        processSilence (f, 100);
        processSilence (alone, 100);

        if (! row.beforeTheOwnSet)
            publishC();

        const auto reached = f.getCurrentCoefficients();
        processSilence (f, 50);
        processSilence (alone, 50);
        // A taken c is pending and freezes the ramp at reached. A stale c is ignored, so f keeps
        // ramping in step with alone.
        EXPECT_EQ (f.getCurrentCoefficients(), row.taken ? reached : alone.getCurrentCoefficients()) << "held only by a newer set";

        // After the next beginRamp nothing is pending either way. A taken c is ramped to, while a
        // stale one leaves f ending on b exactly as alone does.
        f.beginRamp();
        alone.beginRamp();
        EXPECT_FALSE (f.isTargetPending());
        processSilence (f, 2048);
        processSilence (alone, 2048);
        EXPECT_EQ (f.getCurrentCoefficients(), row.taken ? rampedOf<TypeParam> (this->c, this->rate)
                                                         : rampedOf<TypeParam> (this->b, this->rate));

        if (! row.taken)
        {
            EXPECT_EQ (f.getCurrentCoefficients(), alone.getCurrentCoefficients());
        }
    }
}

TYPED_TEST (BlockRampedFilter, StereoAdvancesTheRampOncePerPair)
{
    TypeParam mono, stereo;
    this->prepare (mono);
    this->prepare (stereo);

    for (TypeParam* f : { &mono, &stereo })
    {
        this->set (*f, this->b);
        f->beginRamp();
    }

    // Both filters get the same input, and processStereo must advance the ramp once per call, not
    // per channel. Counters, coefficients and all three outputs therefore stay bit-equal, and 2100
    // samples run past the 2048-sample end.
    for (int i = 0; i < 2100; ++i)
    {
        const double in = std::sin (0.01 * i);
        double m = in, l = in, r = in;
        mono.processMono (&m);
        stereo.processStereo (&l, &r);
        ASSERT_EQ (stereo.getRampCounter(), mono.getRampCounter());
        ASSERT_EQ (stereo.getCurrentCoefficients(), mono.getCurrentCoefficients());
        ASSERT_EQ (l, m);
        ASSERT_EQ (r, m);
    }

    EXPECT_EQ (stereo.getCurrentCoefficients(), rampedOf<TypeParam> (this->b, this->rate));
}

//==============================================================================
struct RampLengthCase
{
    float rate;
    int samples;
};

TEST (ModSZFilter, RampDurationFollowsTheWorkingRate)
{
    // Counts double with the rate, from 1024 at 32000 Hz to 8192 at 176400 Hz; 352800 Hz stays at
    // the top band's 8192.
    const RampLengthCase cases[] = { { 44100.0f, 2048 }, { 88200.0f, 4096 }, { 176400.0f, 8192 },
                                     { 352800.0f, 8192 }, { 32000.0f, 1024 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz");
        const auto a = scaled (3, 1.0, 1.0);
        const auto b = scaled (3, 2.0, 0.5);
        ModSZBase3y f;
        f.setSampleRate (c.rate);
        // The first set applies at once, so b is what beginRamp ramps to, and the count of samples
        // until it is reached equals the ramp length.
        f.setSCoefficients (a.den.data(), a.num.data());
        f.setSCoefficients (b.den.data(), b.num.data());
        f.beginRamp();
        const auto target = rampedOf<ModSZBase3y> (b, c.rate);
        int samples = 0;

        // The 20000 cap ends the loop if the target is never hit exactly, so the count fails the
        // check instead of hanging.
        while (f.getCurrentCoefficients() != target && samples < 20000)
        {
            processSilence (f, 1);
            ++samples;
        }

        EXPECT_EQ (samples, c.samples);
    }
}

TEST (ModSZFilter, OutputIsRoundedToSinglePrecisionWhileTheHistoryKeepsDouble)
{
    // den 1, num 0.1 (order 1): the first output sum is 0.1 x
    const double den[] = { 1.0, 0.0 };
    const double num[] = { 0.1, 0.0 };
    ModSZBase1y f;
    f.setSCoefficients (den, num);
    double x = 1.0;
    f.processMono (&x);
    // The output is 0.1 rounded to the nearest float and widened back, while the history keeps the
    // unrounded double 0.1.
    EXPECT_EQ (x, 0.10000000149011612);
    EXPECT_EQ (f.getHistory (0).y[0], 0.1);
}

TEST (ModSZFilter, AChangeReachesTheAudioAtTheNextBlock)
{
    const auto a = scaled (5, 1.0, 1.0);
    const auto b = scaled (5, 1.5, 2.0);
    ModSZBase5y f, unchanged;

    for (ModSZBase5y* x : { &f, &unchanged })
    {
        x->setSampleRate (48000.0f);
        x->setSCoefficients (a.den.data(), a.num.data());
    }

    std::vector<double> outF, outU;
    // Each block calls beginRamp on both filters before its 64 samples. Only f, in the second
    // block, gets b after 32 samples.
    auto block = [&] (int first, bool changeHalfway)
    {
        f.beginRamp();
        unchanged.beginRamp();

        for (int i = first; i < first + 64; ++i)
        {
            if (changeHalfway && i == first + 32)
                f.setSCoefficients (b.den.data(), b.num.data());

            double x = std::sin (0.2 * i), y = x;
            f.processMono (&x);
            unchanged.processMono (&y);
            outF.push_back (x);
            outU.push_back (y);
        }
    };

    block (0, false);
    block (64, true);
    EXPECT_EQ (outF, outU);                 // the block in progress is unaffected
    block (128, false);
    EXPECT_NE (outF, outU);                 // the ramp starts with the next block
    // Only the third block has run the ramp, so the counter stands at 64.
    EXPECT_EQ (f.getRampCounter(), 64);
}

//==============================================================================
TEST (ModSZFilterTII, ImpulseResponseOfAOnePoleIsExact)
{
    // at 32768 Hz (T = 65536): den {1, 3/T}, num {2, 2/T} give a1 = -0.5, b0 = 1, b1 = 0 exactly
    const double den[] = { 1.0, 3.0 / 65536.0 };
    const double num[] = { 2.0, 2.0 / 65536.0 };
    ModSZBase1yTII f;
    f.setSampleRate (32768.0f);
    f.setSCoefficients (den, num);
    // One sample lets the first set take effect, and the stored coefficients are confirmed exact
    // before the impulse runs from the cleared state.
    processSilence (f, 1);
    ASSERT_EQ (f.getCurrentCoefficients(), (ModSZBase1yTII::RampedCoefficients { -0.5, 1.0, 0.0 }));
    f.clear();

    double expected = 1.0;

    // With a1 = -0.5, b0 = 1 and b1 = 0, each output is the previous one halved. Down to 0.5^59
    // these are exact normal doubles, so any rounding or guard would show as a mismatch.
    for (int n = 0; n < 60; ++n)
    {
        double x = n == 0 ? 1.0 : 0.0;
        f.processMono (&x);
        ASSERT_EQ (x, expected) << "sample " << n;
        expected *= 0.5;
    }
}

// Runs a direct and a transposed form with the same prototype at 48000 Hz through the shared
// SZBase interface, feeding the right channel the negated input. Per sample both channels must
// agree within 1e-6, which leaves room for the direct form's float rounding of its output.
template <typename Direct, typename Transposed>
void expectSameSteadyResponse (int order)
{
    const auto h = scaled (order, 1.0, 1.0);
    Direct direct;
    Transposed transposed;

    for (SZBase* f : std::initializer_list<SZBase*> { &direct, &transposed })
    {
        f->setSampleRate (48000.0f);
        f->setSCoefficients (h.den.data(), h.num.data());
    }

    for (int i = 0; i < 4000; ++i)
    {
        const double in = 0.5 * std::sin (0.05 * i) + 0.2 * std::sin (0.9 * i);
        double d = in, t = in, dr = -in, tr = -in;
        direct.processStereo (&d, &dr);
        transposed.processStereo (&t, &tr);
        ASSERT_NEAR (t, d, 1.0e-6) << i;
        ASSERT_NEAR (tr, dr, 1.0e-6) << i;
    }
}

TEST (ModSZFilterTII, SteadyOutputMatchesTheDirectFormUpToRounding)
{
    expectSameSteadyResponse<ModSZBase1y, ModSZBase1yTII> (1);
    expectSameSteadyResponse<ModSZBase3y, ModSZBase3yTII> (3);
    expectSameSteadyResponse<ModSZBase5y, ModSZBase5yTII> (5);
}

TEST (ModSZFilterTII, NeitherGuardNorRounding)
{
    const double den[] = { 1.0, 0.0 };
    const double num[] = { 0.1, 0.0 };
    ModSZBase1yTII f;
    f.setSCoefficients (den, num);

    // For both inputs the output must be exactly in * 0.1 in double. So 1e-37 is not zeroed, and
    // 0.1 is not rounded to float as the direct form's output was in the rounding test.
    for (const double in : { 1.0, 1.0e-37 })
    {
        f.clear();
        double x = in;
        f.processMono (&x);
        EXPECT_EQ (x, in * 0.1);
    }
}
} // namespace
