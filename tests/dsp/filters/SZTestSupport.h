#pragma once

// Helpers for the s-to-z filter tests: analogue polynomials, their response, the ramped part of a
// filter's coefficients, and a sine gain measurement through any filter with processMono /
// processStereo.

#include <cmath>
#include <complex>
#include <vector>

namespace sztest
{
using Poly = std::vector<double>; // ascending powers of s

inline Poly multiply (const Poly& p, const Poly& q)
{
    Poly r (p.size() + q.size() - 1, 0.0);

    for (size_t i = 0; i < p.size(); ++i)
        for (size_t j = 0; j < q.size(); ++j)
            r[i + j] += p[i] * q[j];

    return r;
}

inline double omega (double hz) { return 2.0 * M_PI * hz; }

/** 1 + s / w */
inline Poly firstOrder (double hz) { return { 1.0, 1.0 / omega (hz) }; }

/** 1 + s / (q w) + s^2 / w^2 */
inline Poly secondOrder (double hz, double q)
{
    const double w = omega (hz);
    return { 1.0, 1.0 / (q * w), 1.0 / (w * w) };
}

/** A denominator and a numerator of one order for the response checks: a mix of sections with
    zeros of several kinds. */
struct Analogue
{
    Poly den;
    Poly num;
};

inline Analogue analogueOfOrder (int order)
{
    switch (order)
    {
        case 1: return { firstOrder (800.0), { 0.25, 1.0 / omega (200.0) } };
        case 2: return { secondOrder (1200.0, 0.7), multiply ({ 1.0, 1.0 / omega (3000.0) }, { 0.5, 1.0 / omega (9000.0) }) };
        case 3: return { multiply (firstOrder (500.0), secondOrder (2500.0, 0.9)),
                         multiply ({ 1.0, 1.0 / omega (700.0) }, secondOrder (4000.0, 2.0)) };
        case 4: return { multiply (secondOrder (600.0, 0.6), secondOrder (3000.0, 1.1)),
                         multiply (secondOrder (1500.0, 3.0), { 2.0, 1.0 / omega (2000.0), 0.0 }) };
        case 5: return { multiply (firstOrder (300.0), multiply (secondOrder (900.0, 0.8), secondOrder (4000.0, 1.3))),
                         multiply ({ 1.0, 1.0 / omega (400.0) },
                                   multiply (secondOrder (2000.0, 4.0), { 0.8, 1.0 / omega (6000.0), 0.0 })) };
        default: return {};
    }
}

/** The analogue set of the order with its frequencies scaled by 1 / factor and its gain by gain. */
inline Analogue scaled (int order, double factor, double gain)
{
    auto h = analogueOfOrder (order);

    for (size_t i = 0; i < h.den.size(); ++i)
    {
        h.den[i] *= std::pow (factor, (double) i);
        h.num[i] *= gain * std::pow (factor, (double) i);
    }

    return h;
}

/** a1 .. aN, b0 .. bN of a coefficient set (anything with arrays a and b of N + 1 entries). */
template <typename Set>
std::vector<double> rampedPart (const Set& set)
{
    const size_t n = set.a.size() - 1;
    std::vector<double> v;

    for (size_t k = 1; k <= n; ++k)
        v.push_back (set.a[k]);

    for (size_t k = 0; k <= n; ++k)
        v.push_back (set.b[k]);

    return v;
}

/** The ramped part of the set a fresh filter of this type makes of h at the rate. */
template <typename Filter>
std::vector<double> rampedTargetOf (const Analogue& h, float rate)
{
    Filter probe;
    probe.setSampleRate (rate);
    probe.setSCoefficients (h.den.data(), h.num.data());
    return rampedPart (probe.getTargetCoefficients());
}

/** Runs samples zeros through the filter's processMono. */
template <typename Filter>
void processSilence (Filter& f, int samples)
{
    for (int i = 0; i < samples; ++i)
    {
        double x = 0.0;
        f.processMono (&x);
    }
}

inline std::complex<double> evaluate (const Poly& p, std::complex<double> s)
{
    std::complex<double> r = 0.0;

    for (size_t i = p.size(); i-- > 0;)
        r = r * s + p[i];

    return r;
}

/** |H(j W)| of the analogue polynomials at the bilinear-warped frequency W = 2 fs tan (pi f / fs). */
inline double warpedAnalogueGain (const Analogue& h, double hz, double fs)
{
    const std::complex<double> s (0.0, 2.0 * fs * std::tan (M_PI * hz / fs));
    return std::abs (evaluate (h.num, s) / evaluate (h.den, s));
}

/** Runs a sine of amplitude 0.5 through `process` (one call per sample, returning the output),
    lets it settle, and measures the output amplitude over a whole number of periods. */
template <typename Process>
double measureSineGain (Process&& process, double hz, double fs, int settleSamples, int periods)
{
    const double amplitude = 0.5;
    const int window = (int) std::lround (periods * fs / hz);
    double in = 0.0, quad = 0.0;

    for (int n = 0; n < settleSamples + window; ++n)
    {
        const double phase = 2.0 * M_PI * hz * n / fs;
        const double y = process (amplitude * std::sin (phase));

        if (n >= settleSamples)
        {
            in += y * std::sin (phase);
            quad += y * std::cos (phase);
        }
    }

    return 2.0 * std::sqrt (in * in + quad * quad) / window / amplitude;
}
} // namespace sztest
