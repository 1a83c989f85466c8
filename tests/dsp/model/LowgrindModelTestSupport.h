#pragma once

#include "model/DrovakLateLowgrind.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace modeltest
{
constexpr double pi = 3.14159265358979323846;

/** The processor's order: rate and block size, then a full push (reset, nine values, initialise). */
inline void prepare (DrovakLateLowgrind& model, float sampleRate, int blockSize, const std::vector<float>& values)
{
    model.setSampleRate (sampleRate);
    model.setBlockSize (blockSize, true);
    model.reset();

    for (int i = 0; i < DrovakLateLowgrind::parameterCount; ++i)
        model.setParameter (i, values[(size_t) i]);

    model.initialise();
}

/** The model's own defaults, with single values replaced. */
inline std::vector<float> defaults()
{
    return { 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f };
}

inline std::vector<float> withValue (std::vector<float> values, int index, float value)
{
    values[(size_t) index] = value;
    return values;
}

/** One parameter change as the processor makes it. */
inline void change (DrovakLateLowgrind& model, int index, float value)
{
    model.setParameter (index, value);
    model.applyParameter (index);
}

/** A short block of silence: the model applies the requests raised since the last block. */
inline void processSilence (DrovakLateLowgrind& model, int numFrames = 16)
{
    std::vector<float> left ((size_t) numFrames), right ((size_t) numFrames);
    model.processStereo (left.data(), right.data(), numFrames);
}

/** A stereo test signal: two sines of different frequency (so the channels differ). */
struct StereoSignal
{
    std::vector<float> left, right;

    StereoSignal (int numSamples, double frequency, float amplitude, float sampleRate)
        : left ((size_t) numSamples), right ((size_t) numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) i / (double) sampleRate;
            left[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * frequency * t);
            right[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * frequency * 1.5 * t + 0.3);
        }
    }
};

/** Runs a whole signal through the model in blocks, in place on copies; returns both channels. */
inline StereoSignal run (DrovakLateLowgrind& model, StereoSignal signal, int blockSize, int offset = 0, int count = -1)
{
    const int total = count < 0 ? (int) signal.left.size() - offset : count;

    for (int start = offset; start < offset + total; start += blockSize)
    {
        const int n = std::min (blockSize, offset + total - start);
        model.processStereo (signal.left.data() + start, signal.right.data() + start, n);
    }

    return signal;
}

/** Largest sample-to-sample step over [begin, end). */
inline float largestStep (const std::vector<float>& x, size_t begin, size_t end)
{
    float largest = 0.0f;

    for (size_t i = std::max<size_t> (begin, 1); i < end; ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));

    return largest;
}

inline bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}
} // namespace modeltest
