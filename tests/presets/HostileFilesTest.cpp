// Preset, settings and factory files as users' damaged or crafted folders hold them: links to
// devices, FIFOs, folders and read-only files where a preset should be, names at the length limit,
// a disk that fills up. Nothing may crash, block or be lost.

#include "EditorSettings.h"
#include "HostileFilesSupport.h"
#include "PatchXmlGuard.h"
#include "ProcessorTestSupport.h"
#include "UserFiles.h"

#include <functional>

using namespace HostileFiles;
using Morvex::Tonvale::EditorSettings;
using Morvex::UserFiles::ReadResult;
using Morvex::UserFiles::WriteResult;
using PresetsTestSupport::ScratchRoots;
using PresetsTestSupport::writeFile;

namespace
{
/** A preset as the plug-in writes it (made on first use: a processor needs the framework running). */
const juce::String& presetText()
{
    // Building the processor inside the function delays it until a test first asks, when the
    // framework is running; the static then returns the same text to every later caller.
    static const juce::String text = ProcessorTestSupport::makeProcessor()->writePatchXml (true)->toString();
    return text;
}

/** The names of the hidden files the writers may have left in a folder. */
juce::StringArray leftoverTemporaryFiles (const juce::File& folder)
{
    juce::StringArray names;

    // Searches only this folder, not its sub-folders, for files whose names begin with a dot, so
    // an empty result means no writer left a hidden temporary file behind.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*"))
        names.add (file.getFileName());

    return names;
}

// One kind of damaged entry: make builds it at a given path and returns whether it could, and
// status is what readFile must report for it.
struct HostileKind
{
    const char* name;
    std::function<bool (const juce::File&)> make;
    ReadResult::Status status;
};

// Built once in a static; the reading test applies every entry both to a preset path and to the
// settings path.
const std::vector<HostileKind>& hostileKinds()
{
    static const std::vector<HostileKind> kinds {
        { "a link to /dev/zero", [] (const juce::File& f) { return makeLink (f, "/dev/zero"); }, ReadResult::Status::notAFile },
        { "a link to /dev/urandom", [] (const juce::File& f) { return makeLink (f, "/dev/urandom"); }, ReadResult::Status::notAFile },
        { "a FIFO", [] (const juce::File& f) { return makeFifo (f); }, ReadResult::Status::notAFile },
        { "a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, ReadResult::Status::notAFile },
        { "a link to nothing", [] (const juce::File& f) { return makeLink (f, "/nonexistent/preset.zorta"); }, ReadResult::Status::missing },
        { "one byte over the limit",
          [] (const juce::File& f)
          {
              // One zero-filled byte more than the guard accepts, so together with the at-limit
              // case in the next test this pins the limit as inclusive; the parent folder is
              // created first because a fresh scratch root has no preset folder yet.
              juce::MemoryBlock big (PatchXmlGuard::maxInputBytes + 1, true);
              return f.getParentDirectory().createDirectory() && f.replaceWithData (big.getData(), big.getSize());
          },
          ReadResult::Status::tooLarge },
    };
    return kinds;
}
} // namespace

TEST (HostileFileReading, EveryReaderRefusesWhatIsNotARegularFileAtOnce)
{
    for (const auto& kind : hostileKinds())
    {
        // A fresh scratch root for each kind, so the entry made for one kind is never in the way
        // of the next.
        ScratchRoots scratch;
        const auto preset = Morvex::getPresetFolder (false).getChildFile ("Hostile.zorta");
        const auto settingsFile = EditorSettings::getSettingsFile();
        ASSERT_TRUE (kind.make (preset)) << kind.name;
        ASSERT_TRUE (kind.make (settingsFile)) << kind.name;

        // Started after both entries exist and before any read, so a read that blocks on a FIFO is
        // released, and finish() below reports whether it had to release one.
        FifoWatchdog watchdog ({ preset, settingsFile });

        // Checked at three levels: the raw reader's status, the XML guard returning nothing, and
        // the processor's load applying nothing.
        EXPECT_EQ (Morvex::UserFiles::readFile (preset, PatchXmlGuard::maxInputBytes).status, kind.status) << kind.name;
        EXPECT_EQ (PatchXmlGuard::parseFile (preset), nullptr) << kind.name;

        auto processor = ProcessorTestSupport::makeProcessor();
        // The gain is read before the load, so a partly applied preset would show as a changed
        // value.
        const auto gain = processor->getParameterByIndex (LowgrinderParameters::gainIndex)->getValue();
        EXPECT_EQ (processor->loadPresetFile (preset), PatchResult::nothingApplied) << kind.name;
        EXPECT_EQ (processor->getParameterByIndex (LowgrinderParameters::gainIndex)->getValue(), gain) << kind.name;

        EditorSettings settings;
        // 777 is set before loading, so a load that took any value from the hostile settings file,
        // or reset the field, would show.
        settings.defaultWidth = 777;
        settings.loadSettings();
        EXPECT_EQ (settings.defaultWidth, 777) << kind.name;

        EXPECT_FALSE (watchdog.finish()) << kind.name << ": a read blocked until the watchdog opened the FIFO's other end after 20 s";
    }
}

TEST (HostileFileReading, ARegularFileReadsWholeUpToTheLimit)
{
    // A plain file, a link to it, an empty file and a file of exactly maxInputBytes must all read
    // whole.
    ScratchRoots scratch;
    const auto folder = scratch.root.getChildFile ("files");
    const auto preset = folder.getChildFile ("Preset.zorta");
    ASSERT_TRUE (writeExactly (preset, presetText()));
    // The link holds the preset's absolute path, so readFile must follow a link to a regular file
    // instead of refusing every link.
    ASSERT_TRUE (makeLink (folder.getChildFile ("Link.zorta"), preset.getFullPathName().toRawUTF8()));
    // An empty file must read as ok with zero bytes, not as missing or failed.
    writeFile (folder.getChildFile ("Empty.zorta"), {});
    // Exactly the limit in zero bytes: together with the one-byte-over kind above, this shows the
    // limit admits equality.
    juce::MemoryBlock atLimit (PatchXmlGuard::maxInputBytes, true);
    ASSERT_TRUE (folder.getChildFile ("At the limit").replaceWithData (atLimit.getData(), atLimit.getSize()));

    const struct
    {
        const char* name;
        size_t size;
    } cases[] = { { "Preset.zorta", presetText().getNumBytesAsUTF8() },
                  { "Link.zorta", presetText().getNumBytesAsUTF8() },
                  { "Empty.zorta", 0 },
                  { "At the limit", PatchXmlGuard::maxInputBytes } };

    for (const auto& c : cases)
    {
        const auto result = Morvex::UserFiles::readFile (folder.getChildFile (c.name), PatchXmlGuard::maxInputBytes);
        ASSERT_TRUE (result.ok()) << c.name;
        EXPECT_EQ (result.data.getSize(), c.size) << c.name;
    }

    // Reading through the link must also give a parsed preset, not only the right number of bytes.
    EXPECT_NE (PatchXmlGuard::parseFile (folder.getChildFile ("Link.zorta")), nullptr);
}

TEST (HostileFileReading, AFileNobodyMayReadIsReportedAsUnreadable)
{
    ScratchRoots scratch;
    const auto preset = scratch.root.getChildFile ("Locked.zorta");
    writeFile (preset, presetText());
    // Mode 0 clears every permission bit; a process that ignores permissions could still read the
    // file, so the read is made inside ScopedUnprivileged and the test stops if applies() is
    // false.
    ASSERT_EQ (::chmod (preset.getFullPathName().toRawUTF8(), 0), 0);

    const ScopedUnprivileged unprivileged;
    ASSERT_TRUE (unprivileged.applies());

    const auto result = Morvex::UserFiles::readFile (preset, PatchXmlGuard::maxInputBytes);
    EXPECT_EQ (result.status, ReadResult::Status::unreadable);
    // error carries the errno of the failed open, and describe must turn the status into words for
    // the user.
    EXPECT_EQ (result.error, EACCES);
    EXPECT_TRUE (Morvex::UserFiles::describe (result).contains ("can't be read")) << Morvex::UserFiles::describe (result);
}

namespace
{
/** What stands at a preset's path before a save, and what the save must leave there. */
struct WriteCase
{
    const char* name;
    // prepare builds what stands at the target before the save, and check inspects what the save
    // left there.
    std::function<void (const juce::File& target)> prepare;
    // The status replaceFileWithText must return; the processor's save only reports success, so
    // for it just written counts as true.
    WriteResult::Status status;
    std::function<void (const juce::File& target, const char* name)> check;
};

juce::File targetIn (const juce::File& folder, const WriteCase& c, int nameBytes = 0)
{
    // nameBytes of 0 gives "Target.zorta"; otherwise the name is nameBytes - 6 letters followed by
    // the six bytes ".zorta", so 250 gives 244 L's and a 250-byte name.
    const juce::String name = nameBytes > 0 ? juce::String::repeatedString ("L", nameBytes - 6) + ".zorta" : juce::String ("Target.zorta");
    // A case expecting folderMissing puts the file under "Gone/", a sub-folder that is never
    // created.
    return c.status == WriteResult::Status::folderMissing ? folder.getChildFile ("Gone/" + name) : folder.getChildFile (name);
}

void expectPreset (const juce::File& target, const char* name)
{
    // A successful save must leave a regular file, not a link, that holds exactly presetText.
    EXPECT_TRUE (target.existsAsFile()) << name;
    EXPECT_FALSE (target.isSymbolicLink()) << name;
    EXPECT_EQ (target.loadFileAsString(), presetText()) << name;
}
} // namespace

TEST (HostileFileWriting, APresetSaveReplacesOnlyWhatMayBeReplacedAndKeepsItsMode)
{
    const auto old = juce::String ("<old/>");
    // Each case pairs a WriteCase with the byte length of the file name, 0 meaning the default
    // name. The 0640 case checks that a replaced file keeps its permission bits, the 0444 case
    // that a refusal leaves both bytes and mode alone, and the 255 and 256 cases that the name
    // limit is 255 bytes.
    const std::vector<std::pair<WriteCase, int>> cases {
        { { "a preset of mode 0640",
            [&] (const juce::File& t) { writeExactly (t, old); ::chmod (t.getFullPathName().toRawUTF8(), 0640); },
            WriteResult::Status::written,
            [] (const juce::File& t, const char* n) { expectPreset (t, n); EXPECT_EQ (modeOf (t) & 07777, 0640u) << n; } },
          0 },
        { { "a read-only preset (0444)",
            [&] (const juce::File& t) { writeExactly (t, old); ::chmod (t.getFullPathName().toRawUTF8(), 0444); },
            WriteResult::Status::readOnlyFile,
            [&] (const juce::File& t, const char* n) { EXPECT_EQ (t.loadFileAsString(), old) << n; EXPECT_EQ (modeOf (t) & 07777, 0444u) << n; } },
          0 },
        { { "an empty folder", [] (const juce::File& t) { t.createDirectory(); }, WriteResult::Status::isFolder,
            [] (const juce::File& t, const char* n) { EXPECT_TRUE (t.isDirectory()) << n; } },
          0 },
        { { "a FIFO", [] (const juce::File& t) { makeFifo (t); }, WriteResult::Status::notAFile,
            [] (const juce::File& t, const char* n) { EXPECT_TRUE (S_ISFIFO (modeOf (t))) << n; } },
          0 },
        { { "a link to someone's file",
            [] (const juce::File& t) { writeFile (t.getSiblingFile ("theirs.txt"), "theirs"); makeLink (t, "theirs.txt"); },
            WriteResult::Status::written,
            [] (const juce::File& t, const char* n)
            {
                // The link itself is replaced by the preset, while theirs.txt beside it keeps its
                // text, so the save did not write through the link.
                expectPreset (t, n);
                EXPECT_EQ (t.getSiblingFile ("theirs.txt").loadFileAsString(), "theirs") << n;
            } },
          0 },
        { { "a folder that is gone", [] (const juce::File&) {}, WriteResult::Status::folderMissing,
            [] (const juce::File& t, const char* n) { EXPECT_FALSE (t.getParentDirectory().exists()) << n; } },
          0 },
        { { "a name of 250 bytes", [&] (const juce::File& t) { writeExactly (t, old); }, WriteResult::Status::written, expectPreset }, 250 },
        { { "a name of 255 bytes", [] (const juce::File&) {}, WriteResult::Status::written, expectPreset }, 255 },
        { { "a name of 256 bytes", [] (const juce::File&) {}, WriteResult::Status::nameTooLong,
            [] (const juce::File& t, const char* n) { EXPECT_FALSE (t.exists()) << n; } },
          256 },
    };

    // Each case runs twice, through the processor's save and through replaceFileWithText directly.
    for (const auto& [c, nameBytes] : cases)
    {
        for (const bool throughTheProcessor : { true, false })
        {
            // A fresh scratch root for each run, so the first run's result can't decide the
            // second.
            ScratchRoots scratch;
            const auto folder = scratch.root.getChildFile ("presets");
            ASSERT_TRUE (folder.createDirectory());
            const auto target = targetIn (folder, c, nameBytes);
            c.prepare (target);

            if (throughTheProcessor)
            {
                auto processor = ProcessorTestSupport::makeProcessor();
                EXPECT_EQ (processor->savePresetFile (target), c.status == WriteResult::Status::written) << c.name;
            }
            else
            {
                const auto result = Morvex::UserFiles::replaceFileWithText (target, presetText());
                EXPECT_EQ (result.status, c.status) << c.name;
            }

            c.check (target, c.name);
            // No hidden temporary file may remain in the folder in any case, including the
            // refusals.
            EXPECT_EQ (leftoverTemporaryFiles (folder).joinIntoString (", "), "") << c.name;
        }
    }
}

TEST (HostileFileWriting, EachFailureSaysItsCause)
{
    // The path is never created: describe must build its words from the status and the path alone,
    // and folderNotWritable and folderMissing must name the parent folder, /somewhere.
    const juce::File target ("/somewhere/Preset.zorta");
    const struct
    {
        WriteResult::Status status;
        const char* words;
    } cases[] = {
        { WriteResult::Status::isFolder, "folder" },         { WriteResult::Status::notAFile, "not a file" },
        { WriteResult::Status::readOnlyFile, "read-only" },  { WriteResult::Status::noSpace, "no space left" },
        { WriteResult::Status::readOnlyDisk, "disk is read-only" }, { WriteResult::Status::folderNotWritable, "/somewhere" },
        { WriteResult::Status::nameTooLong, "name is too long" }, { WriteResult::Status::folderMissing, "/somewhere does not exist" },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (Morvex::UserFiles::describe ({ c.status, 0 }, target).contains (c.words))
            << (int) c.status << ": " << Morvex::UserFiles::describe ({ c.status, 0 }, target);

    // For the catch-all failed status the message must carry the system's text for the errno, here
    // EIO.
    EXPECT_TRUE (Morvex::UserFiles::describe ({ WriteResult::Status::failed, EIO }, target).contains (std::strerror (EIO)));
}

TEST (HostileFileWriting, AFullDiskLeavesTheOldFileWhole)
{
    ScratchRoots scratch;
    SmallDisk disk (scratch.root.getChildFile ("disk"), 64);
    LOWGRINDER_NEED_SMALL_DISK (disk);

    const auto preset = disk.mountPoint.getChildFile ("Warm.zorta");
    writeFile (preset, "<old/>");
    // The disk is filled after the old preset is written, so the old bytes are already on it and
    // the save finds no room for a new copy, as the noSpace expectation below requires.
    ASSERT_TRUE (disk.fillLeaving (0, disk.mountPoint.getChildFile ("filler")));

    auto processor = ProcessorTestSupport::makeProcessor();
    // Tried both through the processor and directly; the direct call must name the cause as
    // noSpace.
    EXPECT_FALSE (processor->savePresetFile (preset));
    EXPECT_EQ (Morvex::UserFiles::replaceFileWithText (preset, presetText()).status, WriteResult::Status::noSpace);

    // The old text must survive whole, so neither failed save may have truncated the file.
    EXPECT_EQ (preset.loadFileAsString(), "<old/>");
    EXPECT_EQ (leftoverTemporaryFiles (disk.mountPoint).joinIntoString (", "), "");
}

namespace
{
/** The real factory bank installed as the bank of this version, with its file names. */
juce::StringArray installFactoryBank()
{
    juce::StringArray names;

    // Copies every .zorta file from the factory folder of the source tree, not searching
    // sub-folders, into the factory folder of the scratch roots. The names are sorted so callers
    // loop over them in a fixed order; with no .zorta files the list is empty and no folder is
    // made.
    for (const auto& file : juce::File (LOWGRINDER_FACTORY_PRESETS_DIR).findChildFiles (juce::File::findFiles, false, "*.zorta"))
    {
        EXPECT_TRUE (EditorSettings::getFactoryFolder().createDirectory());
        EXPECT_TRUE (file.copyFileTo (EditorSettings::getFactoryFolder().getChildFile (file.getFileName())));
        names.add (file.getFileName());
    }

    names.sort (true);
    return names;
}

juce::File userCopy (const juce::String& name)
{
    // Where the install puts the user's copy of a factory preset.
    return Morvex::getPresetFolder (false).getChildFile (name);
}

juce::MemoryBlock factoryBytes (const juce::String& name)
{
    // Read fresh on each call; a missing factory file leaves the block empty.
    juce::MemoryBlock bytes;
    EditorSettings::getFactoryFolder().getChildFile (name).loadFileAsData (bytes);
    return bytes;
}

/** "complete", "missing", or what is wrong with the user's copy of a factory preset. */
juce::String stateOf (const juce::String& name)
{
    // Compares the user's copy byte for byte with the factory file: for example a copy cut to 100
    // bytes gives "different (100 bytes)", and a zero-length one gives "empty".
    const auto copy = userCopy (name);

    if (! copy.exists())
        return "missing";

    juce::MemoryBlock bytes;
    copy.loadFileAsData (bytes);

    if (bytes == factoryBytes (name))
        return "complete";

    return bytes.isEmpty() ? "empty" : "different (" + juce::String ((int) bytes.getSize()) + " bytes)";
}

juce::String recordedCopy()
{
    // Reads the record straight from the settings file on disk rather than from an EditorSettings
    // object, so a test sees what was saved.
    const auto xml = juce::parseXML (EditorSettings::getSettingsFile());
    const auto* presets = xml != nullptr ? xml->getChildByName ("PresetProperties") : nullptr;
    // "(no file)" covers a missing file, one that doesn't parse and one without a PresetProperties
    // element; an element without the attribute gives an empty string.
    return presets != nullptr ? presets->getStringAttribute ("v100Copied") : juce::String ("(no file)");
}
} // namespace

TEST (FactoryPresetInstall, ANearlyFullDiskLeavesNoDamagedPresetAndTheCopyIsDoneWhenThereIsSpace)
{
    ScratchRoots scratch;
    SmallDisk disk (scratch.root.getChildFile ("documents"), 64); // the user's documents folder
    LOWGRINDER_NEED_SMALL_DISK (disk);
    const auto bank = installFactoryBank();
    // The factory bank in the source tree must hold ten presets.
    ASSERT_EQ (bank.size(), 10);

    ASSERT_TRUE (Morvex::getPresetFolder (false).createDirectory());
    ASSERT_TRUE (EditorSettings::getSettingsFile().getParentDirectory().createDirectory());
    const auto filler = disk.mountPoint.getChildFile ("filler");
    ASSERT_TRUE (disk.fillLeaving (2, filler)); // room for two presets

    // The first install runs out of space partway: it must not record the copy, and every preset
    // must be either whole or absent, never partly written.
    EditorSettings first;
    first.loadSettings();
    first.installFactoryPresets (false);

    EXPECT_FALSE (first.v100Copied);
    EXPECT_EQ (recordedCopy(), "(no file)");
    juce::StringArray complete;

    for (const auto& name : bank)
    {
        const auto state = stateOf (name);
        EXPECT_TRUE (state == "complete" || state == "missing") << name << " is " << state;

        if (state == "complete")
            complete.add (name);
    }

    // Exactly two presets fit, matching the room fillLeaving left.
    EXPECT_EQ (complete.size(), 2) << complete.joinIntoString (", ");
    EXPECT_EQ (leftoverTemporaryFiles (Morvex::getPresetFolder (false)).joinIntoString (", "), "");

    // Space is freed; the next editor copies the rest and records the copy.
    ASSERT_TRUE (filler.deleteFile());
    // A new EditorSettings reads the settings again and finds no record, so it copies what is
    // missing and records v100Copied both in the object and on disk.
    EditorSettings second;
    second.loadSettings();
    second.installFactoryPresets (false);

    EXPECT_TRUE (second.v100Copied);
    EXPECT_EQ (recordedCopy(), "true");

    for (const auto& name : bank)
        EXPECT_EQ (stateOf (name), "complete") << name;
}

TEST (FactoryPresetInstall, DamagedCopiesAreCopiedAgainAndTheUsersOwnAreKept)
{
    // Run once with no recorded copy and once with v100Copied already saved, so damaged copies
    // must be repaired on a first install and on later ones alike.
    for (const bool recordedBefore : { false, true })
    {
        ScratchRoots scratch;
        installFactoryBank();
        const auto bytes = factoryBytes ("Clean Boost.zorta");

        // Three damaged copies: an empty Init, a Clean Boost cut to its first 100 bytes and a Dark
        // Rumble made only of zeros.
        writeFile (userCopy ("Init.zorta"), {});
        ASSERT_TRUE (userCopy ("Clean Boost.zorta").replaceWithData (bytes.getData(), 100)); // cut short
        juce::MemoryBlock zeros (790, true);
        ASSERT_TRUE (userCopy ("Dark Rumble.zorta").replaceWithData (zeros.getData(), zeros.getSize()));
        // Fat and Bright holds a valid preset that differs from the factory one, and Bright Lead
        // holds arbitrary text; both must be kept as they are.
        ASSERT_TRUE (writeExactly (userCopy ("Fat and Bright.zorta"), presetText())); // saved over by the user
        writeFile (userCopy ("Bright Lead.zorta"), "<notes>the user's, whatever it holds</notes>");

        if (recordedBefore)
        {
            // Saving an EditorSettings with v100Copied set writes the record to disk before the
            // install runs.
            EditorSettings earlier;
            earlier.v100Copied = true;
            ASSERT_TRUE (earlier.saveSettings());
        }

        EditorSettings settings;
        settings.loadSettings();
        ASSERT_EQ (settings.v100Copied, recordedBefore);
        settings.installFactoryPresets (false);

        const auto name = recordedBefore ? "after a recorded copy" : "first copy";
        EXPECT_TRUE (settings.v100Copied) << name;

        for (const auto* damaged : { "Init.zorta", "Clean Boost.zorta", "Dark Rumble.zorta" })
            EXPECT_EQ (stateOf (damaged), "complete") << damaged << ", " << name;

        EXPECT_EQ (userCopy ("Fat and Bright.zorta").loadFileAsString(), presetText()) << name;
        EXPECT_EQ (userCopy ("Bright Lead.zorta").loadFileAsString(), "<notes>the user's, whatever it holds</notes>") << name;
        // A preset the user deleted after a complete copy stays deleted.
        EXPECT_EQ (stateOf ("Full Grind.zorta"), recordedBefore ? "missing" : "complete") << name;
    }
}

namespace
{
/** What can stand at the settings path (or in the way of its folder) that can't be read as
    settings, with the words the reasons for a failed read and a failed write must hold. */
struct UnreadableSettings
{
    const char* name;
    std::function<bool (const juce::File&)> make;
    const char* readCause;
    const char* writeCause; // nullptr: the file is written anew
};

const std::vector<UnreadableSettings>& unreadableSettings()
{
    // Only the last kind, a regular file that holds no XML, can be written over, so it alone has
    // writeCause nullptr.
    static const std::vector<UnreadableSettings> kinds {
        { "a socket", [] (const juce::File& f) { return makeSocket (f); }, "not a file", "not a file" },
        { "a folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); }, "not a file", "A folder of that name" },
        { "a link to nothing", [] (const juce::File& f) { return makeLink (f, "/nonexistent/settings"); },
          "link to /nonexistent/settings, which can't be reached", "link to /nonexistent/settings, which can't be reached" },
        { "a file where its folder should be",
          [] (const juce::File& f) { return writeExactly (f.getParentDirectory(), "in the way"); },
          "A file stands where one of its folders should be", "A file stands where its folder" },
        { "a file that is not XML", [] (const juce::File& f) { return writeExactly (f, "\x01\x02 not settings"); },
          "holds no settings", nullptr },
    };
    return kinds;
}
} // namespace

TEST (HostileSettingsFile, EveryFailedReadOrWriteNamesTheFileAndItsCause)
{
    for (const auto& kind : unreadableSettings())
    {
        ScratchRoots scratch;
        const auto file = EditorSettings::getSettingsFile();
        // Built at the path the settings object uses, inside a fresh scratch root for each kind.
        ASSERT_TRUE (kind.make (file)) << kind.name;

        EditorSettings settings;
        settings.loadSettings();
        // Every failed read must begin with the same sentence naming the full path, then give the
        // cause for this kind.
        EXPECT_TRUE (settings.settingsProblem.startsWith ("The settings file " + file.getFullPathName() + " could not be read."))
            << kind.name << ": " << settings.settingsProblem;
        EXPECT_TRUE (settings.settingsProblem.contains (kind.readCause)) << kind.name << ": " << settings.settingsProblem;

        // 919 differs from the value set before, so the reread below can tell the newly written
        // file from defaults.
        settings.defaultWidth = 919;
        const auto written = settings.saveSettings();

        if (kind.writeCause == nullptr)
        {
            EXPECT_TRUE (written.wasOk()) << kind.name << ": " << written.getErrorMessage();
            EditorSettings reread;
            reread.loadSettings();
            EXPECT_EQ (reread.defaultWidth, 919) << kind.name;
            EXPECT_EQ (reread.settingsProblem, "") << kind.name;
            continue;
        }

        ASSERT_TRUE (written.failed()) << kind.name;
        EXPECT_TRUE (written.getErrorMessage().startsWith ("The settings file " + file.getFullPathName() + " could not be written."))
            << kind.name << ": " << written.getErrorMessage();
        EXPECT_TRUE (written.getErrorMessage().contains (kind.writeCause)) << kind.name << ": " << written.getErrorMessage();
    }

    // With nothing at the path, loadSettings must report no problem: a missing file is a first
    // run, not a failure.
    ScratchRoots scratch;
    EditorSettings firstRun;
    firstRun.loadSettings();
    EXPECT_EQ (firstRun.settingsProblem, "") << "nothing at the path yet is no problem";
}

TEST (HostileSettingsFile, ALinkToARegularFileIsWrittenWhereItLeadsAndStaysALink)
{
    ScratchRoots scratch;
    const auto kept = scratch.root.getChildFile ("other disk/Lowgrinder.setting");
    // A settings file somewhere else with width 919 and the copy recorded; the settings path is
    // then made a link to it.
    writeFile (kept, "<morvexPluginProperty><PluginProperties defaultWidth=\"919\" defaultHeight=\"750\"/>"
                     "<PresetProperties v100Copied=\"true\"/></morvexPluginProperty>");
    const auto file = EditorSettings::getSettingsFile();
    ASSERT_TRUE (makeLink (file, kept.getFullPathName().toRawUTF8()));

    EditorSettings settings;
    settings.loadSettings();
    ASSERT_EQ (settings.defaultWidth, 919);
    ASSERT_TRUE (settings.v100Copied);
    settings.defaultWidth = 1300;
    settings.defaultHeight = 1060;
    const auto written = settings.saveSettings();
    EXPECT_TRUE (written.wasOk()) << written.getErrorMessage();

    // Unlike a preset save, which replaces a link with a file, the settings save must write
    // through the link into the file it leads to, and leave no hidden temporary in either folder.
    EXPECT_TRUE (file.isSymbolicLink()) << "the user's link was replaced by a file of its own";
    EXPECT_EQ (file.getLinkedTarget(), kept);
    EXPECT_TRUE (kept.loadFileAsString().contains ("defaultWidth=\"1300\"")) << kept.loadFileAsString();
    EXPECT_EQ (leftoverTemporaryFiles (file.getParentDirectory()).joinIntoString (", "), "");
    EXPECT_EQ (leftoverTemporaryFiles (kept.getParentDirectory()).joinIntoString (", "), "");
}

TEST (FactoryPresetInstall, APresetTheUserDeletedStaysDeletedWhenTheSettingsCannotBeRead)
{
    for (const auto& kind : unreadableSettings())
    {
        ScratchRoots scratch;
        const auto bank = installFactoryBank();
        // At least two presets, so one can be deleted while others remain to check.
        ASSERT_GE (bank.size(), 2);

        {
            // The first install runs in its own scope, so that object is gone before the settings
            // are damaged.
            EditorSettings first;
            first.loadSettings();
            first.installFactoryPresets (false);
            ASSERT_TRUE (first.v100Copied) << kind.name;
        }

        ASSERT_TRUE (userCopy ("Init.zorta").deleteFile());
        // The whole settings folder goes and the kind is built at the settings path, so the record
        // of the copy is lost.
        ASSERT_TRUE (EditorSettings::getSettingsFile().getParentDirectory().deleteRecursively());
        ASSERT_TRUE (kind.make (EditorSettings::getSettingsFile())) << kind.name;

        // Opened again and again: nothing tells it that the bank was copied but the folder itself.
        for (int opening = 2; opening <= 3; ++opening)
        {
            // Each opening must leave Init missing, report a settings problem and keep every other
            // preset whole.
            EditorSettings settings;
            settings.loadSettings();
            settings.installFactoryPresets (false);

            EXPECT_EQ (stateOf ("Init.zorta"), "missing") << kind.name << ", opening " << opening;
            EXPECT_NE (settings.settingsProblem, "") << kind.name;

            for (const auto& name : bank)
            {
                if (name != "Init.zorta")
                {
                    EXPECT_EQ (stateOf (name), "complete") << name << ", " << kind.name;
                }
            }
        }

        // Into a folder that is gone, the bank is still copied whole.
        ASSERT_TRUE (Morvex::getPresetFolder (false).deleteRecursively());
        // With the settings still unreadable, a fresh install into a missing preset folder must
        // copy every preset, Init included.
        EditorSettings fresh;
        fresh.loadSettings();
        fresh.installFactoryPresets (false);

        for (const auto& name : bank)
            EXPECT_EQ (stateOf (name), "complete") << name << ", " << kind.name << ", a new preset folder";
    }
}
