#pragma once

#include "base/DspBase.h"
#include "base/StereoLanes.h"

#include <array>
#include <cstddef>
#include <utility>

/** The z-domain coefficients of an order-N filter obtained from an s-domain transfer function.

    a[0] keeps the raw z^0 coefficient of the transformed denominator (the divisor of all others);
    a[1] .. a[N] and b[0] .. b[N] are already divided by it. a_k and b_k multiply z^-k. The per-sample
    steps never read a[0], so a filter behaves as if it were 1.
*/
template <int N>
struct SZCoefficientSet
{
    std::array<double, (std::size_t) N + 1> a {};
    std::array<double, (std::size_t) N + 1> b {};

    /** a0 = 1 and everything else 0: a direct-form-I sum with it is exactly 0 for any input. */
    static SZCoefficientSet unitSet() noexcept
    {
        SZCoefficientSet set;
        set.a[0] = 1.0;
        return set;
    }
};

/** Calls fn on the matching entries of the given sets for a1 .. aN, then b0 .. bN: the part of a set
    that the filters ramp or copy (a0, the divisor, is left out). */
template <int N, typename Fn, typename... Sets>
void forEachRampedCoefficient (Fn&& fn, Sets&... sets) noexcept
{
    for (size_t k = 1; k <= (size_t) N; ++k)
        fn (sets.a[k]...);

    for (size_t k = 0; k <= (size_t) N; ++k)
        fn (sets.b[k]...);
}

/** One channel's memory of an order-N direct-form-I filter: x[0] is x1 (the newest input) .. x[N-1]
    is xN, and likewise y for the outputs. The transposed form keeps its state s1 .. sN in x. */
template <int N>
struct FilterHistory
{
    std::array<double, (std::size_t) N> x {};
    std::array<double, (std::size_t) N> y {};
};

/** Both channels' memory of an order-N filter side by side: row k holds slot k of the left channel
    (lane 0) and of the right channel (lane 1), so one SSE2 register carries a slot of both. */
template <int N>
struct StereoFilterHistory
{
    alignas (16) double x[(std::size_t) N][2] {};
    alignas (16) double y[(std::size_t) N][2] {};

    /** One channel's memory in the single-channel layout (0 = left, anything else right). */
    FilterHistory<N> channel (int c) const noexcept
    {
        const int lane = c != 0 ? 1 : 0;
        FilterHistory<N> h;

        for (int k = 0; k < N; ++k)
        {
            h.x[(size_t) k] = x[k][lane];
            h.y[(size_t) k] = y[k][lane];
        }

        return h;
    }
};

/** Common base of the s-to-z filters: turns an analogue transfer function num(s) / den(s) of order N
    into a recursive z-domain filter at the object's sample rate with the bilinear transform
    s = 2 fs (1 - z^-1) / (1 + z^-1) (no frequency prewarping), and runs it one double sample at a
    time on one channel (mono, the left channel's memory) or two.

    The families derived from it differ only in how a new coefficient set takes effect:
    - StaticSZFilter (SZBase2s, SZBase3s, SZBase4s): at once;
    - BlockRampedSZFilter (ModSZBase1y, ModSZBase3y, ModSZBase5y): a pending target that beginRamp
      turns into a linear ramp once per audio block; safe to feed from another thread;
    - TransposedBlockRampedSZFilter (ModSZBase1yTII, ...): the same in transposed direct form II;
    - CrossFadingSZFilter (SZBase2, SZBase3, SZBase4): a fade from an old to a new filter;
    - CoefficientRampingSZFilter (SZBase2x, SZBase3x, SZBase4x): a per-sample additive ramp;
    - SampleRampedSZFilter (ModSZBase3x, ModSZBase5x): an additive ramp started by beginRamp.

    A circuit stage derives from one family, computes den and num (N+1 doubles each, ascending powers
    of s, denominator first) in its update and passes them to setSCoefficients. The rate in force at
    that call is the one used: setSampleRate alone never recomputes coefficients.

    The denominator must not be zero at s = 2 fs (that value becomes a0 and divides all others).

    A stage, in outline:

        class SomeStage : public ModSZBase1y
        {
        public:
            void setPosition (double x) { position = x; }   // stored only

            void update() override
            {
                const double r1 = position * 100000.0, r2 = (1.0 - position) * 100000.0;
                const double den[] = { 1.0, (r1 + r2) * c1 };   // ascending powers of s
                const double num[] = { 1.0, r2 * c1 };
                setSCoefficients (den, num);
            }
            ...
        };

    Lifecycle: construct (silent, empty histories), setSampleRate, update / setSCoefficients, then one
    process call per sample; clear empties the histories only, resetCoefficients makes the filter
    silent again without touching the histories, reset does both.
*/
class SZBase : public ModuleBase
{
public:
    SZBase() { name = "ModuleBase"; }

    /** Starts a transition where the family has one (the cross-fading family); otherwise nothing. */
    virtual void restartTransition() = 0;

    /** Computes the z-domain coefficients of num(s) / den(s) at the stored rate and hands them over
        the family's way. den and num hold N+1 doubles each in ascending powers of s; a numerator of
        lower degree carries zeros in its upper entries. */
    virtual void setSCoefficients (const double* den, const double* num) = 0;

    /** The coefficient of z^-k in sum_i poly[i] T^i (1 - z^-1)^i (1 + z^-1)^(order-i), T = 2 fs:
        poly(s) after the bilinear substitution, multiplied by (1 + z^-1)^order. 0 when order < 0
        or k lies outside 0 .. order; poly(2 fs) for k = 0. Reads nothing of the object. */
    double bilinearCoefficient (const double* poly, int order, int k, double fs) const;

    /** n! in double, computed recursively; n is never negative (0 .. 5 within the transform). */
    static double factorial (int n);

    /** The rate band that sizes the transitions, by single-precision comparisons:
        0 below 34050, 1 below 68000, 2 below 136000, 3 otherwise (NaN included). */
    static int getSampleRateBand (float rate) noexcept;

    /** The denormal guard applied to every direct-form-I sum: (sum - 1e-20) + 1e-20. Sums smaller in
        magnitude than 2^-120 come out as exactly 0; small sums are rounded to multiples of 2^-119. */
    static double denormalGuard (double sum) noexcept
    {
        const double lowered = sum - 1.0e-20;
        return lowered + 1.0e-20;
    }

protected:
    /** The transform that begins every setSCoefficients: a0 raw, then a1 .. aN and b0 .. bN each
        divided by a0, in this order, at the stored rate widened to double. */
    template <int N>
    void transform (const double* den, const double* num, SZCoefficientSet<N>& set) const
    {
        const double fs = (double) sampleRate;
        set.a[0] = bilinearCoefficient (den, N, 0, fs);

        for (int k = 1; k <= N; ++k)
            set.a[(size_t) k] = bilinearCoefficient (den, N, k, fs) / set.a[0];

        for (int k = 0; k <= N; ++k)
            set.b[(size_t) k] = bilinearCoefficient (num, N, k, fs) / set.a[0];
    }

    /** A transition length from a table of four, one per rate band. */
    static int lengthForRate (const int (&lengthPerBand)[4], float rate) noexcept
    {
        return lengthPerBand[getSampleRateBand (rate)];
    }
};

/** The straight-line per-sample arithmetic of an order-N filter, in the order that fixes its
    rounding. `a` points at a1 (a[k-1] is a_k), `b` at b0. */
template <int N>
struct SZStep
{
    static_assert (N >= 1, "an s-to-z filter has at least one pole");

    /** b_N x_N + .. + b_1 x1 + b_0 x0 - a_N y_N - .. - a_1 y1, accumulated left to right. */
    static double directFormISum (const double* a, const double* b, const FilterHistory<N>& h, double x0) noexcept
    {
        double sum = b[N] * h.x[N - 1];
        addFeedForward (sum, b, h.x.data(), std::make_index_sequence<(size_t) N - 1> {});
        sum += b[0] * x0;
        subtractFeedBack (sum, a, h.y.data(), std::make_index_sequence<(size_t) N> {});
        return sum;
    }

    /** Moves every entry one place older and stores x0 and y as the newest. */
    static void shift (FilterHistory<N>& h, double x0, double y) noexcept
    {
        shiftOlder (h.x.data(), std::make_index_sequence<(size_t) N - 1> {});
        shiftOlder (h.y.data(), std::make_index_sequence<(size_t) N - 1> {});
        h.x[0] = x0;
        h.y[0] = y;
    }

    /** Guarded direct-form-I step: returns y = (sum - 1e-20) + 1e-20 and stores it in the history. */
    static double directFormI (const double* a, const double* b, FilterHistory<N>& h, double x0) noexcept
    {
        const double y = SZBase::denormalGuard (directFormISum (a, b, h, x0));
        shift (h, x0, y);
        return y;
    }

    /** Transposed direct form II on the state s1 .. sN kept in h.x: y = x b0 + s1;
        s_k = (x b_k + s_(k+1)) - y a_k for k = 1 .. N-1 (old s_(k+1)); s_N = x b_N - y a_N.
        No guard. */
    static double transposedDirectFormII (const double* a, const double* b, FilterHistory<N>& h, double x) noexcept
    {
        auto& s = h.x;
        const double y = x * b[0] + s[0];
        updateTransposed (s.data(), a, b, x, y, std::make_index_sequence<(size_t) N - 1> {});
        s[N - 1] = x * b[N] - y * a[N - 1];
        return y;
    }

    /** directFormI on one lane or both lanes of a stereo history (Ops: LeftLaneOps or BothLanesOps),
        with the same operations in the same order as the single-channel step. */
    template <class Ops>
    static typename Ops::Value directFormILanes (const double* a, const double* b, StereoFilterHistory<N>& h,
                                                 typename Ops::Value x0) noexcept
    {
        return directFormIWith<Ops> ([a] (int k) { return Ops::splat (a[k]); },
                                      [b] (int k) { return Ops::splat (b[k]); }, h, x0);
    }

    /** The same with coefficients already spread over both lanes: a[k - 1] and b[k] rows of two. */
    template <class Ops>
    static typename Ops::Value directFormILanes (const double (*a)[2], const double (*b)[2], StereoFilterHistory<N>& h,
                                                 typename Ops::Value x0) noexcept
    {
        return directFormIWith<Ops> ([a] (int k) { return Ops::load (a[k]); },
                                      [b] (int k) { return Ops::load (b[k]); }, h, x0);
    }

    /** directFormILanes with the coefficients read through aAt (k = 0 .. N-1 gives a_(k+1)) and bAt. */
    template <class Ops, class A, class B>
    static typename Ops::Value directFormIWith (A aAt, B bAt, StereoFilterHistory<N>& h, typename Ops::Value x0) noexcept
    {
        auto sum = Ops::mul (bAt (N), Ops::load (h.x[N - 1]));

        for (int k = N - 1; k >= 1; --k)
            sum = Ops::add (sum, Ops::mul (bAt (k), Ops::load (h.x[k - 1])));

        sum = Ops::add (sum, Ops::mul (bAt (0), x0));

        for (int k = N - 1; k >= 0; --k)
            sum = Ops::sub (sum, Ops::mul (aAt (k), Ops::load (h.y[k])));

        const auto y = Ops::add (Ops::sub (sum, Ops::splat (1.0e-20)), Ops::splat (1.0e-20));

        for (int k = N - 1; k >= 1; --k)
        {
            Ops::store (h.x[k], Ops::load (h.x[k - 1]));
            Ops::store (h.y[k], Ops::load (h.y[k - 1]));
        }

        Ops::store (h.x[0], x0);
        Ops::store (h.y[0], y);
        return y;
    }

    /** transposedDirectFormII on one lane or both lanes of a stereo history (state in x). */
    template <class Ops>
    static typename Ops::Value transposedDirectFormIILanes (const double* a, const double* b, StereoFilterHistory<N>& h,
                                                            typename Ops::Value x) noexcept
    {
        const auto y = Ops::add (Ops::mul (x, Ops::splat (b[0])), Ops::load (h.x[0]));

        for (int k = 0; k < N - 1; ++k)
            Ops::store (h.x[k], Ops::sub (Ops::add (Ops::mul (x, Ops::splat (b[k + 1])), Ops::load (h.x[k + 1])),
                                          Ops::mul (y, Ops::splat (a[k]))));

        Ops::store (h.x[N - 1], Ops::sub (Ops::mul (x, Ops::splat (b[N])), Ops::mul (y, Ops::splat (a[N - 1]))));
        return y;
    }

private:
    template <size_t... K>
    static void addFeedForward (double& sum, const double* b, const double* x, std::index_sequence<K...>) noexcept
    {
        // k = N-1 .. 1: b_k x_k
        ((sum += b[N - 1 - (int) K] * x[N - 2 - (int) K]), ...);
    }

    template <size_t... K>
    static void subtractFeedBack (double& sum, const double* a, const double* y, std::index_sequence<K...>) noexcept
    {
        // k = N .. 1: a_k y_k
        ((sum -= a[N - 1 - (int) K] * y[N - 1 - (int) K]), ...);
    }

    template <size_t... K>
    static void shiftOlder (double* v, std::index_sequence<K...>) noexcept
    {
        // oldest first: v[N-1] = v[N-2], .., v[1] = v[0]
        ((v[N - 1 - (int) K] = v[N - 2 - (int) K]), ...);
    }

    template <size_t... K>
    static void updateTransposed (double* s, const double* a, const double* b, double x, double y,
                                  std::index_sequence<K...>) noexcept
    {
        // k = 1 .. N-1 in increasing order, each reading s_(k+1) before it is rewritten
        ((s[K] = (x * b[K + 1] + s[K + 1]) - y * a[K]), ...);
    }
};
