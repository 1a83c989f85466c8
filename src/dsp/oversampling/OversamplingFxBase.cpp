/*
 * Construction leaves the processor at index 0 with the filters off. update then caps the stored
 * index by sample rate and switches the filters on with fresh coefficients only for a nonzero
 * index.
 */
#include "oversampling/OversamplingFxBase.h"

OversamplingFxBase::OversamplingFxBase()
{
    OversamplingFxBase::clear();
    OversamplingFxBase::resetCoefficients();
}

void OversamplingFxBase::resetCoefficients()
{
    oversamplingIndex = 0;
    filters.setActive (false);
    filters.bank.clearCoefficients();
}

void OversamplingFxBase::update()
{
    oversamplingIndex = OversamplingFilterTable::clampIndexForRate (oversamplingIndex, getSampleRate());

    // Coefficients stay loaded here; the switch alone bypasses them.
    if (oversamplingIndex == 0)
    {
        filters.setActive (false);
        return;
    }

    filters.setActive (true);
    filters.bank.loadCoefficients (oversamplingIndex);
}
