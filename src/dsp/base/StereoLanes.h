#pragma once

#include <emmintrin.h>

/** Two channels side by side. The stereo paths of the filters, the oversampler and the clippers keep
    both channels' memories in rows of two doubles (lane 0 left, lane 1 right) and run both channels
    through the same SSE2 instructions. The per-sample steps are written once over an "Ops" policy:
    LeftLaneOps runs the left lane alone in plain doubles (the mono path), BothLanesOps runs both.
    The two compute the same IEEE operations in the same order, so each channel of a stereo call is
    bit for bit the mono result (the library is built without contraction or fast-math). */

/** The arithmetic of one lane of a two-lane memory: plain doubles, reading and writing lane 0 (the
    left channel) and never touching lane 1. */
struct LeftLaneOps
{
    using Value = double;

    static Value load (const double* row) noexcept { return row[0]; }
    static void store (double* row, Value v) noexcept { row[0] = v; }
    static Value splat (double c) noexcept { return c; }
    static Value add (Value p, Value q) noexcept { return p + q; }
    static Value sub (Value p, Value q) noexcept { return p - q; }
    static Value mul (Value p, Value q) noexcept { return p * q; }
};

/** The same arithmetic on both lanes at once. Each SSE2 double operation is the IEEE operation of
    each lane on its own (no fused or approximate steps), so either channel's result is bit for bit
    the one the single-lane code computes. */
struct BothLanesOps
{
    using Value = __m128d;

    static Value load (const double* row) noexcept { return _mm_load_pd (row); }
    static void store (double* row, Value v) noexcept { _mm_store_pd (row, v); }
    static Value splat (double c) noexcept { return _mm_set1_pd (c); }
    static Value add (Value p, Value q) noexcept { return _mm_add_pd (p, q); }
    static Value sub (Value p, Value q) noexcept { return _mm_sub_pd (p, q); }
    static Value mul (Value p, Value q) noexcept { return _mm_mul_pd (p, q); }
};

/** Rounds every lane to single precision and widens it back (what (double) (float) v does). */
inline __m128d roundLanesToFloat (__m128d v) noexcept
{
    return _mm_cvtps_pd (_mm_cvtpd_ps (v));
}
