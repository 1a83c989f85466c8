/*
 * Checks the product's folder layout: under ScratchRoots every folder and file path hangs from the
 * documents, opt and config sub-roots, and with a temporary HOME the system roots must match the
 * installed tree. It also pins the layout of the credit lines and the year in the owner line. It
 * tests createSettingsFileIfMissing, which always reports the settings path but writes only when
 * nothing stands there and the tree is valid. HOME and the folder roots are changed only for one
 * test and restored afterwards.
 */
#include "PresetsTestSupport.h"

#include <cstdlib>

using PresetsTestSupport::ScratchRoots;

TEST (ProductInfo, FoldersHangFromTheThreeRoots)
{
    ScratchRoots scratch;
    const auto documents = scratch.root.getChildFile ("documents");
    const auto opt = scratch.root.getChildFile ("opt");

    const struct
    {
        juce::File actual;
        juce::File expected;
    } cases[] = {
        { Morvex::getPresetFolder (false), documents.getChildFile ("Morvex/Presets/TonvaleLowgrinder") },
        { Morvex::getPresetFolder (true), documents.getChildFile ("Morvex/Presets/TonvaleLowgrinder") },
        { Morvex::getInitPresetFile ("zorta", false), documents.getChildFile ("Morvex/Presets/TonvaleLowgrinder/Init.zorta") },
        { Morvex::getInitPresetFile ("", false), documents.getChildFile ("Morvex/Presets/TonvaleLowgrinder/Init.") },
        { ProductInfo::settingsFolder(), documents.getChildFile ("Morvex/Settings") },
        { ProductInfo::userManualFile(), opt.getChildFile ("Morvex/User Manuals/TonvaleLowgrinder Manual.pdf") },
        { ProductInfo::defaultPresetsFolder(), opt.getChildFile ("Morvex/Default Presets/TonvaleLowgrinder") },
        { ProductInfo::appDataFolder(), scratch.root.getChildFile ("config/TonvaleLowgrinder") },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual.getFullPathName(), c.expected.getFullPathName());

    EXPECT_FALSE (documents.exists()) << "asking for a folder creates nothing";
}

// The installed bank and manual must land where the plug-in looks for them.
TEST (ProductInfo, SystemRootsAgreeWithTheInstalledTree)
{
    // HOME is saved, pointed at an empty temporary folder while fromSystem reads it, and restored
    // before any check, so a failed expectation can't leave it changed.
    const auto* oldHome = std::getenv ("HOME");
    const juce::String savedHome = oldHome != nullptr ? oldHome : "";
    const auto home = PresetsTestSupport::uniqueTempFolder ("lowgrinder-home");
    ASSERT_TRUE (home.createDirectory());
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto roots = Morvex::FolderRoots::fromSystem();

    setenv ("HOME", savedHome.toRawUTF8(), 1);
    home.deleteRecursively();

    EXPECT_EQ (roots.userDocuments.getFullPathName(), home.getChildFile ("Documents").getFullPathName());
    EXPECT_EQ (roots.userApplicationData.getFullPathName(), home.getChildFile (".config").getFullPathName());
    // The common root must be the one the install step uses for the factory bank of Ver.1.0.0 and
    // for the manuals.
    EXPECT_EQ (roots.commonApplicationData.getChildFile ("Morvex/Default Presets/TonvaleLowgrinder/Ver.1.0.0").getFullPathName(),
               juce::String (LOWGRINDER_FACTORY_PRESETS_INSTALL_DIR));
    EXPECT_EQ (roots.commonApplicationData.getChildFile ("Morvex/User Manuals").getFullPathName(),
               juce::String (LOWGRINDER_MANUAL_INSTALL_DIR));
}

TEST (ProductInfo, CreditLinesKeepTheOlderWrapperNumbering)
{
    // Seven slots: 0 is empty and 1, 3 and 6 name VST, AU and AAX; the other slots are not checked
    // here.
    ASSERT_EQ (ProductInfo::formatCredits.size(), 7);
    EXPECT_TRUE (ProductInfo::formatCredits[0].isEmpty());
    EXPECT_TRUE (ProductInfo::formatCredits[1].startsWith ("VST by"));
    EXPECT_TRUE (ProductInfo::formatCredits[3].startsWith ("AU by"));
    EXPECT_TRUE (ProductInfo::formatCredits[6].startsWith ("AAX by"));
    // Compared with the current year at run time, so a year fixed in the owner line would fail
    // once the year turns.
    EXPECT_TRUE (ProductInfo::ownerLine.contains (juce::String (juce::Time::getCurrentTime().getYear())));
}

TEST (SettingsFileCreation, WritesOnceAndNeverOverAnythingStandingThere)
{
    ScratchRoots scratch;
    const auto expectedPath = scratch.root.getChildFile ("config/TonvaleLowgrinder/TonvaleLowgrinder.settings");

    // The first call, with nothing at the path, must write the tree as XML with its tag and
    // attribute intact.
    juce::ValueTree first ("LowgrinderSettings");
    first.setProperty ("colour", "amber", nullptr);
    juce::File settingsFile;
    Morvex::createSettingsFileIfMissing (first, settingsFile);

    ASSERT_EQ (settingsFile, expectedPath);
    const auto written = juce::parseXML (settingsFile);
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getTagName(), "LowgrinderSettings");
    EXPECT_EQ (written->getStringAttribute ("colour"), "amber");

    const auto before = settingsFile.loadFileAsString();
    // The second call passes a different tree and a wrong path: the output path is overwritten
    // with the settings path and the file is left untouched.
    juce::ValueTree second ("Other");
    juce::File secondPath ("/somewhere/else");
    Morvex::createSettingsFileIfMissing (second, secondPath);
    EXPECT_EQ (secondPath, expectedPath) << "the output always holds the settings path";
    EXPECT_EQ (settingsFile.loadFileAsString(), before);
}

TEST (SettingsFileCreation, AFolderAtThePathOrAnInvalidTreeWritesNothing)
{
    {
        ScratchRoots scratch;
        juce::File settingsFile;
        const auto target = scratch.root.getChildFile ("config/TonvaleLowgrinder/TonvaleLowgrinder.settings");
        // A folder at the settings path must be neither replaced nor written into, yet the output
        // path is still set.
        ASSERT_TRUE (target.createDirectory());

        Morvex::createSettingsFileIfMissing (juce::ValueTree ("Any"), settingsFile);
        EXPECT_EQ (settingsFile, target);
        EXPECT_TRUE (target.isDirectory());
    }
    {
        ScratchRoots scratch;
        juce::File settingsFile;
        // An invalid ValueTree writes no file but still yields the settings path.
        Morvex::createSettingsFileIfMissing (juce::ValueTree(), settingsFile);
        EXPECT_EQ (settingsFile, scratch.root.getChildFile ("config/TonvaleLowgrinder/TonvaleLowgrinder.settings"));
        EXPECT_FALSE (settingsFile.exists());
    }
}
