#pragma once

#include "base/DspBase.h"
#include "base/StereoLanes.h"

#include <cmath>

/** A memoryless curve read from a borrowed float table with 4-point (cubic Lagrange)
    interpolation, used for the diode clipper.

    Call `setTableRange` (-4.5, 4.5, 8193 for the diode transfer table) and `setTable` before
    processing; the caller keeps the array alive for the reader's lifetime. Without a table (or
    with fewer than 4 entries) the reader passes samples through unchanged.

    Clamps: positions at or beyond count - 2 give entry count - 2 (not the last entry), positions
    below 1 give entry 0; NaN gives entry 0 and +-inf the clamps, so reads always stay inside the
    table. The result is reduced to single precision and widened back. */
class Diode1TableReader : public ModuleBase
{
public:
    Diode1TableReader();
    ~Diode1TableReader() override;

    /** Stores count, range, offset = 0 - min and scale = (count - 1) / (max - min), all in float. */
    void setTableRange (float minInput, float maxInput, int numEntries);

    /** Borrows the entries; never freed by the reader. */
    void setTable (const float* entries) { table = entries; }

    /** Stored for the chain; no lookup depends on it. */
    void setOversamplingIndex (int index) { oversamplingIndex = index; }

    void clear() override {}
    void resetCoefficients() override {}
    void update() override {}

    void processMono (double* sample) override { *sample = lookup (*sample); }

    void processStereo (double* left, double* right) override
    {
        const __m128d y = processLanes (_mm_set_pd (*right, *left));
        _mm_storel_pd (left, y);
        _mm_storeh_pd (right, y);
    }

    /** processStereo on both channels at once: lane 0 left, lane 1 right. */
    __m128d processLanes (__m128d x) const noexcept
    {
        if (table != nullptr && count >= 4)
        {
            const __m128d pos = _mm_mul_pd (_mm_add_pd (_mm_set1_pd (static_cast<double> (offset)), x),
                                            _mm_set1_pd (static_cast<double> (scale)));
            const __m128d inside = _mm_and_pd (_mm_cmplt_pd (pos, _mm_set1_pd (static_cast<double> (lastIndex - 1))),
                                               _mm_cmpge_pd (pos, _mm_set1_pd (1.0)));

            if (_mm_movemask_pd (inside) == 3)
                return interpolateLanes (pos);
        }

        const double left = lookup (_mm_cvtsd_f64 (x));
        const double right = lookup (_mm_cvtsd_f64 (_mm_unpackhi_pd (x, x)));
        return _mm_set_pd (right, left);
    }

    double lookup (double x) const noexcept
    {
        if (table == nullptr || count < 4)
            return x;

        const double pos = (static_cast<double> (offset) + x) * static_cast<double> (scale);
        float result;

        if (pos >= static_cast<double> (lastIndex - 1))
        {
            result = table[count - 2];
        }
        else if (! (pos >= 1.0))
        {
            result = table[0];
        }
        else
        {
            const double index = std::floor (pos);
            const int i = static_cast<int> (index);
            const double t = pos - index + 1.0;

            const double y0 = table[i - 1];
            const double y1 = table[i];
            const double y2 = table[i + 1];
            const double y3 = table[i + 2];

            // The cubic through (0, y0), (1, y1), (2, y2), (3, y3), evaluated at t in [1, 2).
            const double r = -(t - 1.0) * (t - 2.0) * (t - 3.0) * 0.1666666666666667 * y0
                             + t * (t - 2.0) * (t - 3.0) * 0.5 * y1
                             - t * (t - 1.0) * (t - 3.0) * 0.5 * y2
                             + t * (t - 1.0) * (t - 2.0) * 0.1666666666666667 * y3;
            result = static_cast<float> (r);
        }

        return static_cast<double> (result);
    }

    // Read-only state for tests and diagnostics.
    int getNumEntries() const { return count; }
    int getLastIndex() const { return lastIndex; }
    float getMinInput() const { return minimum; }
    float getMaxInput() const { return maximum; }
    float getRange() const { return range; }
    float getOffset() const { return offset; }
    float getScale() const { return scale; }
    int getOversamplingIndex() const { return oversamplingIndex; }
    const float* getTable() const { return table; }

private:
    /** The cubic of lookup on both lanes, for 1 <= pos < lastIndex - 1 in each. */
    __m128d interpolateLanes (__m128d pos) const noexcept
    {
        // pos >= 1: truncation is floor
        const __m128i truncated = _mm_cvttpd_epi32 (pos);
        const __m128d index = _mm_cvtepi32_pd (truncated);
        const int i0 = _mm_cvtsi128_si32 (truncated);
        const int i1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (truncated, 1));
        const __m128d one = _mm_set1_pd (1.0), two = _mm_set1_pd (2.0), three = _mm_set1_pd (3.0);
        const __m128d sixth = _mm_set1_pd (0.1666666666666667), half = _mm_set1_pd (0.5);
        const __m128d t = _mm_add_pd (_mm_sub_pd (pos, index), one);

        const __m128d y0 = _mm_set_pd (table[i1 - 1], table[i0 - 1]);
        const __m128d y1 = _mm_set_pd (table[i1], table[i0]);
        const __m128d y2 = _mm_set_pd (table[i1 + 1], table[i0 + 1]);
        const __m128d y3 = _mm_set_pd (table[i1 + 2], table[i0 + 2]);

        const __m128d tm1 = _mm_sub_pd (t, one), tm2 = _mm_sub_pd (t, two), tm3 = _mm_sub_pd (t, three);
        const __m128d negTm1 = _mm_xor_pd (tm1, _mm_set1_pd (-0.0));
        const __m128d term0 = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (_mm_mul_pd (negTm1, tm2), tm3), sixth), y0);
        const __m128d term1 = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (_mm_mul_pd (t, tm2), tm3), half), y1);
        const __m128d term2 = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (_mm_mul_pd (t, tm1), tm3), half), y2);
        const __m128d term3 = _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (_mm_mul_pd (t, tm1), tm2), sixth), y3);
        const __m128d r = _mm_add_pd (_mm_sub_pd (_mm_add_pd (term0, term1), term2), term3);
        return roundLanesToFloat (r);
    }

    int count = 0;
    int lastIndex = -1;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float range = 0.0f;
    float offset = 0.0f;
    float scale = 0.0f;
    const float* table = nullptr;
    int oversamplingIndex = 0;
};
