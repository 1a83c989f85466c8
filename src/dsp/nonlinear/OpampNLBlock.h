#pragma once

#include "nonlinear/ParametricNLBlock.h"

/** An op-amp gain stage that clips softly against its supply rails.

    `update` maps rails and bias onto the curve: with span = positive rail - negative rail and
    beta = (bias - negative rail) / span - 0.5, a bias above the rails' midpoint (beta > 0) sets
    the positive threshold to 1 - beta, one below it (beta < 0) sets the negative threshold to
    1 + beta (the other threshold keeps its value), and the output gain becomes span / 2. Then the
    block's own `update` runs.

    With the default rails of +-4.5 V and bias 0 the block maps x to 4.5 f(0.225 x): gain 1.0125
    for small signals, output bounded by +-4.3381242 (reached from |x| = 2 / 0.225 on). */
class OpampNLBlock : public ParametricNLBlock
{
public:
    OpampNLBlock() = default;
    ~OpampNLBlock() override = default;

    void update() override;

    void setPositiveRail (double volts) { positiveRail = volts; }
    void setNegativeRail (double volts) { negativeRail = volts; }
    void setBias (double volts) { bias = volts; }

    double getPositiveRail() const { return positiveRail; }
    double getNegativeRail() const { return negativeRail; }
    double getBias() const { return bias; }

private:
    double positiveRail = 4.5;
    double negativeRail = -4.5;
    double bias = 0.0;
};
