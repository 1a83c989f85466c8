#pragma once

#include "base/StereoLanes.h"

#include <array>
#include <atomic>

/** The fixed 14th-order IIR low-pass that every oversampler of the library uses both as its
    interpolation (up-sampling) and its anti-alias (down-sampling) filter, one design per factor,
    and the rules all of them share: the factor of an index and its cap by host rate.

    Index 0 = x1 (no filter), 1 = x2, 2 = x4, 3 = x8. The numerator is symmetric
    (b[14 - k] == b[k]), so only b0..b7 are stored and evaluated in folded form. Each design has unity
    gain at 0 Hz. */
struct OversamplingFilterTable
{
    static constexpr int order = 14;
    static constexpr int numCoefficients = order + 1;
    static constexpr int numFoldedTaps = 8;
    static constexpr int maxIndex = 3;
    static constexpr int maxFactor = 8;

    /** b0..b7 for index 1, 2, 3 (row 0 is x2). */
    static const double numerators[maxIndex][numFoldedTaps];

    /** a1..a14 for index 1, 2, 3 (a0 = 1 is implied). */
    static const double denominators[maxIndex][order];

    /** Fills numCoefficients numerator and denominator values for index 1..3 (b8..b14 mirrored,
        a0 = 1); any other index gives all zeros. */
    static void load (int index, double* numerator, double* denominator);

    /** Sub-samples per host sample: 1, 2, 4, 8 for index 0..3, and 0 for any other index, for which
        the processing calls leave the block untouched. */
    static int subSamplesOfIndex (int index);

    /** The factor between working and host rate: 1, 2, 4, 8 for index 0..3, and 1 for any other
        index (never a shift by a negative or oversized amount). */
    static int rateFactorOfIndex (int index);

    /** The index lowered to what host rate fs allows (compared in single precision): at most 2 for
        68100 <= fs < 136200, at most 1 for 136200 <= fs < 272400, 0 from 272400 up. Other indices,
        including negative ones, come back unchanged. */
    static int clampIndexForRate (int index, float fs);
};

/** Coefficients and the eight filter memories of one up-/down-sampling pair (left up inputs, left
    up outputs, left down inputs, left down outputs, then the same for the right channel), with the
    per-sample filter step. Every oversampler of the library holds one. Each call filters one double
    in place; the stereo calls filter the left and the right value side by side in the two lanes of
    an SSE2 register, with each lane's arithmetic exactly that of the mono call. Not thread-safe: the
    owner keeps the audio thread away while coefficients are loaded or memories cleared. */
class OversamplingFilterBank
{
public:
    enum Memory
    {
        leftUpInputs,
        leftUpOutputs,
        leftDownInputs,
        leftDownOutputs,
        rightUpInputs,
        rightUpOutputs,
        rightDownInputs,
        rightDownOutputs,
        numMemories
    };

    static constexpr int numTaps = OversamplingFilterTable::numCoefficients;

    /** One memory: numTaps doubles, newest first. */
    using MemoryValues = std::array<double, (size_t) numTaps>;

    void loadCoefficients (int index);
    void clearCoefficients();
    void clearMemories();

    void upsampleMono (double* x) { *x = step<LeftLaneOps> (up, 0, *x); }
    void downsampleMono (double* x) { *x = step<LeftLaneOps> (down, 0, *x); }

    void upsampleStereo (double* left, double* right)
    {
        const __m128d y = upsampleLanes (_mm_set_pd (*right, *left));
        _mm_storel_pd (left, y);
        _mm_storeh_pd (right, y);
    }

    void downsampleStereo (double* left, double* right)
    {
        const __m128d y = downsampleLanes (_mm_set_pd (*right, *left));
        _mm_storel_pd (left, y);
        _mm_storeh_pd (right, y);
    }

    /** The stereo steps on both channels at once: lane 0 left, lane 1 right. */
    __m128d upsampleLanes (__m128d x) noexcept { return stereoStep (up, x); }
    __m128d downsampleLanes (__m128d x) noexcept { return stereoStep (down, x); }

    const double* getNumerator() const { return numerator; }
    const double* getDenominator() const { return denominator; }

    /** A copy of one memory (index 0 the newest entry). */
    MemoryValues getMemory (Memory which) const;

private:
    enum Filter
    {
        up,
        down,
        numFilters
    };

    /** A filter's memories: its inputs and outputs, newest first from a position that moves one row
        down per step (wrapping), each row written twice (at r and r + numTaps) so that the numTaps
        rows from the position on always read as one straight window. A row holds the left channel
        (lane 0) and the right one (lane 1); each lane keeps its own position, so mono steps on the
        left channel leave the right one exactly as it was. */
    struct Memories
    {
        alignas (16) double inputs[2 * numTaps][2] {};
        alignas (16) double outputs[2 * numTaps][2] {};
        int position[2] {};
    };

    static void storeTwice (double (*rows)[2], int row, LeftLaneOps::Value v) noexcept
    {
        LeftLaneOps::store (rows[row], v);
        LeftLaneOps::store (rows[row + numTaps], v);
    }

    static void storeTwice (double (*rows)[2], int row, BothLanesOps::Value v) noexcept
    {
        BothLanesOps::store (rows[row], v);
        BothLanesOps::store (rows[row + numTaps], v);
    }

    __m128d stereoStep (Filter f, __m128d x) noexcept
    {
        if (memories[f].position[1] != memories[f].position[0])
            alignRightLane (memories[f]);

        const __m128d y = step<BothLanesOps> (f, 0, x);
        memories[f].position[1] = memories[f].position[0];
        return y;
    }

    /** Moves the right channel's memories to the left channel's position (after mono steps). */
    static void alignRightLane (Memories& m) noexcept;

    /** One direct-form-I step on the lanes of Ops, at the position of `lane`. With inputs[k] = x[n-k]
        and outputs[k] = y[n-k]: y = b0 (x[n] + x[n-14]) + b1 (x[n-1] + x[n-13]) + .. + b7 x[n-7]
        - a1 y[n-1] - .. - a14 y[n-14], accumulated in this order, then (y + 1e-20) - 1e-20. The
        summation order is part of the sound at x8, where the poles crowd near z = 1 and round-off
        is amplified: keep it. */
    template <class Ops>
    typename Ops::Value step (Filter f, int lane, typename Ops::Value x) noexcept
    {
        using V = typename Ops::Value;
        auto& m = memories[f];
        int p = m.position[lane] - 1;

        if (p < 0)
            p = numTaps - 1;

        m.position[lane] = p;
        storeTwice (m.inputs, p, x);

        const double (*inputs)[2] = m.inputs + p;    // inputs[k]: x[n-k], k = 0 .. 14
        const double (*outputs)[2] = m.outputs + p;  // outputs[k]: y[n-k], k = 1 .. 14
        auto in = [inputs] (int k) -> V { return Ops::load (inputs[k]); };
        auto b = [this] (int k) -> V { return Ops::load (numeratorLanes[k]); };

        V acc = Ops::mul (b (0), Ops::add (x, in (14)));
        acc = Ops::add (acc, Ops::mul (b (1), Ops::add (in (1), in (13))));
        acc = Ops::add (acc, Ops::mul (b (2), Ops::add (in (2), in (12))));
        acc = Ops::add (acc, Ops::mul (b (3), Ops::add (in (3), in (11))));
        acc = Ops::add (acc, Ops::mul (b (4), Ops::add (in (4), in (10))));
        acc = Ops::add (acc, Ops::mul (b (5), Ops::add (in (5), in (9))));
        acc = Ops::add (acc, Ops::mul (b (6), Ops::add (in (6), in (8))));
        acc = Ops::add (acc, Ops::mul (b (7), in (7)));

        for (int k = 1; k <= OversamplingFilterTable::order; ++k)
            acc = Ops::sub (acc, Ops::mul (Ops::load (denominatorLanes[k]), Ops::load (outputs[k])));

        // Sums too small to survive the addition become exact zeros.
        const V y = Ops::sub (Ops::add (acc, Ops::splat (1e-20)), Ops::splat (1e-20));
        storeTwice (m.outputs, p, y);
        return y;
    }

    double numerator[numTaps] {};
    double denominator[numTaps] {};
    alignas (16) double numeratorLanes[numTaps][2] {};   // the same values, once per lane
    alignas (16) double denominatorLanes[numTaps][2] {};
    Memories memories[numFilters];
};

/** A filter bank behind an on/off switch, as every oversampler drives it: while the switch is off the
    filter calls leave their samples and the memories untouched. Flag is bool for an owner that is
    driven from one thread, std::atomic<bool> (read and written relaxed) where the switch is flipped
    off the audio thread. */
template <typename Flag>
class SwitchedOversamplingFilters
{
public:
    bool isActive() const noexcept { return read (active); }
    void setActive (bool on) noexcept { write (active, on); }

    void upsampleMono (double* x)
    {
        if (isActive())
            bank.upsampleMono (x);
    }

    void downsampleMono (double* x)
    {
        if (isActive())
            bank.downsampleMono (x);
    }

    void upsampleStereo (double* left, double* right)
    {
        if (isActive())
            bank.upsampleStereo (left, right);
    }

    void downsampleStereo (double* left, double* right)
    {
        if (isActive())
            bank.downsampleStereo (left, right);
    }

    /** The stereo calls on both channels at once (lane 0 left, lane 1 right). */
    __m128d upsampleLanes (__m128d x) { return isActive() ? bank.upsampleLanes (x) : x; }
    __m128d downsampleLanes (__m128d x) { return isActive() ? bank.downsampleLanes (x) : x; }

    OversamplingFilterBank bank;

private:
    static bool read (const bool& flag) noexcept { return flag; }
    static bool read (const std::atomic<bool>& flag) noexcept { return flag.load (std::memory_order_relaxed); }
    static void write (bool& flag, bool on) noexcept { flag = on; }
    static void write (std::atomic<bool>& flag, bool on) noexcept { flag.store (on, std::memory_order_relaxed); }

    Flag active { false };
};
