/*
 * Drives the fading oversampler's rate changes: a new request starts a fade-out, and applying it
 * swaps the filters and starts the fade-in.
 */
#include "oversampling/OversamplingBase.h"

OversamplingBase::OversamplingBase()
{
    filters.bank.clearCoefficients();
    OversamplingBase::clear();
    OversamplingBase::resetCoefficients();
}

void OversamplingBase::resetCoefficients()
{
    fadeGain = 1.0;
    fadeInStep = 0.0;
    fadeOutStep = 0.0;
    fadeInLength = 0;
    fadeOutLength = 0;
}

int OversamplingBase::fadeLengthOfIndex (int index)
{
    return 16384 * OversamplingFilterTable::rateFactorOfIndex (index);
}

void OversamplingBase::updateRate()
{
    requestedIndex = OversamplingFilterTable::clampIndexForRate (requestedIndex, hostSampleRate);
    workingSampleRate = (float) OversamplingFilterTable::rateFactorOfIndex (requestedIndex) * hostSampleRate;

    // Comparing with lastIndex lets repeated updateRate calls with one request start a single
    // fade.
    if (requestedIndex != lastIndex)
    {
        lastIndex = requestedIndex;
        fadePhase = fadingOut;
        // The fade-out uses the factor still loaded, the fade-in the new one; a length of 16384
        // lowers the gain by 1/16384 per call.
        fadeOutLength = fadeLengthOfIndex (appliedIndex);
        fadeOutStep = 1.0 / fadeOutLength;
        fadeInLength = fadeLengthOfIndex (requestedIndex);
        fadeInStep = 1.0 / fadeInLength;
    }
}

void OversamplingBase::applyOversampling()
{
    filters.bank.loadCoefficients (requestedIndex);
    appliedIndex = requestedIndex;
    filters.setActive (requestedIndex != 0);
    clear();
    fadePhase = fadingIn;
}
