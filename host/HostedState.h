#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

/** The plug-in's own patch inside the state a JUCE host keeps for a hosted instance, so that the
    battery can see what the plug-in holds (the hosts' parameter copies may lag behind) and give it a
    state a host could not make by itself (program pages other than A).

    A VST3 host state is a binary XML block whose "IComponent" element holds the component's stream in
    JUCE's base64: the plug-in's binary XML block, then the wrapper's private data. An LV2 host state is
    lilv's state text, in which the wrapper's property holds the plug-in's binary XML block in JUCE's
    base64. */
namespace HostedState
{
/** The plug-in's patch XML ("morvexPatch"), or null when the state holds none. */
std::unique_ptr<juce::XmlElement> readPatch (const juce::MemoryBlock& hostState);

/** Puts a patch in place of the one the host state holds; false when it holds none. */
bool replacePatch (juce::MemoryBlock& hostState, const juce::XmlElement& patch);

/** The current program of a whole-state patch, or -1. */
int currentProgram (const juce::XmlElement& patch);

/** The "Preset" element of a program in a whole-state patch, or null. */
juce::XmlElement* findProgram (juce::XmlElement& patch, int program);

/** The "Channel" element of a program's page (0 = A, 1 = B), or null. */
juce::XmlElement* findChannel (juce::XmlElement& patch, int program, int page);

/** The normalised values of a page, by parameter name: the switch 0 or 1, the oversampling choice
    index / 3, the others as written (five decimals). */
std::map<juce::String, float> readValues (const juce::XmlElement& channel);

/** Writes a normalised value into a page, in the patch's form for that parameter. */
void writeValue (juce::XmlElement& channel, const juce::String& name, float value);

/** The values of the current program's active page: what the plug-in's parameters hold. */
std::map<juce::String, float> activeValues (juce::XmlElement& patch);
} // namespace HostedState
