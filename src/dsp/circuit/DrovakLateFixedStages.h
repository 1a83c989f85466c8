#pragma once

#include "filters/SZFilters.h"

/** The five circuit stages whose parts never change while the plug-in runs. Each carries one fixed
    analogue transfer function H(s) = num(s) / den(s); its update hands the two polynomials (ascending
    powers of s, denominator first) to the static filter, which transforms them at the stored rate.
    Until the first update a stage outputs zeros.

    | stage                     | order | DC | f -> inf  | |H| at 1 kHz |
    |---------------------------|-------|----|-----------|--------------|
    | DrovakLateFirstStage      | 4     | 0  | 0.990099  | 0.074098     |
    | DrovakLatePostGainStage3  | 3     | 1  | 0         | 0.249416     |
    | DrovakLatePostGainStage4  | 2     | 1  | 0         | 1.053305     |
    | DrovakLatePostGainStage5  | 2     | 1  | 1         | 0.581752     |
    | DrovakLateLastStage       | 2     | 0  | 0.955110  | 0.955110     |
*/

/** The input stage, right behind the up-sampling filter: a band-pass with poles at 3.35, 61.7, 474
    and 4541 Hz and zeros at 0, 213 Hz and a pair at 789 Hz. */
class DrovakLateFirstStage : public SZBase4s
{
public:
    // The circuit's values multiplied out (each the exact double the stage uses).
    static constexpr double den[5] = { 1.0, 0.05042019999999999, 0.00014101399399999993,
                                       4.598130679999998e-08, 1.4405625959999997e-12 };
    static constexpr double num[5] = { 0.0, 0.047, 3.525939999999999e-05,
                                       2.0473199999999995e-09, 1.4262995999999997e-12 };

    DrovakLateFirstStage()
    {
        DrovakLateFirstStage::clear();
        DrovakLateFirstStage::resetCoefficients();
    }

    ~DrovakLateFirstStage() override;

    void update() override { setSCoefficients (den, num); }
};

/** Right behind the diode clipper: a low-pass with a pole at 64.7 Hz, a pole pair at 4.6 kHz and a
    zero at 279 Hz; unity at DC. */
class DrovakLatePostGainStage3 : public SZBase3s
{
public:
    static constexpr double den[4] = { 1.0, 0.00248202, 5.197401000000001e-08, 2.917431e-12 };
    static constexpr double num[4] = { 1.0, 0.00057, 0.0, 0.0 };

    DrovakLatePostGainStage3()
    {
        DrovakLatePostGainStage3::clear();
        DrovakLatePostGainStage3::resetCoefficients();
    }

    ~DrovakLatePostGainStage3() override;

    void update() override { setSCoefficients (den, num); }
};

/** A second-order low-pass with its pole pair at 3.1 kHz (slight peak, +0.45 dB at 1 kHz). */
class DrovakLatePostGainStage4 : public SZBase2s
{
public:
    static constexpr double den[3] = { 1.0, 5e-05, 2.6367000000000002e-09 };
    static constexpr double num[3] = { 1.0, 0.0, 0.0 };

    DrovakLatePostGainStage4()
    {
        DrovakLatePostGainStage4::clear();
        DrovakLatePostGainStage4::resetCoefficients();
    }

    ~DrovakLatePostGainStage4() override;

    void update() override { setSCoefficients (den, num); }
};

/** A mid-range notch: poles at 120 Hz and 1.4 kHz, a zero pair at 410 Hz; unity at DC and at the top. */
class DrovakLatePostGainStage5 : public SZBase2s
{
public:
    static constexpr double den[3] = { 1.0, 0.0014393999999999998, 1.5066e-07 };
    static constexpr double num[3] = { 1.0, 0.0005394, 1.5066e-07 };

    DrovakLatePostGainStage5()
    {
        DrovakLatePostGainStage5::clear();
        DrovakLatePostGainStage5::resetCoefficients();
    }

    ~DrovakLatePostGainStage5() override;

    void update() override { setSCoefficients (den, num); }
};

/** The output stage: in effect a 0.72 Hz high-pass with gain 0.955 (a pole and a zero cancel at
    7.23 Hz). The denominator is left unnormalised; the transform divides by its z^0 coefficient. */
class DrovakLateLastStage : public SZBase2s
{
public:
    static constexpr double den[3] = { 104700.0, 25337.4, 506.74800000000005 };
    static constexpr double num[3] = { 0.0, 22000.0, 484.00000000000006 };

    DrovakLateLastStage()
    {
        DrovakLateLastStage::clear();
        DrovakLateLastStage::resetCoefficients();
    }

    ~DrovakLateLastStage() override;

    void update() override { setSCoefficients (den, num); }
};
