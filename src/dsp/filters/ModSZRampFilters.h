#pragma once

#include "filters/SZBase.h"
#include "filters/SZHandOver.h"

#include <cstdint>

/** A modulated s-to-z filter whose ramp adds a fixed step to every coefficient per sample.

    setSCoefficients leaves a pending target; beginRamp (once per block) computes the steps from the
    coefficients in use toward it, and the ramp runs rampLength samples (2048, 4096, 8192 or 16384 by
    rate band; 2048 until setSampleRate is called). A setSCoefficients during a ramp does not stop it:
    the ramp goes on with its steps, and at its end the coefficients take the newest target exactly.
    Outputs are rounded to single precision.

    Threads as in BlockRampedSZFilter: writers serialised off the processing thread, the target
    crossing through a sequence lock behind a pending flag, and only the processing thread touching
    the coefficients in use and the ramp. Should the newest target be in the middle of a write at the
    ramp's end, the ramp ends on the target it was started toward (a complete set either way).
*/
template <int N>
class SampleRampedSZFilter : public ModulatedSZFilter<N>
{
    using Base = ModulatedSZFilter<N>;

public:
    using typename Base::RampedCoefficients;

    SampleRampedSZFilter()
    {
        SampleRampedSZFilter::resetCoefficients();
        SampleRampedSZFilter::clear();
    }

    /** Stores the rate and sets the ramp length by band: 2048, 4096, 8192, 16384. */
    void setSampleRate (float newRate) override { this->setRampLengthForRate (rampLengths, newRate); }

    void clear() override
    {
        history[0] = {};
        history[1] = {};
    }

    void resetCoefficients() override { this->resetRampState(); }

    /** Processing thread, once per block: restarts the ramp from the coefficients in use toward the
        newest pending target; nothing when none is pending. */
    void beginRamp() noexcept { (void) this->startRampToPendingTarget(); }

    void processMono (double* sample) override
    {
        advanceRamp();
        *sample = (double) (float) filter (history[0], *sample);
    }

    /** Advances the ramp once for the pair. */
    void processStereo (double* left, double* right) override
    {
        advanceRamp();
        *left = (double) (float) filter (history[0], *left);
        *right = (double) (float) filter (history[1], *right);
    }

    // Read-only views for tests and diagnostics (more in ModulatedSZFilter).
    const FilterHistory<N>& getHistory (int channel) const noexcept { return history[channel != 0 ? 1 : 0]; }

private:
    using Base::current;
    using Base::handOver;
    using Base::rampCounter;
    using Base::rampEnd;
    using Base::rampLength;
    using Base::rampStep;

    void advanceRamp() noexcept
    {
        handOver.takeInitialSet (current);

        if (rampCounter < rampLength)
        {
            ++rampCounter;

            for (size_t i = 0; i < current.size(); ++i)
                current[i] += rampStep[i];

            if (rampCounter == rampLength)
                if (! handOver.readNewestTarget (current))
                    current = rampEnd;
        }
    }

    double filter (FilterHistory<N>& h, double x) noexcept
    {
        return SZStep<N>::directFormI (current.data(), current.data() + N, h, x);
    }

    static constexpr int rampLengths[4] = { 2048, 4096, 8192, 16384 };

    FilterHistory<N> history[2];
};

extern template class SampleRampedSZFilter<3>;
extern template class SampleRampedSZFilter<5>;

using ModSZBase3x = SampleRampedSZFilter<3>;
using ModSZBase5x = SampleRampedSZFilter<5>;
