/*
 * Provides SZBase helpers: factorial, the bilinear-transform mapping from an s-polynomial to one
 * z-coefficient, and the sample-rate band lookup that selects ramp lengths.
 */
#include "filters/SZBase.h"

#include <algorithm>
#include <cmath>

double SZBase::factorial (int n)
{
    if (n == 0)
        return 1.0;

    return factorial (n - 1) * n;
}

// Returns the coefficient of z^-k after substituting s = 2 fs (1 - z^-1) / (1 + z^-1) and scaling
// by (1 + z^-1)^order.
double SZBase::bilinearCoefficient (const double* poly, int order, int k, double fs) const
{
    if (order < 0)
        return 0.0;

    const double t = fs + fs;
    double result = 0.0;

    for (int i = 0; i <= order; ++i)
    {
        // These bounds keep every factorial argument at zero or above.
        const int firstJ = std::max (0, i + k - order);
        const int lastJ = std::min (i, k);
        double inner = 0.0;

        // (-1)^j C(i, j) C(order - i, k - j), as exact integers in double
        for (int j = firstJ; j <= lastJ; ++j)
        {
            const double divisor = factorial (i - j) * factorial (j) * factorial (k - j)
                                   * factorial (order - i - k + j);
            const double binomials = (factorial (i) * factorial (order - i)) / divisor;
            inner += (j % 2 == 0) ? binomials : -binomials;
        }

        result += (std::pow (t, i) * poly[i]) * inner;
    }

    return result;
}

// For example, 44100 and 48000 fall in band 1, 96000 in band 2, and 192000 in band 3.
int SZBase::getSampleRateBand (float rate) noexcept
{
    if (rate < 34050.0f)
        return 0;

    if (rate < 68000.0f)
        return 1;

    if (rate < 136000.0f)
        return 2;

    return 3;
}
