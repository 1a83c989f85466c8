#pragma once

#include "Parameters.h"

#include <optional>

/** How one normalised parameter value is written as the text of a patch's "Value" element and read
    back; the mirror's maxValue and isInteger choose the kind. */
namespace PatchValueCodec
{
/** The text's leading decimal number (after white space; an optional sign, digits, a fraction, an
    exponent, or "nan"/"inf"), 0 when there is none. A number beyond a double's range gives an
    infinity of its sign, one too small for it a zero of its sign, decided by the number's
    magnitude whatever its form ("0." and a thousand zeros and a 3 is a zero). The framework's own
    reader overflows on long exponents. */
double readNumber (const juce::String& text);

/** The text's leading decimal integer (after white space, with an optional sign), 0 when there is
    none; values beyond the int range saturate. */
int readInteger (const juce::String& text);

/** v in fixed point with exactly five decimals, halves rounded away from zero on every platform
    (0.015625 gives "0.01563"). A non-finite value gives "0.00000". */
juce::String formatFiveDecimals (float v);

/** The "type" attribute: "boolean" or "number". */
juce::String typeName (const ParameterMirror& mirror);

/** The element text for normalised value v. */
juce::String encode (const ParameterMirror& mirror, float v);

/** The normalised value of an element text, clamped to 0..1; nothing when the text holds a
    non-finite number ("nan", "inf", "1e400"), which must never reach a parameter. Text that is not a
    number reads as 0. */
std::optional<float> decode (const ParameterMirror& mirror, const juce::String& text);

/** The value the preset comparison uses: the same as decode, except that the integer kind divides
    by maxValue itself. */
std::optional<float> decodeForComparison (const ParameterMirror& mirror, const juce::String& text);
} // namespace PatchValueCodec
