#pragma once

#include "oversampling/OversamplingFilterTable.h"

/** A stand-alone oversampler with the same filters as OversamplingBase2 that also fades its output
    around a factor change: `updateRate` with a new index starts a fade-out at the factor still
    loaded; once the output is silent the owner calls `applyOversampling`, which loads the new factor
    and fades back in. The fade is applied per down-sampling call, after the filter and also while the
    filters are inactive; each fade lasts 16384 host samples when the down-sampling filter runs once
    per sub-sample. Single-threaded: the owner drives everything from one thread. */
class OversamplingBase
{
public:
    enum FadePhase
    {
        fadingOut = 0,
        silent = 1,
        fadingIn = 2,
        idle = 3
    };

    OversamplingBase();
    virtual ~OversamplingBase() = default;

    virtual void reset()
    {
        clear();
        resetCoefficients();
    }

    /** Zeroes the filter memories. */
    virtual void clear() { filters.bank.clearMemories(); }

    /** Fade gain 1, steps and lengths 0. */
    virtual void resetCoefficients();

    virtual void setOversamplingIndex (int index) { requestedIndex = index; }

    /** Clamps the request by host rate, sets the working rate, and starts a fade-out when the index
        differs from the one the last call saw. */
    virtual void updateRate();

    /** Loads the requested factor's coefficients, clears the memories and starts the fade-in from
        the gain reached. */
    virtual void applyOversampling();

    void setHostSampleRate (float newRate) { hostSampleRate = newRate; }

    void upsampleFilterMono (double* x) { filters.upsampleMono (x); }
    void upsampleFilterStereo (double* left, double* right) { filters.upsampleStereo (left, right); }

    void downsampleFilterMono (double* x)
    {
        filters.downsampleMono (x);
        *x *= advanceFade();
    }

    void downsampleFilterStereo (double* left, double* right)
    {
        filters.downsampleStereo (left, right);
        const auto gain = advanceFade();
        *left *= gain;
        *right *= gain;
    }

    /** Fade length in down-sampling calls for an index: 16384 times the factor (16384 for an index
        outside 0..3). */
    static int fadeLengthOfIndex (int index);

    int getRequestedIndex() const { return requestedIndex; }
    int getAppliedIndex() const { return appliedIndex; }
    bool areFiltersActive() const { return filters.isActive(); }
    float getWorkingSampleRate() const { return workingSampleRate; }
    int getFadePhase() const { return fadePhase; }
    double getFadeGain() const { return fadeGain; }
    int getFadeInLength() const { return fadeInLength; }
    int getFadeOutLength() const { return fadeOutLength; }
    const OversamplingFilterBank& getFilterBank() const { return filters.bank; }

private:
    /** Returns the gain for this call and steps the fade. */
    double advanceFade()
    {
        switch (fadePhase)
        {
            case fadingOut:
            {
                const auto gain = fadeGain;
                fadeGain -= fadeOutStep;

                if (fadeGain <= 0.0)
                {
                    fadePhase = silent;
                    fadeGain = 0.0;
                }

                return gain;
            }

            case silent:
                return 0.0;

            case fadingIn:
            {
                const auto gain = fadeGain;
                fadeGain += fadeInStep;

                if (fadeGain >= 1.0)
                {
                    fadePhase = idle;
                    fadeGain = 1.0;
                }

                return gain;
            }

            default:
                return 1.0;
        }
    }

    int requestedIndex = 0;
    int appliedIndex = 0;
    int lastIndex = 0;
    int fadePhase = idle;
    float hostSampleRate = 44100.0f;
    float workingSampleRate = 44100.0f;
    SwitchedOversamplingFilters<bool> filters;
    double fadeGain = 1.0;
    double fadeInStep = 0.0;
    double fadeOutStep = 0.0;
    int fadeInLength = 0;
    int fadeOutLength = 0;
};
