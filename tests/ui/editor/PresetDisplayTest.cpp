/*
 * Checks how the top bar's preset list and its previous and next arrows track the live preset:
 * when the A/B page switches, when the host changes program, and after saves through the preset
 * menu. The fixture writes Alpha, Mellow and Zenith into the preset folder from the processor's
 * current state. It records message boxes instead of showing them, and can swap in a save dialog
 * that answers at once; TearDown undoes the swap. The arrows helper turns the two buttons' enabled
 * states into one string.
 */
#include "EditorTestSupport.h"
#include "HostileFilesSupport.h"
#include "RecordingAlertPresenter.h"
#include "UserFiles.h"
#include "platform/SaveChooser.h"

#include <string>

using namespace EditorTest;

namespace
{
/** A save dialog that answers at once with the file the test put in `answer`. */
struct AnsweringChooser : public Morvex::Platform::SaveChooser
{
    explicit AnsweringChooser (const juce::File& fileToAnswer) : answer (fileToAnswer) {}

    // Ignores the title, start folder and pattern, and calls done at once, so a save finishes
    // inside the menuItemChosen call.
    void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&,
                           std::function<void (const juce::File&)> done) override
    {
        done (answer);
    }

    juce::File answer;
};

/** The real editor over a preset folder holding Alpha, Mellow and Zenith (listed in that order),
    with the message boxes recorded and answered by the test. */
class PresetDisplayTest : public EditorFixture
{
protected:
    void TearDown() override
    {
        // The maker is reset to an empty function before the base teardown, so no later test gets
        // this test's answering dialog.
        Morvex::Platform::setSaveChooserMaker ({});
        EditorFixture::TearDown();
    }

    juce::File writePreset (const juce::String& name)
    {
        const auto file = Morvex::getPresetFolder (false).getChildFile (name + ".zorta");
        // These are EXPECT rather than ASSERT checks, since a fatal gtest assertion needs a void
        // function and this one returns a File.
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (processor->savePresetFile (file)) << file.getFullPathName();
        return file;
    }

    void setPreset (int program, int channel, const juce::File& file)
    {
        processor->programs.setPresetPath (program, channel, file.getFullPathName());
    }

    juce::String livePath() const
    {
        const auto program = processor->getCurrentProgram();
        // The live path is the preset path of the current program's active page.
        return processor->programs.getPresetPath (program, processor->programs.getActiveChannel (program));
    }

    /** "previous off, next on": the arrows' state as a user sees it. */
    static std::string arrows (Editor& editor)
    {
        auto& list = editor.getTopPanel().getPresetList();
        return std::string ("previous ") + (list.getPreviousButton().isEnabled() ? "on" : "off") + ", next "
             + (list.getNextButton().isEnabled() ? "on" : "off");
    }

    static std::string shownName (Editor& editor)
    {
        return editor.getTopPanel().getPresetList().getComboBox().getText().toStdString();
    }

    void answerSaveDialogWith (const juce::File& file)
    {
        Morvex::Platform::setSaveChooserMaker ([file] { return std::make_unique<AnsweringChooser> (file); });
    }

    UiTest::RecordingAlertPresenter alerts;
    // Written in member order when the fixture is built; the arrow expectations assume the list
    // shows them as Alpha, Mellow, Zenith.
    const juce::File alpha = writePreset ("Alpha");
    const juce::File mellow = writePreset ("Mellow");
    const juce::File zenith = writePreset ("Zenith");
};
} // namespace

TEST_F (PresetDisplayTest, TheArrowsFollowTheLivePresetAcrossAnABSwitch)
{
    setPreset (0, 0, alpha);
    // Page A starts on the first preset and page B on the last, so each switch flips which arrow
    // is disabled.
    setPreset (0, 1, zenith);
    auto& editor = openEditorOnDesktop();
    auto& page = editor.getTopPanel().getPage();
    ASSERT_EQ (arrows (editor), "previous off, next on");

    input->click (page.getButton (1));
    EXPECT_EQ (shownName (editor), "Zenith");
    EXPECT_EQ (arrows (editor), "previous on, next off") << "page B's preset is the last of the list";

    input->click (page.getButton (0));
    EXPECT_EQ (shownName (editor), "Alpha");
    EXPECT_EQ (arrows (editor), "previous off, next on");
}

TEST_F (PresetDisplayTest, TheArrowsFollowTheLivePresetWhenTheHostChangesProgram)
{
    setPreset (0, 0, mellow);
    // Programs 0, 4 and 7 point at the middle, last and first presets, which covers both arrows
    // on, next off and previous off.
    setPreset (4, 0, zenith);
    setPreset (7, 0, alpha);
    auto& editor = openEditor();
    ASSERT_EQ (arrows (editor), "previous on, next on");

    struct Step
    {
        int program;
        const char* name;
        const char* arrows;
    };
    for (const auto& step : { Step { 4, "Zenith", "previous on, next off" }, Step { 7, "Alpha", "previous off, next on" },
                              Step { 0, "Mellow", "previous on, next on" } })
    {
        processor->setCurrentProgram (step.program);
        // Calling the timer callback directly makes the editor pick up the host's program change
        // at once.
        editor.timerCallback();
        EXPECT_EQ (shownName (editor), step.name) << "program " << step.program;
        EXPECT_EQ (arrows (editor), step.arrows) << "program " << step.program;
    }
}

TEST_F (PresetDisplayTest, ASaveThroughTheEditorShowsTheFolderAsItIsNow)
{
    setPreset (0, 0, alpha);
    auto& editor = openEditorOnDesktop();
    auto& menu = editor.getTopPanel().getPresetMenu();
    auto& list = editor.getTopPanel().getPresetList();
    ASSERT_EQ (arrows (editor), "previous off, next on");

    // "Save Preset As..." onto Zenith, the last of the list (the dialog asked before replacing it).
    processor->gain->setValueNotifyingHost (0.9f);
    answerSaveDialogWith (zenith);
    menu.menuItemChosen (Morvex::Tonvale::Menu::savePresetAsItem);
    // After the save-as, the live page holds Zenith's path and the list selects it.
    EXPECT_EQ (livePath(), zenith.getFullPathName());
    EXPECT_EQ (shownName (editor), "Zenith");
    EXPECT_EQ (arrows (editor), "previous on, next off");

    // Another program adds a preset to the folder; then "Save Preset" writes over Zenith again.
    const auto added = writePreset ("Zulu");
    processor->gain->setValueNotifyingHost (0.3f);
    menu.menuItemChosen (Morvex::Tonvale::Menu::savePresetItem);
    ASSERT_EQ (alerts.shown.size(), 1u) << "no overwrite question was asked";
    EXPECT_EQ (alerts.shown[0].getTitle(), "Zenith is already exist.");
    // Calling the recorded callback with 0 answers the question; the read-back below shows that
    // this answer led to the write.
    alerts.callbacks[0] (0);

    // A fresh processor loads the file, so the check rests on the file's bytes and not on the
    // editor's state.
    auto reader = std::make_unique<TonvaleLowgrinderAudioProcessor>();
    ASSERT_EQ (reader->loadPresetFile (zenith), PatchResult::presetApplied);
    EXPECT_NEAR (reader->gain->get(), 0.3f, 1.0e-5f) << "the editor's save path wrote the file";
    EXPECT_TRUE (list.getPresetFiles().contains (added)) << "the list did not read the folder again after the save";
    EXPECT_EQ (shownName (editor), "Zenith");
    // Zulu follows Zenith in the list, so once the list reads the folder again the next arrow
    // turns on.
    EXPECT_EQ (arrows (editor), "previous on, next on") << "Zulu now follows Zenith";
}

TEST_F (PresetDisplayTest, APresetSavedThroughALinkStaysSelectedWithItsMarkCleared)
{
    const auto otherDisk = roots.root.getChildFile ("other disk");
    const struct
    {
        const char* name;
        juce::File place, newPlace;
    } cases[] = {
        { "documents on another disk", roots.root.getChildFile ("documents"), otherDisk.getChildFile ("Documents") },
        { "a preset linked into the folder", alpha, otherDisk.getChildFile ("Stored.zorta") },
    };

    for (const auto& c : cases)
    {
        // Each case moves something behind a link: the documents folder onto another disk, or the
        // Alpha file itself to a file stored elsewhere.
        const HostileFiles::MovedBehindALink moved (c.place, c.newPlace);
        ASSERT_TRUE (moved.done) << c.name;
        // The resolved file is where the bytes really live; the reader loads from it to prove that
        // each save went through the link.
        const auto bytes = Morvex::UserFiles::resolveLinks (alpha);
        setPreset (0, 0, alpha);
        auto& editor = openEditorOnDesktop();
        auto& menu = editor.getTopPanel().getPresetMenu();
        ASSERT_EQ (shownName (editor), "Alpha") << c.name;

        for (const auto gain : { 0.9f, 0.2f }) // the second save asks about the same preset
        {
            processor->gain->setValueNotifyingHost (gain);
            // A parameter change marks the preset modified, and after the timer runs it shows as a
            // trailing asterisk.
            editor.timerCallback();
            EXPECT_EQ (shownName (editor), "Alpha*") << c.name;

            // The records are cleared each round, so index 0 is always this save's question.
            alerts.shown.clear();
            alerts.callbacks.clear();
            menu.menuItemChosen (Morvex::Tonvale::Menu::savePresetItem);
            ASSERT_EQ (alerts.shown.size(), 1u) << c.name;
            EXPECT_EQ (alerts.shown[0].getTitle(), "Alpha is already exist.") << c.name;
            alerts.callbacks[0] (0);
            editor.timerCallback();

            auto reader = std::make_unique<TonvaleLowgrinderAudioProcessor>();
            ASSERT_EQ (reader->loadPresetFile (bytes), PatchResult::presetApplied) << c.name;
            EXPECT_NEAR (reader->gain->get(), gain, 1.0e-5f) << c.name;
            // The live path stays the link's own path, so the list keeps Alpha selected with its
            // mark cleared.
            EXPECT_EQ (livePath(), alpha.getFullPathName()) << c.name;
            EXPECT_EQ (shownName (editor), "Alpha") << c.name;
            EXPECT_EQ (arrows (editor), "previous off, next on") << c.name;
        }

        // Closed at the end of each case, so the next case opens a fresh editor over its own moved
        // files.
        closeEditor();
    }
}
