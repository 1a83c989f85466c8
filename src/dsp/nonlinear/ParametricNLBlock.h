#pragma once

#include "nonlinear/OnePole.h"
#include "nonlinear/ParametricShaper.h"
#include "base/StereoLanes.h"

/** A memoryless soft clipper: x -> float(outputGain * f(inputGain * x)), f the shaper's curve.

    The amp-stage chain calls `processSampleMono` / `processSampleStereo` once per oversampled
    sub-sample. Before that, on the thread that recomputes the circuit and never while samples
    are processed: `setSampleRate`, `clear`, `resetCoefficients`, the setters, then `update`
    (which builds the shaper's table the first time and leaves it untouched while the curve's
    parameters stay the same). A block whose `update` never ran outputs 0.

    Two one-pole filters (5 Hz and 10 Hz after `update`) belong to the block; only the envelope
    operations run the first one, nothing runs the second. `clear` only affects their states. */
class ParametricNLBlock : public FxModuleBase
{
public:
    ParametricNLBlock();

    /** Stores the rate and passes it on to both one-poles (the curve does not depend on it). */
    void setSampleRate (float newRate) override;

    void clear() override;
    void resetCoefficients() override;

    /** Sets the one-pole cut-offs (5 Hz, 10 Hz) and updates them, then updates the shaper. */
    void update() override;

    void setPositiveThreshold (double threshold) { shaper.setPositiveThreshold (threshold); }
    void setNegativeThreshold (double threshold) { shaper.setNegativeThreshold (threshold); }
    void setPositiveKnee (double knee) { shaper.setPositiveKnee (knee); }
    void setNegativeKnee (double knee) { shaper.setNegativeKnee (knee); }
    void setOutputGain (double gain) { outputGain = gain; }
    void setInputGain (double gain) { inputGain = gain; }
    void setEnvelopeGain (double gain) { envelopeGain = gain; }

    /** One sample in place; the result is reduced to single precision and widened back. */
    void processSampleMono (double* sample) const noexcept { *sample = shape (*sample); }

    /** One sample per channel in place; the channels share the curve, there is no state. */
    void processSampleStereo (double* left, double* right) const noexcept
    {
        const __m128d y = processSampleLanes (_mm_set_pd (*right, *left));
        _mm_storel_pd (left, y);
        _mm_storeh_pd (right, y);
    }

    /** processSampleStereo on both channels at once: lane 0 left, lane 1 right. */
    __m128d processSampleLanes (__m128d x) const noexcept
    {
        const __m128d v = shaper.lookupLanes (_mm_mul_pd (_mm_set1_pd (inputGain), x));
        return roundLanesToFloat (_mm_mul_pd (v, _mm_set1_pd (outputGain)));
    }

    /** The per-sample path on a float block; a count of 0 or less does nothing. */
    void processMono (float* samples, int numSamples) override;
    void processStereo (float* left, float* right, int numSamples) override;

    /** Rectified, scaled (envelope gain) and smoothed by the first one-pole, in place. */
    void processEnvelopeMono (double* sample);
    void processEnvelopeStereo (double* left, double* right);

    // Read-only state for tests and diagnostics.
    double getInputGain() const { return inputGain; }
    double getOutputGain() const { return outputGain; }
    double getEnvelopeGain() const { return envelopeGain; }
    const ParametricShaper& getShaper() const { return shaper; }
    const OnePole& getEnvelopeSmoother() const { return envelopeSmoother; }
    const OnePole& getSecondSmoother() const { return secondSmoother; }

private:
    double shape (double x) const noexcept
    {
        double v = inputGain * x;
        shaper.lookup (v);
        return static_cast<double> (static_cast<float> (v * outputGain));
    }

    // Declared in construction order: first one-pole, shaper, second one-pole.
    OnePole envelopeSmoother;
    ParametricShaper shaper;
    OnePole secondSmoother;
    double envelopeGain = 0.1;
    double inputGain = 0.225;
    double outputGain = 1.0;
};
