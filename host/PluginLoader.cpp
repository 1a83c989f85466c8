#include "PluginLoader.h"

PluginLoader::PluginLoader()
{
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::LV2PluginFormat());
}

juce::AudioPluginFormat* PluginLoader::findFormat (const juce::String& name) const
{
    for (auto* format : formats.getFormats())
        if (format->getName() == name)
            return format;

    return nullptr;
}

juce::String readLv2PluginUri (const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();

    // "<uri>\n    a lv2:Plugin ;" names the plug-in; other subjects in the manifest are its UI.
    auto rest = manifest;
    while (rest.contains ("<"))
    {
        const auto uri = rest.fromFirstOccurrenceOf ("<", false, false).upToFirstOccurrenceOf (">", false, false);
        rest = rest.fromFirstOccurrenceOf (">", false, false);

        if (rest.trimStart().startsWith ("a lv2:Plugin"))
            return uri;
    }

    return {};
}

bool PluginLoader::describe (const juce::File& bundle, juce::PluginDescription& description, juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in at " + bundle.getFullPathName();
        return false;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    const auto extension = bundle.getFileExtension().toLowerCase();

    if (extension == ".vst3")
    {
        auto* vst3 = findFormat ("VST3");
        vst3->findAllTypesForFile (found, bundle.getFullPathName());
    }
    else if (extension == ".lv2")
    {
        const auto uri = readLv2PluginUri (bundle);
        if (uri.isEmpty())
        {
            error = "no LV2 plug-in is declared in " + bundle.getChildFile ("manifest.ttl").getFullPathName();
            return false;
        }

        auto* lv2 = findFormat ("LV2");
        lv2->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        lv2->findAllTypesForFile (found, uri);
    }
    else
    {
        error = "not a .vst3 or .lv2 bundle: " + bundle.getFullPathName();
        return false;
    }

    if (found.isEmpty())
    {
        error = "could not load a plug-in from " + bundle.getFullPathName();
        return false;
    }

    description = *found.getFirst();

    // JUCE's LV2 host leaves the version out of the description; the bundle's data file has it.
    if (extension == ".lv2" && description.version.isEmpty())
        for (const auto& ttl : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
        {
            const auto text = ttl.loadFileAsString();
            if (text.contains ("doap:revision \""))
            {
                description.version = text.fromFirstOccurrenceOf ("doap:revision \"", false, false)
                                          .upToFirstOccurrenceOf ("\"", false, false);
                break;
            }
        }

    return true;
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::instantiate (const juce::PluginDescription& description,
                                                                      double sampleRate, int blockSize, juce::String& error)
{
    auto instance = formats.createPluginInstance (description, sampleRate, blockSize, error);

    if (instance == nullptr && error.isEmpty())
        error = "could not create an instance of " + description.name;

    return instance;
}
