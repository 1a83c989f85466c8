#pragma once

#include "filters/SZBase.h"

#include <cstdint>

/** An s-to-z filter that moves every coefficient linearly from the values in use to the newly
    computed ones by adding a fixed step per sample, over rampLength samples (1024, 2048, 4096 or
    8192 by rate band). Each setSCoefficients starts such a ramp at once, from wherever the
    coefficients stand; the first one after a reset applies its set at once. There is no final copy
    of the target: a ramp ends wherever rampLength additions bring the coefficients.

    All calls belong to one thread at a time (the processing thread, or the lifecycle with processing
    stopped); there is no cross-thread hand-over in this family.
*/
template <int N>
class CoefficientRampingSZFilter : public SZBase
{
public:
    static constexpr int order = N;

    CoefficientRampingSZFilter()
    {
        rampLength = 2048;
        rampLengthReal = 2048.0;
        CoefficientRampingSZFilter::clear();
        CoefficientRampingSZFilter::resetCoefficients();
    }

    /** Stores the rate and sets the ramp length by band: 1024, 2048, 4096, 8192. */
    void setSampleRate (float newRate) override
    {
        SZBase::setSampleRate (newRate);
        rampLength = lengthForRate (rampLengths, newRate);
        rampLengthReal = (double) rampLength;
    }

    void clear() override
    {
        history[0] = {};
        history[1] = {};
    }

    void resetCoefficients() override
    {
        firstUpdate = true;
        rampCounter = 0;
        target = SZCoefficientSet<N>::unitSet();
        current = SZCoefficientSet<N>::unitSet();
        rampStep = SZCoefficientSet<N>::unitSet();
    }

    void restartTransition() override {}

    void setSCoefficients (const double* den, const double* num) override
    {
        transform<N> (den, num, target);

        if (firstUpdate)
        {
            forEachRamped ([] (const double& t, double& c, double&) { c = t; });
            firstUpdate = false;
        }

        const double r = 1.0 / rampLengthReal;
        forEachRamped ([r] (const double& t, double& c, double& step) { step = (t - c) * r; });
        rampCounter = 0;
    }

    void processMono (double* sample) override
    {
        advanceRamp();
        *sample = SZStep<N>::directFormI (current.a.data() + 1, current.b.data(), history[0], *sample);
    }

    /** Advances the ramp once for the pair. */
    void processStereo (double* left, double* right) override
    {
        advanceRamp();
        *left = SZStep<N>::directFormI (current.a.data() + 1, current.b.data(), history[0], *left);
        *right = SZStep<N>::directFormI (current.a.data() + 1, current.b.data(), history[1], *right);
    }

    // Read-only views for tests and diagnostics.
    const SZCoefficientSet<N>& getCurrentCoefficients() const noexcept { return current; }
    const SZCoefficientSet<N>& getTargetCoefficients() const noexcept { return target; }
    const SZCoefficientSet<N>& getRampStep() const noexcept { return rampStep; }
    int getRampCounter() const noexcept { return rampCounter; }
    int getRampLength() const noexcept { return rampLength; }
    const FilterHistory<N>& getHistory (int channel) const noexcept { return history[channel != 0 ? 1 : 0]; }

private:
    /** Calls fn (target, current, step) for a1 .. aN, then b0 .. bN. */
    template <typename Fn>
    void forEachRamped (Fn&& fn) noexcept
    {
        forEachRampedCoefficient<N> (fn, target, current, rampStep);
    }

    void advanceRamp() noexcept
    {
        if (rampCounter < rampLength)
        {
            forEachRampedCoefficient<N> ([] (double& c, const double& step) { c += step; }, current, rampStep);
            ++rampCounter;
        }
    }

    static constexpr int rampLengths[4] = { 1024, 2048, 4096, 8192 };

    SZCoefficientSet<N> target;
    SZCoefficientSet<N> current;     // only a1 .. aN, b0 .. bN take part in processing
    SZCoefficientSet<N> rampStep;
    FilterHistory<N> history[2];
    int16_t rampCounter = 0;
    bool firstUpdate = true;
    int32_t rampLength = 2048;
    double rampLengthReal = 2048.0;
};

extern template class CoefficientRampingSZFilter<2>;
extern template class CoefficientRampingSZFilter<3>;
extern template class CoefficientRampingSZFilter<4>;

using SZBase2x = CoefficientRampingSZFilter<2>;
using SZBase3x = CoefficientRampingSZFilter<3>;
using SZBase4x = CoefficientRampingSZFilter<4>;
