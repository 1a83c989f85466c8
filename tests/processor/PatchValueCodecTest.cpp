#include "PatchValueCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
std::string zeros (int count) { return std::string ((size_t) count, '0'); }

enum class Expect
{
    positiveZero,
    negativeZero,
    positiveInfinity,
    negativeInfinity,
    value
};
} // namespace

TEST (PatchValueCodec, NumbersOutOfRangeAreReadByTheirMagnitude)
{
    // A number too small for a double reads as a zero of its sign, one too large as an infinity of
    // its sign, whatever form carries the magnitude: a long fraction, a far exponent of either sign,
    // leading zeros, or digits and exponent pulling in opposite directions.
    struct Case
    {
        std::string text;
        Expect expect;
        double value = 0.0; // for Expect::value, compared within 1e-15 relative
    };

    const Case cases[] = {
        // long fractions
        { "0." + zeros (1000) + "3", Expect::positiveZero },
        { "-0." + zeros (1000) + "3", Expect::negativeZero },
        { "+0." + zeros (1000) + "3", Expect::positiveZero },
        { "." + zeros (1000) + "3", Expect::positiveZero },
        { "0." + zeros (1000) + "3xyz", Expect::positiveZero },
        { " \t0." + zeros (5000) + "123456789", Expect::positiveZero },
        // exponents of either sign
        { "1e-400", Expect::positiveZero },
        { "-1e-400", Expect::negativeZero },
        { "1e-4088888888880", Expect::positiveZero },
        { "1e-99999999999999999999999999", Expect::positiveZero },
        { "1e400", Expect::positiveInfinity },
        { "-1e400", Expect::negativeInfinity },
        { "1e+99999999999999999999999999", Expect::positiveInfinity },
        { "1.8e308", Expect::positiveInfinity },
        // the digits outweigh the exponent's sign
        { "0." + zeros (1000) + "1e+5", Expect::positiveZero },
        { "-0." + zeros (1000) + "1e+600", Expect::negativeZero },
        { "1" + zeros (500) + "e-100", Expect::positiveInfinity },
        { "-1" + zeros (500) + "e-100", Expect::negativeInfinity },
        // leading zeros carry no magnitude
        { zeros (1000) + "1e-400", Expect::positiveZero },
        { zeros (1000) + "1e400", Expect::positiveInfinity },
        { zeros (1000) + "5", Expect::value, 5.0 },
        { "-" + zeros (1000) + "0.25", Expect::value, -0.25 },
        // zero stays zero however it is written
        { "0e99999999999999999999", Expect::positiveZero },
        { "-0." + zeros (2000) + "e+999999", Expect::negativeZero },
        { zeros (2000), Expect::positiveZero },
        // in range: read normally, however long the text
        { "0." + zeros (400) + "1e+100", Expect::value, 1e-301 },
        { "0." + zeros (1000) + "1e+1000", Expect::value, 0.1 },
        { "1" + zeros (500) + "e-500", Expect::value, 1.0 },
        { "0.67200", Expect::value, 0.672 },
        { "1e308", Expect::value, 1e308 },
        { "-2.5e-300", Expect::value, -2.5e-300 },
    };

    for (const auto& c : cases)
    {
        const auto shown = c.text.size() > 40 ? c.text.substr (0, 18) + "..." + c.text.substr (c.text.size() - 18) : c.text;
        SCOPED_TRACE ("'" + shown + "' (" + std::to_string (c.text.size()) + " characters)");

        const auto v = PatchValueCodec::readNumber (juce::String (c.text));

        switch (c.expect)
        {
            case Expect::positiveZero:
                EXPECT_EQ (v, 0.0);
                EXPECT_FALSE (std::signbit (v));
                break;
            case Expect::negativeZero:
                EXPECT_EQ (v, 0.0);
                EXPECT_TRUE (std::signbit (v));
                break;
            case Expect::positiveInfinity:
                EXPECT_EQ (v, std::numeric_limits<double>::infinity());
                break;
            case Expect::negativeInfinity:
                EXPECT_EQ (v, -std::numeric_limits<double>::infinity());
                break;
            case Expect::value:
                EXPECT_NEAR (v, c.value, std::abs (c.value) * 1e-15);
                break;
        }
    }
}

TEST (PatchValueCodec, AnUnderflowingValueTextDecodesToZeroAndAnOverflowingOneIsRefused)
{
    // What reaches a parameter: a vanishing number is a legal 0, an enormous one never a value.
    const ParameterMirror number { 2, "gain", 1, false, 0.672f };
    const ParameterMirror integer { 8, "oversampling", 3, true, 0.0f };

    for (const auto* mirror : { &number, &integer })
    {
        EXPECT_EQ (PatchValueCodec::decode (*mirror, juce::String ("0." + zeros (1000) + "3")), 0.0f) << mirror->name;
        EXPECT_EQ (PatchValueCodec::decode (*mirror, juce::String ("0." + zeros (1000) + "3e+20")), 0.0f) << mirror->name;
        EXPECT_EQ (PatchValueCodec::decode (*mirror, juce::String ("1" + zeros (500) + "e-100")), std::nullopt) << mirror->name;
    }
}
