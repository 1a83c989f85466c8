#include "EditorSettings.h"

#include "PatchXmlGuard.h"
#include "ProductInfo.h"
#include "UserFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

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

/** Why the settings file can't be read, as sentences that follow its name; empty when it reads (or
    when nothing is there at all, as before the first run). */
juce::String describeUnreadable (const UserFiles::ReadResult& result, const juce::File& file)
{
    using Status = UserFiles::ReadResult::Status;

    if (result.ok() || (result.status == Status::missing && result.error == ENOENT && ! file.isSymbolicLink()))
        return {};

    if (result.status == Status::missing && file.isSymbolicLink())
        return "It is a link to " + file.getLinkedTarget().getFullPathName() + ", which can't be reached.";

    if (result.status == Status::missing && result.error == ENOTDIR)
        return "A file stands where one of its folders should be.";

    return UserFiles::describe (result);
}

/** Whether a folder holds any visible entry (reads no further than the first). */
bool holdsAnythingVisible (const juce::File& folder)
{
    auto* dir = ::opendir (folder.getFullPathName().toRawUTF8());

    if (dir == nullptr)
        return false;

    bool found = false;

    while (const auto* entry = ::readdir (dir))
    {
        if (entry->d_name[0] != '.')
        {
            found = true;
            break;
        }
    }

    ::closedir (dir);
    return found;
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

    const auto file = getSettingsFile();
    const auto contents = UserFiles::readFile (file, PatchXmlGuard::maxInputBytes);
    const auto xml = contents.ok() ? PatchXmlGuard::parseText (contents.data.getData(), contents.data.getSize()) : nullptr;

    if (xml == nullptr)
    {
        const auto unreadable = describeUnreadable (contents, file);

        if (! contents.ok() && unreadable.isEmpty())
            return; // nothing there yet: the first run

        if (settingsProblem.isEmpty())
            settingsProblem = "The settings file " + file.getFullPathName() + " could not be read. "
                              + (contents.ok() ? juce::String ("It holds no settings that can be read; it is written anew when the editor closes.")
                                               : unreadable + " The default size and the record of the factory presets' copy can't be kept until it is mended.");

        return;
    }

    if (const auto* plugin = findChildIgnoringCase (*xml, pluginTag))
    {
        defaultWidth = plugin->getIntAttribute (widthAttribute, baseWidth);
        defaultHeight = plugin->getIntAttribute (heightAttribute, baseHeight);
    }

    if (const auto* presets = findChildIgnoringCase (*xml, presetTag))
        v100Copied = presets->getBoolAttribute (copiedAttribute, false);
}

juce::Result EditorSettings::saveSettings() const
{
    juce::XmlElement root (rootTag);
    auto* plugin = root.createNewChildElement (pluginTag);
    plugin->setAttribute (widthAttribute, defaultWidth);
    plugin->setAttribute (heightAttribute, defaultHeight);
    root.createNewChildElement (presetTag)->setAttribute (copiedAttribute, v100Copied ? "true" : "false");

    const auto file = getSettingsFile();
    const auto failure = [&file] (const juce::String& cause)
    { return juce::Result::fail ("The settings file " + file.getFullPathName() + " could not be written. " + cause); };

    // A link the user made (to keep the settings on another disk, say) is written through, as preset
    // links are; a link to nothing is theirs to mend, not ours to replace. A link to anything else
    // (a device) is replaced by the file.
    auto target = file;

    if (file.isSymbolicLink())
    {
        struct stat info;

        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return failure ("It is a link to " + file.getLinkedTarget().getFullPathName() + ", which can't be reached.");

        if (S_ISREG (info.st_mode))
            target = UserFiles::resolveLinks (file);
    }
    else if (const auto folder = file.getParentDirectory(); ! folder.isDirectory())
    {
        if (folder.exists())
            return failure ("A file stands where its folder " + folder.getFullPathName() + " should be.");

        if (const auto made = folder.createDirectory(); made.failed())
            return failure ("Its folder " + folder.getFullPathName() + " could not be made (" + made.getErrorMessage() + ").");
    }

    if (const auto written = UserFiles::replaceFileWithText (target, root.toString()); ! written)
        return failure (UserFiles::describe (written, target));

    return juce::Result::ok();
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
        // Without a record that can be read back, a first copy into a folder that holds the user's
        // presets would bring back, at every open, each factory preset they deleted: that folder is
        // taken as copied, and only damaged copies are mended. Writing the record now (as not yet
        // copied) tells whether it can be kept.
        if (! force && holdsAnythingVisible (target))
        {
            const bool recordReadable = settingsProblem.isEmpty();
            const auto written = recordReadable ? saveSettings() : juce::Result::fail ({});

            if (! recordReadable || written.failed())
            {
                if (settingsProblem.isEmpty())
                    settingsProblem = written.getErrorMessage();

                copyBank (getFactoryFolder(), target, CopyMode::damagedOnly);
                v100Copied = true;
                return;
            }
        }

        v100Copied = copyBank (getFactoryFolder(), target, mode);

        if (v100Copied)
            if (const auto written = saveSettings(); written.failed() && settingsProblem.isEmpty())
                settingsProblem = written.getErrorMessage();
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
