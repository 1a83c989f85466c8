#pragma once

#include "oversampling/OversamplingFilterTable.h"

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace oversamplingtest
{
constexpr long double pi = 3.141592653589793238462643383279502884L;

/** |H(e^jw)| of one oversampling filter, evaluated from the table in long double (w in radians per
    working-rate sample). Independent of the filter step under test. */
inline long double filterMagnitude (int index, long double w)
{
    const auto* b = OversamplingFilterTable::numerators[index - 1];
    const auto* a = OversamplingFilterTable::denominators[index - 1];

    std::complex<long double> num { 0.0L, 0.0L };
    std::complex<long double> den { 1.0L, 0.0L };

    for (int k = 0; k <= OversamplingFilterTable::order; ++k)
    {
        const auto bk = (long double) b[k <= 7 ? k : OversamplingFilterTable::order - k];
        num += bk * std::polar (1.0L, -w * (long double) k);

        if (k > 0)
            den += (long double) a[k - 1] * std::polar (1.0L, -w * (long double) k);
    }

    return std::abs (num / den);
}

inline double toDecibels (long double gain) { return (double) (20.0L * std::log10 (gain)); }

/** Amplitude of a sine of `cycles` periods per `window` samples after `settle` samples, through a
    per-sample process: projection onto sine and cosine over a whole number of periods. */
inline double measureSineGain (const std::function<double (double)>& process, int cycles, int window, int settle)
{
    const auto w = 2.0L * pi * (long double) cycles / (long double) window;
    long double sinSum = 0.0L, cosSum = 0.0L;

    for (int n = 0; n < settle + window; ++n)
    {
        const auto y = (long double) process ((double) std::sin (w * (long double) n));

        if (n >= settle)
        {
            sinSum += y * std::sin (w * (long double) n);
            cosSum += y * std::cos (w * (long double) n);
        }
    }

    const auto scale = 2.0L / (long double) window;
    return (double) std::hypot (sinSum * scale, cosSum * scale);
}
} // namespace oversamplingtest
