#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Prints the plug-in's identity, bus layouts and parameters. Returns the process exit code. */
int runInfo (const juce::String& pluginPath);

/** render PLUGIN IN.wav OUT.wav [--set NAME=VALUE ...]. Returns the process exit code. */
int runRender (const juce::StringArray& args);

/** compare A.wav B.wav: prints the largest sample difference and counts non-finite samples.
    Exit code 0 when both files read and have the same shape. */
int runCompare (const juce::String& first, const juce::String& second);

/** Finds a parameter by name or ID (case-insensitive), or null. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& nameOrId);

/** Parses "NAME=VALUE" and sets the parameter; returns false and sets the error on a bad setting. */
bool applySetting (juce::AudioProcessor& processor, const juce::String& setting, juce::String& error);
