#include "PluginLoader.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace
{
/** Bundles other than the given one that declare the same plug-in, in the folders JUCE's LV2 host
    reads (~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2 and their lib64 twins). */
juce::Array<juce::File> otherCopiesOnTheStandardPath (const juce::File& bundle, const juce::String& uri)
{
    juce::Array<juce::File> copies;
    const auto given = bundle.getLinkedTarget();

    for (const auto* folder : { "~/.lv2", "/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib64/lv2", "/usr/local/lib64/lv2" })
        for (const auto& candidate : juce::File (folder).findChildFiles (juce::File::findDirectories, false))
            if (candidate.getLinkedTarget() != given && readLv2PluginUri (candidate) == uri)
                copies.add (candidate);

    return copies;
}
} // namespace

PluginLoader::PluginLoader()
{
    // The LV2 format is made when the first LV2 bundle is described (see lv2FormatFindingFirst).
    formats.addFormat (new juce::VST3PluginFormat());
}

juce::AudioPluginFormat* PluginLoader::lv2FormatFindingFirst (const juce::File& bundle)
{
    if (auto* lv2 = findFormat ("LV2"))
        return lv2;

    // JUCE's LV2 host reads the standard folders (~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2) as it is
    // made, before it is given any bundle, and lilv keeps the first copy of a plug-in it meets. With
    // the plug-in installed, the installed copy would be the one loaded, whatever bundle was asked
    // for. ~/.lv2 is read first, so while the format is made the home folder is one of ours whose
    // .lv2 holds a link to the bundle asked for, and that copy wins.
    lv2Home.folder = juce::File::createTempFile ("lowgrinder-host-lv2");
    const auto link = lv2Home.folder.getChildFile (".lv2").getChildFile (bundle.getFileName());
    const auto linked = lv2Home.folder.getChildFile (".lv2").createDirectory()
                        && bundle.getFullPathName().isNotEmpty() && bundle.createSymbolicLink (link, true);

    std::optional<std::string> home;
    if (const auto* value = std::getenv ("HOME"))
        home = value;

    if (linked)
        setenv ("HOME", lv2Home.folder.getFullPathName().toRawUTF8(), 1);
    lv2BundleFirst = linked;

    formats.addFormat (new juce::LV2PluginFormat());

    if (home)
        setenv ("HOME", home->c_str(), 1);
    else
        unsetenv ("HOME");

    return findFormat ("LV2");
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

        auto* lv2 = lv2FormatFindingFirst (bundle);
        if (! lv2BundleFirst)
            lv2->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        lv2->findAllTypesForFile (found, uri);

        for (const auto& other : otherCopiesOnTheStandardPath (bundle, uri))
            std::cerr << "note: " << uri << " is also installed in " << other.getFullPathName()
                      << "; JUCE's LV2 host runs the plug-in from the bundle given, but may load its editor's library from that copy\n";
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
