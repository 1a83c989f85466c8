/*
 * Computes the op-amp curve directly, samples it into the lookup table, and keeps the lookup's
 * bounds, offset and scale in step with the parameters.
 */
#include "nonlinear/ParametricShaper.h"

#include <algorithm>

ParametricShaper::ParametricShaper()
    : table (new double[numEntries]())
{
}

ParametricShaper::~ParametricShaper() = default;

double ParametricShaper::evaluate (double x) const
{
    const double tp = std::tanh (positiveThreshold);
    const double tn = std::tanh (negativeThreshold);

    // tanh(Tp)^2 - 1 is negative, so beyond Tp the curve keeps rising; at x = Tp the extra term is
    // 0 and the value matches tanh(Tp).
    if (x > positiveThreshold)
        return tp - std::tanh ((x - positiveThreshold) * positiveKnee) * (std::pow (tp, 2.0) - 1.0) / positiveKnee;

    if (x < -negativeThreshold)
        return -tn - std::tanh ((x + negativeThreshold) * negativeKnee) * (std::pow (tn, 2.0) - 1.0) / negativeKnee;

    return std::tanh (x);
}

void ParametricShaper::fillTable (double upper, double lower)
{
    std::fill (table.get(), table.get() + numEntries, 0.0);

    const double step = (upper - lower) / static_cast<double> (numSteps);
    double x = lower;

    // The position advances by repeated addition, not by index times step.
    for (std::uint64_t i = 0; i < numEntries; ++i)
    {
        table[i] = evaluate (x);
        x += step;
    }
}

void ParametricShaper::update()
{
    upperBound = positiveThreshold + positiveThreshold;
    lowerBound = negativeThreshold * -2.0;
    offset = -lowerBound;
    // For [-2, 2], scale = 65536 / 4 = 16384 and offset 2, so x = 0 reads position 32768.
    scale = static_cast<double> (static_cast<float> (numSteps)) / (upperBound - lowerBound);

    // The recorded values start at 0, so the first update builds unless bounds and knees are all
    // 0.
    if (upperBound == builtUpper && lowerBound == builtLower
        && positiveKnee == builtPositiveKnee && negativeKnee == builtNegativeKnee)
        return;

    fillTable (upperBound, lowerBound);

    builtUpper = upperBound;
    builtLower = lowerBound;
    builtPositiveKnee = positiveKnee;
    builtNegativeKnee = negativeKnee;
}
