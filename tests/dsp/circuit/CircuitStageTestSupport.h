#pragma once

#include "filters/SZBase.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

/** Reference responses for the circuit-stage tests, computed from the s-polynomials and the z
    coefficients directly, independent of the filter step under test. */
namespace stagetest
{
constexpr double pi = 3.14159265358979323846;
using Complex = std::complex<long double>;

/** An s-domain transfer function (ascending powers of s). */
struct AnalogueResponse
{
    std::vector<double> den;
    std::vector<double> num;

    Complex at (double hz) const
    {
        const Complex s { 0.0L, 2.0L * (long double) pi * (long double) hz };
        return evaluate (num, s) / evaluate (den, s);
    }

    /** The analogue frequency that the bilinear transform (no prewarping) maps onto hz at fs. */
    static double warped (double hz, double fs) { return fs / pi * std::tan (pi * hz / fs); }

    /** The response the transformed filter should have at hz when it runs at fs. */
    Complex atWarped (double hz, double fs) const { return at (warped (hz, fs)); }

private:
    static Complex evaluate (const std::vector<double>& p, Complex s)
    {
        Complex sum { 0.0L, 0.0L };

        for (size_t i = p.size(); i-- > 0;)
            sum = sum * s + (long double) p[i];

        return sum;
    }
};

/** H(e^jw) of a z-domain set: b0 .. bN over 1 + a1 z^-1 + .. + aN z^-N. */
template <int N>
Complex zResponse (const SZCoefficientSet<N>& set, double hz, double fs)
{
    const long double w = 2.0L * (long double) pi * (long double) hz / (long double) fs;
    Complex num { 0.0L, 0.0L }, den { 1.0L, 0.0L };

    for (int k = 0; k <= N; ++k)
    {
        const auto z = std::polar (1.0L, -w * (long double) k);
        num += (long double) set.b[(size_t) k] * z;

        if (k > 0)
            den += (long double) set.a[(size_t) k] * z;
    }

    return num / den;
}

/** A value as a reference table prints it with `digits` significant digits (printf's %g, so trailing
    zeros are dropped and -0 reads as 0): comparing this text with the printed one checks every digit
    the reference shows, the last one included. */
inline std::string significant (double value, int digits)
{
    char text[64];
    std::snprintf (text, sizeof text, "%.*g", digits, value + 0.0);
    return text;
}

/** A value with a fixed number of decimals, for references printed that way. */
inline std::string decimals (double value, int places)
{
    char text[64];
    std::snprintf (text, sizeof text, "%.*f", places, value + 0.0);
    return text;
}

/** Logarithmically spaced frequencies from lo to hi inclusive. */
inline std::vector<double> logFrequencies (double lo, double hi, int count)
{
    std::vector<double> f;

    for (int i = 0; i < count; ++i)
        f.push_back (lo * std::pow (hi / lo, (double) i / (double) (count - 1)));

    return f;
}

/** Complex gain of a sine at hz through a per-sample process at fs: projection onto sine and cosine
    over a whole number of periods after `settleSeconds`. */
template <typename Process>
std::complex<double> measureSine (Process&& process, double hz, double fs, double settleSeconds)
{
    const int window = (int) std::lround (fs / 10.0); // hz is a multiple of 10: whole periods
    const int settle = (int) std::lround (fs * settleSeconds);
    const long double w = 2.0L * (long double) pi * (long double) hz / (long double) fs;
    long double re = 0.0L, im = 0.0L;

    for (int n = 0; n < settle + window; ++n)
    {
        const long double phase = w * (long double) n;
        const long double y = (long double) process ((double) std::sin (phase));

        if (n >= settle)
        {
            re += y * std::sin (phase);
            im += y * std::cos (phase);
        }
    }

    const long double scale = 2.0L / (long double) window;
    return { (double) (re * scale), (double) (im * scale) };
}
} // namespace stagetest
