/*
 * Turns a user's NAME=VALUE text into a parameter pointer and a normalised value for a loaded
 * instance. splitSetting cuts the text and findParameter resolves the name through
 * parameterMatches, which tries the display name, the host's ID, an LV2 URI suffix and the VST3
 * hash in turn. choiceTexts supplies the texts a switch or choice accepts. parseSetting ties these
 * together and, when it fails, writes an error that lists the valid names or texts. Nothing is
 * kept between calls: each lookup walks the instance's parameter list again.
 */
#include "HostParameters.h"

#include <cmath>
#include <cstdlib>

namespace
{
/** A parameter with at most this many steps is offered by its texts. */
constexpr int maxChoiceSteps = 64;

/** Texts compare without case and spaces, so "8x", "8 X" and "8 x" are one choice. */
juce::String choiceKey (const juce::String& text)
{
    // For example, "8 X" and "8x" both give "8x".
    return text.removeCharacters (" \t").toLowerCase();
}

// For an error message: the texts off and on become "off", "on", each in double quotes.
juce::String quoted (const juce::StringArray& texts)
{
    juce::StringArray result;
    for (const auto& text : texts)
        result.add ("\"" + text + "\"");
    return result.joinIntoString (", ");
}
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    // strtod needs a byte string; trimming first lets " 0.5 " through.
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);

    // The whole text must be consumed, so "0.5x" and "1e" are rejected. isfinite rejects "inf" and
    // "nan", which strtod accepts.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

juce::String parameterId (juce::AudioProcessorParameter& parameter)
{
    // The hosted wrapper's ID is tried first. A parameter of neither kind is named by its index,
    // e.g. "3".
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;

    return juce::String (parameter.getParameterIndex());
}

// Masking the top bit keeps the number non-negative, so the text is a decimal from 0 to 2147483647
// that can be compared as text with the ID the host reports.
juce::String vst3IdOf (const juce::String& pluginParameterId)
{
    // JUCE's VST3 wrapper publishes a parameter under the positive 31-bit hash of its ID.
    return juce::String ((juce::uint32) pluginParameterId.hashCode() & 0x7fffffffu);
}

bool parameterMatches (juce::AudioProcessorParameter& parameter, const juce::String& nameOrId)
{
    // An empty NAME never selects a parameter, not even one whose ID ends in ':' or '#'.
    if (nameOrId.isEmpty())
        return false;

    if (parameter.getName (256).equalsIgnoreCase (nameOrId))
        return true;

    const auto id = parameterId (parameter);
    if (id.equalsIgnoreCase (nameOrId))
        return true;

    // An LV2 host names a parameter by its URI, ":"- or "#"-separated from the plug-in's URI.
    const auto lowerId = id.toLowerCase(), lowerName = nameOrId.toLowerCase();
    // For example, ID "urn:x:plugin#gain" matches "Gain" through the "#gain" suffix.
    if (lowerId.endsWith (":" + lowerName) || lowerId.endsWith ("#" + lowerName))
        return true;

    // This compares exact text against the hash of NAME itself, so only the plug-in's ID spelt
    // with the right case finds the parameter here.
    return id == vst3IdOf (nameOrId);
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& nameOrId)
{
    // Two passes: a name match anywhere wins over an ID match on an earlier parameter.
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (256).equalsIgnoreCase (nameOrId))
            return parameter;

    for (auto* parameter : processor.getParameters())
        if (parameterMatches (*parameter, nameOrId))
            return parameter;

    return nullptr;
}

juce::String listParameterNames (juce::AudioProcessor& processor)
{
    juce::StringArray names;
    for (auto* parameter : processor.getParameters())
        names.add (parameter->getName (256));
    return names.joinIntoString (", ");
}

juce::StringArray choiceTexts (juce::AudioProcessorParameter& parameter)
{
    const auto steps = parameter.getNumSteps();
    juce::StringArray texts;

    // The default step count marks a continuous parameter. Fewer than 2 steps, or more than
    // maxChoiceSteps, also give no texts.
    if (steps < 2 || steps > maxChoiceSteps || steps == juce::AudioProcessor::getDefaultNumParameterSteps())
        return texts;

    // Texts are read at evenly spaced positions: with 4 steps, at 0, 1/3, 2/3 and 1.
    for (int i = 0; i < steps; ++i)
        texts.add (parameter.getText ((float) i / (float) (steps - 1), 256));

    return texts;
}

juce::String ParameterSetting::describe() const
{
    if (parameter == nullptr)
        return {};

    // The parameter's own text for the value, then the raw value to six decimals.
    return parameter->getName (256) + " = " + parameter->getText (value, 256) + " (" + juce::String (value, 6) + ")";
}

bool splitSetting (const juce::String& setting, juce::String& name, juce::String& value)
{
    if (! setting.contains ("="))
        return false;

    // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c".
    name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
    value = setting.fromFirstOccurrenceOf ("=", false, false).trim();
    // "NAME=" and "=0.5" are both rejected.
    return name.isNotEmpty() && value.isNotEmpty();
}

std::optional<ParameterSetting> parseSetting (juce::AudioProcessor& processor, const juce::String& setting, juce::String& error)
{
    juce::String name, valueText;

    if (! splitSetting (setting, name, valueText))
    {
        error = "'" + setting + "' is not NAME=VALUE";
        return std::nullopt;
    }

    auto* parameter = findParameter (processor, name);
    if (parameter == nullptr)
    {
        error = "'" + setting + "': the plug-in has no parameter '" + name + "'; its parameters are: "
                + listParameterNames (processor);
        return std::nullopt;
    }

    const auto texts = choiceTexts (*parameter);

    // A value that parses as a number is judged only as a number and is never looked up among the
    // texts.
    if (const auto number = parseNumber (valueText))
    {
        // A number outside 0 to 1, such as 2, falls through to the error.
        if (*number >= 0.0 && *number <= 1.0)
            return ParameterSetting { parameter, (float) *number };
    }
    else
    {
        // Text i maps to i / (n - 1), the same spacing choiceTexts read it at: the third of four
        // texts gives 2/3.
        for (int i = 0; i < texts.size(); ++i)
            if (choiceKey (texts[i]) == choiceKey (valueText))
                return ParameterSetting { parameter, (float) i / (float) (texts.size() - 1) };
    }

    error = "'" + setting + "': VALUE must be a normalised number from 0 to 1";
    // The texts are offered only for a switch or choice; a continuous parameter's error names the
    // number range alone.
    if (! texts.isEmpty())
        error << " or one of " << quoted (texts);

    return std::nullopt;
}
