#include "PresetList.h"

#include "UserFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace Morvex::List::PresetTree
{
namespace
{
/** A path's canonical form (every link resolved); empty when it cannot be resolved. */
std::string canonicalPath (const std::string& path)
{
    char* resolved = ::realpath (path.c_str(), nullptr);

    if (resolved == nullptr)
        return {};

    std::string result (resolved);
    std::free (resolved);
    return result;
}

bool isInsideOrAt (const std::string& path, const std::string& folder)
{
    if (path == folder)
        return true;

    const auto prefix = folder.back() == '/' ? folder : folder + "/";
    return path.compare (0, prefix.size(), prefix) == 0;
}

bool isValidContinuation (unsigned char c)
{
    return (c & 0xc0) == 0x80;
}

/** The length of the valid UTF-8 sequence at text[i], or 0 when the bytes there are not one. */
size_t validSequenceLength (const std::string& text, size_t i)
{
    const auto c = (unsigned char) text[i];
    const auto next = [&] (size_t k) { return i + k < text.size() ? (unsigned char) text[i + k] : (unsigned char) 0; };

    if (c < 0x80)
        return 1;

    if (c >= 0xc2 && c <= 0xdf)
        return isValidContinuation (next (1)) ? 2 : 0;

    if (c >= 0xe0 && c <= 0xef)
    {
        const auto low = c == 0xe0 ? 0xa0 : 0x80;  // no overlong forms
        const auto high = c == 0xed ? 0x9f : 0xbf; // no surrogates
        return next (1) >= low && next (1) <= high && isValidContinuation (next (2)) ? 3 : 0;
    }

    if (c >= 0xf0 && c <= 0xf4)
    {
        const auto low = c == 0xf0 ? 0x90 : 0x80;
        const auto high = c == 0xf4 ? 0x8f : 0xbf;
        return next (1) >= low && next (1) <= high && isValidContinuation (next (2)) && isValidContinuation (next (3)) ? 4 : 0;
    }

    return 0;
}

/** Whether a name is valid UTF-8. The framework's strings and the host's saved state (where the
    live preset's path goes) hold only valid UTF-8, so a file whose name is not can't be listed. */
bool isValidUtf8 (const std::string& name)
{
    for (size_t i = 0; i < name.size();)
    {
        const auto length = validSequenceLength (name, i);

        if (length == 0)
            return false;

        i += length;
    }

    return true;
}

/** Whether a name (valid UTF-8) matches the walk's pattern: "*.ext" is compared by its bytes, ASCII
    letters without regard to case; any other pattern goes to the framework's wildcard match. */
bool matchesPattern (const std::string& name, const juce::String& pattern)
{
    if (pattern.startsWith ("*.") && ! pattern.substring (1).containsAnyOf ("*?"))
    {
        const std::string suffix (pattern.substring (1).toRawUTF8());

        if (name.size() <= suffix.size())
            return false;

        return std::equal (suffix.begin(), suffix.end(), name.end() - (std::ptrdiff_t) suffix.size(),
                           [] (char a, char b)
                           {
                               const auto lower = [] (char c) { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; };
                               return lower (a) == lower (b);
                           });
    }

    return juce::String::fromUTF8 (name.data(), (int) name.size()).matchesWildcard (pattern, true);
}

struct Entry
{
    std::string name;
    juce::String sortName;
    bool linked = false; // a link (or of a kind the folder did not say)
};

bool entryBefore (const Entry& a, const Entry& b)
{
    const auto natural = a.sortName.compareNatural (b.sortName, false);

    if (natural != 0)
        return natural < 0;

    return a.name < b.name;
}

/** A folder of the walk: where it is and what it lists (nothing while it has not been read). */
struct Node
{
    std::string path; // as the list shows it (through the links the walk followed)
    juce::String name;
    int depth = 0;
    bool outside = false; // reached through a link that leads out of the preset folder
    std::vector<std::unique_ptr<Node>> folders;
    std::vector<Entry> presets;
};

/** The state of one walk of the preset tree. Folders are read level by level, the preset folder's
    own tree before what links lead to outside it, so a link to a huge tree (to "/") can take only
    what the preset folder's own presets and the shallower levels of other linked banks left of the
    budget. Each real folder (device and inode) is entered once: a link loop or a second link to the
    same bank lists nothing more. */
struct Walk
{
    std::string root; // the preset folder, canonical
    juce::String pattern;
    std::set<std::pair<dev_t, ino_t>> visited; // real folders entered (or about to be)
    int entriesLeft = maxEntriesRead;
    WalkCounts counts;

    /** Reads one folder's entries (within the walk's budget, hidden ones counted): its visible
        sub-folders that no other place of the walk has claimed, unless its depth is the deepest
        listed, and its visible regular files that match the pattern. Links are followed to see what
        they point at. */
    void read (Node& node, bool includeSubFolders)
    {
        auto* dir = ::opendir (node.path.c_str());

        if (dir == nullptr)
            return;

        ++counts.foldersRead;
        counts.deepestLevel = std::max (counts.deepestLevel, node.depth);
        std::vector<Entry> folders;

        while (entriesLeft > 0)
        {
            errno = 0;
            const auto* entry = ::readdir (dir);

            if (entry == nullptr)
                break;

            const std::string name (entry->d_name);

            if (name.empty() || name == "." || name == "..")
                continue;

            // Hidden entries are counted too: a folder of hidden files costs as much to read.
            --entriesLeft;
            ++counts.entriesRead;

            if (name[0] == '.' || ! isValidUtf8 (name))
                continue;

            auto type = entry->d_type;
            const bool linked = type == DT_UNKNOWN || type == DT_LNK;

            if (linked)
            {
                struct stat info;

                if (::stat ((node.path + "/" + name).c_str(), &info) != 0)
                    continue; // a link to nothing

                type = S_ISDIR (info.st_mode) ? DT_DIR : S_ISREG (info.st_mode) ? DT_REG : DT_UNKNOWN;
            }

            if (type == DT_DIR)
            {
                if (includeSubFolders && node.depth < maxFolderDepth)
                    folders.push_back ({ name, juce::String::fromUTF8 (name.data(), (int) name.size()), linked });
            }
            else if (type == DT_REG && matchesPattern (name, pattern))
            {
                node.presets.push_back ({ name, juce::String::fromUTF8 (name.data(), (int) name.size()) });
            }
        }

        ::closedir (dir);
        std::sort (folders.begin(), folders.end(), entryBefore);
        std::sort (node.presets.begin(), node.presets.end(), entryBefore);

        // Claimed in list order, so of two links to one folder the first listed shows it.
        for (const auto& sub : folders)
        {
            auto child = std::make_unique<Node>();
            child->path = node.path + "/" + sub.name;
            struct stat info;

            if (::stat (child->path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode)
                || ! visited.insert ({ info.st_dev, info.st_ino }).second)
                continue;

            child->name = sub.sortName;
            child->depth = node.depth + 1;
            child->outside = node.outside || (sub.linked && leadsOutside (child->path));
            node.folders.push_back (std::move (child));
        }
    }

    /** Whether a folder, with its links resolved, lies outside the preset folder. */
    bool leadsOutside (const std::string& path) const
    {
        const auto canonical = canonicalPath (path);
        return canonical.empty() || ! isInsideOrAt (canonical, root);
    }

    void walk (Node& top, bool includeSubFolders)
    {
        std::deque<Node*> inside { &top }, outside;

        while (! inside.empty() || ! outside.empty())
        {
            auto& queue = inside.empty() ? outside : inside;
            auto* node = queue.front();
            queue.pop_front();

            if (entriesLeft <= 0)
                break; // what is left is listed as found, empty

            read (*node, includeSubFolders);

            for (auto& child : node->folders)
                (child->outside ? outside : inside).push_back (child.get());
        }
    }

    /** Adds a read folder to the menu: its sub-folders (each a sub-menu, an empty one too), then
        its presets. */
    static void addToMenu (juce::PopupMenu& menu, const Node& node, int& counter, juce::Array<juce::File>& files)
    {
        for (const auto& sub : node.folders)
        {
            juce::PopupMenu subMenu;
            addToMenu (subMenu, *sub, counter, files);
            menu.addSubMenu (sub->name, subMenu, true);
        }

        for (const auto& preset : node.presets)
        {
            const auto path = node.path + "/" + preset.name;
            const juce::File file (juce::String::fromUTF8 (path.data(), (int) path.size()));
            menu.addItem (++counter, file.getFileNameWithoutExtension(), true, false);
            files.add (file);
        }
    }
};

} // namespace

bool compareFileNames (const juce::File& a, const juce::File& b)
{
    const auto nameA = a.getFileName();
    const auto nameB = b.getFileName();
    return entryBefore ({ nameA.toStdString(), nameA }, { nameB.toStdString(), nameB });
}

juce::PopupMenu addPresetFolderToMenu (juce::PopupMenu& menu, const juce::File& folder, int& counter, const juce::String& pattern,
                                       juce::Array<juce::File>& files, bool includeSubFolders, WalkCounts* counts)
{
    const std::string path (folder.getFullPathName().toRawUTF8());
    const auto root = canonicalPath (path);
    struct stat info;

    if (root.empty() || ::stat (root.c_str(), &info) != 0)
        return menu;

    Walk walk;
    walk.root = root;
    walk.pattern = pattern;
    walk.visited.insert ({ info.st_dev, info.st_ino });
    Node top;
    top.path = path;
    walk.walk (top, includeSubFolders);
    Walk::addToMenu (menu, top, counter, files);

    if (counts != nullptr)
        *counts = walk.counts;

    return menu;
}

juce::File resolvePresetPath (const juce::String& path)
{
    return Morvex::getPresetFolder (false).getChildFile (path);
}

bool isForeignPath (const juce::String& path)
{
    // "C:\Users\...", "\\server\share\...", "Bank\Warm.zorta": written on Windows, where on this
    // system they would name a file with backslashes in its name. A full path here begins with "/"
    // (and may hold a backslash in a name).
    if (path.startsWithChar ('/'))
        return false;

    return path.containsChar ('\\') || (path.length() >= 2 && juce::CharacterFunctions::isLetter (path[0]) && path[1] == ':');
}

bool readsAsPreset (const juce::File& file)
{
    const auto contents = Morvex::UserFiles::readFile (file, PatchXmlGuard::maxInputBytes);

    if (! contents.ok())
        return false;

    const auto xml = PatchXmlGuard::parseText (contents.data.getData(), contents.data.getSize());

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("morvexPatch"))
        return false;

    for (const auto* child : xml->getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("Properties"))
            return child->getAttributeValue (0) == ProcessorConstants::productIdentifier;

    return false;
}

juce::File findSaveTarget (const juce::String& path)
{
    if (path.isEmpty() || isForeignPath (path))
        return {};

    // Links followed: a preset reached through a link is written where it lies.
    const auto target = Morvex::UserFiles::resolveLinks (resolvePresetPath (path));

    if (target == juce::File() || target.isDirectory())
        return {};

    if (target.existsAsFile() && readsAsPreset (target))
        return target;

    // Inside the preset folder a preset file may be made or mended, but only in a folder that is
    // there already, and only as a preset file.
    struct stat info;
    const bool isNew = ::lstat (target.getFullPathName().toRawUTF8(), &info) != 0 && errno == ENOENT;
    const bool isRegular = ! isNew && S_ISREG (info.st_mode);

    if ((isNew || isRegular) && target.getParentDirectory().isDirectory()
        && target.hasFileExtension (ProcessorConstants::presetExtension)
        && Morvex::UserFiles::isInside (target, Morvex::getPresetFolder (false)))
        return target;

    return {};
}

juce::String describeLostSaveTarget (const juce::String& path, const juce::String& askedPath, const juce::File& target)
{
    if (path != askedPath && resolvePresetPath (path) != resolvePresetPath (askedPath))
        return "Another preset became the live one while the question was open.";

    const auto now = Morvex::UserFiles::resolveLinks (resolvePresetPath (path));

    if (now == juce::File())
        return "Its folder " + resolvePresetPath (path).getParentDirectory().getFullPathName() + " is gone.";

    if (now != target)
        return "It now leads to " + now.getFullPathName() + ", not to the file you were asked about (it was replaced by "
               "a link, or a link in its path was changed).";

    const auto contents = Morvex::UserFiles::readFile (target, PatchXmlGuard::maxInputBytes);

    if (! contents.ok())
        return Morvex::UserFiles::describe (contents);

    return "It no longer holds a preset of Tonvale Lowgrinder, and only a preset is written over.";
}
} // namespace Morvex::List::PresetTree
