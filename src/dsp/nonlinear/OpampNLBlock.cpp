/*
 * Turns supply rails and bias into the soft clipper's thresholds and output gain.
 */
#include "nonlinear/OpampNLBlock.h"

void OpampNLBlock::update()
{
    const double span = positiveRail - negativeRail;
    const double beta = (bias - negativeRail) / span - 0.5;

    // A bias exactly at the midpoint leaves both thresholds untouched.
    if (beta > 0.0)
        setPositiveThreshold (1.0 - beta);
    else if (beta < 0.0)
        setNegativeThreshold (1.0 + beta);

    setOutputGain (span * 0.5);
    ParametricNLBlock::update();
}
