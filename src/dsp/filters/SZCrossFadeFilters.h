#pragma once

#include "filters/SZBase.h"

#include <cstdint>

/** An s-to-z filter that changes coefficients by running two filters side by side: an old one that
    keeps its coefficients and history, and a new one that starts from an empty history with the new
    coefficients. A change is restartTransition() followed by setSCoefficients(den, num): the output
    then fades linearly from the old filter to the new one over fadeLength samples (64, 128, 256 or
    512 by rate band); once the fade is over, the old filter becomes a copy of the new one after every
    sample. setSCoefficients alone switches without a fade (the new filter restarts from silence).

    What reaches the output is the new filter's sum after the first half of the denormal guard
    (sum - 1e-20), so a running filter outputs -1e-20 in silence while its history holds exact zeros.

    All calls belong to one thread at a time (the processing thread, or the lifecycle with processing
    stopped); there is no cross-thread hand-over in this family.
*/
template <int N>
class CrossFadingSZFilter : public SZBase
{
public:
    static constexpr int order = N;

    CrossFadingSZFilter()
    {
        fadeLength = 128;
        fadeLengthReal = 128.0;
        CrossFadingSZFilter::clear();
        CrossFadingSZFilter::resetCoefficients();
    }

    /** Stores the rate and sets the fade length by band: 64, 128, 256, 512. */
    void setSampleRate (float newRate) override
    {
        SZBase::setSampleRate (newRate);
        fadeLength = lengthForRate (fadeLengths, newRate);
        fadeLengthReal = (double) fadeLength;
    }

    /** Held outputs and all four histories become 0; flags and the fade counter stay. */
    void clear() override
    {
        for (auto& h : histories)
            h = {};

        heldOutput[0] = 0.0;
        heldOutput[1] = 0.0;
    }

    void resetCoefficients() override
    {
        firstUpdate = true;
        fadeCounter = 0;
        newSetValid = false;
        oldSet = SZCoefficientSet<N>::unitSet();
        newSet = SZCoefficientSet<N>::unitSet();
    }

    /** Restarts the fade and holds the new filter at its last output until the next set. */
    void restartTransition() override
    {
        fadeCounter = 0;
        newSetValid = false;
    }

    /** The new filter takes the set and restarts from an empty history; the fade counter runs on. */
    void setSCoefficients (const double* den, const double* num) override
    {
        transform<N> (den, num, newSet);

        if (firstUpdate)
        {
            copyRampedPart (newSet, oldSet);
            firstUpdate = false;
        }

        histories[newLeft] = {};
        histories[newRight] = {};
        newSetValid = true;
    }

    void processMono (double* sample) override
    {
        const double x = *sample;
        const double u = runNewFilter (histories[newLeft], heldOutput[0], x);

        if (fadeCounter >= fadeLength)
        {
            *sample = settle (histories[newLeft], histories[oldLeft], u);
            return;
        }

        const double t = fadeCounter / fadeLengthReal;
        ++fadeCounter;
        *sample = fade (histories[oldLeft], x, u, t);
    }

    /** One fade step for the pair. */
    void processStereo (double* left, double* right) override
    {
        const double xl = *left;
        const double xr = *right;
        const double ul = runNewFilter (histories[newLeft], heldOutput[0], xl);
        const double ur = runNewFilter (histories[newRight], heldOutput[1], xr);

        if (fadeCounter >= fadeLength)
        {
            *left = settle (histories[newLeft], histories[oldLeft], ul);
            *right = settle (histories[newRight], histories[oldRight], ur);
            return;
        }

        const double t = fadeCounter / fadeLengthReal;
        ++fadeCounter;
        *left = fade (histories[oldLeft], xl, ul, t);
        *right = fade (histories[oldRight], xr, ur, t);
    }

    // Read-only views for tests and diagnostics.
    const SZCoefficientSet<N>& getNewSet() const noexcept { return newSet; }
    const SZCoefficientSet<N>& getOldSet() const noexcept { return oldSet; }
    const FilterHistory<N>& getNewHistory (int channel) const noexcept { return histories[channel != 0 ? newRight : newLeft]; }
    const FilterHistory<N>& getOldHistory (int channel) const noexcept { return histories[channel != 0 ? oldRight : oldLeft]; }
    bool isNewSetValid() const noexcept { return newSetValid; }
    int getFadeCounter() const noexcept { return fadeCounter; }
    int getFadeLength() const noexcept { return fadeLength; }

private:
    enum HistoryIndex { newLeft = 0, oldLeft = 1, newRight = 2, oldRight = 3 };

    static void copyRampedPart (const SZCoefficientSet<N>& from, SZCoefficientSet<N>& to) noexcept
    {
        forEachRampedCoefficient<N> ([] (const double& f, double& t) { t = f; }, from, to);
    }

    /** The new filter's output after the first half of the guard, or its held output. */
    double runNewFilter (FilterHistory<N>& h, double& held, double x) noexcept
    {
        if (! newSetValid)
        {
            h = {};
            return held;
        }

        const double u = SZStep<N>::directFormISum (newSet.a.data() + 1, newSet.b.data(), h, x) - 1.0e-20;
        const double y = u + 1.0e-20;
        held = y;
        SZStep<N>::shift (h, x, y);
        return u;
    }

    /** Settled: the old filter becomes a copy of the new one. */
    double settle (const FilterHistory<N>& newHistory, FilterHistory<N>& oldHistory, double u) noexcept
    {
        copyRampedPart (newSet, oldSet);
        oldHistory = newHistory;
        return u;
    }

    double fade (FilterHistory<N>& oldHistory, double x, double u, double t) noexcept
    {
        const double v = SZStep<N>::directFormISum (oldSet.a.data() + 1, oldSet.b.data(), oldHistory, x) - 1.0e-20;
        SZStep<N>::shift (oldHistory, x, v + 1.0e-20);
        return ((1.0 - t) * v) + (t * u);
    }

    static constexpr int fadeLengths[4] = { 64, 128, 256, 512 };

    SZCoefficientSet<N> newSet;
    SZCoefficientSet<N> oldSet;                 // a0 stays 1 from resetCoefficients
    FilterHistory<N> histories[4];              // left new, left old, right new, right old
    bool newSetValid = false;
    double heldOutput[2] = { 0.0, 0.0 };        // the new filter's last output, left then right
    int16_t fadeCounter = 0;
    bool firstUpdate = true;
    int32_t fadeLength = 128;
    double fadeLengthReal = 128.0;
};

extern template class CrossFadingSZFilter<2>;
extern template class CrossFadingSZFilter<3>;
extern template class CrossFadingSZFilter<4>;

using SZBase2 = CrossFadingSZFilter<2>;
using SZBase3 = CrossFadingSZFilter<3>;
using SZBase4 = CrossFadingSZFilter<4>;
