#include "PatchValueCodec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace PatchValueCodec
{
namespace
{
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

/** Whether the unsigned decimal number in [p, end) (digits, an optional fraction, an optional
    exponent) is at least 1 in magnitude, found from where its first significant digit stands and
    its exponent, never from the value; all zero digits count as below 1. Told apart this way, a
    number out of a double's range is an overflow when it is at least 1 and an underflow otherwise,
    however its magnitude is written: a long fraction, leading zeros, or an exponent that the
    digits outweigh. */
bool isAtLeastOne (const char* p, const char* end) noexcept
{
    constexpr long long exponentLimit = 1000000000000000LL; // far beyond any double, far from overflow

    long long integerDigits = 0; // significant digits before the point
    long long fractionZeros = 0; // zeros after the point before the first significant digit
    bool significant = false;

    for (; p < end && isDigit (*p); ++p)
    {
        if (significant || *p != '0')
        {
            significant = true;
            ++integerDigits;
        }
    }

    if (p < end && *p == '.')
    {
        for (++p; p < end && isDigit (*p); ++p)
        {
            if (! significant && *p == '0')
                ++fractionZeros;
            else
                significant = true;
        }
    }

    if (! significant)
        return false;

    long long exponent = 0;

    if (p < end && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool negative = p < end && *p == '-';

        if (p < end && (*p == '+' || *p == '-'))
            ++p;

        for (; p < end && isDigit (*p); ++p)
            exponent = std::min (exponentLimit, exponent * 10 + (*p - '0'));

        if (negative)
            exponent = -exponent;
    }

    // The power of ten of the first significant digit.
    const auto leading = (integerDigits > 0 ? integerDigits - 1 : -(fractionZeros + 1)) + exponent;
    return leading >= 0;
}
} // namespace

double readNumber (const juce::String& text)
{
    const auto* p = text.toRawUTF8();
    const auto* end = p + text.getNumBytesAsUTF8();

    while (p < end && isSpace (*p))
        ++p;

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';

    if (p < end && (*p == '+' || *p == '-'))
        return 0.0; // a second sign: no number

    double value = 0.0;
    const auto result = std::from_chars (p, end, value, std::chars_format::general);

    if (result.ec == std::errc::result_out_of_range)
        value = isAtLeastOne (p, result.ptr) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (result.ec != std::errc())
    {
        return 0.0;
    }

    return negative ? -value : value;
}

int readInteger (const juce::String& text)
{
    const auto* p = text.toRawUTF8();

    while (isSpace (*p))
        ++p;

    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';

    long long value = 0;
    constexpr long long limit = (long long) std::numeric_limits<int>::max() + 1;

    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (limit, value * 10 + (*p - '0'));

    if (negative)
        return (int) -value;

    return (int) std::min (value, (long long) std::numeric_limits<int>::max());
}

juce::String formatFiveDecimals (float v)
{
    if (! std::isfinite (v))
        v = 0.0f;

    // A float times 100000 is exact in double, so the rounding below sees the exact half.
    const auto scaled = std::floor (std::fabs ((double) v) * 100000.0 + 0.5);
    const auto units = (long long) scaled;
    const bool negative = v < 0.0f && units != 0;

    char text[48];
    std::snprintf (text, sizeof (text), "%s%lld.%05lld", negative ? "-" : "", units / 100000, units % 100000);
    return text;
}

juce::String typeName (const ParameterMirror& mirror)
{
    return mirror.isBoolean() ? "boolean" : "number";
}

juce::String encode (const ParameterMirror& mirror, float v)
{
    if (mirror.isBoolean())
        return v > 0.0f ? "true" : "false";

    if (mirror.isInteger)
    {
        // Product in single precision, nearest integer with halves to even.
        const auto product = (float) mirror.maxValue * v;
        return juce::String (std::isfinite (product) ? (int) std::nearbyint (product) : 0);
    }

    return formatFiveDecimals (v);
}

namespace
{
std::optional<float> decodeWith (const ParameterMirror& mirror, const juce::String& text, bool forComparison)
{
    if (mirror.isBoolean())
        return text.trim() == "true" ? 1.0f : 0.0f;

    const auto x = (float) readNumber (text);

    if (! std::isfinite (x) || mirror.maxValue <= 0)
        return std::nullopt;

    // The integer kind divides by a hair more than maxValue, so the top index stays just below 1.
    const auto normalised = mirror.isInteger && ! forComparison ? (float) (x / (mirror.maxValue + 0.000001))
                                                                : x / (float) mirror.maxValue;
    return juce::jlimit (0.0f, 1.0f, normalised);
}
} // namespace

std::optional<float> decode (const ParameterMirror& mirror, const juce::String& text)
{
    return decodeWith (mirror, text, false);
}

std::optional<float> decodeForComparison (const ParameterMirror& mirror, const juce::String& text)
{
    return decodeWith (mirror, text, true);
}
} // namespace PatchValueCodec
