/*
 * Two linear gain smoothers that share one ramp-length rule. SmoothVolumeFx works on float blocks
 * and reads a target that setGain stores atomically, starting a ramp at the start of a block when
 * the target has changed. SmoothVolume works per double sample and starts a ramp only when update
 * is called. Both move the gain by (target − current) / rampLength per sample, and the first ramp
 * after a reset jumps straight to its target.
 */
#include "SmoothVolumeFx.h"

#include <cmath>

// Longer ramps at higher rates keep the time similar: 44100 Hz gives 2048 samples (about 46 ms),
// 96000 gives 4096, 192000 gives 8192, and anything below 34050 gives 1024.
int smoothVolumeRampLength (float sampleRate)
{
    if (sampleRate < 34050.0f)
        return 1024;

    if (sampleRate < 68000.0f)
        return 2048;

    if (sampleRate < 136000.0f)
        return 4096;

    return 8192;
}

//==============================================================================
void SmoothVolumeFx::setSampleRate (float newRate)
{
    FxModuleBase::setSampleRate (newRate);
    rampLength = smoothVolumeRampLength (sampleRate);

    // A ramp that is already past the new length would never reach its end.
    if (rampCounter > rampLength)
    {
        rampCounter = (std::int16_t) rampLength;
        currentGain = rampTarget;
        gainStep = 0.0f;
    }
}

void SmoothVolumeFx::resetCoefficients()
{
    // firstUpdate makes the next ramp begin at its target instead of fading up from the zeroed
    // gain.
    firstUpdate = true;
    rampCounter = 0;
    currentGain = 0.0f;
    gainStep = 0.0f;
    rampTarget = targetGain.load (std::memory_order_relaxed);
}

void SmoothVolumeFx::setGain (float newGain)
{
    // Non-finite values are ignored, so NaN or infinity never reaches the ramp and the previous
    // target stays.
    if (std::isfinite (newGain))
        targetGain.store (newGain, std::memory_order_relaxed);
}

void SmoothVolumeFx::snapToTarget()
{
    const auto target = targetGain.load (std::memory_order_relaxed);
    lastTargetGain = target;
    currentGain = target;
    rampTarget = target;
    rampCounter = (std::int16_t) rampLength;
    gainStep = 0.0f;
    firstUpdate = false;
}

void SmoothVolumeFx::startRamp (float target)
{
    if (firstUpdate)
    {
        currentGain = target;
        firstUpdate = false;
    }

    // Example: rampLength 2048, current 0 and target 1 give a step of 1/2048 per sample.
    gainStep = (1.0f / (float) rampLength) * (target - currentGain);
    rampTarget = target;
    rampCounter = 0;
}

void SmoothVolumeFx::beginBlock()
{
    const auto target = targetGain.load (std::memory_order_relaxed);

    // A ramp starts only when the target differs from the one seen at the previous block.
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
        // One gain per frame, so both channels share the ramp and it advances once per frame.
        const auto gain = advance();
        left[i] *= gain;
        right[i] *= gain;
    }
}

//==============================================================================
void SmoothVolume::setSampleRate (float newRate)
{
    CommonBase::setSampleRate (newRate);
    rampLength = smoothVolumeRampLength (sampleRate);
    rampLengthReal = (double) rampLength;

    // Same clamp as in SmoothVolumeFx::setSampleRate: a ramp already past the new length ends at
    // its target.
    if (rampCounter > rampLength)
    {
        rampCounter = (std::int16_t) rampLength;
        currentGain = targetGain;
        gainStep = 0.0;
    }
}

void SmoothVolume::reset()
{
    firstUpdate = true;
    rampCounter = 0;
    currentGain = 0.0;
    gainStep = 0.0;
}

void SmoothVolume::setGain (float newGain)
{
    if (std::isfinite (newGain))
        targetGain = (double) newGain;
}

// setGain only stores the value; this call starts the ramp and has to follow it.
void SmoothVolume::update()
{
    if (firstUpdate)
    {
        currentGain = targetGain;
        firstUpdate = false;
    }

    gainStep = (1.0 / rampLengthReal) * (targetGain - currentGain);
    rampCounter = 0;
}

void SmoothVolume::snapToTarget()
{
    rampCounter = (std::int16_t) rampLength;
    currentGain = targetGain;
    gainStep = 0.0;
    firstUpdate = false;
}

double SmoothVolume::advance()
{
    if (rampCounter < rampLength)
    {
        ++rampCounter;
        currentGain += gainStep;

        // The last step lands exactly on the target, dropping the rounding error that the repeated
        // additions leave.
        if (rampCounter == rampLength)
            currentGain = targetGain;
    }

    return currentGain;
}

void SmoothVolume::processMono (double* sample)
{
    if (sample != nullptr)
        *sample *= advance();
}

void SmoothVolume::processStereo (double* left, double* right)
{
    // The gain advances even when a pointer is null, so the ramp keeps time with the frames;
    // processMono does not advance on a null pointer.
    const auto gain = advance();

    if (left != nullptr)
        *left *= gain;

    if (right != nullptr)
        *right *= gain;
}
