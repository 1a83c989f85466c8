// The real editor over a settings file that can't be read or written, or that the user linked
// elsewhere: it says why once when it opens, brings back no preset the user deleted, and writes a
// linked file where the link leads.

#include "EditorTestSupport.h"
#include "HostileFilesSupport.h"
#include "RecordingAlertPresenter.h"

using namespace EditorTest;
using Morvex::Tonvale::EditorSettings;

namespace
{
class EditorSettingsFileTest : public EditorFixture
{
protected:
    /** A factory bank of two presets for this version. */
    void installBank()
    {
        ASSERT_TRUE (EditorSettings::getFactoryFolder().createDirectory());

        for (const auto* name : { "Fat and Bright.zorta", "Init.zorta" })
            ASSERT_TRUE (processor->savePresetFile (EditorSettings::getFactoryFolder().getChildFile (name))) << name;
    }

    static juce::File userPreset (const char* name) { return Morvex::getPresetFolder (false).getChildFile (name); }

    /** The editor opened on the desktop and every message it posted handled. */
    Editor& openAndSettle()
    {
        auto& editor = openEditorOnDesktop();
        EXPECT_TRUE (UiTest::handlePendingMessages());
        return editor;
    }

    UiTest::RecordingAlertPresenter alerts;
};
} // namespace

TEST_F (EditorSettingsFileTest, SettingsThatCannotBeReadAreToldOnceAndBringNoDeletedPresetBack)
{
    installBank();
    openAndSettle();
    closeEditor();
    ASSERT_TRUE (userPreset ("Init.zorta").existsAsFile());
    ASSERT_TRUE (alerts.shown.empty());

    ASSERT_TRUE (userPreset ("Init.zorta").deleteFile());
    const auto settingsFile = EditorSettings::getSettingsFile();
    ASSERT_TRUE (settingsFile.deleteFile());
    ASSERT_TRUE (HostileFiles::makeSocket (settingsFile));

    for (int opening = 1; opening <= 2; ++opening)
    {
        auto& editor = openAndSettle();
        ASSERT_EQ (alerts.shown.size(), 1u) << "opening " << opening << ": told once";
        const auto message = alerts.shown[0].getMessage();
        EXPECT_TRUE (message.contains (settingsFile.getFullPathName())) << message;
        EXPECT_TRUE (message.contains ("could not be read")) << message;
        EXPECT_TRUE (message.contains ("not a file")) << message;
        EXPECT_FALSE (userPreset ("Init.zorta").exists()) << "opening " << opening << ": a deleted factory preset came back";

        // The size the user sets as default can't be kept either, and the box says why.
        editor.setSize (919, 750);
        editor.getTopPanel().getPresetMenu().menuItemChosen (Morvex::Tonvale::Menu::setDefaultSizeItem);
        ASSERT_EQ (alerts.shown.size(), 2u);
        EXPECT_TRUE (alerts.shown[1].getMessage().startsWith ("The default size could not be saved. The settings file "))
            << alerts.shown[1].getMessage();
        EXPECT_TRUE (alerts.shown[1].getMessage().contains ("not a file")) << alerts.shown[1].getMessage();

        closeEditor();
        EXPECT_TRUE (UiTest::handlePendingMessages());
        EXPECT_EQ (alerts.shown.size(), 2u) << "closing told nothing more";
        EXPECT_EQ (HostileFiles::modeOf (settingsFile) & S_IFMT, (mode_t) S_IFSOCK);
        alerts.shown.clear();
        alerts.callbacks.clear();
    }
}

TEST_F (EditorSettingsFileTest, ALinkedSettingsFileIsWrittenWhereItLeads)
{
    const auto kept = roots.root.getChildFile ("other disk/Lowgrinder.setting");
    PresetsTestSupport::writeFile (kept, "<morvexPluginProperty><PluginProperties defaultWidth=\"919\" defaultHeight=\"750\"/>"
                                         "<PresetProperties v100Copied=\"false\"/></morvexPluginProperty>");
    const auto settingsFile = EditorSettings::getSettingsFile();
    ASSERT_TRUE (HostileFiles::makeLink (settingsFile, kept.getFullPathName().toRawUTF8()));

    auto& editor = openAndSettle();
    EXPECT_EQ (editor.getWidth(), 919) << "the default size is read through the link";
    editor.setSize (1300, 1060);
    editor.getTopPanel().getPresetMenu().menuItemChosen (Morvex::Tonvale::Menu::setDefaultSizeItem);
    closeEditor();

    EXPECT_TRUE (alerts.shown.empty()) << alerts.shown[0].getMessage();
    EXPECT_TRUE (settingsFile.isSymbolicLink()) << "closing replaced the user's link with a file";
    EXPECT_TRUE (kept.loadFileAsString().contains ("defaultWidth=\"1300\"")) << kept.loadFileAsString();
}
