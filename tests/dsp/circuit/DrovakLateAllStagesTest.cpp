// Tests of the amp-stage chain.
//
// Golden snapshots: tests/dsp/circuit/golden/chain-x{1,2,4,8}.f32 hold the chain's stereo output (interleaved
// little-endian 32-bit floats) for a fixed input and control sequence, one file per oversampling
// factor, compared bit for bit. They change only when the circuit's sound is meant to change;
// regenerate them deliberately with
//     LOWGRINDER_REGENERATE_GOLDEN=1 build/tests/lowgrinder_dsp_tests --gtest_filter='AmpStageChain.Golden*'
// and commit the new files with a note of why the sound changed.

#include "circuit/CircuitStageTestSupport.h"
#include "nonlinear/DiodeTransferTable.h"
#include "circuit/DrovakLateAllStages.h"
#include "oversampling/OversamplingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Control positions for makeChain; every test that passes no Controls gets all five knobs at mid
// position, as the hand-wired and small-signal tests below assume.
struct Controls
{
    float gain = 0.5f, low = 0.5f, high = 0.5f, presence = 0.5f, volume = 0.5f;
};

/** A chain prepared as the effect model prepares it: host rate, diode table, controls, factor, restart. */
std::unique_ptr<DrovakLateAllStages> makeChain (float hostRate, int index, Controls c = {})
{
    auto chain = std::make_unique<DrovakLateAllStages>();
    chain->setSampleRate (hostRate);
    chain->setDiodeTableRange (DiodeTransferTable::minInput, DiodeTransferTable::maxInput, DiodeTransferTable::numEntries);
    chain->setDiodeTable (DiodeTransferTable::entries);
    chain->setGain (c.gain);
    chain->setLow (c.low);
    chain->setHigh (c.high);
    chain->setPresence (c.presence);
    chain->setVolume (c.volume);
    // The index only takes effect in applyOversampling, which clamps it by the host rate and
    // retunes the stages; the first test reads the clamped index and the working rates right after
    // this helper returns.
    chain->setOversamplingIndex (index);
    chain->applyOversampling();
    return chain;
}

/** A deterministic test signal that drives the clippers hard in places: a rising sweep under a
    slow envelope, a loud burst and some quiet noise. */
std::vector<float> testSignal (int length, unsigned seed)
{
    std::vector<float> x ((size_t) length);
    uint32_t state = seed;
    double phase = 0.0;

    for (int n = 0; n < length; ++n)
    {
        // One linear congruential step per sample; the top 24 bits (state >> 8, 0 to 16777215)
        // divided by 8388608 give 0 to 2, so after the shift to -1..1 and the 0.01 scale the noise
        // stays within plus or minus 0.01.
        state = state * 1664525u + 1013904223u;
        const double noise = ((double) (state >> 8) / 8388608.0 - 1.0) * 0.01;
        const double t = (double) n / (double) length;
        // The phase advances by the instantaneous frequency 50 + 8000·t² Hz at 48 kHz, so the
        // sweep starts at 50 Hz and nears 8050 Hz at the end; accumulating the phase keeps the
        // glide free of jumps.
        phase += 2.0 * stagetest::pi * (50.0 + 8000.0 * t * t) / 48000.0;
        // In every 1500 samples the first 300 are a 0.9 burst, and the rest follow 0.2·t, e.g. 0.1
        // halfway through, so loud and quiet passages alternate.
        const double envelope = (n % 1500 < 300) ? 0.9 : 0.2 * t;
        x[(size_t) n] = (float) (envelope * std::sin (phase) + noise);
    }

    return x;
}

bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    // Sizes are compared first so memcmp never reads past the shorter vector; comparing bytes
    // rather than values means -0.0 and 0.0 count as different, as bit-for-bit requires.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Sub-samples per host frame for oversampling index 0 to 3, i.e. 2 to the power of the index;
// tests look it up with the same loop variable they pass to makeChain.
const int subSamplesOf[] = { 1, 2, 4, 8 };
} // namespace

//==============================================================================
TEST (AmpStageChain, OversamplingClampsByHostRateAndRetunesTheStages)
{
    // Each case pairs a host rate and a requested index with the index the chain should keep and
    // the working rate, host rate × 2^applied. Where a clamp happens, the index drops until the
    // working rate is 384 kHz: 96 kHz asking for x8 (768 kHz) keeps x4, while 44.1 kHz at x2 stays
    // at 88.2 kHz.
    const struct
    {
        float hostRate;
        int requested, applied;
        float workingRate;
    } cases[] = {
        { 48000.0f, 3, 3, 384000.0f }, { 96000.0f, 3, 2, 384000.0f }, { 192000.0f, 2, 1, 384000.0f },
        { 384000.0f, 1, 0, 384000.0f }, { 44100.0f, 1, 1, 88200.0f },
    };

    for (const auto& c : cases)
    {
        auto chain = makeChain (c.hostRate, c.requested);
        EXPECT_EQ (chain->getAppliedIndex(), c.applied) << c.hostRate;
        // The requested index must read back clamped as well, not as the value passed in.
        EXPECT_EQ (chain->getRequestedIndex(), c.applied) << c.hostRate;
        EXPECT_EQ (chain->getWorkingSampleRate(), c.workingRate) << c.hostRate;
        EXPECT_EQ (chain->getSampleRate(), c.hostRate);

        // Every stage and the last op-amp block must run at the working rate, since their
        // coefficients are computed for it.
        for (float rate : { chain->getFirstStage().getSampleRate(), chain->getGainStage().getSampleRate(),
                            chain->getToneStage().getSampleRate(), chain->getLastStage().getSampleRate(),
                            chain->getOpampBlock (3).getSampleRate() })
            EXPECT_EQ (rate, c.workingRate) << c.hostRate;

        // The diode reader stays at the host rate and is told the factor instead.
        EXPECT_EQ (chain->getDiodeReader().getSampleRate(), c.hostRate);
        EXPECT_EQ (chain->getDiodeReader().getOversamplingIndex(), c.applied);
    }
}

TEST (AmpStageChain, RunsFactorManySubSamplesPerFrame)
{
    // A gain ramp counts one step per sub-sample: after a block of n frames it stands at n x factor.
    for (int index = 0; index < 4; ++index)
    {
        // Three identical chains, so the mono block call, the stereo block call and the
        // single-frame call each start from the same state.
        auto mono = makeChain (48000.0f, index);
        auto stereo = makeChain (48000.0f, index);
        auto frames = makeChain (48000.0f, index);

        for (auto* chain : { mono.get(), stereo.get(), frames.get() })
        {
            // Moving the gain off mid position makes the next block start a gain ramp, whose
            // counter then counts sub-samples.
            chain->setGain (0.9f);
            chain->updateGain();
        }

        std::vector<float> left (37, 0.1f), right (37, -0.1f);
        mono->processMono (left.data(), 37);
        stereo->processStereo (left.data(), right.data(), 37);
        // After 37 frames the counter reads 37, 74, 148 and 296 for x1 to x8, all well short of
        // the ramp lengths, so none of them has stopped counting.
        EXPECT_EQ (mono->getGainStage().getRampCounter(), 37 * subSamplesOf[index]);
        EXPECT_EQ (stereo->getGainStage().getRampCounter(), 37 * subSamplesOf[index]);
        // The restart's first set applies at once; the first block then starts a ramp of zero steps.
        EXPECT_EQ (stereo->getToneStage().getRampCounter(), 37 * subSamplesOf[index]);
        // The step must equal a value-initialised RampedCoefficients: the tone stage was never
        // moved, so its ramp has nothing to change while its counter still runs.
        EXPECT_EQ (stereo->getToneStage().getRampStep(), DrovakLateToneStageV2::RampedCoefficients {});

        // The settling call: no ramp start of its own, then exactly factor-many stereo sub-samples.
        frames->beginRamps();
        double l = 0.0, r = 0.0;
        frames->clear();
        frames->processSampleStereo (&l, &r);
        // One frame must advance both gain-driven ramps by exactly the factor, e.g. 8 at x8, not
        // by one per frame.
        EXPECT_EQ (frames->getGainStage().getRampCounter(), subSamplesOf[index]);
        EXPECT_EQ (frames->getPostGainStage1().getRampCounter(), subSamplesOf[index]);
    }
}

TEST (AmpStageChain, StereoEqualsTwoMonoRunsBitForBit)
{
    for (int index = 0; index < 4; ++index)
    {
        auto stereo = makeChain (48000.0f, index);
        auto monoLeft = makeChain (48000.0f, index);
        auto monoRight = makeChain (48000.0f, index);
        // 6000 samples in 512-frame blocks make twelve blocks, the last of 368 frames, so a
        // partial block is covered too.
        const int length = 6000;
        auto left = testSignal (length, 1), right = testSignal (length, 2);
        auto expectedLeft = left, expectedRight = right;

        for (int start = 0, block = 0; start < length; start += 512, ++block)
        {
            const int n = std::min (512, length - start);

            if (block == 3) // a control change while running, so the ramps are covered too
            {
                // All three chains get identical changes at block 3, frame 1536, so their ramps
                // start on the same frame.
                for (auto* chain : { stereo.get(), monoLeft.get(), monoRight.get() })
                {
                    chain->setGain (0.95f);
                    chain->updateGain();
                    chain->setLow (0.1f);
                    chain->updateLow();
                    chain->setVolume (0.7f);
                    chain->updateVolume();
                }
            }

            // Each call works in place, so left and right end up holding the outputs compared with
            // the mono results.
            stereo->processStereo (left.data() + start, right.data() + start, n);
            monoLeft->processMono (expectedLeft.data() + start, n);
            monoRight->processMono (expectedRight.data() + start, n);
        }

        EXPECT_TRUE (bitIdentical (left, expectedLeft)) << "x" << subSamplesOf[index];
        EXPECT_TRUE (bitIdentical (right, expectedRight)) << "x" << subSamplesOf[index];
    }
}

TEST (AmpStageChain, EachStereoChannelFollowsItsOwnMonoRun)
{
    // Both channels run side by side in SIMD lanes. Each must match a mono chain fed exactly its own
    // samples, bit for bit, with a louder inverted right channel (the lanes take different clipper
    // branches) and odd block lengths, either with every control moving on the way, or with mono
    // blocks in between, which move the left channel alone. (The coefficient ramps are shared by
    // the channels, so the mono blocks run with the controls at rest.)
    struct Case
    {
        bool monoBlocks;
        bool controlChanges;
    };

    // The first case moves every control at blocks 2 and 8 with stereo calls only; the second
    // keeps the controls fixed and turns blocks 2, 6 and 10 into mono calls.
    const Case cases[] = { { false, true }, { true, false } };
    // The twelve lengths add up to 2984 frames, inside the 4000-sample signals; the unprocessed
    // tails are trimmed before comparing.
    const int lengths[] = { 1, 7, 64, 333, 512, 129, 2, 1000, 45, 300, 511, 80 };

    for (const auto& c : cases)
    {
        for (int index = 0; index < 4; ++index)
        {
            // Off-centre start positions, so the restart's coefficients differ from the
            // mid-position ones used elsewhere.
            const Controls start { 0.2f, 0.8f, 0.3f, 0.6f, 0.9f };
            auto chain = makeChain (48000.0f, index, start);
            auto monoLeft = makeChain (48000.0f, index, start);
            auto monoRight = makeChain (48000.0f, index, start);
            auto left = testSignal (4000, 31), right = testSignal (4000, 32);

            // The right channel becomes inverted and peaks near 1.55 against the left's 0.91.
            for (auto& v : right)
                v *= -1.7f;

            auto expectedLeft = left, expectedRight = right;
            int position = 0, block = 0;

            for (int n : lengths)
            {
                // Block 2 (frame 8) sets p = 0.05 and block 8 (frame 2048) sets p = 1.0; gain, low
                // and presence follow p while high and volume get 1 − p, so every control moves in
                // opposite directions at the two changes.
                if (c.controlChanges && (block == 2 || block == 8))
                {
                    const float p = block == 2 ? 0.05f : 1.0f;

                    for (auto* chainOfChannel : { chain.get(), monoLeft.get(), monoRight.get() })
                    {
                        chainOfChannel->setPresence (p), chainOfChannel->updatePresence();
                        chainOfChannel->setHigh (1.0f - p), chainOfChannel->updateHigh();
                        chainOfChannel->setGain (p), chainOfChannel->updateGain();
                        chainOfChannel->setLow (p), chainOfChannel->updateLow();
                        chainOfChannel->setVolume (1.0f - p), chainOfChannel->updateVolume();
                    }
                }

                // Blocks 2, 6 and 10, of 64, 2 and 511 frames; only the left lane advances in the
                // stereo chain there, so monoRight is skipped too and stays in step with the right
                // lane.
                if (c.monoBlocks && block % 4 == 2)
                {
                    chain->processMono (left.data() + position, n);
                    monoLeft->processMono (expectedLeft.data() + position, n);
                    // The stereo chain leaves this block's right samples as input, so the expected
                    // right samples are set to those same untouched values.
                    std::copy (right.begin() + position, right.begin() + position + n, expectedRight.begin() + position);
                }
                else
                {
                    chain->processStereo (left.data() + position, right.data() + position, n);
                    monoLeft->processMono (expectedLeft.data() + position, n);
                    monoRight->processMono (expectedRight.data() + position, n);
                }

                position += n;
                ++block;
            }

            // Trim to the 2984 frames processed; past that both sides still hold raw input.
            left.resize ((size_t) position), expectedLeft.resize ((size_t) position);
            right.resize ((size_t) position), expectedRight.resize ((size_t) position);
            EXPECT_TRUE (bitIdentical (left, expectedLeft)) << "x" << subSamplesOf[index] << " mono blocks " << c.monoBlocks;
            EXPECT_TRUE (bitIdentical (right, expectedRight)) << "x" << subSamplesOf[index] << " mono blocks " << c.monoBlocks;
        }
    }
}

TEST (AmpStageChain, FrameCallMatchesTheBlockCall)
{
    for (int index = 0; index < 4; ++index)
    {
        auto block = makeChain (48000.0f, index);
        auto frames = makeChain (48000.0f, index);
        auto left = testSignal (700, 3), right = testSignal (700, 4);
        std::vector<float> frameLeft (700), frameRight (700);

        for (size_t n = 0; n < left.size(); ++n)
        {
            // The frame call works on doubles in place; narrowing to float gives the same width
            // the block call writes back.
            double l = left[n], r = right[n];
            frames->processSampleStereo (&l, &r);
            frameLeft[n] = (float) l;
            frameRight[n] = (float) r;
        }

        block->processStereo (left.data(), right.data(), 700);
        EXPECT_TRUE (bitIdentical (left, frameLeft)) << index;
        EXPECT_TRUE (bitIdentical (right, frameRight)) << index;
    }
}

TEST (AmpStageChain, MatchesTheStagesRunByHandAroundTheOversamplingFilters)
{
    // The same parts, wired up outside the chain: zero-stuffing with gain F, the sixteen elements in
    // circuit order, x 0.84, the down-sampling filter, and the first sub-sample's result as output.
    for (int index = 0; index < 4; ++index)
    {
        const int factor = subSamplesOf[index];
        // e.g. 192 kHz at x4.
        const float workingRate = 48000.0f * (float) factor;
        auto chain = makeChain (48000.0f, index);

        DrovakLateFirstStage first;
        DrovakLatePresenceStage presence;
        DrovakLateGainStage gain;
        DrovakLatePostGainStage1 second;
        DrovakLatePostGainStage3 third;
        DrovakLatePostGainStage4 fourth;
        DrovakLatePostGainStage5 fifth;
        DrovakLateVolumeStage volume;
        DrovakLateToneStageV2 tone;
        DrovakLateLastStage last;
        OpampNLBlock opamps[4];
        Diode1TableReader diode;
        // For a bit-for-bit match these must agree with the DiodeTransferTable range and entry
        // count that makeChain passes.
        diode.setTableRange (-4.5f, 4.5f, 8193);
        diode.setTable (DiodeTransferTable::entries);

        // Mid positions, as in makeChain's default Controls; the first, last and the third to
        // fifth post-gain stages take no control.
        presence.setPresence (0.5f);
        gain.setGain (0.5f);
        second.setGain (0.5f);
        volume.setVolume (0.5f);
        tone.setLow (0.5f);
        tone.setHigh (0.5f);

        std::vector<DspBase*> parts { &first, &presence, &gain, &second, &third, &fourth, &fifth, &volume,
                                      &tone, &last, &opamps[0], &opamps[1], &opamps[2], &opamps[3] };

        // setSampleRate comes before update, so each part's coefficients are computed for the
        // working rate.
        for (auto* p : parts)
        {
            p->setSampleRate (workingRate);
            p->update();
        }

        OversamplingFilterBank filters;
        filters.loadCoefficients (index);
        filters.clearMemories();

        // Runs one working-rate sample through the chain's path; at index 0 no filter runs, so x1
        // is the plain stage cascade.
        auto subSample = [&] (double v)
        {
            if (index != 0)
                filters.upsampleMono (&v);
            first.processMono (&v);
            presence.processMono (&v);
            gain.processMono (&v);
            opamps[0].processSampleMono (&v);
            second.processMono (&v);
            opamps[1].processSampleMono (&v);
            diode.processMono (&v);
            third.processMono (&v);
            fourth.processMono (&v);
            fifth.processMono (&v);
            volume.processMono (&v);
            opamps[2].processSampleMono (&v);
            tone.processMono (&v);
            opamps[3].processSampleMono (&v);
            last.processMono (&v);
            // The fixed 0.84 output scale, applied before down-sampling; the small-signal test
            // uses the same value.
            v *= 0.84;
            if (index != 0)
                filters.downsampleMono (&v);
            return v;
        };

        auto input = testSignal (3000, 5);
        std::vector<float> expected;

        for (float x : input)
        {
            // Zero-stuffing: the frame's sample goes in scaled by F, e.g. 4x at x4 followed by
            // three zeros, and only this first sub-sample's output is kept.
            expected.push_back ((float) subSample ((double) x * factor));

            // The remaining zeros' outputs are dropped, but they still advance every stage and
            // filter, as in the chain.
            for (int k = 1; k < factor; ++k)
                subSample (0.0);
        }

        chain->processMono (input.data(), (int) input.size());
        EXPECT_TRUE (bitIdentical (input, expected)) << "x" << factor;
    }
}

TEST (AmpStageChain, SmallSignalsSeeTheProductOfTheStageResponses)
{
    // At a tiny level every clipper is linear: the diode's slope is 1 at the origin and each op-amp
    // block has gain 1.0125. The chain is then 0.84 x 1.0125^4 x the ten stage responses at the
    // working rate, times the two oversampling filters.
    const Controls c { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };

    std::vector<stagetest::AnalogueResponse> stages;
    // Stores an analogue response from s-domain polynomials of the given order, order + 1
    // coefficients each, denominator first.
    auto add = [&stages] (const double* den, const double* num, int order)
    { stages.push_back ({ std::vector<double> (den, den + order + 1), std::vector<double> (num, num + order + 1) }); };

    // Six slots fit the tone stage's order 5, the highest here; the fixed stages supply their
    // static den and num.
    double den[6], num[6];
    add (DrovakLateFirstStage::den, DrovakLateFirstStage::num, 4);
    DrovakLatePresenceStage::computeSPolynomials (c.presence, den, num), add (den, num, 3);
    DrovakLateGainStage::computeSPolynomials (c.gain, den, num), add (den, num, 1);
    DrovakLatePostGainStage1::computeSPolynomials (c.gain, den, num), add (den, num, 1);
    add (DrovakLatePostGainStage3::den, DrovakLatePostGainStage3::num, 3);
    add (DrovakLatePostGainStage4::den, DrovakLatePostGainStage4::num, 2);
    add (DrovakLatePostGainStage5::den, DrovakLatePostGainStage5::num, 2);
    DrovakLateVolumeStage::computeSPolynomials (c.volume, den, num), add (den, num, 3);
    DrovakLateToneStageV2::computeSPolynomials (c.low, c.high, den, num), add (den, num, 5);
    add (DrovakLateLastStage::den, DrovakLateLastStage::num, 2);

    for (int index : { 0, 1 })
    {
        const double fs = 48000.0 * subSamplesOf[index];

        for (double f : { 200.0, 1000.0, 5000.0 })
        {
            auto chain = makeChain (48000.0f, index, c);
            // At 1e-6 every clipper stays linear; dividing back by the level makes measured the
            // chain's gain.
            const double level = 1e-6;
            const auto measured = stagetest::measureSine ([&] (double x)
                                                          {
                                                              float v = (float) (x * level);
                                                              chain->processMono (&v, 1);
                                                              return (double) v / level;
                                                          },
                                                          f, 48000.0, 2.0);

            // The linear gains: output scale 0.84 times the four op-amp blocks' 1.0125 each, about
            // 0.8828 together.
            long double expected = 0.84L * std::pow (1.0125L, 4.0L);

            for (const auto& s : stages)
                expected *= std::abs (s.atWarped (f, fs));

            if (index > 0)
            {
                const auto w = 2.0L * oversamplingtest::pi * (long double) f / (long double) fs;
                // Up- and down-sampling use the same filter, so its magnitude at w = 2π f / fs
                // enters twice; 1 kHz at x2 gives w ≈ 0.0654 rad.
                expected *= oversamplingtest::filterMagnitude (index, w) * oversamplingtest::filterMagnitude (index, w);
            }

            // Error in decibels of measured over expected; 0.01 dB is about a 0.115 % amplitude
            // error.
            const double errorDb = 20.0 * std::log10 (std::abs (measured) / (double) expected);
            EXPECT_NEAR (errorDb, 0.0, 0.01) << f << " Hz at x" << subSamplesOf[index];
        }
    }
}

TEST (AmpStageChain, ControlChangeWaitsForUpdateThenRampsLinearly)
{
    // Ramp lengths at a 48 kHz host, in host samples: 2048 working samples at x1, 4096 at x2 and
    // 8192 at x4 and x8.
    const int rampHostSamples[] = { 2048, 2048, 2048, 1024 };

    for (int index = 0; index < 4; ++index)
    {
        const int factor = subSamplesOf[index];
        auto changed = makeChain (48000.0f, index);
        auto reference = makeChain (48000.0f, index);
        auto input = testSignal (4096, 6);
        auto a = input, b = input;

        changed->processMono (a.data(), 1000);
        reference->processMono (b.data(), 1000);
        changed->setGain (1.0f); // no update yet: nothing may change
        changed->processMono (a.data() + 1000, 1000);
        reference->processMono (b.data() + 1000, 1000);
        // ASSERT rather than EXPECT: the ramp checks below rely on both chains still being in
        // step.
        ASSERT_EQ (std::memcmp (a.data(), b.data(), 2000 * sizeof (float)), 0) << "x" << factor;

        changed->updateGain();
        const auto& stage = changed->getGainStage();
        // Snapshots taken before any block runs; previous then moves along one block at a time.
        const auto target = stage.getTargetCoefficients();
        auto previous = stage.getCurrentCoefficients();

        // One-sample blocks: the ramp starts at the first block after the update and advances by
        // one step per sub-sample, never more.
        for (int n = 1; n <= rampHostSamples[index]; ++n)
        {
            // Block n writes sample 1999 + n, so the ramp covers samples 2000 to at most 4047,
            // inside the 4096-sample input.
            changed->processMono (a.data() + 1999 + n, 1);
            const auto& now = stage.getCurrentCoefficients();
            const auto& step = stage.getRampStep();

            for (size_t i = 0; i < now.size(); ++i)
                ASSERT_LE (std::abs (now[i] - previous[i]), factor * std::abs (step[i]) * (1.0 + 1e-9) + 1e-300)
                    << "coefficient " << i << " at sample " << n;

            if (n < rampHostSamples[index])
            {
                // Before the last block the ramp must still be running, so it cannot finish early,
                // only on the expected host sample.
                ASSERT_LT (stage.getRampCounter(), stage.getRampLength());
            }

            previous = now;
        }

        EXPECT_EQ (stage.getRampCounter(), stage.getRampLength());
        // The gain stage is first order, so its ramped set is a1, b0 and b1, and each must land
        // exactly on its target.
        EXPECT_EQ (stage.getCurrentCoefficients()[0], target.a[1]);
        EXPECT_EQ (stage.getCurrentCoefficients()[1], target.b[0]);
        EXPECT_EQ (stage.getCurrentCoefficients()[2], target.b[1]);
        // setGain also drives the first post-gain stage, whose ramp must end on its target at the
        // same time.
        EXPECT_EQ (changed->getPostGainStage1().getCurrentCoefficients()[0],
                   changed->getPostGainStage1().getTargetCoefficients().a[1]);
    }
}

TEST (AmpStageChain, UnknownFactorLeavesBlocksUntouched)
{
    // -1, 4 and 7 lie outside the four known factors.
    for (int index : { -1, 4, 7 })
    {
        auto chain = makeChain (48000.0f, index);
        // Such an index is kept as given, not clamped.
        EXPECT_EQ (chain->getAppliedIndex(), index);
        auto left = testSignal (512, 7), right = testSignal (512, 8);
        const auto originalLeft = left, originalRight = right;
        chain->processStereo (left.data(), right.data(), 512);
        // The mono call over the right buffer must also pass it through unchanged.
        chain->processMono (right.data(), 512);
        EXPECT_TRUE (bitIdentical (left, originalLeft));
        EXPECT_TRUE (bitIdentical (right, originalRight));
    }
}

TEST (AmpStageChain, LifecycleCallsServeBothBases)
{
    auto chain = makeChain (48000.0f, 2);
    EXPECT_STREQ (chain->getName(), "FxModuleBase");

    auto signal = testSignal (256, 9);
    chain->processMono (signal.data(), 256);
    // A non-zero history shows the stages ran, so the clears below have something to clear.
    ASSERT_NE (chain->getFirstStage().getHistory (0).y[0], 0.0);

    // clear through the oversampler's side clears the stages too, and through DspBase the filters.
    static_cast<OversamplingBase2&> (*chain).clear();
    EXPECT_EQ (chain->getFirstStage().getHistory (0).y[0], 0.0);
    EXPECT_EQ (chain->getToneStage().getHistory (0).x[0], 0.0);

    chain->processMono (signal.data(), 256);
    static_cast<DspBase&> (*chain).clear();
    // After the DspBase-side clear the left down-sampling output memory is zero and the stages are
    // cleared too.
    EXPECT_EQ (chain->getFilterBank().getMemory (OversamplingFilterBank::leftDownOutputs)[1], 0.0);
    EXPECT_EQ (chain->getLastStage().getHistory (0).x[0], 0.0);

    // resetCoefficients (either side) silences every stage until the next update.
    static_cast<OversamplingBase2&> (*chain).resetCoefficients();
    auto quiet = testSignal (256, 10);
    chain->processMono (quiet.data(), 256);

    // All 256 outputs must be exact zeros.
    for (float v : quiet)
        ASSERT_EQ (v, 0.0f);

    // update brings the coefficients back, so sound returns within this block.
    chain->update();
    quiet = testSignal (256, 10);
    chain->processMono (quiet.data(), 256);
    EXPECT_NE (quiet[255], 0.0f);

    // reset = clear + resetCoefficients; restarting brings back the very sound of a fresh chain.
    static_cast<DspBase&> (*chain).reset();
    // applyOversampling repeats makeChain's last step; the restarted chain must then match a fresh
    // one bit for bit.
    chain->applyOversampling();
    auto fresh = makeChain (48000.0f, 2);
    auto a = testSignal (1024, 11), b = a;
    chain->processMono (a.data(), 1024);
    fresh->processMono (b.data(), 1024);
    EXPECT_TRUE (bitIdentical (a, b));
}

//==============================================================================
namespace
{
std::filesystem::path goldenPath (int factor)
{
    // One file per factor, e.g. chain-x4.f32 for index 2, in the directory LOWGRINDER_GOLDEN_DIR
    // names.
    return std::filesystem::path (LOWGRINDER_GOLDEN_DIR) / ("chain-x" + std::to_string (factor) + ".f32");
}

/** The chain's stereo output for the golden input: 9600 frames at 48 kHz in 480-frame blocks, with
    the controls moved twice on the way. Interleaved left, right. */
std::vector<float> renderGolden (int index)
{
    auto chain = makeChain (48000.0f, index, { 0.7f, 0.4f, 0.6f, 0.3f, 0.8f });
    const int length = 9600;
    auto left = testSignal (length, 21), right = testSignal (length, 22);

    // Twenty 480-frame blocks; block 5 starts at frame 2400 and block 12 at frame 5760.
    for (int start = 0, block = 0; start < length; start += 480, ++block)
    {
        if (block == 5)
        {
            chain->setGain (1.0f), chain->updateGain();
            chain->setPresence (0.9f), chain->updatePresence();
        }

        if (block == 12)
        {
            chain->setHigh (0.1f), chain->updateHigh();
            chain->setVolume (0.4f), chain->updateVolume();
        }

        chain->processStereo (left.data() + start, right.data() + start, 480);
    }

    // 9600 frames interleaved give 19200 floats, the size each golden file must hold.
    std::vector<float> interleaved;

    for (int n = 0; n < length; ++n)
    {
        interleaved.push_back (left[(size_t) n]);
        interleaved.push_back (right[(size_t) n]);
    }

    return interleaved;
}

std::vector<float> readFloats (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<float> values;
    unsigned char bytes[4];

    // A short final read ends the loop, so fewer than 4 trailing bytes are dropped; a missing file
    // gives an empty vector, which the size check then reports.
    while (in.read ((char*) bytes, 4))
    {
        // Bytes are assembled least significant first, so the files read the same whatever the
        // host's byte order.
        const uint32_t bits = (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24);
        float v;
        std::memcpy (&v, &bits, 4);
        values.push_back (v);
    }

    return values;
}

void writeFloats (const std::filesystem::path& path, const std::vector<float>& values)
{
    // trunc replaces any older file entirely, so a shorter render leaves no stale tail.
    std::ofstream out (path, std::ios::binary | std::ios::trunc);

    for (float v : values)
    {
        uint32_t bits;
        std::memcpy (&bits, &v, 4);
        // Split least significant byte first, the layout readFloats expects.
        const unsigned char bytes[4] = { (unsigned char) bits, (unsigned char) (bits >> 8), (unsigned char) (bits >> 16),
                                         (unsigned char) (bits >> 24) };
        out.write ((const char*) bytes, 4);
    }
}
} // namespace

TEST (AmpStageChain, GoldenOutputPerFactor)
{
    // Regeneration happens only when the variable is exactly "1"; any other value compares.
    const char* regenerate = std::getenv ("LOWGRINDER_REGENERATE_GOLDEN");

    for (int index = 0; index < 4; ++index)
    {
        const auto path = goldenPath (subSamplesOf[index]);
        const auto output = renderGolden (index);

        // Non-finite output fails even while regenerating, so a NaN is never written into a golden
        // file.
        for (float v : output)
            ASSERT_TRUE (std::isfinite (v));

        if (regenerate != nullptr && std::string (regenerate) == "1")
        {
            writeFloats (path, output);
            // Regenerating skips the comparison for this factor.
            continue;
        }

        const auto golden = readFloats (path);
        ASSERT_EQ (golden.size(), output.size()) << path << " (regenerate: see the top of this file)";
        // first starts at output.size(), meaning no difference, and keeps the lowest mismatching
        // position.
        size_t mismatches = 0, first = output.size();

        for (size_t i = 0; i < output.size(); ++i)
        {
            // Byte comparison per value, so every bit of every float must be reproduced.
            if (std::memcmp (&golden[i], &output[i], sizeof (float)) != 0)
            {
                first = std::min (first, i);
                ++mismatches;
            }
        }

        EXPECT_EQ (mismatches, 0u) << "x" << subSamplesOf[index] << ": first difference at value " << first;
    }
}

TEST (AmpStageChain, ControlsMoveFromOtherThreadsWhileAudioRuns)
{
    // Two parameter threads set and update every control while the audio thread runs blocks: the
    // output stays finite and every stage ends on the last position it was given.
    auto chain = makeChain (48000.0f, 1);
    // Stops the audio loop once the parameter threads and the final settings are done.
    std::atomic<bool> running { true };

    auto automate = [&] (unsigned seed)
    {
        uint32_t state = seed;

        for (int i = 0; i < 400; ++i)
        {
            state = state * 1664525u + 1013904223u;
            // The top 24 bits over 16777216 give a position in [0, 1).
            const float v = (float) (state >> 8) / 16777216.0f;

            // Cycling by i % 5 gives each control 80 set-and-update pairs per thread.
            switch (i % 5)
            {
                case 0: chain->setGain (v), chain->updateGain(); break;
                case 1: chain->setLow (v), chain->updateLow(); break;
                case 2: chain->setHigh (v), chain->updateHigh(); break;
                case 3: chain->setPresence (v), chain->updatePresence(); break;
                default: chain->setVolume (v), chain->updateVolume(); break;
            }
        }
    };

    std::thread audio ([&]
                       {
                           auto left = testSignal (256, 30), right = testSignal (256, 31);

                           while (running.load())
                           {
                               chain->processStereo (left.data(), right.data(), 256);

                               for (size_t n = 0; n < left.size(); ++n)
                                   ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n]));

                               // The block was processed in place, so fresh input is made for the
                               // next block.
                               left = testSignal (256, 30), right = testSignal (256, 31);
                           }
                       });

    std::thread first (automate, 1u), second (automate, 2u);
    first.join();
    second.join();

    // Set on this thread after both parameter threads joined, so these are the last gain and low
    // positions any stage receives.
    chain->setGain (0.25f), chain->updateGain();
    chain->setLow (0.75f), chain->updateLow();
    running.store (false);
    audio.join();

    DrovakLateGainStage gainReference;
    // Index 1 at a 48 kHz host runs at x2, so the reference stage gets the 96 kHz working rate.
    gainReference.setSampleRate (96000.0f);
    gainReference.setGain (0.25f);
    gainReference.update();
    EXPECT_EQ (chain->getGainStage().getTargetCoefficients().b[1], gainReference.getTargetCoefficients().b[1]);
    EXPECT_EQ (chain->getToneStage().getLow(), 0.75f);
    DrovakLateToneStageV2 toneReference;
    toneReference.setSampleRate (96000.0f);
    toneReference.setLow (0.75f);
    // The high control's last value came from a parameter thread and is unknown here, so it is
    // read back from the chain.
    toneReference.setHigh (chain->getHighPot());
    toneReference.update();
    EXPECT_EQ (chain->getToneStage().getTargetCoefficients().a[1], toneReference.getTargetCoefficients().a[1]);
}
