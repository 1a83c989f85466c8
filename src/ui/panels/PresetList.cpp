#include "PresetList.h"

#include <cstdlib>

namespace Morvex::List::PresetTree
{
namespace
{
/** The folder's path with every link resolved; empty when it cannot be resolved. */
std::string canonicalPath (const juce::File& folder)
{
    char* resolved = ::realpath (folder.getFullPathName().toRawUTF8(), nullptr);

    if (resolved == nullptr)
        return {};

    std::string path (resolved);
    std::free (resolved);
    return path;
}

juce::Array<juce::File> sortedChildren (const juce::File& folder, int whatToFind, const juce::String& pattern)
{
    auto children = folder.findChildFiles (whatToFind | juce::File::ignoreHiddenFiles, false, pattern);
    std::sort (children.begin(), children.end(), compareFileNames);
    return children;
}
} // namespace

bool compareFileNames (const juce::File& a, const juce::File& b)
{
    const auto nameA = a.getFileName();
    const auto nameB = b.getFileName();
    const auto natural = nameA.compareNatural (nameB, false);

    if (natural != 0)
        return natural < 0;

    return nameA.compare (nameB) < 0;
}

juce::PopupMenu addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& counter, const juce::String& pattern,
                                       juce::Array<juce::File>& files, bool includeSubFolders)
{
    std::set<std::string> visited;
    return addPresetFolderToMenu (menu, folder, counter, pattern, files, includeSubFolders, visited);
}

juce::PopupMenu addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& counter, const juce::String& pattern,
                                       juce::Array<juce::File>& files, bool includeSubFolders, std::set<std::string>& visited)
{
    const auto here = canonicalPath (folder);

    if (here.empty() || ! visited.insert (here).second)
        return menu;

    if (includeSubFolders)
    {
        for (const auto& subFolder : sortedChildren (folder, juce::File::findDirectories, "*"))
        {
            if (visited.count (canonicalPath (subFolder)) != 0)
                continue;

            juce::PopupMenu subMenu;
            addPresetFolderToMenu (subMenu, subFolder, counter, pattern, files, true, visited);
            menu.addSubMenu (subFolder.getFileName(), subMenu, true);
        }
    }

    for (const auto& file : sortedChildren (folder, juce::File::findFiles, pattern))
    {
        menu.addItem (++counter, file.getFileNameWithoutExtension(), true, false);
        files.add (file);
    }

    return menu;
}

juce::File resolvePresetPath (const juce::String& path)
{
    return Morvex::getPresetFolder (false).getChildFile (path);
}
} // namespace Morvex::List::PresetTree
