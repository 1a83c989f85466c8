// The preset list and menu over preset folders and live preset paths as users' damaged or crafted
// files and other people's projects bring them.

#include "HostileFilesSupport.h"
#include "PresetPanelsTestSupport.h"
#include "UserFiles.h"

#include <algorithm>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <utility>

using namespace HostileFiles;
using namespace PresetPanelsTest;
using namespace Morvex::Tonvale::Menu;

namespace
{
// Maps each file to its path relative to the preset folder, so expectations compare short names
// such as "Bank/Pipe.zorta" while keeping the list's order.
juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;

    for (const auto& file : files)
        names.add (file.getRelativePathFrom (Morvex::getPresetFolder (false)));

    return names;
}

/** The texts of a menu's items and sub-menus, at every depth, in menu order. */
juce::StringArray textsOf (const juce::PopupMenu& menu)
{
    juce::StringArray texts;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);

        // A sub-menu's own text is added before its contents, so a folder's name comes just ahead
        // of the names under it.
        if (it.getItem().subMenu != nullptr)
            texts.addArray (textsOf (*it.getItem().subMenu));
    }

    return texts;
}

// The fixture adds three helpers to PresetPanelsFixture: a byte-exact path builder, a loader that
// leaves a preset live and modified, and an answer-all for pending questions. The last two clear
// and drain the fixture's alerts.
struct HostilePresetFilesTest : public PresetPanelsFixture
{
    /** The path of a file whose name is these bytes, in the preset folder. */
    std::string rawPath (const std::string& relativeBytes) const
    {
        // Built by plain byte concatenation rather than through juce::File, so a name that is not
        // valid UTF-8 reaches the file system unchanged.
        return std::string (presetFolder().getFullPathName().toRawUTF8()) + "/" + relativeBytes;
    }

    /** Loads a preset of gain 0.4 into the live channel, then turns the gain to 0.9. */
    juce::File loadAndTurnTheGain (const juce::String& name)
    {
        // A separate processor writes the file, so the preset on disk holds 0.4 whatever the
        // fixture's own processor holds.
        auto author = ProcessorTestSupport::makeProcessor();
        author->setParameterNotifyingHost (LowgrinderParameters::gainIndex, 0.4f);
        const auto file = presetFolder().getChildFile (name);
        // The file is written before makePanels, because the list only knows the files present
        // when the panels are built and indexOfFile would not find it otherwise.
        EXPECT_TRUE (writeExactly (file, author->writePatchXml (true)->toString())) << name;
        makePanels();
        list->loadPreset (list->indexOfFile (file));
        EXPECT_EQ (livePath(), file.getFullPathName());
        // Moving the live gain away from the file's 0.4 and refreshing the mark is what puts the
        // trailing "*" on the shown name, which the save tests rely on.
        processor->setParameterNotifyingHost (LowgrinderParameters::gainIndex, 0.9f);
        list->updateModifiedMark();
        EXPECT_TRUE (list->getComboBox().getText().endsWith ("*"));
        // Clearing both here means later counts of shown alerts, and later calls to
        // answerYesToEverything, start from the save under test and not from this set-up.
        alerts->shown.clear();
        alerts->callbacks.clear();
        return file;
    }

    /** Answers "YES" to every question asked, and forgets the boxes. */
    void answerYesToEverything()
    {
        // The callbacks are copied and cleared before any runs, because an answer may show a new
        // alert and push a new callback; those later ones stay pending instead of being answered
        // in the same call or altering the container being walked.
        auto callbacks = alerts->callbacks;
        alerts->callbacks.clear();

        for (auto& callback : callbacks)
            if (callback)
                callback (0);
    }
};
} // namespace

// Device links and FIFOs are placed both as ordinary list entries and as the live path, and the
// watchdog turns any blocking open of a FIFO into a reported failure instead of a hung test.
TEST_F (HostilePresetFilesTest, DevicesAndFifosAreNotListedAndNeverReadAsTheLiveOrInitPreset)
{
    const auto real = writePreset ("Real.zorta", 0.3f);
    ASSERT_TRUE (makeLink (presetFolder().getChildFile ("Fat and Bright.zorta"), "/dev/zero")); // the default live preset
    ASSERT_TRUE (makeLink (presetFolder().getChildFile ("Random.zorta"), "/dev/urandom"));
    ASSERT_TRUE (makeFifo (presetFolder().getChildFile ("Init.zorta"))); // the fallback the list shows
    ASSERT_TRUE (makeFifo (presetFolder().getChildFile ("Bank/Pipe.zorta")));
    // The watchdog covers both FIFOs, at the top level and in the sub-folder, since either one may
    // be opened by the scan or by showing a live path.
    FifoWatchdog watchdog ({ presetFolder().getChildFile ("Init.zorta"), presetFolder().getChildFile ("Bank/Pipe.zorta") });

    makePanels();
    // Only the regular file is listed: the links to /dev/zero and /dev/urandom and both FIFOs are
    // left out, including the one inside Bank.
    EXPECT_EQ (namesOf (list->getPresetFiles()).joinIntoString (" | "), "Real.zorta");

    // Each path goes through refresh, showPreset and updateModifiedMark, the three steps that
    // could open the live file, and an empty combo box text shows that none of them took it for a
    // preset.
    for (const auto* live : { "Random.zorta", "Init.zorta", "Bank/Pipe.zorta", "Fat and Bright.zorta" })
    {
        setLivePath (presetFolder().getChildFile (live).getFullPathName());
        list->refresh();
        list->showPreset (livePath());
        list->updateModifiedMark();
        EXPECT_EQ (list->getComboBox().getText(), "") << live;
    }

    EXPECT_FALSE (watchdog.finish()) << "a FIFO was opened and blocked until the watchdog opened its other end after 20 s";
    // The gain is the value a default patch loads in the other tests, not Real's 0.3 or anything
    // read from a device, so nothing was loaded into the processor.
    EXPECT_NEAR (gainParameter(), 0.672f, 1.0e-5f);
    EXPECT_TRUE (real.existsAsFile());
}

TEST_F (HostilePresetFilesTest, APresetThatCannotBeReadWhenPickedSaysSoAndLoadsNothing)
{
    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> makeUnreadable;
        const char* cause;
        // chmod 0 does not stop root from reading, so this case runs with privileges dropped.
        bool unprivileged = false; // root reads anything
    } cases[] = {
        { "swapped for a FIFO", [] (const juce::File& f) { return f.deleteFile() && makeFifo (f); }, "not a file" },
        { "swapped for a link to /dev/zero", [] (const juce::File& f) { return f.deleteFile() && makeLink (f, "/dev/zero"); }, "not a file" },
        { "deleted", [] (const juce::File& f) { return f.deleteFile(); }, "does not exist" },
        { "readable by nobody", [] (const juce::File& f) { return ::chmod (f.getFullPathName().toRawUTF8(), 0) == 0; }, "can't be read", true },
    };

    for (const auto& c : cases)
    {
        // Both presets are written again each round, because the previous round left Other as a
        // FIFO, a link or nothing.
        const auto warm = writePreset ("Warm.zorta", 0.4f);
        const auto other = writePreset ("Other.zorta", 0.8f);
        setLivePath (warm.getFullPathName());
        makePanels();
        list->loadPreset (list->indexOfFile (warm));
        alerts->shown.clear();
        // The index is taken while Other is still a readable preset, so the pick below hits a file
        // that changed after the list was built.
        const auto index = list->indexOfFile (other);
        ASSERT_TRUE (c.makeUnreadable (other)) << c.name;

        {
            FifoWatchdog watchdog (juce::Array<juce::File> { other });
            std::optional<ScopedUnprivileged> unprivileged;

            if (c.unprivileged)
            {
                // If privileges cannot be dropped the test fails here instead of passing while the
                // file is still readable.
                ASSERT_TRUE (unprivileged.emplace().applies());
            }

            // The synchronous notification runs the load inside this call, so the watchdog's scope
            // covers it.
            list->getComboBox().setSelectedItemIndex (index, juce::sendNotificationSync);
            EXPECT_FALSE (watchdog.finish()) << c.name << ": the load blocked until the watchdog opened the FIFO's other end after 20 s";
        }

        // The gain, live path and shown name all still belong to Warm: the failed pick changed
        // nothing.
        EXPECT_NEAR (gainParameter(), 0.4f, 1.0e-5f) << c.name;
        EXPECT_EQ (livePath(), warm.getFullPathName()) << c.name;
        EXPECT_EQ (list->getComboBox().getText(), "Warm") << c.name;
        // Exactly one alert, titled with the file's name, whose message starts with "could not be
        // read" and carries the case's cause.
        ASSERT_EQ (alerts->shown.size(), 1u) << c.name;
        EXPECT_EQ (alerts->shown[0].getTitle(), "Other.zorta") << c.name;
        EXPECT_TRUE (alerts->shown[0].getMessage().startsWith ("could not be read")) << c.name << ": " << alerts->shown[0].getMessage();
        EXPECT_TRUE (alerts->shown[0].getMessage().contains (c.cause)) << c.name << ": " << alerts->shown[0].getMessage();

        // Removes whatever the case left at Other's path before the next round writes it again.
        other.deleteFile();
    }
}

namespace
{
/** A chain of nested folders "d/d/d/...", with a file "At N.zorta" at the given depths; removed
    from the bottom up when it goes (a recursive delete would recurse as deep as the chain). */
struct FolderChain
{
    // Folders are made with raw mkdir, one "/d" level at a time; the first failure stops the
    // chain, so a shorter chain shows up as a smaller folders count.
    FolderChain (const juce::File& top, int depth, std::initializer_list<int> presetDepths)
    {
        std::string path (top.getFullPathName().toRawUTF8());

        for (int level = 1; level <= depth; ++level)
        {
            path += "/d";

            if (::mkdir (path.c_str(), 0755) != 0)
                return;

            folders.push_back (path);

            // A file is written only at the levels listed in presetDepths; any other level gets
            // just its folder.
            if (std::find (presetDepths.begin(), presetDepths.end(), level) != presetDepths.end())
            {
                files.push_back (path + "/At " + std::to_string (level) + ".zorta");
                writeExactly (juce::File (files.back()), "<deep/>");
            }
        }
    }

    // Files go first and folders deepest first, since rmdir removes only empty folders.
    ~FolderChain()
    {
        for (const auto& file : files)
            ::unlink (file.c_str());

        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            ::rmdir (it->c_str());
    }

    std::vector<std::string> folders, files;
};
} // namespace

TEST_F (HostilePresetFilesTest, TheWalkStopsEightFoldersDownAndEntersEachRealFolderOnce)
{
    using Morvex::List::PresetTree::maxFolderDepth;
    // Presets sit at maxFolderDepth, one level deeper, and at the bottom, 1900 levels down; only
    // the first of these may be listed.
    const FolderChain chain (presetFolder(), 1900, { maxFolderDepth, maxFolderDepth + 1, 1900 });
    ASSERT_EQ (chain.folders.size(), 1900u);

    writePreset ("Top.zorta", 0.5f);
    writePreset ("Bank/In Bank.zorta", 0.5f);
    // The links cover four shapes: one to "/", one out to a folder outside, a relative one to Bank
    // inside the preset folder, and one from outside back to the preset folder, which closes a
    // loop through Elsewhere.
    const auto outside = scratch->root.getChildFile ("outside");
    PresetsTestSupport::writeFile (outside.getChildFile ("Outside.zorta"), "<outside/>");
    ASSERT_TRUE (makeLink (presetFolder().getChildFile ("Root"), "/"));
    ASSERT_TRUE (makeLink (presetFolder().getChildFile ("Elsewhere"), outside.getFullPathName().toRawUTF8()));
    ASSERT_TRUE (makeLink (presetFolder().getChildFile ("Also Bank"), "Bank")); // inside: followed, once
    ASSERT_TRUE (makeLink (outside.getChildFile ("Back"), presetFolder().getFullPathName().toRawUTF8())); // a loop

    makePanels();

    // What "/" holds (other tests' preset folders too) depends on the machine; the rest does not.
    juce::StringArray ownNames;

    // Names under the link to "/" are dropped before comparing, since what they are differs from
    // machine to machine.
    for (const auto& name : namesOf (list->getPresetFiles()))
        if (! name.startsWith ("Root/"))
            ownNames.add (name);

    const auto eight = juce::String::repeatedString ("d/", maxFolderDepth) + "At " + juce::String (maxFolderDepth) + ".zorta";
    // Bank's preset appears once, under "Also Bank", the first of the two ways in name order;
    // nothing is listed through Elsewhere/Back, and of the chain only the file exactly
    // maxFolderDepth folders down is listed.
    EXPECT_EQ (ownNames.joinIntoString (" | "), "Also Bank/In Bank.zorta | " + eight + " | Elsewhere/Outside.zorta | Top.zorta");

    juce::StringArray texts; // of every item but what lies under "Root"

    // The top level is walked by hand so that the sub-menu under "Root" is named but not descended
    // into.
    for (juce::PopupMenu::MenuItemIterator it (*list->getComboBox().getRootMenu()); it.next();)
    {
        texts.add (it.getItem().text);

        if (it.getItem().subMenu != nullptr && it.getItem().text != "Root")
            texts.addArray (textsOf (*it.getItem().subMenu));
    }

    EXPECT_TRUE (texts.contains ("Root")) << "a link to / is followed, within the bounds";
    EXPECT_TRUE (texts.contains ("Elsewhere")) << "a link out of the preset folder is followed";
    EXPECT_FALSE (texts.contains ("Bank")) << "a folder is listed once";
    EXPECT_FALSE (texts.contains ("Back")) << "the preset folder is not listed again inside itself";
}

namespace
{
/** A preset menu of the folder as the list builds it, with what the walk did. */
struct WalkResult
{
    // The walk's own counts are kept beside the menu and files, since the panels do not expose
    // them.
    juce::PopupMenu menu;
    juce::Array<juce::File> files;
    Morvex::List::PresetTree::WalkCounts counts;
};

// Calls the tree builder directly on the preset folder with a counter starting at 0 and the
// "*.zorta" pattern, the same folder the list reads.
WalkResult walkPresetFolder()
{
    WalkResult result;
    int counter = 0;
    Morvex::List::PresetTree::addPresetFolderToMenu (result.menu, Morvex::getPresetFolder (false), counter, "*.zorta", result.files,
                                                     true, &result.counts);
    return result;
}

/** How deep the menu's sub-menus nest (0: none). */
int nestingOf (const juce::PopupMenu& menu)
{
    // Flat menus give 0; each sub-menu adds one to its deepest child, so a menu holding a sub-menu
    // that holds another gives 2.
    int deepest = 0;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            deepest = std::max (deepest, 1 + nestingOf (*it.getItem().subMenu));

    return deepest;
}
} // namespace

TEST_F (HostilePresetFilesTest, ASharedBankLinkedIntoTheFolderIsListedBesideALinkToTheRoot)
{
    using namespace Morvex::List::PresetTree;
    // The bank lives outside the preset folder and is reached only through the "Band Bank" link
    // made below.
    const auto bank = scratch->root.getChildFile ("shared disk/Band Bank");
    auto author = ProcessorTestSupport::makeProcessor();
    author->setParameterNotifyingHost (LowgrinderParameters::gainIndex, 0.25f);
    ASSERT_TRUE (writeExactly (bank.getChildFile ("Leads/Solo.zorta"), author->writePatchXml (true)->toString()));
    ASSERT_TRUE (writeExactly (bank.getChildFile ("Rhythm.zorta"), author->writePatchXml (true)->toString()));
    // "Again" points back at the bank itself, so Leads/Again/Leads/Again... would repeat without
    // an end if followed each time.
    ASSERT_TRUE (makeLink (bank.getChildFile ("Leads/Again"), "..")); // a loop inside the bank
    writePreset ("Mine.zorta", 0.5f);
    // Listed before the bank, and far larger than the walk's budget.
    ASSERT_TRUE (makeLink (presetFolder().getChildFile ("A Root"), "/"));
    ASSERT_TRUE (makeLink (presetFolder().getChildFile ("Band Bank"), bank.getFullPathName().toRawUTF8()));

    // The bank's presets must be found even though the link to "/", which comes first in name
    // order, uses up the walk's whole budget.
    const auto walked = walkPresetFolder();
    const auto names = namesOf (walked.files);
    EXPECT_TRUE (names.contains ("Band Bank/Leads/Solo.zorta")) << names.joinIntoString (" | ");
    EXPECT_TRUE (names.contains ("Band Bank/Rhythm.zorta")) << names.joinIntoString (" | ");
    EXPECT_TRUE (names.contains ("Mine.zorta"));
    EXPECT_FALSE (names.joinIntoString ("|").contains ("Band Bank/Leads/Again/")) << "the bank's loop is entered once";

    // The link to "/" is quick because it is bounded: the budget ran out, and no deeper than allowed.
    EXPECT_EQ (walked.counts.entriesRead, maxEntriesRead);
    EXPECT_LE (walked.counts.foldersRead, maxEntriesRead);
    EXPECT_LE (walked.counts.deepestLevel, maxFolderDepth);
    EXPECT_LE (nestingOf (walked.menu), maxFolderDepth);
    EXPECT_LE (walked.menu.getNumItems(), maxEntriesRead);

    // Each real file is listed once, however many ways lead to it.
    std::set<std::pair<dev_t, ino_t>> seen;

    for (const auto& file : walked.files)
    {
        struct stat info {};
        ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
        EXPECT_TRUE (seen.insert ({ info.st_dev, info.st_ino }).second) << file.getFullPathName() << " is listed twice";
    }

    // The list shows the bank's presets and loads them from where the link leads.
    makePanels();
    // The path goes through the link, and the checks below expect that same path to become the
    // live one rather than the resolved path.
    const auto solo = presetFolder().getChildFile ("Band Bank/Leads/Solo.zorta");
    ASSERT_GE (list->indexOfFile (solo), 0);
    list->getComboBox().setSelectedItemIndex (list->indexOfFile (solo), juce::sendNotificationSync);
    EXPECT_NEAR (gainParameter(), 0.25f, 1.0e-5f);
    EXPECT_EQ (livePath(), solo.getFullPathName());
    EXPECT_EQ (list->getComboBox().getText(), "Solo");
    EXPECT_TRUE (alerts->shown.empty());
}

TEST_F (HostilePresetFilesTest, HiddenEntriesCountAgainstTheEntryLimit)
{
    using namespace Morvex::List::PresetTree;
    writePreset ("Bank/Deep.zorta", 0.5f);
    const std::string folder (presetFolder().getFullPathName().toRawUTF8());

    // Each open with O_CREAT leaves an empty hidden file; together they make up a folder with
    // exactly maxEntriesRead hidden entries.
    for (int i = 0; i < maxEntriesRead; ++i)
    {
        const auto fd = ::open ((folder + "/.hidden" + std::to_string (i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0) << i;
        ::close (fd);
    }

    const auto walked = walkPresetFolder();
    // Reading the hidden names alone spends the budget, so the walk never reaches Bank or its
    // preset.
    EXPECT_EQ (walked.counts.entriesRead, maxEntriesRead);
    EXPECT_EQ (walked.counts.foldersRead, 1) << "the budget was spent in the preset folder itself";
    EXPECT_FALSE (namesOf (walked.files).contains ("Bank/Deep.zorta"));

    // Two hidden files fewer leave room for the folder and its preset.
    ASSERT_EQ (::unlink ((folder + "/.hidden0").c_str()), 0);
    ASSERT_EQ (::unlink ((folder + "/.hidden1").c_str()), 0);
    EXPECT_EQ (namesOf (walkPresetFolder().files).joinIntoString (" | "), "Bank/Deep.zorta");
}

TEST_F (HostilePresetFilesTest, AHugeFolderIsReadOnlyUpToTheEntryLimit)
{
    const auto limit = Morvex::List::PresetTree::maxEntriesRead;
    const std::string folder (presetFolder().getFullPathName().toRawUTF8());

    // Files are left empty; listing does not need their content, and the extra 50 lie beyond the
    // limit.
    for (int i = 0; i < limit + 50; ++i)
    {
        const auto fd = ::open ((folder + "/P" + std::to_string (i) + ".zorta").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0) << i;
        ::close (fd);
    }

    makePanels();

    // The list and the combo box each hold exactly the limit, not the limit plus 50.
    EXPECT_EQ (list->getPresetFiles().size(), limit);
    EXPECT_EQ (list->getComboBox().getNumItems(), limit);
}

TEST_F (HostilePresetFilesTest, NamesThatAreNotUtf8AreLeftOutAndTheRestListsAndLoads)
{
    // A preset's path is kept as text (in the host's state), which must be UTF-8, so files and
    // folders named otherwise can't be listed; nothing of their names may show.
    const auto preset = ProcessorTestSupport::makeProcessor()->writePatchXml (true)->toString();
    const std::vector<std::string> names { "Caf\xe9.zorta",           // Latin-1
                                           "\x80\x81 Bytes.zorta",     // stray continuation bytes
                                           "Half\xc3.zorta",           // a sequence cut short by the dot
                                           "Four\xf0.zorta",           // a four-byte lead before the dot
                                           "Null\xc0\x80.zorta",       // an overlong NUL
                                           "Dossier \xe9t\xe9/Deep.zorta",
                                           "Caf\xc3\xa9.zorta",        // UTF-8
                                           "\xe6\xb7\xb1\xe3\x81\x84.zorta" };

    // Removed by hand: the framework's own folder walk (the fixture's clean-up) can't read such names.
    struct RemoveAtEnd
    {
        // Declared before anything is created, so an ASSERT that returns early still removes the
        // files and then the folder, which must be empty by then.
        ~RemoveAtEnd()
        {
            for (const auto& file : files)
                ::unlink (file.c_str());

            ::rmdir (folder.c_str());
        }

        std::vector<std::string> files;
        std::string folder;
    } removeAtEnd;

    // The folder with an unreadable name is made first, since one of the names puts a preset
    // inside it.
    removeAtEnd.folder = rawPath ("Dossier \xe9t\xe9");
    ASSERT_EQ (::mkdir (removeAtEnd.folder.c_str(), 0755), 0);

    for (const auto& name : names)
    {
        removeAtEnd.files.push_back (rawPath (name));
        // O_EXCL makes the open fail if the name already exists, so each file is created here and
        // not reused.
        const auto fd = ::open (removeAtEnd.files.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0) << name;
        EXPECT_EQ (::write (fd, preset.toRawUTF8(), preset.getNumBytesAsUTF8()), (ssize_t) preset.getNumBytesAsUTF8());
        ::close (fd);
    }

    makePanels();

    // The texts are sorted case-sensitively, so the expectation does not depend on the order the
    // folder returns; only the two UTF-8 names show, without extension, and the folder with the
    // non-UTF-8 name does not appear at all.
    auto texts = textsOf (*list->getComboBox().getRootMenu());
    texts.sort (false);
    EXPECT_EQ (texts.joinIntoString (" | "),
               juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 | \xe6\xb7\xb1\xe3\x81\x84")));
    ASSERT_EQ (list->getPresetFiles().size(), 2);

    // The gain is set to 0.1 before each load, so a load that silently did nothing would leave 0.1
    // and fail.
    for (int index = 0; index < list->getPresetFiles().size(); ++index)
    {
        processor->setParameterNotifyingHost (LowgrinderParameters::gainIndex, 0.1f);
        list->loadPreset (index);
        EXPECT_NEAR (gainParameter(), 0.672f, 1.0e-5f) << index;
        list->showPreset (livePath());
        // Showing the live path afterwards must land on the same entry, named by the file's name
        // without its extension.
        EXPECT_EQ (list->getComboBox().getText(), list->getPresetFiles()[index].getFileNameWithoutExtension());
    }

    // No alert was raised by listing or loading around the names that were left out.
    EXPECT_TRUE (alerts->shown.empty());
}

TEST_F (HostilePresetFilesTest, ALivePathFromAStateNeverWritesAnythingButAPreset)
{
    // A file outside the preset folder whose content must survive every case.
    const auto victim = scratch->root.getChildFile ("victim/important.txt");
    PresetsTestSupport::writeFile (victim, "precious");
    const auto evil = juce::String ("../../../newdir/autostart/evil.desktop");

    const struct
    {
        const char* name;
        std::function<juce::String()> path;
    } cases[] = {
        { "someone's file outside the preset folder", [&] { return victim.getFullPathName(); } },
        { "a new file made through ..", [&] { return evil; } },
        { "a new file outside, in folders to be made", [&] { return scratch->root.getChildFile ("newdir/autostart/evil.desktop").getFullPathName(); } },
        { "a path from another system", [] { return juce::String ("C:\\Users\\Ann\\Documents\\Morvex\\Presets\\Warm.zorta"); } },
        { "a link in the preset folder to someone's file",
          [&]
          {
              // Making the link is part of producing this case's path; it is the one entry the
              // final count allows for.
              makeLink (presetFolder().getChildFile ("Linked.zorta"), victim.getFullPathName().toRawUTF8());
              return presetFolder().getChildFile ("Linked.zorta").getFullPathName();
          } },
        { "a preset in a sub-folder that is gone", [&] { return presetFolder().getChildFile ("Gone/New.zorta").getFullPathName(); } },
        { "a file in the preset folder that is not a preset file", [&] { return presetFolder().getChildFile ("notes.txt").getFullPathName(); } },
    };

    makePanels();
    // Counts every file and folder under the scratch root, at any depth, so any stray write shows
    // up as a change in the total.
    const auto everything = [this] { return scratch->root.findChildFiles (juce::File::findFilesAndDirectories, true).size(); };
    const auto before = everything();

    for (const auto& c : cases)
    {
        setLivePath (c.path());
        // For each case Save Preset asks nothing and opens the Save As dialog instead, as the
        // chooser count below checks.
        menu->menuItemChosen (savePresetItem);

        EXPECT_TRUE (alerts->shown.empty()) << c.name << ": asked " << (alerts->shown.empty() ? "" : alerts->shown[0].getTitle());
        // Any callback still pending is answered YES anyway, so a write hidden behind a question
        // would happen and be caught.
        answerYesToEverything();
        alerts->shown.clear();
        ASSERT_EQ (chooserRequests->size(), 1u) << c.name << ": Save Preset should have become Save Preset As...";
        // The dialog is answered with an empty file, leaving it without a choice.
        answerDialog ({});

        EXPECT_EQ (victim.loadFileAsString(), "precious") << c.name;
        // The live path is kept exactly as the state gave it, even though nothing was written
        // there.
        EXPECT_EQ (livePath(), c.path()) << c.name;
    }

    EXPECT_FALSE (scratch->root.getChildFile ("newdir").exists());
    EXPECT_FALSE (scratch->root.getChildFile ("documents/newdir").exists());
    EXPECT_FALSE (presetFolder().getChildFile ("Gone").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("C:\\Users\\Ann\\Documents\\Morvex\\Presets\\Warm.zorta").exists());
    // Only the link made by the fifth case was added.
    EXPECT_EQ (everything(), before + 1) << "nothing new in the scratch folder but the link made above";
}

TEST_F (HostilePresetFilesTest, SavePresetAsksEveryTimeAndWritesOnlyWhatStillMayBeWritten)
{
    auto author = ProcessorTestSupport::makeProcessor();
    const auto gift = scratch->root.getChildFile ("Desktop/Gift.zorta");
    ASSERT_TRUE (writeExactly (gift, author->writePatchXml (true)->toString()));
    loadAndTurnTheGain ("Warm.zorta");

    // A preset saved outside the folder earlier: asked, then saved over.
    setLivePath (gift.getFullPathName());
    menu->menuItemChosen (savePresetItem);
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].getTitle(), "Gift is already exist.");
    answerYesToEverything();
    EXPECT_NEAR (gainIn (gift), 0.9f, 1.0e-5f);
    alerts->shown.clear();

    // A new preset inside the folder: nothing is there to write over, so the dialog asks for it,
    // offering that name.
    const auto fresh = presetFolder().getChildFile ("Fresh.zorta");
    // Nothing exists at the fresh path, so no question is asked and the dialog appears; answering
    // with that file writes it.
    setLivePath (fresh.getFullPathName());
    menu->menuItemChosen (savePresetItem);
    EXPECT_TRUE (alerts->shown.empty());
    answerDialog (fresh);
    EXPECT_NEAR (gainIn (fresh), 0.9f, 1.0e-5f);

    // The file turned into something else while the question was open: the answer writes nothing,
    // and says so.
    setLivePath (gift.getFullPathName());
    menu->menuItemChosen (savePresetItem);
    ASSERT_EQ (alerts->shown.size(), 1u);
    // Gift is overwritten while the question is open, so YES must find a file that no longer holds
    // a preset.
    PresetsTestSupport::writeFile (gift, "now someone's notes");
    answerYesToEverything();
    EXPECT_EQ (gift.loadFileAsString(), "now someone's notes");
    // The second alert reports why the answer wrote nothing.
    ASSERT_EQ (alerts->shown.size(), 2u);
    EXPECT_TRUE (alerts->shown[1].getMessage().contains ("no longer holds a preset")) << alerts->shown[1].getMessage();
}

TEST_F (HostilePresetFilesTest, ALongNameSavesAndAFailedSaveNamesItsCause)
{
    const auto longName = juce::String::repeatedString ("L", 244) + ".zorta"; // 250 bytes, the most a name may have is 255
    const auto file = loadAndTurnTheGain (longName);
    menu->menuItemChosen (savePresetItem);
    answerYesToEverything();
    // The only alert is the overwrite question, so the long name saved without a failure message.
    EXPECT_TRUE (alerts->shown.size() == 1) << "only the question: " << alerts->shown.back().getMessage();
    EXPECT_NEAR (gainIn (file), 0.9f, 1.0e-5f);
    alerts->shown.clear();

    menu->menuItemChosen (savePresetAsItem);
    // A name of 260 bytes is more than a name may hold, so the write fails and says so.
    answerDialog (presetFolder().getChildFile (juce::String::repeatedString ("N", 260)));
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_TRUE (alerts->shown[0].getMessage().contains ("name is too long")) << alerts->shown[0].getMessage();
    // The live preset stays the long-named file after the failed Save As.
    EXPECT_EQ (livePath(), file.getFullPathName());
}

TEST_F (HostilePresetFilesTest, AFullDiskKeepsThePresetAndSaysTheDiskIsFull)
{
    // The documents folder is backed by a small disk so that it can be filled completely below.
    SmallDisk disk (scratch->root.getChildFile ("documents"), 64);
    LOWGRINDER_NEED_SMALL_DISK (disk);
    // The preset folder is created on the small disk before the preset is written into it.
    ASSERT_TRUE (presetFolder().createDirectory());

    const auto warm = loadAndTurnTheGain ("Warm.zorta");
    const auto before = warm.loadFileAsString();
    // The disk is filled with nothing left over, after Warm has been written, so only the save
    // itself runs out of space.
    ASSERT_TRUE (disk.fillLeaving (0, disk.mountPoint.getChildFile ("filler")));

    menu->menuItemChosen (savePresetItem);
    answerYesToEverything();

    // Two alerts: the overwrite question, then the failure titled with the file name and naming
    // the full disk.
    ASSERT_EQ (alerts->shown.size(), 2u);
    EXPECT_EQ (alerts->shown[1].getTitle(), "Warm.zorta");
    EXPECT_TRUE (alerts->shown[1].getMessage().contains ("no space left")) << alerts->shown[1].getMessage();
    // The old content is still whole, so the failed save did not cut the file short before
    // writing.
    EXPECT_EQ (warm.loadFileAsString(), before);
    // The name keeps its "*" mark: the changes remain unsaved.
    EXPECT_EQ (list->getComboBox().getText(), "Warm*");
}

TEST_F (HostilePresetFilesTest, AReadOnlyPresetIsRefusedAnotherKeepsItsModeAndAFolderIsNeverReplaced)
{
    // 0444 checks a refused save, 0640 checks that a successful save keeps the file's mode.
    for (const mode_t mode : { 0444u, 0640u })
    {
        const auto preset = loadAndTurnTheGain ("Mode.zorta");
        ASSERT_EQ (::chmod (preset.getFullPathName().toRawUTF8(), mode), 0);
        const auto before = preset.loadFileAsString();

        menu->menuItemChosen (savePresetItem);
        answerYesToEverything();

        // Masking with 07777 keeps only the permission bits, dropping the file-type bits that
        // modeOf also returns.
        EXPECT_EQ (modeOf (preset) & 07777, mode);

        if (mode == 0444u)
        {
            ASSERT_EQ (alerts->shown.size(), 2u);
            EXPECT_TRUE (alerts->shown[1].getMessage().contains ("read-only")) << alerts->shown[1].getMessage();
            EXPECT_EQ (preset.loadFileAsString(), before);
        }
        else
        {
            EXPECT_EQ (alerts->shown.size(), 1u) << "only the question";
            EXPECT_NEAR (gainIn (preset), 0.9f, 1.0e-5f);
        }

        ::chmod (preset.getFullPathName().toRawUTF8(), 0644);
        alerts->shown.clear();
    }

    // Save As onto a folder, named with and without the extension.
    const auto folder = presetFolder().getChildFile ("E.zorta");
    ASSERT_TRUE (folder.createDirectory());

    for (const auto* typed : { "E", "E.zorta" })
    {
        menu->menuItemChosen (savePresetAsItem);
        // Typing "E" still reaches the folder E.zorta, as the alert title shows.
        answerDialog (presetFolder().getChildFile (typed));
        ASSERT_EQ (alerts->shown.size(), 1u) << typed;
        EXPECT_EQ (alerts->shown[0].getTitle(), "E.zorta") << typed << ": " << alerts->shown[0].getTitle();
        EXPECT_TRUE (alerts->shown[0].getMessage().contains ("folder")) << alerts->shown[0].getMessage();
        answerYesToEverything();
        alerts->shown.clear();
        // After YES the folder is still a folder: it was not replaced by a preset.
        EXPECT_TRUE (folder.isDirectory()) << typed;
    }
}

TEST_F (HostilePresetFilesTest, SaveAsRefusesANameTheListWouldNeverShow)
{
    const auto warm = loadAndTurnTheGain ("Warm.zorta");

    // Each name is one the list would not show: an empty stem, hidden names with and without the
    // extension, and a name starting with a space.
    for (const auto* typed : { ".zorta", ".hidden", ".hidden.zorta", " .zorta" })
    {
        menu->menuItemChosen (savePresetAsItem);
        answerDialog (presetFolder().getChildFile (typed));
        answerYesToEverything();

        ASSERT_EQ (alerts->shown.size(), 1u) << typed;
        EXPECT_TRUE (alerts->shown[0].getMessage().contains ("name")) << typed << ": " << alerts->shown[0].getMessage();
        alerts->shown.clear();
        // The live preset stays Warm after each refused name.
        EXPECT_EQ (livePath(), warm.getFullPathName()) << typed;
    }

    // The preset folder holds a single entry, Warm.zorta, so none of the refused names was
    // written.
    EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFilesAndDirectories, true, "*").size(), 1);
}

TEST_F (HostilePresetFilesTest, APresetSavedThroughALinkStaysTheOneTheListShows)
{
    const auto otherDisk = scratch->root.getChildFile ("other disk");
    const struct
    {
        const char* name;
        juce::File place, newPlace;
        bool outside; // the bytes lie outside the preset folder, so the question names them
    } cases[] = {
        { "documents on another disk", scratch->root.getChildFile ("documents"), otherDisk.getChildFile ("Documents"), false },
        { "the preset folder on another disk", presetFolder(), otherDisk.getChildFile ("Bank"), false },
        { "a preset linked into the folder", presetFolder().getChildFile ("Alpha.zorta"), otherDisk.getChildFile ("Stored.zorta"), true },
    };

    for (const auto& c : cases)
    {
        // Each case starts from an empty preset folder and its own three presets.
        presetFolder().deleteRecursively();
        const auto alpha = writePreset ("Alpha.zorta", 0.4f);
        writePreset ("Mellow.zorta", 0.5f);
        writePreset ("Zenith.zorta", 0.6f);
        // The place is moved to newPlace and a link is left at its old path, so Alpha is reached
        // through that link.
        const MovedBehindALink moved (c.place, c.newPlace);
        ASSERT_TRUE (moved.done) << c.name;
        // Alpha's resolved path must differ from the path the list uses; the checks below tell the
        // two apart.
        const auto bytes = Morvex::UserFiles::resolveLinks (alpha);
        ASSERT_NE (bytes, alpha) << c.name;

        makePanels();
        list->loadPreset (list->indexOfFile (alpha));
        ASSERT_EQ (livePath(), alpha.getFullPathName()) << c.name;

        // Two saves in a row: the second must still ask about Alpha and not about the resolved
        // path.
        for (const auto gain : { 0.9f, 0.7f }) // the second save must ask about the same preset
        {
            processor->setParameterNotifyingHost (LowgrinderParameters::gainIndex, gain);
            list->updateModifiedMark();
            EXPECT_EQ (list->getComboBox().getText(), "Alpha*") << c.name;
            alerts->shown.clear();

            menu->menuItemChosen (savePresetItem);
            ASSERT_EQ (alerts->shown.size(), 1u) << c.name;
            EXPECT_EQ (alerts->shown[0].getTitle(), "Alpha is already exist.") << c.name;
            // The resolved path appears in the question only when the preset's bytes lie outside
            // the preset folder.
            EXPECT_EQ (alerts->shown[0].getMessage().contains (bytes.getFullPathName()), c.outside)
                << c.name << ": " << alerts->shown[0].getMessage();
            answerYesToEverything();
            // After YES no further alert was shown, so the save went through.
            EXPECT_EQ (alerts->shown.size(), 1u) << c.name << ": " << alerts->shown.back().getMessage();

            EXPECT_NEAR (gainIn (bytes), gain, 1.0e-5f) << c.name;
            // The place is still a link after saving: the write went through it rather than
            // replacing it with a file.
            EXPECT_TRUE (S_ISLNK (modeOf (c.place))) << c.name << ": the link was replaced";
            EXPECT_EQ (livePath(), alpha.getFullPathName()) << c.name << ": the live preset is the entry the list shows";
            list->updateModifiedMark();
            EXPECT_EQ (list->getComboBox().getText(), "Alpha") << c.name;
            // Alpha is still the first entry, as the previous and next buttons show.
            EXPECT_FALSE (list->getPreviousButton().isEnabled()) << c.name << ": Alpha is the first of the list";
            EXPECT_TRUE (list->getNextButton().isEnabled()) << c.name;
        }

        // A project saved with the real path of a preset the list reads through a link shows it too.
        if (! c.outside)
        {
            // A live path given as the resolved path, as a project saved elsewhere may carry,
            // still shows Alpha.
            setLivePath (bytes.getFullPathName());
            list->refresh();
            EXPECT_EQ (list->getComboBox().getText(), "Alpha") << c.name;
            EXPECT_FALSE (list->getPreviousButton().isEnabled()) << c.name;
        }

        // The panels are dropped so the next case builds them anew over its own rebuilt folder.
        menu.reset();
        list.reset();
    }
}

TEST_F (HostilePresetFilesTest, TheQuestionNamesAFileOutsideThePresetFolderInFull)
{
    auto author = ProcessorTestSupport::makeProcessor();
    const auto stored = scratch->root.getChildFile ("shared/Bank/Stored.zorta");
    ASSERT_TRUE (writeExactly (stored, author->writePatchXml (true)->toString()));
    // The link inside the preset folder leads to the parent folder of the stored preset.
    ASSERT_TRUE (makeLink (presetFolder().getChildFile ("Shared"), stored.getParentDirectory().getFullPathName().toRawUTF8()));
    const auto fullPath = Morvex::UserFiles::resolveLinks (stored).getFullPathName();
    const auto warm = loadAndTurnTheGain ("Warm.zorta");
    const juce::String question ("Are you sure you want to overwrite this preset?");

    // One of the user's presets in the folder: the question as it always was.
    menu->menuItemChosen (savePresetItem);
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].getTitle(), "Warm is already exist.");
    EXPECT_EQ (alerts->shown[0].getMessage(), question);
    // Button 1 declines, leaving Warm as it was.
    answerLastAlert (1);
    alerts->shown.clear();

    // Paths a project from elsewhere may carry to a preset outside the folder.
    const struct
    {
        const char* name;
        juce::String path;
    } cases[] = {
        { "a relative path out of the folder", stored.getRelativePathFrom (presetFolder()) },
        { "a full path", stored.getFullPathName() },
        { "a path through /proc/self/root", "/proc/self/root" + stored.getFullPathName() },
        { "a folder link inside the preset folder", presetFolder().getChildFile ("Shared/Stored.zorta").getFullPathName() },
    };

    for (const auto& c : cases)
    {
        setLivePath (c.path);
        menu->menuItemChosen (savePresetItem);
        ASSERT_EQ (alerts->shown.size(), 1u) << c.name;
        EXPECT_EQ (alerts->shown[0].getTitle(), "Stored is already exist.") << c.name;
        // The question names the full path on a line of its own, then ends with the usual
        // question.
        EXPECT_TRUE (alerts->shown[0].getMessage().contains ("\n" + fullPath + "\n")) << c.name << ": " << alerts->shown[0].getMessage();
        EXPECT_TRUE (alerts->shown[0].getMessage().endsWith (question)) << c.name;
        answerLastAlert (1);
        alerts->shown.clear();
        // After declining, the stored file still holds the default patch's gain.
        EXPECT_NEAR (gainIn (stored), 0.672f, 1.0e-5f) << c.name << ": NO wrote the file";
    }

    // YES, now that the user knows where it goes, writes it.
    menu->menuItemChosen (savePresetItem);
    answerYesToEverything();
    EXPECT_EQ (alerts->shown.size(), 1u);
    EXPECT_NEAR (gainIn (stored), 0.9f, 1.0e-5f);
    EXPECT_NEAR (gainIn (warm), 0.4f, 1.0e-5f);
}

TEST_F (HostilePresetFilesTest, ALivePresetThatIsNotThereOpensTheSaveDialogAtItsName)
{
    const struct
    {
        const char* name;
        std::function<juce::String (const juce::File& warm)> makeMissing;
    } cases[] = {
        { "deleted", [] (const juce::File& warm) { return warm.deleteFile() ? warm.getFullPathName() : juce::String(); } },
        { "renamed", [] (const juce::File& warm) { return warm.moveFileTo (warm.getSiblingFile ("Warmer.zorta")) ? warm.getFullPathName() : juce::String(); } },
        { "a new preset a project names in the folder", [] (const juce::File&) { return juce::String ("New.zorta"); } },
        { "a new preset a project names in a sub-folder", [this] (const juce::File&) { return writePreset ("Bank/Old.zorta", 0.2f).getSiblingFile ("New.zorta").getFullPathName(); } },
    };

    for (const auto& c : cases)
    {
        const auto warm = loadAndTurnTheGain ("Warm.zorta");
        const auto path = c.makeMissing (warm);
        ASSERT_TRUE (path.isNotEmpty()) << c.name;
        setLivePath (path);
        // A relative name such as "New.zorta" resolves to an entry inside the preset folder, which
        // is where the dialog must start.
        const auto entry = Morvex::List::PresetTree::resolvePresetPath (path);

        menu->menuItemChosen (savePresetItem);
        EXPECT_TRUE (alerts->shown.empty()) << c.name << ": asked " << (alerts->shown.empty() ? "" : alerts->shown[0].getTitle());
        alerts->shown.clear();
        alerts->callbacks.clear();
        ASSERT_EQ (chooserRequests->size(), 1u) << c.name;
        EXPECT_EQ (chooserRequests->back().startFolder, entry) << c.name << ": the dialog opens at the preset's name";

        // Nothing exists at the entry, so choosing it writes without a question.
        answerDialog (entry); // the user keeps the name
        EXPECT_TRUE (alerts->shown.empty()) << c.name;
        EXPECT_NEAR (gainIn (entry), 0.9f, 1.0e-5f) << c.name;
        EXPECT_EQ (livePath(), entry.getFullPathName()) << c.name;
        EXPECT_EQ (list->getComboBox().getText(), entry.getFileNameWithoutExtension()) << c.name;

        // The folder is removed so each case starts over, including the Warmer.zorta a rename
        // leaves behind.
        presetFolder().deleteRecursively();
    }
}

TEST_F (HostilePresetFilesTest, AYesThatCanNoLongerSaveSaysWhy)
{
    auto author = ProcessorTestSupport::makeProcessor();
    author->setParameterNotifyingHost (LowgrinderParameters::gainIndex, 0.2f);
    const auto other = scratch->root.getChildFile ("elsewhere/Other.zorta");
    const auto notes = scratch->root.getChildFile ("elsewhere/notes.txt");
    ASSERT_TRUE (writeExactly (other, author->writePatchXml (true)->toString()));
    PresetsTestSupport::writeFile (notes, "someone's notes");
    // Resolved paths are used because the failure message names the place a link now leads to.
    const auto otherPath = Morvex::UserFiles::resolveLinks (other).getFullPathName();
    const auto notesPath = Morvex::UserFiles::resolveLinks (notes).getFullPathName();

    const struct
    {
        const char* name;
        std::function<bool (const juce::File& warm)> change; // while the question is open
        juce::String cause;
    } cases[] = {
        { "swapped for a link to another preset", [&] (const juce::File& f) { return f.deleteFile() && makeLink (f, otherPath.toRawUTF8()); }, "now leads to " + otherPath },
        { "swapped for a link to someone's file", [&] (const juce::File& f) { return f.deleteFile() && makeLink (f, notesPath.toRawUTF8()); }, "now leads to " + notesPath },
        { "deleted", [] (const juce::File& f) { return f.deleteFile(); }, "does not exist" },
        { "swapped for a FIFO", [] (const juce::File& f) { return f.deleteFile() && makeFifo (f); }, "not a file" },
        { "another preset made live", [this] (const juce::File&) { setLivePath (writePreset ("Cold.zorta", 0.1f).getFullPathName()); return true; }, "Another preset" },
    };

    for (const auto& c : cases)
    {
        const auto warm = loadAndTurnTheGain ("Warm.zorta");
        menu->menuItemChosen (savePresetItem);
        ASSERT_EQ (alerts->shown.size(), 1u) << c.name;
        ASSERT_TRUE (c.change (warm)) << c.name;

        {
            // The watchdog guards the answer, since in the FIFO case it is the save that would
            // open Warm.
            FifoWatchdog watchdog (juce::Array<juce::File> { warm });
            answerYesToEverything();
            EXPECT_FALSE (watchdog.finish()) << c.name << ": the answer blocked on the FIFO";
        }

        // A second alert, titled with the file name, starts with "could not be saved." and gives
        // the case's cause.
        ASSERT_EQ (alerts->shown.size(), 2u) << c.name << ": the answer said nothing";
        EXPECT_EQ (alerts->shown[1].getTitle(), "Warm.zorta") << c.name;
        EXPECT_TRUE (alerts->shown[1].getMessage().startsWith ("could not be saved.")) << c.name << ": " << alerts->shown[1].getMessage();
        EXPECT_TRUE (alerts->shown[1].getMessage().contains (c.cause)) << c.name << ": " << alerts->shown[1].getMessage();
        // Neither the other preset nor the notes were written through the swapped-in link.
        EXPECT_NEAR (gainIn (other), 0.2f, 1.0e-5f) << c.name;
        EXPECT_EQ (notes.loadFileAsString(), "someone's notes") << c.name;

        ::unlink (warm.getFullPathName().toRawUTF8());
        presetFolder().getChildFile ("Cold.zorta").deleteFile();
    }
}

TEST_F (HostilePresetFilesTest, SaveAsRefusesAFolderOrAControlCharacterAndAsksAgain)
{
    const auto warm = loadAndTurnTheGain ("Warm.zorta");
    ASSERT_TRUE (presetFolder().getChildFile ("Bank").createDirectory());
    const auto everything = [this] { return scratch->root.findChildFiles (juce::File::findFilesAndDirectories, true).size(); };
    const auto before = everything();
    const auto folderPath = presetFolder().getFullPathName();

    const struct
    {
        const char* name;
        juce::File answer;
        const char* cause;
    } cases[] = {
        { "the preset folder as \".\"", juce::File (folderPath + "/."), "is a folder" },
        { "its parent as \"..\"", juce::File (folderPath + "/.."), "is a folder" },
        { "an existing sub-folder", presetFolder().getChildFile ("Bank"), "is a folder" },
        { "a name with a line break", presetFolder().getChildFile ("Line\nBreak"), "control character" },
        { "a name with a tab and the extension", presetFolder().getChildFile ("Tab\tName.zorta"), "control character" },
        { "a new folder with a line break", presetFolder().getChildFile ("New\nFolder/Name"), "control character" },
    };

    for (const auto& c : cases)
    {
        menu->menuItemChosen (savePresetAsItem);
        answerDialog (c.answer);
        ASSERT_EQ (alerts->shown.size(), 1u) << c.name;
        EXPECT_EQ (alerts->shown[0].getTitle(), "Save Preset As...") << c.name;
        // The refusal comes in an alert titled like the dialog, and no new dialog is open until
        // the alert is answered.
        EXPECT_TRUE (alerts->shown[0].getMessage().contains (c.cause)) << c.name << ": " << alerts->shown[0].getMessage();
        EXPECT_TRUE (chooserRequests->empty()) << c.name;

        // Answering the refusal opens the dialog again; it is then answered with an empty file.
        answerLastAlert (0);
        alerts->shown.clear();
        ASSERT_EQ (chooserRequests->size(), 1u) << c.name << ": the dialog was not opened again";
        answerDialog ({});

        EXPECT_EQ (livePath(), warm.getFullPathName()) << c.name;
        // The count under the scratch root is unchanged, so no folder or file was made for any
        // answer.
        EXPECT_EQ (everything(), before) << c.name << ": something was written";
    }
}
