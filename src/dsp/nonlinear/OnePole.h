#pragma once

#include "base/DspBase.h"

/** A one-pole low-pass filter: y = b * in - a * state, state = y, with a = -exp(-2 pi fc / rate)
    and b = 1 + a (unity gain at DC). Each channel keeps its own state in double precision.

    Set the cut-off with `setCutoff`, then call `update`. A fresh filter has both coefficients at
    0 (output 0) and a cut-off of 0 Hz until one is set.

    The float forms widen the input to double and keep the state in double; the low-pass forms
    store y reduced to float, the high-pass forms subtract float(y) from the float input. */
class OnePole : public ModuleBase
{
public:
    OnePole();

    void clear() override;
    void resetCoefficients() override;
    void update() override;

    void setCutoff (float cutoffHz) { cutoff = cutoffHz; }
    float getCutoff() const { return cutoff; }

    // Low-pass, double precision.
    void processMono (double* sample) override { *sample = step (*sample, stateLeft); }

    void processStereo (double* left, double* right) override
    {
        *left = step (*left, stateLeft);
        *right = step (*right, stateRight);
    }

    void processLowpassMono (double* sample) { *sample = step (*sample, stateLeft); }

    void processLowpassStereo (double* left, double* right)
    {
        *left = step (*left, stateLeft);
        *right = step (*right, stateRight);
    }

    // High-pass, double precision: the input minus its low-passed version.
    void processHighpassMono (double* sample)
    {
        const double in = *sample;
        *sample = in - step (in, stateLeft);
    }

    void processHighpassStereo (double* left, double* right)
    {
        const double inLeft = *left;
        const double inRight = *right;
        *left = inLeft - step (inLeft, stateLeft);
        *right = inRight - step (inRight, stateRight);
    }

    // Low-pass, float samples (two identical names per channel count).
    void processMono (float* sample) { *sample = static_cast<float> (step (*sample, stateLeft)); }

    void processStereo (float* left, float* right)
    {
        *left = static_cast<float> (step (*left, stateLeft));
        *right = static_cast<float> (step (*right, stateRight));
    }

    void processLowpassMono (float* sample) { processMono (sample); }
    void processLowpassStereo (float* left, float* right) { processStereo (left, right); }

    // High-pass, float samples: the subtraction is done in single precision.
    void processHighpassMono (float* sample)
    {
        const float in = *sample;
        *sample = in - static_cast<float> (step (in, stateLeft));
    }

    void processHighpassStereo (float* left, float* right)
    {
        const float inLeft = *left;
        const float inRight = *right;
        *left = inLeft - static_cast<float> (step (inLeft, stateLeft));
        *right = inRight - static_cast<float> (step (inRight, stateRight));
    }

    // Read-only state for tests and diagnostics.
    double getB() const { return b; }
    double getA() const { return a; }

private:
    double step (double in, double& state) const noexcept
    {
        const double y = b * in - a * state;
        state = y;
        return y;
    }

    float cutoff = 0.0f;
    double b = 0.0;
    double a = 0.0;
    double stateLeft = 0.0;
    double stateRight = 0.0;
};
