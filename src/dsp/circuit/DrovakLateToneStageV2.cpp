/*
 * Computes the tone stack's fifth-order s-domain coefficients from the Low and High positions and
 * publishes them through the block-ramped filter. computeSPolynomials first forms the 16 products
 * of the pot legs. Each coefficient of s^k is then the dot product of table column k with those
 * products. Setters, setSampleRate, update and updateOnAudioThread share one atomic count of
 * setting changes, and every published set is tagged with the count read before its positions.
 */
#include "circuit/DrovakLateToneStageV2.h"

namespace
{
// Rows: the products of the pot legs, in the order that termValues fills them.
// Columns: s^0 .. s^5. An absent term is 0.
constexpr double denominatorTable[DrovakLateToneStageV2::numTerms][6] = {
    /* 1        */ { 4.356e+13, 285511842000.0, 33666486.183, 1607.318262, 0.0, 0.0 },
    /* aL       */ { 6600000000.0, 14724270.0, 32458.39971, 3.6141347583, 0.0001607318262, 0.0 },
    /* bL       */ { 6600000000.0, 80724270.0, 34963.09971, 3.6141347583, 0.0001607318262, 0.0 },
    /* aH       */ { 6600000000.0, 40414572.0, 4357.3923954, 0.1677459433221, 7.5543958314e-06, 0.0 },
    /* bH       */ { 6600000000.0, 47014572.0, 11543.8711674, 0.6452986250601, 7.5543958314e-06, 0.0 },
    /* aL aH    */ { 1000000.0, 1799.92, 4.168832349, 0.000454350638577, 1.793777919021e-08, 7.5543958314e-13 },
    /* aL bH    */ { 1000000.0, 2799.92, 5.934192769, 0.001247746829637, 6.569304736401e-08, 7.5543958314e-13 },
    /* bL aH    */ { 1000000.0, 11799.92, 5.238032349, 0.000468518528577, 1.793777919021e-08, 7.5543958314e-13 },
    /* bL bH    */ { 1000000.0, 12799.92, 7.003392769, 0.001259518919637, 6.569304736401e-08, 7.5543958314e-13 },
    /* aL bL    */ { 0.0, 66.0, 0.0790647, 2.5828902e-05, 1.581228e-09, 0.0 },
    /* aH bH    */ { 0.0, 6.6, 0.040392792, 4.1220679896e-06, 4.47132538314e-11, 0.0 },
    /* aL bL aH */ { 0.0, 0.01, 7.6692e-06, 8.7493989e-10, 1.229770674e-13, 7.4317716e-18 },
    /* aL bL bH */ { 0.0, 0.01, 1.76692e-05, 8.19854409e-09, 6.005558394e-13, 7.4317716e-18 },
    /* aL aH bH */ { 0.0, 0.001, 1.79662e-06, 4.147444686e-09, 4.13369983818e-13, 4.47132538314e-18 },
    /* bL aH bH */ { 0.0, 0.001, 1.179662e-05, 5.183644686e-09, 4.24630243818e-13, 4.47132538314e-18 },
    /* all four */ { 0.0, 0.0, 1e-11, 7.6362e-15, 6.9515226e-19, 7.4317716e-24 },
};

// Column 0 is the negation of the denominator's column 0. Since aL + bL and aH + bH are both 100
// k, the gain at DC is -1 for every setting.
constexpr double numeratorTable[DrovakLateToneStageV2::numTerms][6] = {
    /* 1        */ { -4.356e+13, -285511842000.0, -32085258.183, 0.0, 0.0, 0.0 },
    /* aL       */ { -6600000000.0, -80724270.0, -34723.51971, -3.2085258183, 0.0, 0.0 },
    /* bL       */ { -6600000000.0, -14724270.0, -32218.81971, -3.2085258183, 0.0, 0.0 },
    /* aH       */ { -6600000000.0, -47014572.0, -11545.4523954, -0.6473803117221, 0.0, 0.0 },
    /* bH       */ { -6600000000.0, -40414572.0, -4355.8111674, -0.1508007134601, 0.0, 0.0 },
    /* aL aH    */ { -1000000.0, -12799.92, -7.003632349, -0.001261194302577, -6.473803117221e-08, 0.0 },
    /* aL bH    */ { -1000000.0, -11799.92, -5.237792769, -0.000464591093637, -1.508007134601e-08, 0.0 },
    /* bL aH    */ { -1000000.0, -2799.92, -5.934432349, -0.001247026412577, -6.473803117221e-08, 0.0 },
    /* bL bH    */ { -1000000.0, -1799.92, -4.168592769, -0.000452819003637, -1.508007134601e-08, 0.0 },
    /* aL bL    */ { 0.0, -66.0, -0.0790647, -2.3433102e-05, 0.0, 0.0 },
    /* aH bH    */ { 0.0, -6.6, -0.040392792, -4.1220679896e-06, -4.47132538314e-11, 0.0 },
    /* aL bL aH */ { 0.0, -0.01, -1.76692e-05, -8.20093989e-09, -5.908768074e-13, 0.0 },
    /* aL bL bH */ { 0.0, -0.01, -7.6692e-06, -8.7254409e-10, -1.101355794e-13, 0.0 },
    /* aL aH bH */ { 0.0, -0.001, -1.179662e-05, -5.183644686e-09, -4.24630243818e-13, -4.47132538314e-18 },
    /* bL aH bH */ { 0.0, -0.001, -1.79662e-06, -4.147444686e-09, -4.13369983818e-13, -4.47132538314e-18 },
    /* all four */ { 0.0, 0.0, -1e-11, -7.6362e-15, -6.9515226e-19, -7.4317716e-24 },
};

/** The 16 leg products in table row order, from the positions of the two 100 k pots. */
void termValues (float lowPosition, float highPosition, double* terms)
{
    // For example, Low at 0.3 gives aL = 30 000 and bL = 70 000. The two legs always sum to 100 k.
    const double l = (double) lowPosition;
    const double h = (double) highPosition;
    const double aL = l * 100000.0, bL = (1.0 - l) * 100000.0;
    const double aH = h * 100000.0, bH = (1.0 - h) * 100000.0;

    // This order must match the rows of both tables. Reordering here without reordering the tables
    // changes the transfer function.
    terms[0] = 1.0;
    terms[1] = aL;
    terms[2] = bL;
    terms[3] = aH;
    terms[4] = bH;
    terms[5] = aL * aH;
    terms[6] = aL * bH;
    terms[7] = bL * aH;
    terms[8] = bL * bH;
    terms[9] = aL * bL;
    terms[10] = aH * bH;
    terms[11] = (aL * bL) * aH;
    terms[12] = (aL * bL) * bH;
    terms[13] = aL * (aH * bH);
    terms[14] = bL * (aH * bH);
    terms[15] = (aL * bL) * (aH * bH);
}
} // namespace

DrovakLateToneStageV2::DrovakLateToneStageV2() { DrovakLateToneStageV2::reset(); }
DrovakLateToneStageV2::~DrovakLateToneStageV2() = default;

void DrovakLateToneStageV2::computeSPolynomials (float lowPosition, float highPosition, double* den, double* num)
{
    // The products are computed once and reused for all six powers of s.
    double terms[numTerms];
    termValues (lowPosition, highPosition, terms);

    // k covers s^0 .. s^5, so den and num need six entries each.
    for (int k = 0; k < 6; ++k)
    {
        double d = 0.0, n = 0.0;

        for (int t = 0; t < numTerms; ++t)
        {
            d += denominatorTable[t][k] * terms[t];
            n += numeratorTable[t][k] * terms[t];
        }

        den[k] = d;
        num[k] = n;
    }
}

// Counting the rate change gives any set computed before it an older count, so that set can be
// recognised as stale.
void DrovakLateToneStageV2::setSampleRate (float newRate)
{
    ModSZBase5y::setSampleRate (newRate);
    settingChanges.fetch_add (1, std::memory_order_release);
}

void DrovakLateToneStageV2::update()
{
    // The lock spans reading the count, reading the positions and publishing, so two concurrent
    // updates cannot publish out of order.
    const auto lock = takeWriterLock (updateMutex);
    // The count is read before the positions. Acquire pairs with the setters' release increment,
    // so the positions read are at least as new as the count.
    const auto generation = settingChanges.load (std::memory_order_acquire);
    double den[6], num[6];
    computeSPolynomials (getLow(), getHigh(), den, num);
    setSCoefficients (den, num, generation);
}

void DrovakLateToneStageV2::updateOnAudioThread() noexcept
{
    // This runs on the audio thread without the mutex. The count read here tags the set that
    // rampToOwnCoefficients takes.
    const auto generation = settingChanges.load (std::memory_order_acquire);
    double den[6], num[6];
    computeSPolynomials (getLow(), getHigh(), den, num);
    rampToOwnCoefficients (den, num, generation);
}
