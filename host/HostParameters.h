#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** The ID the host reports for a parameter (VST3: a number; LV2: a URI or a port symbol). */
juce::String parameterId (juce::AudioProcessorParameter& parameter);

/** The ID a VST3 host sees for a plug-in parameter ID such as "Xolv_000100". */
juce::String vst3IdOf (const juce::String& pluginParameterId);

/** Whether a user's NAME means this parameter: its name or the host's ID (case-insensitive), or the
    plug-in's own ID, which a VST3 host reports as a hash and an LV2 host as a URI ending in it. */
bool parameterMatches (juce::AudioProcessorParameter& parameter, const juce::String& nameOrId);

/** The first parameter a name matches by name, else the first it matches by ID; null for none. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& nameOrId);

/** The parameter names, for messages: "onBypass, inputVol, ...". */
juce::String listParameterNames (juce::AudioProcessor& processor);

/** The texts of a parameter with a few steps (a switch or a choice), in step order; empty for a
    continuous one. */
juce::StringArray choiceTexts (juce::AudioProcessorParameter& parameter);

/** One NAME=VALUE setting, resolved against an instance's parameters. */
struct ParameterSetting
{
    juce::AudioProcessorParameter* parameter = nullptr;
    float value = 0.0f;

    /** "name = text (value)", for what a command prints. */
    juce::String describe() const;
};

/** Splits "NAME=VALUE" into its two trimmed parts; false when either is missing. */
bool splitSetting (const juce::String& setting, juce::String& name, juce::String& value);

/** Resolves "NAME=VALUE". NAME is a name or an ID (see parameterMatches); VALUE a normalised number
    from 0 to 1 or, for a switch or choice, one of its texts ("8 x", "8x", "on"). On failure the
    error says what is wrong and what would be right. */
std::optional<ParameterSetting> parseSetting (juce::AudioProcessor& processor, const juce::String& setting,
                                              juce::String& error);

/** Parses a whole string as a finite number (no trailing text). */
std::optional<double> parseNumber (const juce::String& text);
