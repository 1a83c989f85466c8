/*
 * Aligns the dry signal with the circuit by pushing each sample through the filter bank's up- and
 * down-sampling filters at the applied factor. The constructor zeroes memories and coefficients.
 * Coefficients are loaded only by updateFilters or updateFiltersForIndex. Until then processing
 * runs on zeroed coefficients, or returns early when the factor is 1 or less.
 */
#include "model/OversamplingAlignment.h"

OversamplingAlignment::OversamplingAlignment()
{
    OversamplingAlignment::clear();
    OversamplingAlignment::resetCoefficients();
}

void OversamplingAlignment::updateFilters()
{
    updateFiltersForIndex (getRequestedIndex());
}

void OversamplingAlignment::updateFiltersForIndex (int index)
{
    // The clamped index is what gets stored, so processing reads the factor the host rate allows
    // rather than the raw request.
    const auto clamped = OversamplingFilterTable::clampIndexForRate (index, getSampleRate());
    appliedIndex.store (clamped, std::memory_order_relaxed);
    filters.loadCoefficients (clamped);
}

void OversamplingAlignment::processMono (float* samples, int numSamples)
{
    const auto factor = OversamplingFilterTable::subSamplesOfIndex (getAppliedIndex());

    if (factor <= 1 || samples == nullptr)
        return;

    double sub[OversamplingFilterTable::maxFactor];

    for (int i = 0; i < numSamples; ++i)
    {
        // Zero-stuffing: one real sample followed by factor - 1 zeros. Scaling by factor makes up
        // for the level spread over the zeros; e.g. factor 2 turns 0.5 into 2 * 0.5 = 1.0,
        // followed by 0.0.
        sub[0] = (double) factor * (double) samples[i];

        for (int k = 1; k < factor; ++k)
            sub[k] = 0.0;

        for (int k = 0; k < factor; ++k)
            filters.upsampleMono (&sub[k]);

        for (int k = 0; k < factor; ++k)
            filters.downsampleMono (&sub[k]);

        // Only the first sub-sample is kept after the down-sampling filter, which is the
        // decimation back to the host rate.
        samples[i] = (float) sub[0];
    }
}

void OversamplingAlignment::processStereo (float* left, float* right, int numSamples)
{
    const auto factor = OversamplingFilterTable::subSamplesOfIndex (getAppliedIndex());

    if (factor <= 1 || left == nullptr || right == nullptr)
        return;

    double subLeft[OversamplingFilterTable::maxFactor];
    double subRight[OversamplingFilterTable::maxFactor];

    for (int i = 0; i < numSamples; ++i)
    {
        subLeft[0] = (double) factor * (double) left[i];
        subRight[0] = (double) factor * (double) right[i];

        for (int k = 1; k < factor; ++k)
        {
            subLeft[k] = 0.0;
            subRight[k] = 0.0;
        }

        for (int k = 0; k < factor; ++k)
            filters.upsampleStereo (&subLeft[k], &subRight[k]);

        for (int k = 0; k < factor; ++k)
            filters.downsampleStereo (&subLeft[k], &subRight[k]);

        left[i] = (float) subLeft[0];
        right[i] = (float) subRight[0];
    }
}
