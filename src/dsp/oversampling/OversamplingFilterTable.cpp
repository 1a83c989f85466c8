/*
 * Expands the three stored 14th-order designs into full coefficient arrays, maps factor indices to
 * sub-sample counts and caps them by host rate, and runs the filter bank's coefficient and memory
 * bookkeeping. loadCoefficients goes through load and then copies each value into both lanes, so
 * the SSE2 step reads the same coefficient for left and right. Mono steps move only lane 0's
 * position, so stereoStep calls alignRightLane before a stereo step to bring the right lane's
 * history to that position. getMemory reads a newest-first window at one lane's position.
 */
#include "oversampling/OversamplingFilterTable.h"

#include <algorithm>

const double OversamplingFilterTable::numerators[maxIndex][numFoldedTaps] = {
    // x2
    { 0.0028462845327064832, 0.010886888726810586, 0.032846026240290281, 0.070053261934242064,
      0.12429612759295457, 0.18209711240133666, 0.22858661889107285, 0.24586174381077103 },
    // x4
    { 0.00021791096865603215, -0.0011303776982491286, 0.0033124945663717481, -0.0064953900373020254,
      0.0096611459939271952, -0.011523528582026734, 0.012106236912391972, -0.012072258839873609 },
    // x8
    { 2.7041144637563127e-05, -0.00026356116955055626, 0.0012305886506587113, -0.003662500729112032,
      0.0078265424365585364, -0.012859889323169725, 0.01699960034655677, -0.018595626479540751 }
};

const double OversamplingFilterTable::denominators[maxIndex][order] = {
    // x2
    { -3.1840752213550263, 8.6376343533595179, -15.368514642542806, 23.268983350791885,
      -27.742059171359163, 28.323735662330289, -23.85694698324243, 17.090210288050631,
      -10.109781367028354, 4.9420729009071591, -1.9159835787199571, 0.56571887005883681,
      -0.11415132552863701, 0.012243248727653609 },
    // x4
    { -9.9636394531332275, 47.827774990255392, -145.98118315416983, 315.60553821166127,
      -510.20088812046038, 634.99928878243054, -617.40183750181461, 470.82046995089826,
      -280.05116225465792, 127.84371802259118, -43.421073740106515, 10.371309926711554,
      -1.5594949753264877, 0.11140404052839488 },
    // x8
    { -12.433714309750538, 72.271512819980458, -260.23510457129368, 648.39785779145507,
      -1182.3550704286988, 1626.9986157920805, -1716.110051959284, 1394.0895280822358,
      -867.89709343400307, 407.57179857791658, -139.99272241543122, 33.244800219176021,
      -4.8855525976527359, 0.33519644950310279 }
};

void OversamplingFilterTable::load (int index, double* numerator, double* denominator)
{
    // Zeroing first is what gives an index outside 1..3 its all-zero result.
    std::fill (numerator, numerator + numCoefficients, 0.0);
    std::fill (denominator, denominator + numCoefficients, 0.0);

    if (index < 1 || index > maxIndex)
        return;

    // Row 0 holds x2, so index 1 reads row 0.
    const auto* b = numerators[index - 1];
    const auto* a = denominators[index - 1];

    for (int k = 0; k < numFoldedTaps; ++k)
    {
        numerator[k] = b[k];
        // Mirrors the symmetric half: k = 0 fills b0 and b14. At k = 7 both writes hit index 7
        // with the same value.
        numerator[order - k] = b[k];
    }

    denominator[0] = 1.0;

    // a1..a14 move up one slot behind the implied a0 = 1.
    for (int k = 1; k <= order; ++k)
        denominator[k] = a[k - 1];
}

int OversamplingFilterTable::subSamplesOfIndex (int index)
{
    static constexpr int factors[] { 1, 2, 4, 8 };
    // Index 0 gives 1. Any index outside 0..3 gives 0, which is not a valid factor.
    return (index >= 0 && index <= maxIndex) ? factors[index] : 0;
}

int OversamplingFilterTable::rateFactorOfIndex (int index)
{
    // Turns the 0 for an invalid index into 1, so a shift by this factor stays in range.
    return std::max (1, subSamplesOfIndex (index));
}

int OversamplingFilterTable::clampIndexForRate (int index, float fs)
{
    // For example, fs = 96000 with index 3 gives 2, and fs = 192000 with index 3 gives 1.
    if (fs >= 68100.0f && fs < 136200.0f && index > 2)
        return 2;

    if (fs >= 136200.0f && fs < 272400.0f && index > 1)
        return 1;

    if (fs >= 272400.0f && index > 0)
        return 0;

    return index;
}

void OversamplingFilterBank::loadCoefficients (int index)
{
    OversamplingFilterTable::load (index, numerator, denominator);

    for (int k = 0; k < numTaps; ++k)
    {
        // Each coefficient is stored once per lane, so one aligned load serves both channels.
        numeratorLanes[k][0] = numeratorLanes[k][1] = numerator[k];
        denominatorLanes[k][0] = denominatorLanes[k][1] = denominator[k];
    }
}

void OversamplingFilterBank::clearCoefficients()
{
    // The plain arrays and the lane copies are cleared together, so the getters and the steps
    // agree.
    std::fill (numerator, numerator + numTaps, 0.0);
    std::fill (denominator, denominator + numTaps, 0.0);

    for (int k = 0; k < numTaps; ++k)
    {
        numeratorLanes[k][0] = numeratorLanes[k][1] = 0.0;
        denominatorLanes[k][0] = denominatorLanes[k][1] = 0.0;
    }
}

void OversamplingFilterBank::clearMemories()
{
    for (auto& m : memories)
        m = Memories {};
}

void OversamplingFilterBank::alignRightLane (Memories& m) noexcept
{
    // Temporaries are needed because the source and target windows share the same rows.
    double inputs[numTaps], outputs[numTaps];

    for (int k = 0; k < numTaps; ++k)
    {
        // position is at most 14, so p + k is at most 28, which stays inside the doubled 30 rows.
        inputs[k] = m.inputs[m.position[1] + k][1];
        outputs[k] = m.outputs[m.position[1] + k][1];
    }

    for (int k = 0; k < numTaps; ++k)
    {
        // For example, with position[1] = 5 and position[0] = 3, the entry in row 5 + k moves to
        // row (3 + k) % 15 and to its twin 15 rows on.
        const int row = (m.position[0] + k) % numTaps;
        m.inputs[row][1] = m.inputs[row + numTaps][1] = inputs[k];
        m.outputs[row][1] = m.outputs[row + numTaps][1] = outputs[k];
    }

    m.position[1] = m.position[0];
}

OversamplingFilterBank::MemoryValues OversamplingFilterBank::getMemory (Memory which) const
{
    MemoryValues values {};

    // A value outside the enum returns all zeros.
    if (which < 0 || which >= numMemories)
        return values;

    // Memory packs lane × 4 + role. For example, rightDownOutputs = 7 gives lane 1 and role 3, the
    // down filter's outputs.
    const int lane = which / 4;
    const int role = which % 4;
    const auto& m = memories[role < 2 ? up : down];
    const int p = m.position[lane];

    // inputs newest first; outputs as the step leaves them: [0] and [1] the newest output, then older
    for (int k = 0; k < numTaps; ++k)
        values[(size_t) k] = (role % 2 == 0) ? m.inputs[p + k][lane] : m.outputs[p + (k == 0 ? 0 : k - 1)][lane];

    return values;
}
