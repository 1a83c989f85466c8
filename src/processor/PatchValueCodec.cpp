#include "PatchValueCodec.h"

#include <cmath>
#include <cstdio>

namespace PatchValueCodec
{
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

    const auto x = text.getFloatValue();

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
