/*
 * Tests EditorSettings inside a scratch folder tree. It checks that saving writes an XML file with
 * fixed tags and attribute order, that loading takes what it can from damaged or foreign files,
 * and that a failed save is reported. The install tests build a factory bank, a fallback bank and
 * a user folder through InstallFixture. Each then runs installFactoryPresets and checks which user
 * files were added or kept, and which v100Copied value reached the settings file. Each case builds
 * a fresh ScratchRoots before any file is touched.
 */
#include "EditorSettings.h"
#include "PresetsTestSupport.h"

using Morvex::Tonvale::EditorSettings;
using PresetsTestSupport::ScratchRoots;
using PresetsTestSupport::writeFile;

TEST (EditorSettingsFile, HoldsTheDeclarationTagsAndAttributesInOrder)
{
    ScratchRoots scratch;
    EditorSettings settings;
    // Set so the test can see that the written PresetProperties attribute carries the object's
    // value, "true".
    settings.v100Copied = true;
    ASSERT_TRUE (settings.saveSettings());

    // The test pins the folder and file name, relative to the scratch root, that saveSettings
    // writes to.
    const auto file = scratch.root.getChildFile ("documents/Morvex/Settings/TonvaleLowgrinder.setting");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml"));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "morvexPluginProperty");
    EXPECT_EQ (xml->getNumAttributes(), 0);
    // Exactly two children, checked by position: the plugin size first, then the preset state.
    ASSERT_EQ (xml->getNumChildElements(), 2);

    const auto* plugin = xml->getChildElement (0);
    EXPECT_EQ (plugin->getTagName(), "PluginProperties");
    // Attributes are checked by index, so reordering the writes in saveSettings breaks this test.
    // 650 by 530 are what a freshly made EditorSettings saves.
    ASSERT_EQ (plugin->getNumAttributes(), 2);
    EXPECT_EQ (plugin->getAttributeName (0), "defaultWidth");
    EXPECT_EQ (plugin->getAttributeValue (0), "650");
    EXPECT_EQ (plugin->getAttributeName (1), "defaultHeight");
    EXPECT_EQ (plugin->getAttributeValue (1), "530");

    const auto* presets = xml->getChildElement (1);
    EXPECT_EQ (presets->getTagName(), "PresetProperties");
    ASSERT_EQ (presets->getNumAttributes(), 1);
    EXPECT_EQ (presets->getAttributeName (0), "v100Copied");
    EXPECT_EQ (presets->getAttributeValue (0), "true");
}

TEST (EditorSettingsFile, ReadsWhatItCanAndKeepsTheRest)
{
    // Each case gives a settings file's text and the values expected after loading over the
    // starting values 777, 600 and true.
    const struct
    {
        const char* name;
        const char* text; // nullptr: no file at all
        int width, height;
        bool copied;
    } cases[] = {
        { "saved by us", "<morvexPluginProperty><PluginProperties defaultWidth=\"919\" defaultHeight=\"750\"/>"
                         "<PresetProperties v100Copied=\"true\"/></morvexPluginProperty>", 919, 750, true },
        { "another root tag", "<somethingElse><PluginProperties defaultWidth=\"1300\" defaultHeight=\"1060\"/></somethingElse>",
          1300, 1060, false },
        { "child tags in other letter case", "<morvexPluginProperty><pluginproperties defaultWidth=\"460\" defaultHeight=\"375\"/>"
                                             "<PRESETPROPERTIES v100Copied=\"true\"/></morvexPluginProperty>", 460, 375, true },
        { "attributes missing", "<morvexPluginProperty><PluginProperties/><PresetProperties/></morvexPluginProperty>", 650, 530, false },
        { "not XML", "this is not a settings file", 777, 600, false },
        { "no file", nullptr, 777, 600, false },
    };

    // Reading the table: a foreign root tag still yields 1300 by 1060, so the root name is not
    // checked, but the flag ends false without PresetProperties. Child tags match in any letter
    // case. Elements without attributes give 650 by 530 and false. Unreadable or absent files keep
    // 777 by 600 but still end with false.
    for (const auto& c : cases)
    {
        ScratchRoots scratch;

        if (c.text != nullptr)
            writeFile (EditorSettings::getSettingsFile(), c.text);

        EditorSettings settings;
        // These starting values differ from every value a parsed file yields, so a field the
        // loader leaves alone shows up as 777, 600 or true.
        settings.defaultWidth = 777;
        settings.defaultHeight = 600;
        settings.v100Copied = true;
        settings.loadSettings();

        EXPECT_EQ (settings.defaultWidth, c.width) << c.name;
        EXPECT_EQ (settings.defaultHeight, c.height) << c.name;
        EXPECT_EQ (settings.v100Copied, c.copied) << c.name;
    }
}

TEST (EditorSettingsFile, AFailedWriteIsReported)
{
    ScratchRoots scratch;
    // A file where the settings folder should be.
    writeFile (scratch.root.getChildFile ("documents/Morvex/Settings"), "in the way");
    // The settings folder cannot be created over a regular file, so saveSettings is expected to
    // return false.
    EXPECT_FALSE (EditorSettings().saveSettings());
}

namespace
{
/** A factory bank with a sub-folder, a fallback bank and, optionally, a user's folder holding an
    edited copy of a factory preset and a preset of their own. */
struct InstallFixture
{
    // Each flag adds one group of files. The factory group includes a file in a sub-folder, and
    // the user group holds a different copy of Fat and Bright plus a file with no factory
    // counterpart.
    InstallFixture (bool versionFolder, bool fallbackFolder, bool userFolder)
    {
        if (versionFolder)
        {
            writeFile (EditorSettings::getFactoryFolder().getChildFile ("Fat and Bright.zorta"), "factory");
            writeFile (EditorSettings::getFactoryFolder().getChildFile ("Init.zorta"), "factory init");
            writeFile (EditorSettings::getFactoryFolder().getChildFile ("Bass/Low Blend.zorta"), "factory bass");
        }

        if (fallbackFolder)
            writeFile (EditorSettings::getFactoryFallbackFolder().getChildFile ("Old Friend.zorta"), "fallback");

        if (userFolder)
        {
            writeFile (user ("Fat and Bright.zorta"), "edited by the user");
            writeFile (user ("Mine.zorta"), "the user's own");
        }
    }

    // Morvex::getPresetFolder (false) is the folder the install copies into.
    static juce::File user (const char* name) { return Morvex::getPresetFolder (false).getChildFile (name); }

    static juce::String contents (const char* name)
    {
        // "(none)" stands for a missing file, so the case tables can expect absence as a string.
        return user (name).existsAsFile() ? user (name).loadFileAsString() : juce::String ("(none)");
    }

    static juce::String recordedCopy()
    {
        // Reads the file on disk, not the object, so it shows whether the install saved its
        // record. "(no file)" covers both a missing file and one without PresetProperties.
        const auto xml = juce::parseXML (EditorSettings::getSettingsFile());
        const auto* presets = xml != nullptr ? xml->getChildByName ("PresetProperties") : nullptr;
        return presets != nullptr ? presets->getStringAttribute ("v100Copied") : juce::String ("(no file)");
    }

    ScratchRoots scratch;
};
} // namespace

TEST (FactoryPresetInstall, CopiesOnceWithoutReplacingTheUsersPresets)
{
    const struct
    {
        const char* name;
        bool versionFolder, userFolder, copiedBefore, force;
        bool copiedAfter;
        const char* fatAndBright; // its contents in the user's folder afterwards
        const char* init;
        const char* oldFriend;
        const char* recorded; // v100Copied in the settings file straight after the install
    } cases[] = {
        { "first run", true, false, false, false, true, "factory", "factory init", "(none)", "true" },
        { "user folder already there", true, true, false, false, true, "edited by the user", "factory init", "(none)", "true" },
        { "copied before", true, true, true, false, true, "edited by the user", "(none)", "(none)", "(no file)" },
        { "copied before, files missing", true, false, true, false, true, "(none)", "(none)", "(none)", "(no file)" },
        { "forced", true, true, true, true, true, "factory", "factory init", "(none)", "true" },
        { "no version folder, no user folder", false, false, false, false, false, "(none)", "(none)", "fallback", "(no file)" },
        { "no version folder, user folder there", false, true, false, false, false, "edited by the user", "(none)", "(none)", "(no file)" },
        { "no version folder, forced", false, true, false, true, false, "edited by the user", "(none)", "fallback", "(no file)" },
    };

    for (const auto& c : cases)
    {
        // The fallback bank is always present, so the cases show when it is used rather than
        // whether it exists.
        InstallFixture fixture (c.versionFolder, true, c.userFolder);
        EditorSettings settings;
        settings.v100Copied = c.copiedBefore;

        // From the table: without force, copiedBefore skips both copying and recording. A first
        // copy adds missing files but keeps the user's edited Fat and Bright, while force
        // overwrites it. Without a version folder the fallback is copied only when the user folder
        // is absent or force is set; then v100Copied stays false and nothing is recorded.
        settings.installFactoryPresets (c.force);

        EXPECT_EQ (settings.v100Copied, c.copiedAfter) << c.name;
        EXPECT_EQ (fixture.contents ("Fat and Bright.zorta"), c.fatAndBright) << c.name;
        EXPECT_EQ (fixture.contents ("Init.zorta"), c.init) << c.name;
        EXPECT_EQ (fixture.contents ("Old Friend.zorta"), c.oldFriend) << c.name;
        EXPECT_EQ (fixture.recordedCopy(), c.recorded) << c.name;

        if (c.userFolder)
        {
            EXPECT_EQ (fixture.contents ("Mine.zorta"), "the user's own") << c.name;
        }

        // Only a copy made in this call is expected to bring the sub-folder's file across.
        if (c.copiedAfter && ! c.copiedBefore)
        {
            EXPECT_EQ (fixture.contents ("Bass/Low Blend.zorta"), "factory bass") << c.name;
        }
    }
}

TEST (FactoryPresetInstall, TheNextEditorCopiesNothingAfterAFallbackCopy)
{
    InstallFixture fixture (false, true, false);
    EditorSettings first;
    first.installFactoryPresets (false);
    ASSERT_EQ (fixture.contents ("Old Friend.zorta"), "fallback");
    // Deleting the copied file shows whether the second editor copies again.
    ASSERT_TRUE (fixture.user ("Old Friend.zorta").deleteFile());

    EditorSettings second;
    second.loadSettings();
    // The fallback copy recorded nothing, but the user folder it created now exists, which matches
    // the "user folder there" case, so no second copy happens.
    second.installFactoryPresets (false);
    EXPECT_FALSE (second.v100Copied);
    EXPECT_FALSE (fixture.user ("Old Friend.zorta").exists());
}

TEST (FactoryPresetInstall, TheCopyIsRememberedAcrossEditors)
{
    InstallFixture fixture (true, false, false);
    EditorSettings first;
    first.loadSettings();
    first.installFactoryPresets (false);
    ASSERT_TRUE (fixture.user ("Init.zorta").deleteFile());

    // A second editor opened while the first is still open (or after a host crash) reads the record.
    EditorSettings second;
    // The flag is loaded from the record the first install saved to the settings file.
    second.loadSettings();
    EXPECT_TRUE (second.v100Copied);
    second.installFactoryPresets (false);
    EXPECT_FALSE (fixture.user ("Init.zorta").exists());
}

TEST (FactoryPresetInstall, ALinkedFolderInTheBankIsNotFollowed)
{
    InstallFixture fixture (true, false, false);
    // Makes a link named Loop inside the factory folder that points back at the folder itself.
    // Following it would copy Loop/Loop and deeper.
    ASSERT_TRUE (EditorSettings::getFactoryFolder().createSymbolicLink (EditorSettings::getFactoryFolder().getChildFile ("Loop"), false));

    EditorSettings settings;
    settings.installFactoryPresets (false);

    EXPECT_TRUE (settings.v100Copied);
    EXPECT_EQ (fixture.contents ("Init.zorta"), "factory init");
    EXPECT_FALSE (fixture.user ("Loop/Loop").exists());
}

TEST (FactoryPresetInstall, CreatesTheUserFolderOnlyWhenAsked)
{
    ScratchRoots scratch;
    EditorSettings settings;
    settings.installFactoryPresets (false);
    // With neither bank present there is nothing to copy, and the user folder is left uncreated.
    EXPECT_FALSE (Morvex::getPresetFolder (false).exists()) << "no bank installed: nothing to create";

    // Creating the user folder is left to this separate call.
    EditorSettings::createUserPresetFolder();
    EXPECT_TRUE (Morvex::getPresetFolder (false).isDirectory());
}
