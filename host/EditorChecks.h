#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** Records one check: its name, whether it passed, and what went wrong. */
using EditorCheckRecorder = std::function<void (const juce::String& name, bool passed, const juce::String& detail)>;

/** Makes a new, prepared instance of the plug-in under test (null when it can't). */
using EditorInstanceFactory = std::function<std::unique_ptr<juce::AudioPluginInstance>()>;

/** The editor as a host drives it: opened and closed many times while another thread processes
    audio and the host automates, resized through the wrapper. Prints a note and records nothing
    when there is no X display. */
void checkEditorInHost (const EditorInstanceFactory& createInstance, const EditorCheckRecorder& check);
