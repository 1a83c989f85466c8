/*
 * Checks, for each oversampling index, that the filter coefficients agree bit for bit with the
 * printed designs in three places: the static arrays in OversamplingFilterTable, the arrays that
 * OversamplingFilterTable::load fills, and what an OversamplingFilterBank holds after
 * loadCoefficients. The printed text is parsed at run time, and every comparison is on the 64-bit
 * pattern of the double. Only the first numFoldedTaps numerator values are stored, and each one is
 * checked at both mirrored taps of the loaded arrays. The denominators are stored without a0,
 * which the loaded arrays carry as exactly 1.
 */
#include "oversampling/OversamplingFilterTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// The filter designs as they were printed, 17 significant digits each: b0..b7 and a1..a14 for x2,
// x4 and x8. Kept as text and read at run time, so a digit changed in the program's table (or a
// value mistyped there) shows up here as a different double.
const char* const printedNumerators[3][8] = {
    { "0.0028462845327064832", "0.010886888726810586", "0.032846026240290281", "0.070053261934242064",
      "0.12429612759295457", "0.18209711240133666", "0.22858661889107285", "0.24586174381077103" },
    { "0.00021791096865603215", "-0.0011303776982491286", "0.0033124945663717481", "-0.0064953900373020254",
      "0.0096611459939271952", "-0.011523528582026734", "0.012106236912391972", "-0.012072258839873609" },
    { "2.7041144637563127e-05", "-0.00026356116955055626", "0.0012305886506587113", "-0.003662500729112032",
      "0.0078265424365585364", "-0.012859889323169725", "0.01699960034655677", "-0.018595626479540751" },
};

const char* const printedDenominators[3][14] = {
    { "-3.1840752213550263", "8.6376343533595179", "-15.368514642542806", "23.268983350791885",
      "-27.742059171359163", "28.323735662330289", "-23.85694698324243", "17.090210288050631",
      "-10.109781367028354", "4.9420729009071591", "-1.9159835787199571", "0.56571887005883681",
      "-0.11415132552863701", "0.012243248727653609" },
    { "-9.9636394531332275", "47.827774990255392", "-145.98118315416983", "315.60553821166127",
      "-510.20088812046038", "634.99928878243054", "-617.40183750181461", "470.82046995089826",
      "-280.05116225465792", "127.84371802259118", "-43.421073740106515", "10.371309926711554",
      "-1.5594949753264877", "0.11140404052839488" },
    { "-12.433714309750538", "72.271512819980458", "-260.23510457129368", "648.39785779145507",
      "-1182.3550704286988", "1626.9986157920805", "-1716.110051959284", "1394.0895280822358",
      "-867.89709343400307", "407.57179857791658", "-139.99272241543122", "33.244800219176021",
      "-4.8855525976527359", "0.33519644950310279" },
};

// Compares by representation rather than by ==, so 0.0 against -0.0 counts as a difference; memcpy
// reads the bytes without breaking aliasing rules.
uint64_t bitsOf (double v)
{
    uint64_t bits;
    std::memcpy (&bits, &v, sizeof bits);
    return bits;
}

// Parses one printed value; the check on end fails the test if strtod stopped before the end of
// the text, for example on a stray character, instead of silently using the prefix it read.
uint64_t printedBits (const char* text)
{
    char* end = nullptr;
    const double v = std::strtod (text, &end);
    EXPECT_EQ (*end, '\0') << text;
    return bitsOf (v);
}
} // namespace

TEST (OversamplingFilterTable, StoredAndLoadedCoefficientsAreThePrintedOnesBitForBit)
{
    constexpr int order = OversamplingFilterTable::order;

    for (int index = 1; index <= OversamplingFilterTable::maxIndex; ++index)
    {
        SCOPED_TRACE (testing::Message() << "index " << index);
        // Index 1 is row 0 of every table, so index 0 has no row here.
        const int row = index - 1;

        double loadedNum[order + 1], loadedDen[order + 1];
        OversamplingFilterTable::load (index, loadedNum, loadedDen);

        OversamplingFilterBank bank;
        bank.loadCoefficients (index);

        for (int k = 0; k < OversamplingFilterTable::numFoldedTaps; ++k)
        {
            const auto expected = printedBits (printedNumerators[row][k]);
            EXPECT_EQ (bitsOf (OversamplingFilterTable::numerators[row][k]), expected) << "stored b" << k;

            // The numerator is symmetric: b(14 - k) is b(k).
            for (int tap : { k, order - k })
            {
                EXPECT_EQ (bitsOf (loadedNum[tap]), expected) << "loaded b" << tap;
                EXPECT_EQ (bitsOf (bank.getNumerator()[tap]), expected) << "bank b" << tap;
            }
        }

        // a0 is not in the printed or stored rows; the loaded arrays and the bank must supply it
        // as exactly 1.
        EXPECT_EQ (loadedDen[0], 1.0);
        EXPECT_EQ (bank.getDenominator()[0], 1.0);

        for (int k = 1; k <= order; ++k)
        {
            // Printed and stored rows are offset by one: their entry k - 1 is a_k, while the
            // loaded and bank arrays keep a_k at index k.
            const auto expected = printedBits (printedDenominators[row][k - 1]);
            EXPECT_EQ (bitsOf (OversamplingFilterTable::denominators[row][k - 1]), expected) << "stored a" << k;
            EXPECT_EQ (bitsOf (loadedDen[k]), expected) << "loaded a" << k;
            EXPECT_EQ (bitsOf (bank.getDenominator()[k]), expected) << "bank a" << k;
        }
    }
}
