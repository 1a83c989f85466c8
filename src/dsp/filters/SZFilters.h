#pragma once

#include "filters/SZBase.h"

/** An s-to-z filter with no transition: a new coefficient set replaces the old one at the next
    sample, and the histories carry on. For the stages whose components never change while the
    plug-in runs; their coefficients are set while the circuit is (re)started, never while another
    thread processes the object.

    Silent (every output exactly 0, while the input history still records the inputs) from
    construction or resetCoefficients until the first setSCoefficients.
*/
template <int N>
class StaticSZFilter : public SZBase
{
public:
    static constexpr int order = N;

    StaticSZFilter()
    {
        StaticSZFilter::clear();
        StaticSZFilter::resetCoefficients();
    }

    /** Zeroes both channels' histories; the coefficients stay. */
    void clear() override { history = {}; }

    /** Installs the unit set: silent until the next setSCoefficients. */
    void resetCoefficients() override
    {
        coefficients = SZCoefficientSet<N>::unitSet();
        spreadOverLanes();
    }

    void restartTransition() override {}

    /** den and num: N+1 doubles each, ascending powers of s. Applied at the next sample. */
    void setSCoefficients (const double* den, const double* num) override
    {
        transform<N> (den, num, coefficients);
        spreadOverLanes();
    }

    void processMono (double* sample) override
    {
        const double* a = coefficients.a.data() + 1;
        *sample = SZStep<N>::template directFormILanes<LeftLaneOps> (a, coefficients.b.data(), history, *sample);
    }

    void processStereo (double* left, double* right) override
    {
        const __m128d y = processLanes (_mm_set_pd (*right, *left));
        _mm_storel_pd (left, y);
        _mm_storeh_pd (right, y);
    }

    /** Both channels at once: lane 0 left, lane 1 right. */
    __m128d processLanes (__m128d x) noexcept
    {
        return SZStep<N>::template directFormILanes<BothLanesOps> (laneCoefficients.a + 1, laneCoefficients.b, history, x);
    }

    /** Read-only views for tests and diagnostics. */
    const SZCoefficientSet<N>& getCoefficients() const noexcept { return coefficients; }
    FilterHistory<N> getHistory (int channel) const noexcept { return history.channel (channel); }

private:
    /** The coefficient set once per lane, for the stereo step. */
    struct LaneCoefficients
    {
        alignas (16) double a[(std::size_t) N + 1][2] {};
        alignas (16) double b[(std::size_t) N + 1][2] {};
    };

    void spreadOverLanes() noexcept
    {
        for (int k = 0; k <= N; ++k)
        {
            laneCoefficients.a[k][0] = laneCoefficients.a[k][1] = coefficients.a[(size_t) k];
            laneCoefficients.b[k][0] = laneCoefficients.b[k][1] = coefficients.b[(size_t) k];
        }
    }

    SZCoefficientSet<N> coefficients;
    LaneCoefficients laneCoefficients;
    StereoFilterHistory<N> history;
};

extern template class StaticSZFilter<2>;
extern template class StaticSZFilter<3>;
extern template class StaticSZFilter<4>;

/** Static filters by order: 2 (the stages after the diode clipper's fixed stage and the output
    stage), 3 (right after the diode clipper), 4 (the input stage). */
using SZBase2s = StaticSZFilter<2>;
using SZBase3s = StaticSZFilter<3>;
using SZBase4s = StaticSZFilter<4>;
