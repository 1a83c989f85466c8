#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** Finds and instantiates a plug-in from a built .vst3 or .lv2 bundle, as a host does. */
class PluginLoader
{
public:
    PluginLoader();

    /** Describes the plug-in in the bundle; returns false and sets the error when it can't. */
    bool describe (const juce::File& bundle, juce::PluginDescription& description, juce::String& error);

    /** A new instance, or null with the error set. */
    std::unique_ptr<juce::AudioPluginInstance> instantiate (const juce::PluginDescription& description,
                                                            double sampleRate, int blockSize, juce::String& error);

private:
    juce::AudioPluginFormat* findFormat (const juce::String& name) const;
    juce::AudioPluginFormat* lv2FormatFindingFirst (const juce::File& bundle);

    /** A folder of our own, removed with the loader. */
    struct ScratchFolder
    {
        ~ScratchFolder()
        {
            if (folder != juce::File())
                folder.deleteRecursively (false);
        }
        juce::File folder;
    };

    // Declared before the formats, so it outlives them: the LV2 host reads the bundle through it.
    ScratchFolder lv2Home;
    bool lv2BundleFirst = false; // the format read the given bundle before the standard folders
    juce::AudioPluginFormatManager formats;
};

/** The URI of the plug-in that an LV2 bundle's manifest declares, or empty. */
juce::String readLv2PluginUri (const juce::File& bundle);
