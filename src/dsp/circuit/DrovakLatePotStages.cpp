/*
 * Turns a pot position into the analogue transfer function of the stage it drives, as coefficient
 * arrays in ascending powers of s. The two gain sections pass the position through a
 * single-precision log taper and fill first-order arrays directly. Presence and level evaluate
 * fixed third-order tables of leg polynomials at the pot's two legs. Each computeSPolynomials is
 * static and writes into the caller's arrays, which the header's update then hands to the
 * block-ramped filter.
 */
#include "circuit/DrovakLatePotStages.h"

#include <cmath>

namespace DrovakLatePots
{
float gainTaper (float position)
{
    // Because q = r - 1, the taper runs from 0 to 1. At position 0.5, r^0.5 = 11/9 and (11/9 - 1)
    // / q = 0.45, so w = 0.55.
    const float r = (float) (121.0 / 81.0);
    const float q = (float) (40.0 / 81.0);
    const float exponent = 1.0f - position;
    return 1.0f - (powf (r, exponent) - 1.0f) / q;
}
} // namespace DrovakLatePots

using namespace DrovakLatePots;

//==============================================================================
DrovakLateGainStage::DrovakLateGainStage() { DrovakLateGainStage::reset(); }
DrovakLateGainStage::~DrovakLateGainStage() = default;

void DrovakLateGainStage::computeSPolynomials (float position, double* den, double* num)
{
    const double w = (double) gainTaper (position);

    den[0] = 1.0;
    den[1] = 0.022;
    num[0] = 0.0;
    // At high frequencies the gain is num[1] / den[1]. With w = 1 that is -0.2684 / 0.022 = -12.2,
    // and with w = 0 it is -0.0484 / 0.022 = -2.2.
    num[1] = -0.0484 - (w * 100000.0) * 2.2e-06;
}

//==============================================================================
DrovakLatePostGainStage1::DrovakLatePostGainStage1() { DrovakLatePostGainStage1::reset(); }
DrovakLatePostGainStage1::~DrovakLatePostGainStage1() = default;

void DrovakLatePostGainStage1::computeSPolynomials (float position, double* den, double* num)
{
    const double w = (double) gainTaper (position);

    den[0] = 1.0;
    // The pot's unused part adds to the time constant. With w = 1 this is 0.022 (corner 7.23 Hz,
    // gain -22); with w near 0 it is 0.242 (0.66 Hz, gain -2).
    den[1] = ((1.0 - w) * 100000.0) * 2.2e-06 + 0.022;
    num[0] = 0.0;
    num[1] = -0.484;
}

//==============================================================================
namespace
{
// Presence network: each coefficient as constant, x a, x b, x a b (a, b the pot's legs in ohms).
constexpr LegPolynomial presenceDen[4] = {
    { 1.0, 0.0, 0.0, 0.0 },
    { 0.002233, 1e-10, 1e-08, 0.0 },
    { 7.26e-08, 2.233e-13, 2.2e-11, 1e-18 },
    { 0.0, 7.26e-18, 0.0, 2.2e-21 },
};

constexpr LegPolynomial presenceNum[4] = {
    { 0.0, 0.0, 0.0, 0.0 },
    { 0.0022, 0.0, 0.0, 0.0 },
    { 7.26e-08, 2.222e-11, 2.2e-11, 0.0 },
    { 0.0, 7.26e-18, 0.0, 2.2e-21 },
};

// Level network; negative throughout (the stage inverts), not normalised.
constexpr LegPolynomial volumeDen[4] = {
    { -1010000000.0, -10000.0, 0.0, 0.0 },
    { -3159434.0, -2256.034, -2269.47, -0.02247 },
    { -2113.487, -2.030767, -2.050239198, -2.0299398e-05 },
    { -0.18587184, -0.00018587184, -0.0001877305584, -1.8587184e-09 },
};

constexpr LegPolynomial volumeNum[4] = {
    { 0.0, 0.0, 0.0, 0.0 },
    { 0.0, 0.0, 0.0, 0.0 },
    { 12655.104, 12.655104, 0.0, 0.0 },
    { 0.408918048, 0.000408918048, 0.0, 0.0 },
};

void evaluate (const LegPolynomial (&denTable)[4], const LegPolynomial (&numTable)[4], float position,
               double* den, double* num)
{
    // The legs are computed once and shared by all eight polynomials. For example, position 0.25
    // gives a = 25 000 and b = 75 000.
    const auto legs = legsOf (position);

    for (int k = 0; k < 4; ++k)
    {
        den[k] = denTable[k] (legs);
        num[k] = numTable[k] (legs);
    }
}
} // namespace

DrovakLatePresenceStage::DrovakLatePresenceStage() { DrovakLatePresenceStage::reset(); }
DrovakLatePresenceStage::~DrovakLatePresenceStage() = default;

void DrovakLatePresenceStage::computeSPolynomials (float position, double* den, double* num)
{
    evaluate (presenceDen, presenceNum, position, den, num);
}

//==============================================================================
DrovakLateVolumeStage::DrovakLateVolumeStage() { DrovakLateVolumeStage::reset(); }
DrovakLateVolumeStage::~DrovakLateVolumeStage() = default;

void DrovakLateVolumeStage::computeSPolynomials (float position, double* den, double* num)
{
    evaluate (volumeDen, volumeNum, position, den, num);
}
