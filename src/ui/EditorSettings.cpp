#include "EditorSettings.h"

#include "PatchXmlGuard.h"
#include "ProductInfo.h"
#include "UserFiles.h"

#include <algorithm>
#include <cstring>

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

/** How deep the factory bank's sub-folders are copied. */
constexpr int maxBankDepth = 4;

/** Whether a copy of a factory preset in the user's folder is damaged in a way only an interrupted
    or failed copy leaves it (empty, cut short, or zeros where the text should be), so that the user
    cannot have made it: such a file is copied again. */
bool isDamagedCopy (const juce::MemoryBlock& copy, const juce::MemoryBlock& factory)
{
    const auto* bytes = static_cast<const char*> (copy.getData());
    const auto size = copy.getSize();

    if (size == 0)
        return true;

    if (size < factory.getSize() && std::memcmp (bytes, factory.getData(), size) == 0)
        return true;

    return std::all_of (bytes, bytes + size, [] (char c) { return c == 0; });
}

enum class CopyMode
{
    missingAndDamaged, ///< the first copy: files the user's folder lacks, and damaged copies
    damagedOnly,       ///< after a complete copy: mends damaged copies, brings back no deleted preset
    everything,        ///< forced: every factory file replaces the user's copy
};

/** Copies one factory file as mode says. False when a file that should have been copied could not be
    (the bank's file unreadable, the disk full): the copy is then not complete. */
bool copyFactoryFile (const juce::File& source, const juce::File& destination, CopyMode mode)
{
    const auto factory = UserFiles::readFile (source, PatchXmlGuard::maxInputBytes);

    if (! factory.ok())
        return false;

    if (mode != CopyMode::everything)
    {
        const auto existing = UserFiles::readFile (destination, PatchXmlGuard::maxInputBytes);

        if (existing.status == UserFiles::ReadResult::Status::missing)
        {
            if (mode == CopyMode::damagedOnly)
                return true; // deleted by the user after a complete copy
        }
        else if (! existing.ok() || ! isDamagedCopy (existing.data, factory.data))
        {
            return true; // the user's own (or something that is not ours to replace)
        }
    }

    return UserFiles::replaceFile (destination, factory.data.getData(), factory.data.getSize()).ok();
}

/** Copies the visible files and sub-folders of source into target as mode says, creating target
    when a file is to be copied into it. Linked folders are not entered, so a link loop cannot
    recurse. False when anything that should have been copied was not. */
bool copyBank (const juce::File& source, const juce::File& target, CopyMode mode, int depth = 0)
{
    if (mode != CopyMode::damagedOnly && ! target.createDirectory())
        return false;

    bool complete = true;

    for (const auto& file : source.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
        complete = copyFactoryFile (file, target.getChildFile (file.getFileName()), mode) && complete;

    if (depth < maxBankDepth)
        for (const auto& folder : source.findChildFiles (juce::File::findDirectories | juce::File::ignoreHiddenFiles, false))
            if (! folder.isSymbolicLink())
                complete = copyBank (folder, target.getChildFile (folder.getFileName()), mode, depth + 1) && complete;

    return complete;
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
    const auto target = getPresetFolder (false);

    if (force)
    {
        v100Copied = false;
    }
    else if (v100Copied)
    {
        // An earlier copy that was recorded as done may still have left damaged files (a full disk,
        // before copies were checked): those alone are copied again.
        if (getFactoryFolder().isDirectory() && target.isDirectory())
            copyBank (getFactoryFolder(), target, CopyMode::damagedOnly);

        return;
    }

    const auto mode = force ? CopyMode::everything : CopyMode::missingAndDamaged;

    if (getFactoryFolder().isDirectory())
    {
        v100Copied = copyBank (getFactoryFolder(), target, mode);

        if (v100Copied)
            saveSettings();
    }

    if (! v100Copied && (force || ! target.isDirectory()) && getFactoryFallbackFolder().isDirectory())
        copyBank (getFactoryFallbackFolder(), target, mode);
}

void EditorSettings::createUserPresetFolder()
{
    const auto folder = getPresetFolder (false);

    if (! folder.isDirectory())
        folder.createDirectory();
}
} // namespace Morvex::Tonvale
