/*
 * Holds an oversampling index and one filter bank: resetCoefficients returns to index 0 with
 * filters off, and update caps the index by rate and loads that design.
 */
#include "OversamplingFxBase.h"

OversamplingFxBase::OversamplingFxBase()
{
    OversamplingFxBase::clear();
    OversamplingFxBase::resetCoefficients();
}

void OversamplingFxBase::resetCoefficients()
{
    oversamplingIndex = 0;
    filtersActive = false;
    filters.clearCoefficients();
}

void OversamplingFxBase::update()
{
    // Example: at 100000 Hz an index of 3 becomes 2.
    oversamplingIndex = OversamplingFilterTable::clampIndexForRate (oversamplingIndex, getSampleRate());

    if (oversamplingIndex == 0)
    {
        filtersActive = false;
        return;
    }

    filtersActive = true;
    filters.loadCoefficients (oversamplingIndex);
}
