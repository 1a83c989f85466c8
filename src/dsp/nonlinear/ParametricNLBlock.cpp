/*
 * Sets up the soft clipper and its two one-poles, and runs the curve over float blocks or as a
 * smoothed envelope.
 */
#include "nonlinear/ParametricNLBlock.h"

#include <cmath>

ParametricNLBlock::ParametricNLBlock()
{
    sampleRate = 44100.0f;
}

void ParametricNLBlock::setSampleRate (float newRate)
{
    sampleRate = newRate;
    envelopeSmoother.setSampleRate (newRate);
    secondSmoother.setSampleRate (newRate);
}

void ParametricNLBlock::clear()
{
    envelopeSmoother.clear();
    shaper.clear();
    secondSmoother.clear();
}

void ParametricNLBlock::resetCoefficients()
{
    envelopeSmoother.resetCoefficients();
    shaper.resetCoefficients();
    secondSmoother.resetCoefficients();
}

void ParametricNLBlock::update()
{
    // Each one-pole reads its cut-off inside its own update, so the setter comes first; at 44.1
    // kHz, 5 Hz gives a ≈ -0.99929 and b ≈ 0.00071.
    envelopeSmoother.setCutoff (5.0f);
    envelopeSmoother.update();
    secondSmoother.setCutoff (10.0f);
    secondSmoother.update();
    shaper.update();
}

void ParametricNLBlock::processMono (float* samples, int numSamples)
{
    // shape already rounds to float, so the cast back to float loses nothing.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = static_cast<float> (shape (samples[i]));
}

void ParametricNLBlock::processStereo (float* left, float* right, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = static_cast<float> (shape (left[i]));
        right[i] = static_cast<float> (shape (right[i]));
    }
}

void ParametricNLBlock::processEnvelopeMono (double* sample)
{
    *sample = std::abs (*sample) * envelopeGain;
    envelopeSmoother.processMono (sample);
}

void ParametricNLBlock::processEnvelopeStereo (double* left, double* right)
{
    *left = std::abs (*left) * envelopeGain;
    *right = std::abs (*right) * envelopeGain;
    envelopeSmoother.processStereo (left, right);
}
