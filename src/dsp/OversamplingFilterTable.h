#pragma once

/** The fixed 14th-order IIR low-pass that every oversampler of the library uses both as its
    interpolation (up-sampling) and its anti-alias (down-sampling) filter, one design per factor,
    and the rules all of them share: the factor of an index and its cap by host rate.

    Index 0 = x1 (no filter), 1 = x2, 2 = x4, 3 = x8. The numerator is symmetric
    (b[14 - k] == b[k]), so only b0..b7 are stored and evaluated in folded form. Each design has unity
    gain at 0 Hz. */
struct OversamplingFilterTable
{
    static constexpr int order = 14;
    static constexpr int numCoefficients = order + 1;
    static constexpr int numFoldedTaps = 8;
    static constexpr int maxIndex = 3;
    static constexpr int maxFactor = 8;

    /** b0..b7 for index 1, 2, 3 (row 0 is x2). */
    static const double numerators[maxIndex][numFoldedTaps];

    /** a1..a14 for index 1, 2, 3 (a0 = 1 is implied). */
    static const double denominators[maxIndex][order];

    /** Fills numCoefficients numerator and denominator values for index 1..3 (b8..b14 mirrored,
        a0 = 1); any other index gives all zeros. */
    static void load (int index, double* numerator, double* denominator);

    /** Sub-samples per host sample: 1, 2, 4, 8 for index 0..3, and 0 for any other index, for which
        the processing calls leave the block untouched. */
    static int subSamplesOfIndex (int index);

    /** The factor between working and host rate: 1, 2, 4, 8 for index 0..3, and 1 for any other
        index (never a shift by a negative or oversized amount). */
    static int rateFactorOfIndex (int index);

    /** The index lowered to what host rate fs allows (compared in single precision): at most 2 for
        68100 <= fs < 136200, at most 1 for 136200 <= fs < 272400, 0 from 272400 up. Other indices,
        including negative ones, come back unchanged. */
    static int clampIndexForRate (int index, float fs);
};

/** Coefficients and the eight filter memories of one up-/down-sampling pair (left up inputs, left
    up outputs, left down inputs, left down outputs, then the same for the right channel), with the
    per-sample filter step. Every oversampler of the library holds one. Each call filters one double
    in place; the stereo calls filter the left value, then the right one. Not thread-safe: the owner
    keeps the audio thread away while coefficients are loaded or memories cleared. */
class OversamplingFilterBank
{
public:
    enum Memory
    {
        leftUpInputs,
        leftUpOutputs,
        leftDownInputs,
        leftDownOutputs,
        rightUpInputs,
        rightUpOutputs,
        rightDownInputs,
        rightDownOutputs,
        numMemories
    };

    void loadCoefficients (int index) { OversamplingFilterTable::load (index, numerator, denominator); }
    void clearCoefficients();
    void clearMemories();

    void upsampleMono (double* x) { *x = step (memory[leftUpInputs], memory[leftUpOutputs], *x); }
    void downsampleMono (double* x) { *x = step (memory[leftDownInputs], memory[leftDownOutputs], *x); }

    void upsampleStereo (double* left, double* right)
    {
        *left = step (memory[leftUpInputs], memory[leftUpOutputs], *left);
        *right = step (memory[rightUpInputs], memory[rightUpOutputs], *right);
    }

    void downsampleStereo (double* left, double* right)
    {
        *left = step (memory[leftDownInputs], memory[leftDownOutputs], *left);
        *right = step (memory[rightDownInputs], memory[rightDownOutputs], *right);
    }

    const double* getNumerator() const { return numerator; }
    const double* getDenominator() const { return denominator; }
    const double* getMemory (Memory which) const { return memory[which]; }

private:
    /** One direct-form-I step. inputs[k] holds x[n-k]; outputs[k] holds y[n-k] for k >= 1
        (outputs[0] is scratch). The summation order is part of the sound at x8, where the poles
        crowd near z = 1 and round-off is amplified: keep it. */
    double step (double* inputs, double* outputs, double x) const
    {
        for (int k = OversamplingFilterTable::order; k > 0; --k)
            inputs[k] = inputs[k - 1];

        inputs[0] = x;

        const double* b = numerator;
        double acc = b[0] * (inputs[0] + inputs[14]);
        acc += b[1] * (inputs[1] + inputs[13]);
        acc += b[2] * (inputs[2] + inputs[12]);
        acc += b[3] * (inputs[3] + inputs[11]);
        acc += b[4] * (inputs[4] + inputs[10]);
        acc += b[5] * (inputs[5] + inputs[9]);
        acc += b[6] * (inputs[6] + inputs[8]);
        acc += b[7] * inputs[7];

        for (int k = 1; k <= OversamplingFilterTable::order; ++k)
            acc -= denominator[k] * outputs[k];

        // Sums too small to survive the addition become exact zeros.
        const double y = (acc + 1e-20) - 1e-20;

        for (int k = OversamplingFilterTable::order; k > 1; --k)
            outputs[k] = outputs[k - 1];

        outputs[1] = y;
        outputs[0] = y;
        return y;
    }

    double numerator[OversamplingFilterTable::numCoefficients] {};
    double denominator[OversamplingFilterTable::numCoefficients] {};
    double memory[numMemories][OversamplingFilterTable::numCoefficients] {};
};
