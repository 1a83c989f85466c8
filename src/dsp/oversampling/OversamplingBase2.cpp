#include "oversampling/OversamplingBase2.h"

OversamplingBase2::OversamplingBase2()
{
    filters.bank.clearCoefficients();
    clearOversamplingFilters();
    resetOversamplingCoefficients();
}

void OversamplingBase2::updateRate()
{
    const auto fs = getHostSampleRate();
    const auto requested = getRequestedIndex();
    const auto clamped = OversamplingFilterTable::clampIndexForRate (requested, fs);

    if (clamped != requested)
        requestedIndex.store (clamped, std::memory_order_relaxed);

    const auto factor = (float) OversamplingFilterTable::rateFactorOfIndex (clamped);
    workingSampleRate.store (factor * fs, std::memory_order_relaxed);
}

void OversamplingBase2::applyOversampling()
{
    const auto index = getRequestedIndex();

    filters.bank.loadCoefficients (index);
    appliedIndex.store (index, std::memory_order_relaxed);
    filters.setActive (index != 0);
    clear();
}
