/*
 * Tests for OversamplingAlignment, the dry-path filter that copies the oversampling circuit's
 * filtering without its stages. Every aligner is built by makeAligner, and its output is checked
 * bit for bit against wetPathWithoutStages, which drives a real OversamplingBase2 by hand. The
 * tests cover clamping of the oversampling index, pass-through at x1 or out-of-range requests,
 * exact matching across uneven blocks and stereo, and delay and magnitude against the filter
 * coefficients. They also cover recovery from non-finite input, degenerate block arguments, and
 * coefficient reset followed by update.
 */
#include "model/OversamplingAlignment.h"
#include "oversampling/OversamplingBase2.h"
#include "oversampling/OversamplingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace oversamplingtest;

namespace
{
// Uses one call order throughout (rate, index, clear, update), so each test sees the aligner in
// the state it has right after that sequence.
std::unique_ptr<OversamplingAlignment> makeAligner (float hostRate, int index)
{
    auto aligner = std::make_unique<OversamplingAlignment>();
    aligner->setSampleRate (hostRate);
    aligner->setOversamplingIndex (index);
    aligner->clear();
    aligner->update();
    return aligner;
}

// Deterministic for a given seed: a sine at 0.142 rad per sample plus uniform noise in ±0.2, so
// samples stay within ±0.7.
std::vector<float> testSignal (int numSamples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-0.2f, 0.2f);
    std::vector<float> x ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = 0.5f * std::sin (0.142f * (float) i) + noise (rng);

    return x;
}

/** What the circuit does to the signal with every stage a pass-through and no output gain:
    zero-stuffing, then per sub-sample the up-sampling filter followed by the down-sampling filter. */
std::vector<float> wetPathWithoutStages (const std::vector<float>& input, float hostRate, int index)
{
    // Set up in the same order as the circuit: host rate, index, updateRate, then
    // applyOversampling, after which getAppliedIndex gives the clamped index that sets the factor.
    OversamplingBase2 os;
    os.setHostSampleRate (hostRate);
    os.setOversamplingIndex (index);
    os.updateRate();
    os.applyOversampling();

    const auto factor = OversamplingFilterTable::subSamplesOfIndex (os.getAppliedIndex());
    std::vector<float> out (input);

    for (auto& x : out)
    {
        // Scaling by the factor makes up for zero-stuffing; with factor 4, a constant 1 becomes 4,
        // 0, 0, 0, whose average is still 1.
        double v = factor * (double) x;
        os.upsampleFilterMono (&v);
        os.downsampleFilterMono (&v);
        // Only the first sub-sample's output is kept as the host-rate result.
        x = (float) v;

        // The remaining zero sub-samples still pass through both filters, so their memories
        // advance exactly as in the wet path; their outputs are dropped.
        for (int k = 1; k < factor; ++k)
        {
            double zero = 0.0;
            os.upsampleFilterMono (&zero);
            os.downsampleFilterMono (&zero);
        }
    }

    return out;
}

// memcmp compares bytes, so this is stricter than ==: +0 and -0 differ, and equal NaN bit patterns
// match.
bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

// The table shows where clamping starts: 68099 Hz keeps index 3, 68100 Hz drops it to 2, and a
// request of 9 at 96000 Hz becomes 2. A negative request (-4) is kept as applied, while the
// requested index is always reported unchanged.
TEST (OversamplingAlignment, ClampsTheAppliedIndexButKeepsTheRequest)
{
    struct Case
    {
        float hostRate;
        int requested;
        int expectedApplied;
    };

    const Case cases[] {
        { 44100.0f, 3, 3 }, { 48000.0f, 2, 2 }, { 68099.0f, 3, 3 }, { 68100.0f, 3, 2 }, { 96000.0f, 3, 2 },
        { 96000.0f, 1, 1 }, { 136200.0f, 3, 1 }, { 176400.0f, 3, 1 }, { 192000.0f, 2, 1 },
        { 272400.0f, 3, 0 }, { 384000.0f, 1, 0 }, { 96000.0f, 9, 2 }, { 44100.0f, -4, -4 },
    };

    for (const auto& c : cases)
    {
        auto aligner = makeAligner (c.hostRate, c.requested);
        EXPECT_EQ (aligner->getAppliedIndex(), c.expectedApplied) << c.hostRate << " / " << c.requested;
        EXPECT_EQ (aligner->getRequestedIndex(), c.requested);
    }

    // A default-constructed aligner, with no setup, reports the base module name and applied index
    // 0.
    OversamplingAlignment fresh;
    EXPECT_STREQ (fresh.getName(), "FxModuleBase");
    EXPECT_EQ (fresh.getAppliedIndex(), 0);
}

TEST (OversamplingAlignment, LeavesTheBlockUntouchedAtX1AndOutsideTheIndexRange)
{
    const auto input = testSignal (512, 1);

    struct Case
    {
        float hostRate;
        int requested;
    };

    // Covers index 0, a high rate that clamps a request to 0, requests above the range, negative
    // requests, and both integer extremes; each one must leave the block bit-identical.
    const Case cases[] { { 44100.0f, 0 }, { 384000.0f, 3 }, { 44100.0f, 4 }, { 44100.0f, 100 },
                         { 44100.0f, -1 }, { 44100.0f, INT_MIN }, { 48000.0f, INT_MAX - 1 } };

    for (const auto& c : cases)
    {
        auto aligner = makeAligner (c.hostRate, c.requested);
        auto left = input, right = input;
        // The right channel is reversed so the channels differ and any mix-up between them would
        // show.
        std::reverse (right.begin(), right.end());
        const auto rightIn = right;

        aligner->processMono (left.data(), (int) left.size());
        EXPECT_TRUE (bitIdentical (left, input)) << c.hostRate << " / " << c.requested;

        // left has already been through processMono, but since that left it unchanged it still
        // equals input here.
        aligner->processStereo (left.data(), right.data(), (int) left.size());
        EXPECT_TRUE (bitIdentical (left, input));
        EXPECT_TRUE (bitIdentical (right, rightIn));
    }
}

TEST (OversamplingAlignment, MatchesTheCircuitsFilteringAtEveryFactor)
{
    // The dry copy must see exactly what the wet path's filters and zero-stuffing do, so the two line
    // up in time. Running all sub-samples of a frame through the up-sampling filter before the
    // down-sampling filter gives the same numbers, because their memories are separate.
    const auto input = testSignal (4096, 2);

    struct Case
    {
        float hostRate;
        int requested;
    };

    const Case cases[] { { 44100.0f, 1 }, { 44100.0f, 2 }, { 44100.0f, 3 }, { 48000.0f, 3 },
                         { 96000.0f, 3 }, { 192000.0f, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hostRate << " / " << c.requested);
        const auto expected = wetPathWithoutStages (input, c.hostRate, c.requested);

        auto mono = makeAligner (c.hostRate, c.requested);
        auto out = input;

        // uneven block sizes: the filters run on across block edges
        for (size_t start = 0, block = 1; start < out.size(); start += block, block = block * 3 % 509 + 1)
            mono->processMono (out.data() + start, (int) std::min (block, out.size() - start));

        // The EXPECT_FALSE that follows makes sure filtering really happened, so a plain
        // pass-through cannot satisfy this test.
        EXPECT_TRUE (bitIdentical (out, expected));
        EXPECT_FALSE (bitIdentical (out, input));

        // A fresh aligner is used so the mono run's filter memory does not carry over. Each
        // channel must match its own mono reference, which shows the two channels keep separate
        // state.
        auto stereo = makeAligner (c.hostRate, c.requested);
        auto left = input;
        auto right = testSignal (4096, 3);
        const auto expectedRight = wetPathWithoutStages (right, c.hostRate, c.requested);
        stereo->processStereo (left.data(), right.data(), (int) left.size());
        EXPECT_TRUE (bitIdentical (left, expected));
        EXPECT_TRUE (bitIdentical (right, expectedRight));
    }
}

TEST (OversamplingAlignment, DelaysAndFiltersLikeTheFilterPairAtTheHostRate)
{
    // Independent check against the coefficients: at host frequency f the aligner is |H(e^jw/F)|^2,
    // and its delay at low frequencies is twice one filter's group delay, in host samples.
    constexpr float hostRate = 44100.0f;

    for (int index = 1; index <= 3; ++index)
    {
        SCOPED_TRACE (testing::Message() << "index " << index);
        const auto factor = 1 << index;

        // group delay near DC from the long-double response: -d(phase)/dw at w -> 0, by the
        // centroid of the impulse response, which equals it for a real response
        auto aligner = makeAligner (hostRate, index);
        // The impulse is long enough that the recursive tail has died away before the sum and
        // moment are taken.
        std::vector<float> impulse (20000, 0.0f);
        impulse[0] = 1.0f;
        aligner->processMono (impulse.data(), (int) impulse.size());

        // sum is the gain at 0 Hz, and moment divided by sum is the impulse-response centroid,
        // which is taken as the delay.
        long double sum = 0.0L, moment = 0.0L;

        for (size_t n = 0; n < impulse.size(); ++n)
        {
            ASSERT_TRUE (std::isfinite (impulse[n]));
            sum += impulse[n];
            moment += (long double) n * impulse[n];
        }

        const auto dw = 1e-6L;
        const auto phase = [&] (long double w)
        {
            // Only eight numerator values are stored. The index b[k <= 7 ? k : 14 - k] mirrors
            // them into 15 symmetric taps, so k = 10 reads b[4]. The denominator's leading 1 is
            // implied, and a[k-1] holds the terms from k = 1 upward.
            const auto* b = OversamplingFilterTable::numerators[index - 1];
            const auto* a = OversamplingFilterTable::denominators[index - 1];
            std::complex<long double> num { 0, 0 }, den { 1, 0 };

            for (int k = 0; k <= 14; ++k)
            {
                num += (long double) b[k <= 7 ? k : 14 - k] * std::polar (1.0L, -w * k);

                if (k > 0)
                    den += (long double) a[k - 1] * std::polar (1.0L, -w * k);
            }

            return std::arg (num / den);
        };

        // A central difference of the phase over ±dw gives one filter's delay in working-rate
        // samples.
        const auto oneFilterDelayWorking = -(phase (dw) - phase (-dw)) / (2.0L * dw);
        // The delay is doubled for the up- and down-sampling filters, then divided by the factor
        // to turn it into host samples. For example, 12 working samples per filter at factor 4
        // gives 6 host samples.
        const auto expectedDelayHost = (double) (2.0L * oneFilterDelayWorking / factor);

        EXPECT_NEAR ((double) (moment / sum), expectedDelayHost, 0.02);
        // At index 3 the 0 Hz gain is only checked to 2e-3, rather than 1e-5 at the lower indices.
        EXPECT_NEAR ((double) sum, 1.0, index == 3 ? 2e-3 : 1e-5) << "unity gain at 0 Hz";

        // magnitude at a few host frequencies
        for (double hostFraction : { 1000.0 / 44100.0, 10000.0 / 44100.0, 19000.0 / 44100.0, 20000.0 / 44100.0 })
        {
            constexpr int window = 8192;
            // Rounding to a whole number of cycles per window means w falls exactly on a bin of
            // the window.
            const auto cycles = (int) std::lround (hostFraction * window);
            const auto w = 2.0L * pi * cycles / window;
            // The magnitude is doubled in decibels because the signal passes two identical
            // filters, each evaluated at w / factor on the working-rate scale.
            const auto expectedDb = 2.0 * toDecibels (filterMagnitude (index, w / factor));

            // Each frequency gets its own aligner, and the lambda feeds it one sample per call.
            auto sine = makeAligner (hostRate, index);
            const auto measured = measureSineGain ([&] (double x)
                                                   {
                                                       auto f = (float) x;
                                                       sine->processMono (&f, 1);
                                                       return (double) f;
                                                   },
                                                   cycles, window, 4000);

            EXPECT_NEAR (toDecibels (measured), expectedDb, 0.01) << "at " << hostFraction * 44100.0 << " Hz";
        }
    }
}

TEST (OversamplingAlignment, SurvivesNonFiniteInputAndEmptyBlocks)
{
    const float poison[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity() };

    for (int index = 1; index <= 3; ++index)
    {
        for (auto p : poison)
        {
            // Only the left channel is poisoned, while the right stays finite.
            auto aligner = makeAligner (48000.0f, index);
            std::vector<float> left (64, p), right (64, 0.1f);
            aligner->processStereo (left.data(), right.data(), 64);
            aligner->processMono (left.data(), 64);

            // a restart (clear, update) brings back normal sound
            aligner->clear();
            aligner->update();
            const auto input = testSignal (256, 4);
            auto out = input;
            aligner->processMono (out.data(), (int) out.size());
            EXPECT_TRUE (bitIdentical (out, wetPathWithoutStages (input, 48000.0f, index)));
        }
    }

    auto aligner = makeAligner (44100.0f, 3);
    float sample = 0.5f;
    // Zero or negative counts and null buffers must neither write to the sample nor fail.
    aligner->processMono (&sample, 0);
    aligner->processMono (&sample, -5);
    aligner->processStereo (&sample, &sample, -1);
    aligner->processMono (nullptr, 16);
    aligner->processStereo (nullptr, nullptr, 16);
    EXPECT_EQ (sample, 0.5f);
}

TEST (OversamplingAlignment, ResetCoefficientsSilencesUntilTheNextUpdate)
{
    auto aligner = makeAligner (44100.0f, 2);
    // After resetCoefficients, every denominator slot reads 0, including the one that update sets
    // back to 1.
    aligner->resetCoefficients();

    for (int k = 0; k < OversamplingFilterTable::numCoefficients; ++k)
        EXPECT_EQ (aligner->getFilterBank().getDenominator()[k], 0.0);

    aligner->update();
    EXPECT_EQ (aligner->getFilterBank().getDenominator()[0], 1.0);
    // Row 1 of the table belongs to index 2. Since numerator[14] equals numerator[0], the mirrored
    // taps are in place after update.
    EXPECT_EQ (aligner->getFilterBank().getNumerator()[0], OversamplingFilterTable::numerators[1][0]);
    EXPECT_EQ (aligner->getFilterBank().getNumerator()[14], OversamplingFilterTable::numerators[1][0]);
}
