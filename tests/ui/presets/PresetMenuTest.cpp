/*
 * Tests the menu of the preset panel: item texts, ids and order, editor resizing, default size
 * saving, Save Preset with its overwrite question, Save Preset As through the file chooser, write
 * failures, and opening the folder, manual and web site. The fixture keeps alerts in alerts->shown
 * and answers them with answerLastAlert. Chooser requests go to chooserRequests and are completed
 * by answerDialog, and opened targets go to launcher->opened. loadWarmAndTurnTheGain sets up the
 * usual starting state: a preset loaded, then edited so that it is marked modified.
 */
#include "PresetPanelsTestSupport.h"

using namespace PresetPanelsTest;
using namespace Morvex::Tonvale::Menu;

namespace
{
struct PresetMenuTest : public PresetPanelsFixture
{
    /** The live channel loaded from Warm.zorta (gain 0.4), then gain moved to 0.9. */
    juce::File loadWarmAndTurnTheGain()
    {
        const auto warm = writePreset ("Warm.zorta", 0.4f);
        makePanels();
        list->loadPreset (list->indexOfFile (warm));
        processor->setParameterNotifyingHost (LowgrinderParameters::gainIndex, 0.9f);
        // The mark is refreshed explicitly before it is checked.
        list->updateModifiedMark();
        EXPECT_EQ (list->getComboBox().getText(), "Warm*");
        // Cleared, so each test counts only the alerts its own steps raise.
        alerts->shown.clear();
        return warm;
    }
};

// Unlike the list test's helper, this puts the id first, writes a sub-menu inline after a colon,
// and flags disabled items. For example, "4 Resize to Small".
juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            lines.add ("---");
        else if (item.subMenu != nullptr)
            lines.add ("[" + item.text + ": " + describe (*item.subMenu).joinIntoString (", ") + "]");
        else
            lines.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (disabled)"));
    }

    return lines;
}
} // namespace

TEST (PresetMenuItems, TextsIdsAndSeparatorsInOrder)
{
    // Ids do not follow menu order: the size items 4 to 8 sit in the sub-menu after items 9 and
    // 10, and the menu ends with a separator.
    const juce::StringArray expected { "1 Save Preset",
                                       "2 Save Preset As...",
                                       "---",
                                       "3 Go to Preset Folder...",
                                       "---",
                                       "9 User Manual",
                                       "---",
                                       "10 Visit Morvex",
                                       "---",
                                       "[User Interface Size: 4 Resize to Small, 5 Resize to Medium, 6 Resize to Large, "
                                       "7 Resize to X-Large, ---, 8 Set current as default]",
                                       "---" };
    EXPECT_EQ (describe (buildMenu()).joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

TEST_F (PresetMenuTest, SizesComeFromTheBaseSizeNeverFromTheSavedDefault)
{
    makePanels();
    // A saved default of 1000 by 800 is set so that any size taken from it would show up in the
    // expectations below.
    editor.defaultWidth = 1000;
    editor.defaultHeight = 800;

    const struct
    {
        int item, width, height;
    } cases[] = { { resizeSmallItem, 460, 375 }, { resizeMediumItem, 650, 530 }, { resizeLargeItem, 919, 750 }, { resizeXLargeItem, 1300, 1060 } };

    for (const auto& c : cases)
    {
        menu->menuItemChosen (c.item);
        EXPECT_EQ (editor.getWidth(), c.width) << c.item;
        EXPECT_EQ (editor.getHeight(), c.height) << c.item;
    }
}

TEST_F (PresetMenuTest, SetCurrentAsDefaultWritesTheEditorsOwnSizeAtOnce)
{
    makePanels();
    // 919 by 750 is also the Large size. A separate settings object reads the file back, which
    // shows the value was written when the item was chosen, with no alert.
    editor.setSize (919, 750);
    menu->menuItemChosen (setDefaultSizeItem);

    Morvex::Tonvale::EditorSettings reread;
    reread.loadSettings();
    EXPECT_EQ (reread.defaultWidth, 919);
    EXPECT_EQ (reread.defaultHeight, 750);
    EXPECT_TRUE (alerts->shown.empty());
}

TEST_F (PresetMenuTest, SavePresetAsksAndOnlyYesWrites)
{
    const struct
    {
        const char* name;
        int answer;
        bool written;
    } cases[] = { { "YES", 0, true }, { "NO", 1, false }, { "closed without a button", Morvex::alertDismissedResult, false } };

    for (const auto& c : cases)
    {
        // Each pass rewrites Warm at 0.4 and rebuilds the panels, so no case sees another case's
        // save.
        const auto warm = loadWarmAndTurnTheGain();
        const auto before = warm.loadFileAsString();

        menu->menuItemChosen (savePresetItem);

        ASSERT_EQ (alerts->shown.size(), 1u) << c.name;
        EXPECT_EQ (alerts->shown[0].getTitle(), "Warm is already exist.");
        EXPECT_EQ (alerts->shown[0].getMessage(), "Are you sure you want to overwrite this preset?");
        // The question is tied to the menu component.
        EXPECT_EQ (alerts->shown[0].getAssociatedComponent(), menu.get());
        answerLastAlert (c.answer);

        if (c.written)
        {
            EXPECT_NEAR (gainIn (warm), 0.9f, 1.0e-5f) << c.name;
            list->updateModifiedMark();
            EXPECT_EQ (list->getComboBox().getText(), "Warm") << "the mark is gone once the file holds the values";
        }
        else
        {
            EXPECT_EQ (warm.loadFileAsString(), before) << c.name;
        }
    }
}

TEST_F (PresetMenuTest, TheAnswerWritesOnlyTheFileItWasAskedAbout)
{
    const auto warm = loadWarmAndTurnTheGain();
    const auto cold = writePreset ("Cold.zorta", 0.2f);
    const auto warmBefore = warm.loadFileAsString();
    const auto coldBefore = cold.loadFileAsString();

    menu->menuItemChosen (savePresetItem);
    ASSERT_EQ (alerts->shown.size(), 1u);
    // The live path moves to Cold before the question is answered, and a YES then leaves both
    // files as they were.
    setLivePath (cold.getFullPathName()); // e.g. a host program change while the question is open
    answerLastAlert (0);

    EXPECT_EQ (warm.loadFileAsString(), warmBefore);
    EXPECT_EQ (cold.loadFileAsString(), coldBefore);
}

TEST_F (PresetMenuTest, ABarePathSavesInsideThePresetFolderAndAnEmptyOneAsksForAName)
{
    const auto fatAndBright = writePreset ("Fat and Bright.zorta", 0.672f);
    makePanels();
    processor->setParameterNotifyingHost (LowgrinderParameters::gainIndex, 0.3f);
    ASSERT_EQ (livePath(), "Fat and Bright.zorta");

    menu->menuItemChosen (savePresetItem);
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].getTitle(), "Fat and Bright is already exist.");
    answerLastAlert (0);

    EXPECT_NEAR (gainIn (fatAndBright), 0.3f, 1.0e-5f);
    // The bare name is resolved against the preset folder, never against the working directory.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Fat and Bright.zorta").exists());
    // After saving, the live path becomes the full path.
    EXPECT_EQ (livePath(), fatAndBright.getFullPathName());

    // With an empty live path, Save Preset sends a chooser request starting in the preset folder
    // with the preset pattern.
    setLivePath ({});
    menu->menuItemChosen (savePresetItem);
    ASSERT_EQ (chooserRequests->size(), 1u) << "an empty path saves as Save Preset As... does";
    EXPECT_EQ (chooserRequests->front().startFolder, presetFolder());
    EXPECT_EQ (chooserRequests->front().pattern, "*.zorta");
}

TEST_F (PresetMenuTest, AFailedWriteIsReportedAndChangesNothing)
{
    const auto warm = loadWarmAndTurnTheGain();
    // The call count before the save shows that a failed write does not call showPreset.
    const auto calls = editor.showPresetCalls;
    // A file stands where the folder of the new preset should be.
    PresetsTestSupport::writeFile (presetFolder().getChildFile ("Blocked"), "a file, not a folder");

    menu->menuItemChosen (savePresetAsItem);
    // answerDialog completes the latest chooser request with this file.
    answerDialog (presetFolder().getChildFile ("Blocked/New.zorta"));

    EXPECT_EQ (livePath(), warm.getFullPathName());
    EXPECT_EQ (editor.showPresetCalls, calls);
    EXPECT_EQ (list->getComboBox().getText(), "Warm*");
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].getTitle(), "New.zorta");
    EXPECT_EQ (alerts->shown[0].getIconType(), juce::MessageBoxIconType::WarningIcon);
}

TEST_F (PresetMenuTest, SaveAsAddsTheExtensionAndAsksBeforeReplacing)
{
    const auto warm = loadWarmAndTurnTheGain();
    const auto existing = writePreset ("Lead.zorta", 0.6f);

    // Cancelled: nothing written, nothing changed.
    menu->menuItemChosen (savePresetAsItem);
    // An empty File is how the chooser reports a cancel.
    answerDialog ({});
    EXPECT_EQ (livePath(), warm.getFullPathName());

    // A new name in a new sub-folder, typed without the extension.
    menu->menuItemChosen (savePresetAsItem);
    // The folder Leads does not exist yet, and the name has no extension. The expectations show
    // that the folder is created, the extension is added, and the file is listed, with no alert.
    answerDialog (presetFolder().getChildFile ("Leads/Screamer"));
    const auto screamer = presetFolder().getChildFile ("Leads/Screamer.zorta");
    EXPECT_NEAR (gainIn (screamer), 0.9f, 1.0e-5f);
    EXPECT_EQ (livePath(), screamer.getFullPathName());
    EXPECT_EQ (list->getComboBox().getText(), "Screamer");
    EXPECT_NE (list->indexOfFile (screamer), -1);
    EXPECT_TRUE (alerts->shown.empty());

    // An existing preset named without the extension: asked first; NO keeps it, YES replaces it.
    for (const int answer : { 1, 0 })
    {
        menu->menuItemChosen (savePresetAsItem);
        answerDialog (presetFolder().getChildFile ("Lead"));
        ASSERT_EQ (alerts->shown.size(), 1u);
        EXPECT_EQ (alerts->shown[0].getTitle(), "Lead is already exist.");
        answerLastAlert (answer);
        alerts->shown.clear();
        EXPECT_NEAR (gainIn (existing), answer == 0 ? 0.9f : 0.6f, 1.0e-5f) << answer;
    }
}

TEST_F (PresetMenuTest, SavingOutsideThePresetFolderShowsInitOrNothing)
{
    loadWarmAndTurnTheGain();
    const auto outside = scratch->root.getChildFile ("Desktop/Gift.zorta");
    ASSERT_TRUE (outside.getParentDirectory().createDirectory());

    menu->menuItemChosen (savePresetAsItem);
    answerDialog (outside);

    EXPECT_TRUE (outside.existsAsFile());
    EXPECT_EQ (livePath(), outside.getFullPathName());
    // The box is blank because the file lies outside the preset folder and no Init preset exists
    // here.
    EXPECT_EQ (list->getComboBox().getText(), "");
}

TEST_F (PresetMenuTest, FoldersTheManualAndTheWebSiteGoToTheLauncher)
{
    makePanels();
    const auto manual = ProductInfo::userManualFile();

    menu->menuItemChosen (userManualItem);
    // Without the manual file, the manual item shows an alert instead of launching.
    ASSERT_EQ (alerts->shown.size(), 1u) << "the manual is not installed";
    EXPECT_EQ (alerts->shown[0].getTitle(), "Tonvale Lowgrinder");
    EXPECT_EQ (alerts->shown[0].getMessage(), "User Manual not found");
    alerts->shown.clear();

    PresetsTestSupport::writeFile (manual, "%PDF-1.4");
    // The preset folder is deleted, so opening it proves the menu creates it first.
    ASSERT_TRUE (presetFolder().deleteRecursively());

    menu->menuItemChosen (goToPresetFolderItem);
    menu->menuItemChosen (userManualItem);
    menu->menuItemChosen (visitWebSiteItem);

    const juce::StringArray expected { presetFolder().getFullPathName(), manual.getFullPathName(), "https://morvex.example/" };
    EXPECT_EQ (launcher->opened, expected);
    EXPECT_TRUE (presetFolder().isDirectory()) << "the folder is made before it is opened";
    EXPECT_TRUE (alerts->shown.empty());

    // With the launcher failing, the web site item shows an alert that includes the address.
    launcher->succeeds = false;
    menu->menuItemChosen (visitWebSiteItem);
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_TRUE (alerts->shown[0].getMessage().contains ("https://morvex.example/"));
}

TEST_F (PresetMenuTest, AnAnswerAfterTheMenuIsGoneDoesNothing)
{
    const auto warm = loadWarmAndTurnTheGain();
    const auto before = warm.loadFileAsString();

    menu->menuItemChosen (savePresetItem);
    menu->menuItemChosen (savePresetAsItem);
    // The request is copied before the menu is destroyed, so it can still be completed afterwards.
    auto request = chooserRequests->back();
    menu.reset(); // the editor closed while the question and the dialog were open

    // Both a YES to the pending question and a completion of the chooser arrive after the menu is
    // gone, and neither may write a file.
    answerLastAlert (0);
    request.done (presetFolder().getChildFile ("After.zorta"));

    EXPECT_EQ (warm.loadFileAsString(), before);
    EXPECT_FALSE (presetFolder().getChildFile ("After.zorta").exists());
}
