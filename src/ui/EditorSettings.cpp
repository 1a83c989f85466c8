#include "EditorSettings.h"

#include "PatchXmlGuard.h"
#include "ProductInfo.h"
#include "UserFiles.h"

namespace Morvex::Tonvale
{
namespace
{
const juce::String rootTag { "morvexPluginProperty" };
const juce::String pluginTag { "PluginProperties" };
const juce::String presetTag { "PresetProperties" };
const juce::Identifier widthAttribute { "defaultWidth" };
const juce::Identifier heightAttribute { "defaultHeight" };
const juce::Identifier copiedAttribute { "v100Copied" };

const juce::XmlElement* findChildIgnoringCase (const juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* child : parent.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (tag))
            return child;

    return nullptr;
}

/** Copies the visible files and sub-folders of source into target, creating target. Files that
    target already holds are kept. Linked folders are not entered, so a link loop cannot recurse.
    False at the first file or folder that could not be copied. */
bool copyMissingFiles (const juce::File& source, const juce::File& target)
{
    if (! target.createDirectory())
        return false;

    for (const auto& file : source.findChildFiles (juce::File::findFiles, false))
    {
        const auto destination = target.getChildFile (file.getFileName());

        if (! destination.exists() && ! file.copyFileTo (destination))
            return false;
    }

    for (const auto& folder : source.findChildFiles (juce::File::findDirectories, false))
        if (! folder.isSymbolicLink() && ! copyMissingFiles (folder, target.getChildFile (folder.getFileName())))
            return false;

    return true;
}

bool copyFactoryFolder (const juce::File& source, const juce::File& target, bool replaceExisting)
{
    return replaceExisting ? source.copyDirectoryTo (target) : copyMissingFiles (source, target);
}
} // namespace

juce::File EditorSettings::getSettingsFile()
{
    return ProductInfo::settingsFolder().getChildFile (ProductInfo::moduleName + ".setting");
}

juce::File EditorSettings::getFactoryFolder()
{
    return ProductInfo::defaultPresetsFolder().getChildFile (ProductInfo::factoryPresetVersionFolder);
}

juce::File EditorSettings::getFactoryFallbackFolder()
{
    return ProductInfo::defaultPresetsFolder().getChildFile ("All");
}

void EditorSettings::loadSettings()
{
    v100Copied = false;

    const auto xml = PatchXmlGuard::parseFile (getSettingsFile());

    if (xml == nullptr)
        return;

    if (const auto* plugin = findChildIgnoringCase (*xml, pluginTag))
    {
        defaultWidth = plugin->getIntAttribute (widthAttribute, baseWidth);
        defaultHeight = plugin->getIntAttribute (heightAttribute, baseHeight);
    }

    if (const auto* presets = findChildIgnoringCase (*xml, presetTag))
        v100Copied = presets->getBoolAttribute (copiedAttribute, false);
}

bool EditorSettings::saveSettings() const
{
    juce::XmlElement root (rootTag);
    auto* plugin = root.createNewChildElement (pluginTag);
    plugin->setAttribute (widthAttribute, defaultWidth);
    plugin->setAttribute (heightAttribute, defaultHeight);
    root.createNewChildElement (presetTag)->setAttribute (copiedAttribute, v100Copied ? "true" : "false");

    const auto file = getSettingsFile();
    return file.getParentDirectory().createDirectory() && UserFiles::replaceFileWithText (file, root.toString()).ok();
}

void EditorSettings::installFactoryPresets (bool force)
{
    if (force)
        v100Copied = false;
    else if (v100Copied)
        return;

    const auto target = getPresetFolder (false);

    if (getFactoryFolder().isDirectory())
    {
        v100Copied = copyFactoryFolder (getFactoryFolder(), target, force);

        if (v100Copied)
            saveSettings();
    }

    if (! v100Copied && (force || ! target.isDirectory()) && getFactoryFallbackFolder().isDirectory())
        copyFactoryFolder (getFactoryFallbackFolder(), target, force);
}

void EditorSettings::createUserPresetFolder()
{
    const auto folder = getPresetFolder (false);

    if (! folder.isDirectory())
        folder.createDirectory();
}
} // namespace Morvex::Tonvale
