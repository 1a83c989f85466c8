#pragma once

#include <juce_core/juce_core.h>

namespace Morvex::Tonvale
{
/** What the editor keeps from one session to the next in its settings file
    (<documents>/Morvex/Settings/TonvaleLowgrinder.setting): its default size, and whether this
    version's factory presets reached the user's preset folder. The editor derives from it, so the
    fields and functions are the editor's own; everything runs on the message thread.

    File format (the framework's default XML text, with its declaration):
    <morvexPluginProperty>
      <PluginProperties defaultWidth="650" defaultHeight="530"/>
      <PresetProperties v100Copied="true"/>
    </morvexPluginProperty> */
class EditorSettings
{
public:
    static constexpr int baseWidth = 650;
    static constexpr int baseHeight = 530;

    int defaultWidth = baseWidth;
    int defaultHeight = baseHeight;
    bool v100Copied = false;
    /** The first thing that went wrong with the settings file since the editor opened (read by
        loadSettings, written by installFactoryPresets), as sentences for the user naming the file and
        the cause; empty when nothing did. The editor shows it once when it opens. */
    juce::String settingsProblem;

    static juce::File getSettingsFile();
    /** The factory presets of this version: <common data>/Morvex/Default Presets/TonvaleLowgrinder/Ver.1.0.0 */
    static juce::File getFactoryFolder();
    /** The fallback factory folder: .../TonvaleLowgrinder/All */
    static juce::File getFactoryFallbackFolder();

    /** Clears v100Copied, then takes the size and v100Copied from the settings file when it is a
        regular file that reads and parses; its root tag is not checked and the child tags are matched without regard to case. A
        missing attribute gives 650, 530 or false; a missing or broken file leaves the fields alone.
        Anything at the path that can't be read as settings (a folder, a socket, a link to nothing, a
        file that does not parse) sets settingsProblem; nothing at all is a first run, and no problem. */
    void loadSettings();

    /** Writes the three fields, replacing the file as UserFiles::replaceFile does, creating its
        folders. A settings file that is a link to a regular file is written where the link leads (the
        link stays); a link to nothing is left alone. On failure the result's message names the file
        and the cause. */
    juce::Result saveSettings() const;

    /** Copies this version's factory presets into the user's preset folder unless an earlier copy
        succeeded (v100Copied). Without force only the files the user's folder lacks are copied, and
        copies that only a failed copy can have left (empty, cut short, zeros), so an edited preset of
        the same name is never replaced. Each file is written whole or not at all (see
        UserFiles::replaceFile); the copy counts as done only when every file is complete, and is then
        recorded in the settings file at once. After a complete copy, damaged copies are still mended,
        but a preset the user deleted is not brought back. With force every factory file replaces the
        user's copy. When the version folder could not be copied, the fallback folder is copied while
        the user's folder does not exist yet (or when forced), and v100Copied stays false.
        Where the record can't be kept (loadSettings could not read the settings, or they can't be
        written), the first copy goes only into a preset folder that is missing or holds nothing
        visible; a folder that holds presets counts as copied (only damaged copies are mended), so a
        preset the user deleted never comes back. A failed write of the record sets settingsProblem. */
    void installFactoryPresets (bool force);

    /** Creates the user's preset folder, with its parents, when it is not a folder. */
    static void createUserPresetFolder();
};
} // namespace Morvex::Tonvale
