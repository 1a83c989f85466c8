// The stereo paths run both channels side by side in SSE2 lanes. Each channel must come out bit for
// bit as the mono path computes it, whatever the other lane holds: these tests pair inputs that take
// different branches (table clamps, NaN, infinities, signed zeros, exact table positions) in the two
// lanes, sweep densely through the tables, and compare every result's bits with a mono run.

#include "nonlinear/Diode1TableReader.h"
#include "nonlinear/DiodeTransferTable.h"
#include "nonlinear/OpampNLBlock.h"
#include "oversampling/OversamplingFilterTable.h"
#include "filters/SZFilters.h"
#include "filters/ModSZFilters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
uint64_t bitsOf (double v)
{
    uint64_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

/** Inputs that reach every branch of the table readers: clamps on both sides, the edges of the
    interpolated range, signed zeros, non-finite values, tiny and ordinary values. */
std::vector<double> awkwardInputs()
{
    std::vector<double> x = { 0.0, -0.0, notANumber, inf, -inf, 1.0e-300, -1.0e-300, 4.9e-324,
                              0.3, -0.7, 1.0, -1.0, 2.0, -2.0, 4.5, -4.5, 4.49, -4.49, 4.4989, -4.4989,
                              8.0, -8.0, 8.888888888888889, -8.888888888888889, 1.0e6, -1.0e6 };

    // every diode table step near both ends, and a sweep through the middle
    for (int k = -3; k <= 3; ++k)
    {
        x.push_back (-4.5 + (1.0 + k * 0.25) / 910.2222290039062);
        x.push_back (4.5 - (1.0 + k * 0.25) / 910.2222290039062);
    }

    for (int k = 0; k <= 40; ++k)
        x.push_back (-10.0 + 0.5 * k + 0.0123 * k * k);

    return x;
}

/** Runs mono on each input, then stereo on every pair of inputs, and compares the bits. */
template <class Mono, class Stereo>
void expectLanesMatchMono (Mono mono, Stereo stereo)
{
    const auto inputs = awkwardInputs();
    std::vector<double> expected;

    for (double x : inputs)
        expected.push_back (mono (x));

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        for (size_t j = 0; j < inputs.size(); ++j)
        {
            double left = inputs[i], right = inputs[j];
            stereo (&left, &right);
            ASSERT_EQ (bitsOf (left), bitsOf (expected[i])) << "left " << inputs[i] << " beside " << inputs[j];
            ASSERT_EQ (bitsOf (right), bitsOf (expected[j])) << "right " << inputs[j] << " beside " << inputs[i];
        }
    }

    // A dense sweep over [-12, 12] in pairs, so rounding differences in the interpolation would show.
    uint32_t state = 12345u;

    for (int n = 0; n < 200000; ++n)
    {
        state = state * 1664525u + 1013904223u;
        const double x = -12.0 + 24.0 * ((double) (state >> 4) / 268435456.0);
        state = state * 1664525u + 1013904223u;
        const double y = -12.0 + 24.0 * ((double) (state >> 4) / 268435456.0);
        double left = x, right = y;
        stereo (&left, &right);
        ASSERT_EQ (bitsOf (left), bitsOf (mono (x))) << "left " << x << " beside " << y;
        ASSERT_EQ (bitsOf (right), bitsOf (mono (y))) << "right " << y << " beside " << x;
    }
}
} // namespace

TEST (StereoLanes, DiodeReaderLanesMatchMonoLookups)
{
    Diode1TableReader reader;
    reader.setTableRange (DiodeTransferTable::minInput, DiodeTransferTable::maxInput, DiodeTransferTable::numEntries);
    reader.setTable (DiodeTransferTable::entries);

    expectLanesMatchMono ([&reader] (double x) { reader.processMono (&x); return x; },
                          [&reader] (double* l, double* r) { reader.processStereo (l, r); });

    // without a table both lanes pass through
    Diode1TableReader empty;
    expectLanesMatchMono ([&empty] (double x) { empty.processMono (&x); return x; },
                          [&empty] (double* l, double* r) { empty.processStereo (l, r); });
}

TEST (StereoLanes, OpampBlockAndShaperLanesMatchMono)
{
    struct Rails
    {
        double positive, negative, bias;
    };

    const Rails cases[] = {
        { 4.5, -4.5, 0.0 },   // the circuit's blocks
        { 9.0, -4.5, 1.0 },   // bias above the midpoint
        { 4.5, -9.0, -3.0 },  // bias below it
    };

    for (const auto& c : cases)
    {
        OpampNLBlock block;
        block.setSampleRate (384000.0f);
        block.setPositiveRail (c.positive);
        block.setNegativeRail (c.negative);
        block.setBias (c.bias);
        block.update();

        expectLanesMatchMono ([&block] (double x) { block.processSampleMono (&x); return x; },
                              [&block] (double* l, double* r) { block.processSampleStereo (l, r); });

        const auto& shaper = block.getShaper();
        expectLanesMatchMono ([&shaper] (double x) { shaper.processMono (&x); return x; },
                              [&shaper] (double* l, double* r) { shaper.processStereo (l, r); });
    }

    // before update the table holds zeros and every lane reads entry 0
    OpampNLBlock fresh;
    expectLanesMatchMono ([&fresh] (double x) { fresh.processSampleMono (&x); return x; },
                          [&fresh] (double* l, double* r) { fresh.processSampleStereo (l, r); });
}

TEST (StereoLanes, FiltersKeepEachChannelOnItsOwnMemory)
{
    // A long run with different signals per channel (one of them with NaN-free but huge swings and
    // tiny tails, so the denormal guard acts), stereo against two mono filters, for every family
    // the chain uses and the oversampler's bank at every factor.
    std::vector<double> leftSignal, rightSignal;

    for (int n = 0; n < 3000; ++n)
    {
        leftSignal.push_back (n < 2000 ? 0.8 * std::sin (0.05 * n) + ((n * 7919) % 13) * 0.01 : 1.0e-25 * (n % 3));
        rightSignal.push_back (n % 500 == 0 ? 1.0e3 : (n < 1500 ? -0.3 * std::cos (0.011 * n * (1.0 + n * 1.0e-3)) : 0.0));
    }

    auto runPair = [&] (auto& stereo, auto& monoLeft, auto& monoRight, auto step, auto stepMono, const char* what)
    {
        for (size_t n = 0; n < leftSignal.size(); ++n)
        {
            double l = leftSignal[n], r = rightSignal[n], ml = leftSignal[n], mr = rightSignal[n];
            step (stereo, &l, &r);
            stepMono (monoLeft, &ml);
            stepMono (monoRight, &mr);
            ASSERT_EQ (bitsOf (l), bitsOf (ml)) << what << " left at " << n;
            ASSERT_EQ (bitsOf (r), bitsOf (mr)) << what << " right at " << n;
        }
    };

    {
        SZBase4s stereo, monoLeft, monoRight;
        const double den[] = { 1.0, 0.05042, 0.000141, 4.598e-08, 1.44e-12 };
        const double num[] = { 0.0, 0.047, 3.5259e-05, 2.0473e-09, 1.4263e-12 };

        for (auto* f : { &stereo, &monoLeft, &monoRight })
        {
            f->setSampleRate (96000.0f);
            f->setSCoefficients (den, num);
        }

        runPair (stereo, monoLeft, monoRight, [] (auto& f, double* l, double* r) { f.processStereo (l, r); },
                 [] (auto& f, double* x) { f.processMono (x); }, "static order 4");
    }

    {
        // a ramp runs while the channels differ: the pair advances it once, each mono filter once
        ModSZBase3y stereo, monoLeft, monoRight;
        const double den1[] = { 1.0, 0.002, 5.0e-08, 3.0e-12 };
        const double num1[] = { 1.0, 0.0006, 0.0, 0.0 };
        const double den2[] = { 2.0, 0.001, 9.0e-08, 1.0e-12 };
        const double num2[] = { 0.5, 0.0001, 3.0e-9, 0.0 };

        for (auto* f : { &stereo, &monoLeft, &monoRight })
        {
            f->setSampleRate (48000.0f);
            f->setSCoefficients (den1, num1);
            f->beginRamp();
            f->setSCoefficients (den2, num2);
            f->beginRamp();
        }

        runPair (stereo, monoLeft, monoRight, [] (auto& f, double* l, double* r) { f.processStereo (l, r); },
                 [] (auto& f, double* x) { f.processMono (x); }, "block-ramped order 3");
    }

    {
        ModSZBase5yTII stereo, monoLeft, monoRight;
        const double den1[] = { 1.0, 1.0e-3, 4.0e-7, 6.0e-11, 3.0e-15, 1.0e-20 };
        const double num1[] = { 1.0, 5.0e-4, 1.0e-7, 1.0e-11, 0.0, 0.0 };
        const double den2[] = { 1.0, 2.0e-3, 5.0e-7, 5.0e-11, 2.0e-15, 3.0e-20 };

        for (auto* f : { &stereo, &monoLeft, &monoRight })
        {
            f->setSampleRate (48000.0f);
            f->setSCoefficients (den1, num1);
            f->beginRamp();
            f->setSCoefficients (den2, num1);
            f->beginRamp();
        }

        runPair (stereo, monoLeft, monoRight, [] (auto& f, double* l, double* r) { f.processStereo (l, r); },
                 [] (auto& f, double* x) { f.processMono (x); }, "transposed order 5");
    }

    for (int index = 1; index <= OversamplingFilterTable::maxIndex; ++index)
    {
        OversamplingFilterBank stereo, monoLeft, monoRight;

        for (auto* bank : { &stereo, &monoLeft, &monoRight })
        {
            bank->loadCoefficients (index);
            bank->clearMemories();
        }

        runPair (stereo, monoLeft, monoRight,
                 [] (auto& b, double* l, double* r) { b.upsampleStereo (l, r); b.downsampleStereo (l, r); },
                 [] (auto& b, double* x) { b.upsampleMono (x); b.downsampleMono (x); }, "oversampling bank");

        // the memories read back per channel as the mono banks hold them
        for (auto which : { OversamplingFilterBank::leftUpInputs, OversamplingFilterBank::leftUpOutputs,
                            OversamplingFilterBank::leftDownInputs, OversamplingFilterBank::leftDownOutputs })
        {
            const auto right = (OversamplingFilterBank::Memory) (which + 4);
            EXPECT_EQ (stereo.getMemory (which), monoLeft.getMemory (which)) << index;
            EXPECT_EQ (stereo.getMemory (right), monoRight.getMemory (which)) << index;
            EXPECT_EQ (monoLeft.getMemory (right), OversamplingFilterBank::MemoryValues {}) << "mono touches only the left memories";
        }

        // Mono steps between stereo runs move the left channel alone; the right one carries on
        // from where the last stereo step left it.
        OversamplingFilterBank mixed, left, right;

        for (auto* bank : { &mixed, &left, &right })
            bank->loadCoefficients (index);

        for (size_t n = 0; n < 900; ++n)
        {
            double l = leftSignal[n], r = rightSignal[n], ml = leftSignal[n], mr = rightSignal[n];
            const bool monoPhase = (n / 97) % 3 == 1;

            if (monoPhase)
            {
                mixed.upsampleMono (&l);
                mixed.downsampleMono (&l);
            }
            else
            {
                mixed.upsampleStereo (&l, &r);
                mixed.downsampleStereo (&l, &r);
                right.upsampleMono (&mr);
                right.downsampleMono (&mr);
                ASSERT_EQ (bitsOf (r), bitsOf (mr)) << "right after mono steps, at " << n;
            }

            left.upsampleMono (&ml);
            left.downsampleMono (&ml);
            ASSERT_EQ (bitsOf (l), bitsOf (ml)) << "left at " << n;
        }
    }
}
