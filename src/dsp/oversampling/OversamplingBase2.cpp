/*
 * Implements the restart steps: clamping the factor by host rate, setting the working rate and
 * loading the chosen factor's filters.
 */
#include "oversampling/OversamplingBase2.h"

OversamplingBase2::OversamplingBase2()
{
    filters.bank.clearCoefficients();
    clearOversamplingFilters();
    resetOversamplingCoefficients();
}

void OversamplingBase2::updateRate()
{
    const auto requested = getRequestedIndex();
    const auto clamped = updateRateForIndex (requested);

    // The request is written back only when clamping changed it.
    if (clamped != requested)
        requestedIndex.store (clamped, std::memory_order_relaxed);
}

int OversamplingBase2::updateRateForIndex (int index)
{
    // The host rate is read once, so clamp and working rate agree.
    const auto fs = getHostSampleRate();
    const auto clamped = OversamplingFilterTable::clampIndexForRate (index, fs);
    const auto factor = (float) OversamplingFilterTable::rateFactorOfIndex (clamped);
    workingSampleRate.store (factor * fs, std::memory_order_relaxed);
    return clamped;
}

void OversamplingBase2::applyOversampling()
{
    applyOversamplingAtIndex (getRequestedIndex());
}

void OversamplingBase2::applyOversamplingAtIndex (int index)
{
    filters.bank.loadCoefficients (index);
    appliedIndex.store (index, std::memory_order_relaxed);
    filters.setActive (index != 0);
    clear();
}
