#pragma once

#include <cmath>
#include <cstdint>

namespace lilvhost
{
/** The signal the lilv host renders through the plug-in, at frame n: a bass pair and a tone above
    it, a little different on the right. */
inline void testSignal (double rate, int64_t n, float& left, float& right)
{
    constexpr double pi = 3.14159265358979323846;
    const double t = (double) n / rate;
    left = (float) (0.25 * std::sin (2 * pi * 110 * t) + 0.2 * std::sin (2 * pi * 165 * t) + 0.1 * std::sin (2 * pi * 1234 * t));
    right = (float) (0.25 * std::sin (2 * pi * 110 * t + 0.3) + 0.2 * std::sin (2 * pi * 165 * t)
                     + 0.1 * std::sin (2 * pi * 1234 * t + 1.0));
}
} // namespace lilvhost
