/*
 * Drives LinearGainRamp for two volume smoothers. SmoothVolumeFx scales float blocks and starts a
 * ramp itself whenever the atomic target changed between blocks. SmoothVolume scales one double
 * sample at a time and ramps only when its owner calls update. Both take their ramp length from
 * the sample-rate band.
 */
#include "model/SmoothVolumeFx.h"
#include "filters/SZBase.h"

#include <cmath>

int smoothVolumeRampLength (float sampleRate)
{
    // The same rate bands as the filters' transitions.
    static constexpr int lengths[4] = { 1024, 2048, 4096, 8192 };
    // The band index picks one of the four lengths, so it must lie in 0..3.
    return lengths[SZBase::getSampleRateBand (sampleRate)];
}

//==============================================================================
void SmoothVolumeFx::setSampleRate (float newRate)
{
    FxModuleBase::setSampleRate (newRate);
    // rampTarget is passed so that a running ramp cut short by a shorter length ends on the gain
    // it was heading for.
    ramp.setLength (smoothVolumeRampLength (sampleRate), rampTarget);
}

void SmoothVolumeFx::resetCoefficients()
{
    ramp.reset();
    // lastTargetGain is left untouched, so beginBlock still compares against the last target it
    // picked up.
    rampTarget = targetGain.load (std::memory_order_relaxed);
}

void SmoothVolumeFx::setGain (float newGain)
{
    if (std::isfinite (newGain))
        targetGain.store (newGain, std::memory_order_relaxed);
}

void SmoothVolumeFx::snapToTarget()
{
    const auto target = targetGain.load (std::memory_order_relaxed);
    // Recording the target as already seen stops the next beginBlock from starting a ramp toward
    // it again.
    lastTargetGain = target;
    rampTarget = target;
    ramp.snap (target);
}

void SmoothVolumeFx::startRamp (float target)
{
    ramp.start (target);
    rampTarget = target;
}

void SmoothVolumeFx::beginBlock()
{
    const auto target = targetGain.load (std::memory_order_relaxed);

    // lastTargetGain starts at -1 and the target at 0, so the first block after construction
    // always starts a ramp. That ramp is a jump, since the ramp is still in its first-update
    // state.
    if (! (lastTargetGain == target))
    {
        startRamp (target);
        lastTargetGain = target;
    }
}

void SmoothVolumeFx::processMono (float* samples, int numSamples)
{
    if (samples == nullptr)
        return;

    beginBlock();

    for (int i = 0; i < numSamples; ++i)
        samples[i] *= advance();
}

void SmoothVolumeFx::processStereo (float* left, float* right, int numSamples)
{
    if (left == nullptr || right == nullptr)
        return;

    beginBlock();

    for (int i = 0; i < numSamples; ++i)
    {
        // One gain per sample frame keeps both channels matched.
        const auto gain = advance();
        left[i] *= gain;
        right[i] *= gain;
    }
}

//==============================================================================
void SmoothVolume::setSampleRate (float newRate)
{
    CommonBase::setSampleRate (newRate);
    ramp.setLength (smoothVolumeRampLength (sampleRate), targetGain);
}

void SmoothVolume::reset()
{
    ramp.reset();
}

void SmoothVolume::setGain (float newGain)
{
    if (std::isfinite (newGain))
        targetGain = (double) newGain;
}

void SmoothVolume::update()
{
    // Restarts on every call, even when the target has not moved, giving a fresh full-length ramp
    // from the current gain.
    ramp.start (targetGain);
}

void SmoothVolume::snapToTarget()
{
    ramp.snap (targetGain);
}

void SmoothVolume::processMono (double* sample)
{
    if (sample != nullptr)
        *sample *= advance();
}

void SmoothVolume::processStereo (double* left, double* right)
{
    // advance runs even when both pointers are null, so the ramp keeps counting with the owner's
    // samples.
    const auto gain = advance();

    if (left != nullptr)
        *left *= gain;

    if (right != nullptr)
        *right *= gain;
}
