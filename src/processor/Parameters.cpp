/*
 * Creates the host parameters from a table of definitions and describes each created parameter for
 * the patch format. createParameter picks a bool, a choice or a 0..1 float parameter by kind.
 * fromParameter then looks at the created object's real type to fill the mirror's maxValue,
 * isInteger and starting plain value. getInitialNormalisedValue turns that plain value back into
 * the normalised one the program table starts from.
 */
#include "Parameters.h"

namespace LowgrinderParameters
{
// The float defaults lie on the 0..1 range that createParameter gives every float, so their plain
// and normalised values agree.
const std::array<Definition, numParameters> definitions { {
    { "Xolv_000000", "onBypass", Kind::switchKind, 1.0f },
    { "Xolv_000010", "inputVol", Kind::floatKind, 0.5f },
    { "Xolv_000100", "gain", Kind::floatKind, 0.672f },
    { "Xolv_000200", "low", Kind::floatKind, 0.389f },
    { "Xolv_000300", "high", Kind::floatKind, 0.917f },
    { "Xolv_000400", "presence", Kind::floatKind, 0.07f },
    { "Xolv_000500", "level", Kind::floatKind, 0.487f },
    { "Xolv_000600", "dryWet", Kind::floatKind, 1.0f },
    { "Xolv_000610", "oversampling", Kind::choiceKind, 0.0f },
} };

const juce::StringArray& oversamplingChoices()
{
    static const juce::StringArray choices { "1 x", "2 x", "4 x", "8 x" };
    return choices;
}

std::unique_ptr<juce::RangedAudioParameter> createParameter (const Definition& definition)
{
    switch (definition.kind)
    {
        case Kind::switchKind:
            return std::make_unique<juce::AudioParameterBool> (definition.id, definition.name,
                                                               definition.defaultValue >= 0.5f);
        case Kind::choiceKind:
            // The default index is truncated, so 0.0f gives the first choice.
            return std::make_unique<juce::AudioParameterChoice> (definition.id, definition.name,
                                                                 oversamplingChoices(),
                                                                 (int) definition.defaultValue);
        case Kind::floatKind:
            break;
    }

    // All floats share one 0..1 range with a step of 0.00001, the same resolution as the patch's
    // five decimals.
    return std::make_unique<juce::AudioParameterFloat> (definition.id, definition.name,
                                                        juce::NormalisableRange<float> (0.0f, 1.0f, 0.00001f),
                                                        definition.defaultValue);
}
} // namespace LowgrinderParameters

float ParameterMirror::getInitialNormalisedValue() const noexcept
{
    // A choice parameter with no choices gives maxValue -1 and starts at 0.
    if (maxValue < 0)
        return 0.0f;

    if (maxValue == 0)
        return value;

    // Example: choice index 3 of 0..3 gives 3 / 3.000001 = 0.9999997, just below 1.
    if (isInteger)
        return (float) (value / (maxValue + 0.000001));

    return value / (float) maxValue;
}

ParameterMirror ParameterMirror::fromParameter (int index, const juce::RangedAudioParameter& parameter)
{
    ParameterMirror mirror;
    mirror.index = index;
    mirror.name = parameter.getName (1024);

    // A parameter of none of the three types keeps the defaults, so it reads as the boolean kind
    // with value 0.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        mirror.maxValue = choice->choices.size() - 1;
        mirror.isInteger = true;
        mirror.value = (float) choice->getIndex();
    }
    else if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
    {
        mirror.maxValue = 0;
        mirror.value = parameter.getValue() >= 0.5f ? 1.0f : 0.0f;
    }
    else if (auto* floatParameter = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
    {
        mirror.maxValue = (int) floatParameter->range.end;
        mirror.value = floatParameter->get();
    }

    return mirror;
}
