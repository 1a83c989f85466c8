#pragma once

#include "base/DspBase.h"
#include "base/StereoLanes.h"

#include <cmath>
#include <cstdint>
#include <memory>

/** The soft-clip curve of the op-amp blocks.

    f(x) follows tanh between -Tn and Tp and continues beyond each threshold with a gentler
    saturating curve whose steepness is the knee factor (kp above, kn below):

        x > Tp:   tanh(Tp) - tanh((x - Tp) * kp) * (tanh(Tp)^2 - 1) / kp
        x < -Tn: -tanh(Tn) - tanh((x + Tn) * kn) * (tanh(Tn)^2 - 1) / kn
        else:     tanh(x)

    The curve is continuous in value and slope at both thresholds. `update` tabulates it into
    65537 doubles over [-2 Tn, 2 Tp]; `lookup` reads the table with linear interpolation and
    clamps to the end entries outside that range.

    Threads: the setters, `update` and `fillTable` must not run while another thread calls
    `lookup`. A rebuild costs 65537 tanh evaluations; `update` with unchanged parameters costs
    four comparisons and leaves the table alone. */
class ParametricShaper : public DspBase
{
public:
    static constexpr std::uint64_t numEntries = 65537;
    static constexpr std::uint64_t numSteps = numEntries - 1;

    ParametricShaper();
    ~ParametricShaper() override;

    void clear() override {}
    void resetCoefficients() override {}

    /** Recomputes bounds, offset and scale, and rebuilds the table when the thresholds or knees
        differ from those it was last built with (a NaN counts as a difference). */
    void update() override;

    void setPositiveThreshold (double threshold) { positiveThreshold = threshold; }
    /** Takes a positive number: the threshold lies at -threshold. */
    void setNegativeThreshold (double threshold) { negativeThreshold = threshold; }
    void setPositiveKnee (double knee) { positiveKnee = knee; }
    void setNegativeKnee (double knee) { negativeKnee = knee; }

    /** Replaces x by the tabulated curve at x. Inputs at or above the upper bound give the last
        entry, inputs below the lower bound give the first; NaN gives the first entry, so every
        read stays inside the table. Before the first `update` every input reads entry 0 (0). */
    void lookup (double& x) const noexcept
    {
        const double pos = (x + offset) * scale;

        if (pos >= static_cast<double> (numSteps))
        {
            x = table[numSteps];
        }
        else if (! (pos >= 0.0))
        {
            x = table[0];
        }
        else
        {
            const double index = std::floor (pos);
            const auto i = static_cast<std::size_t> (index);
            const double frac = pos - index;
            x = (1.0 - frac) * table[i] + frac * table[i + 1];
        }
    }

    /** lookup on both lanes at once (lane 0 left, lane 1 right), each lane bit for bit as lookup. */
    __m128d lookupLanes (__m128d x) const noexcept
    {
        const __m128d pos = _mm_mul_pd (_mm_add_pd (x, _mm_set1_pd (offset)), _mm_set1_pd (scale));
        const __m128d inside = _mm_and_pd (_mm_cmpge_pd (pos, _mm_setzero_pd()),
                                           _mm_cmplt_pd (pos, _mm_set1_pd (static_cast<double> (numSteps))));

        if (_mm_movemask_pd (inside) != 3)
        {
            // a clamp in either lane: each lane on its own
            double left = _mm_cvtsd_f64 (x);
            double right = _mm_cvtsd_f64 (_mm_unpackhi_pd (x, x));
            lookup (left);
            lookup (right);
            return _mm_set_pd (right, left);
        }

        // 0 <= pos < 65536 (or -0): truncation is floor, and floor (-0) = -0 keeps the sign of pos.
        const __m128i truncated = _mm_cvttpd_epi32 (pos);
        const __m128d index = _mm_or_pd (_mm_cvtepi32_pd (truncated), _mm_and_pd (pos, _mm_set1_pd (-0.0)));
        const auto i0 = static_cast<std::size_t> (_mm_cvtsi128_si32 (truncated));
        const auto i1 = static_cast<std::size_t> (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (truncated, 1)));
        const __m128d frac = _mm_sub_pd (pos, index);
        const __m128d below = _mm_set_pd (table[i1], table[i0]);
        const __m128d above = _mm_set_pd (table[i1 + 1], table[i0 + 1]);
        return _mm_add_pd (_mm_mul_pd (_mm_sub_pd (_mm_set1_pd (1.0), frac), below), _mm_mul_pd (frac, above));
    }

    void processMono (double* sample) const noexcept { lookup (*sample); }

    void processStereo (double* left, double* right) const noexcept
    {
        const __m128d y = lookupLanes (_mm_set_pd (*right, *left));
        _mm_storel_pd (left, y);
        _mm_storeh_pd (right, y);
    }

    /** The curve at x computed directly, without the table. */
    double evaluate (double x) const;

    /** Zeroes the table and fills it with the curve from `lower` upwards in steps of
        (upper - lower) / 65536. Bounds, offset, scale and the recorded build parameters are left
        as they are, so an `update` with unchanged parameters keeps this fill. */
    void fillTable (double upper, double lower);

    // Read-only state for tests and diagnostics.
    double getTableEntry (std::size_t index) const { return table[index]; }
    double getUpperBound() const { return upperBound; }
    double getLowerBound() const { return lowerBound; }
    double getOffset() const { return offset; }
    double getScale() const { return scale; }
    double getPositiveThreshold() const { return positiveThreshold; }
    double getNegativeThreshold() const { return negativeThreshold; }
    double getPositiveKnee() const { return positiveKnee; }
    double getNegativeKnee() const { return negativeKnee; }

private:
    std::unique_ptr<double[]> table;
    double upperBound = 0.0;
    double lowerBound = 0.0;
    double offset = 0.0;
    double scale = 0.0;
    double positiveKnee = 2.0;
    double negativeKnee = 2.0;
    double positiveThreshold = 1.0;
    double negativeThreshold = 1.0;
    double builtUpper = 0.0;
    double builtLower = 0.0;
    double builtPositiveKnee = 0.0;
    double builtNegativeKnee = 0.0;
};
