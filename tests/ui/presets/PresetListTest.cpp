/*
 * Tests how the preset list panel mirrors the preset folder in its combo box, resolves and shows
 * the live preset, enables the arrow buttons, keeps the modified mark, and turns away files it
 * cannot load. Each test writes presets through the fixture and then calls makePanels, which reads
 * the folder. Files written later show up only after a refresh, a press on the box or showPreset.
 * describe and namesOf flatten the menu and the file list into strings, so one assertion compares
 * the whole order.
 */
#include "PresetPanelsTestSupport.h"

using namespace PresetPanelsTest;

namespace
{
/** The combo box's menu as lines: "text #id" for items, "[text]" opening a sub-menu, "]" closing it. */
juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray lines;

    // The iterator visits one menu level only, so sub-menus are walked by recursion here, with
    // brackets marking where each sub-menu starts and ends.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
        {
            lines.add ("[" + item.text);
            lines.addArray (describe (*item.subMenu));
            lines.add ("]");
        }
        else if (item.isSeparator)
        {
            lines.add ("---");
        }
        else
        {
            // For example, an item "Warm" with id 8 gives "Warm #8".
            lines.add (item.text + " #" + juce::String (item.itemID));
        }
    }

    return lines;
}

juce::StringArray namesOf (const juce::Array<juce::File>& files)
{
    juce::StringArray names;

    for (const auto& file : files)
        names.add (file.getRelativePathFrom (Morvex::getPresetFolder (false)));

    return names;
}

struct PresetListTest : public PresetPanelsFixture
{
};
} // namespace

TEST_F (PresetListTest, MirrorsTheFolderTreeSubFoldersFirstInNaturalOrder)
{
    // Cases covered: differing case, numbers inside names, a hidden file and a hidden folder, a
    // file with another extension, and an upper-case extension. In the expectations, the hidden
    // entries and notes.txt are dropped, Loud.ZORTA is kept, "Lead 9" comes before "Lead 10", and
    // "Warm" comes before "warm".
    for (const auto* path : { "b.zorta", "A.zorta", "Z/c.zorta", "m/d.zorta", "Lead 10.zorta", "Lead 9.zorta", "warm.zorta",
                              "Warm.zorta", ".x.zorta", ".hidden/e.zorta", "notes.txt", "Loud.ZORTA" })
        writePreset (path, 0.5f);

    ASSERT_TRUE (presetFolder().getChildFile ("Empty").createDirectory());
    makePanels();

    // Sub-folders come first in case-insensitive order (Empty, m, Z), and the empty folder still
    // gets a sub-menu. Item ids count 1 upward in menu order.
    const juce::StringArray expectedMenu { "[Empty", "]", "[m", "d #1", "]", "[Z", "c #2", "]", "A #3", "b #4",
                                           "Lead 9 #5", "Lead 10 #6", "Loud #7", "Warm #8", "warm #9" };
    EXPECT_EQ (describe (*list->getComboBox().getRootMenu()).joinIntoString (" | "), expectedMenu.joinIntoString (" | "));

    const juce::StringArray expectedFiles { "m/d.zorta", "Z/c.zorta", "A.zorta", "b.zorta", "Lead 9.zorta", "Lead 10.zorta",
                                            "Loud.ZORTA", "Warm.zorta", "warm.zorta" };
    EXPECT_EQ (namesOf (list->getPresetFiles()).joinIntoString (" | "), expectedFiles.joinIntoString (" | "));
    // Only the 9 preset items count; sub-menus add none.
    EXPECT_EQ (list->getComboBox().getNumItems(), 9);
}

TEST_F (PresetListTest, ALinkLoopInThePresetFolderIsListedOnce)
{
    writePreset ("Bank/Deep.zorta", 0.5f);
    writePreset ("Top.zorta", 0.5f);
    // One link inside Bank points back to the preset folder, and one at the top points to Bank.
    // Neither link may add entries, so each real file appears once.
    ASSERT_TRUE (presetFolder().createSymbolicLink (presetFolder().getChildFile ("Bank/Back to the top"), false));
    ASSERT_TRUE (presetFolder().getChildFile ("Bank").createSymbolicLink (presetFolder().getChildFile ("Shortcut to Bank"), false));

    makePanels();
    // A second reading of the folder must not repeat the links either.
    list->refresh();

    EXPECT_EQ (namesOf (list->getPresetFiles()).joinIntoString (" | "), "Bank/Deep.zorta | Top.zorta");
}

TEST_F (PresetListTest, AMissingFolderGivesAnEmptyList)
{
    ASSERT_TRUE (presetFolder().deleteRecursively());
    makePanels();

    EXPECT_EQ (list->getComboBox().getNumItems(), 0);
    EXPECT_TRUE (list->getComboBox().getText().isEmpty());
    EXPECT_FALSE (list->getPreviousButton().isEnabled());
    EXPECT_FALSE (list->getNextButton().isEnabled());
}

TEST_F (PresetListTest, AnUnlistedLivePresetShowsInitOrNothing)
{
    // The live path points outside the preset folder, so no list entry matches it.
    const auto outside = scratch->root.getChildFile ("elsewhere/Outside.zorta");
    PresetsTestSupport::writeFile (outside, "not listed");
    writePreset ("Warm.zorta", 0.5f);

    for (const bool withInit : { true, false })
    {
        if (withInit)
            writePreset ("Init.zorta", 0.5f);
        else
            ASSERT_TRUE (presetFolder().getChildFile ("Init.zorta").deleteFile());

        setLivePath (outside.getFullPathName());
        makePanels();
        list->showPreset (livePath());

        // When Init exists it is shown at index 0; without it the box is blank and nothing is
        // selected.
        EXPECT_EQ (list->getComboBox().getText(), withInit ? "Init" : "") << withInit;
        EXPECT_EQ (list->getComboBox().getSelectedItemIndex(), withInit ? 0 : -1) << withInit;
    }
}

TEST_F (PresetListTest, ABareFactoryPathResolvesInsideThePresetFolder)
{
    writePreset ("Clean.zorta", 0.2f);
    writePreset ("Fat and Bright.zorta", 0.672f);
    makePanels();

    // The fixture's live path starts as a bare file name, yet it selects the file in the preset
    // folder, at index 1 after "Clean".
    EXPECT_EQ (livePath(), "Fat and Bright.zorta");
    EXPECT_EQ (list->getComboBox().getText(), "Fat and Bright");
    EXPECT_EQ (list->getComboBox().getSelectedItemIndex(), 1);
}

TEST_F (PresetListTest, ArrowsAreEnabledUnlessAtTheirEnd)
{
    const struct
    {
        int presets, selected;
        bool previous, next;
    } cases[] = {
        { 3, 0, false, true }, { 3, 2, true, false }, { 3, 1, true, true }, { 3, -1, true, true },
        { 1, 0, false, false }, // a single preset: nowhere to go either way
        { 0, -1, false, false },
    };

    for (const auto& c : cases)
    {
        // The folder is rebuilt for each case, so it holds exactly c.presets files.
        presetFolder().deleteRecursively();
        presetFolder().createDirectory();

        for (int i = 0; i < c.presets; ++i)
            writePreset ("P" + juce::String (i) + ".zorta", 0.5f);

        makePanels();
        // The selection index is passed straight in rather than chosen in the box.
        list->updateNavigationButtons (c.selected);

        EXPECT_EQ (list->getPreviousButton().isEnabled(), c.previous) << c.presets << " presets, selected " << c.selected;
        EXPECT_EQ (list->getNextButton().isEnabled(), c.next) << c.presets << " presets, selected " << c.selected;
    }
}

TEST_F (PresetListTest, ClickingNextLoadsTheFollowingPreset)
{
    const auto first = writePreset ("1 First.zorta", 0.1f);
    const auto second = writePreset ("2 Second.zorta", 0.8f);
    writePreset ("3 Third.zorta", 0.3f);
    setLivePath (first.getFullPathName());
    makePanels();
    // Cleared, so the later check shows that the load set it again.
    processor->controlsRefreshPending = false;

    input->click (list->getNextButton());
    // The load can complete after the click returns, so events are pumped until the live path
    // changes.
    ASSERT_TRUE (UiTest::pumpUntil ([this, second] { return livePath() == second.getFullPathName(); }))
        << "the click on next never loaded the second preset";

    EXPECT_NEAR (gainParameter(), 0.8f, 1.0e-5f);
    EXPECT_TRUE (processor->controlsRefreshPending.load());
    EXPECT_EQ (list->getComboBox().getText(), "2 Second");
    // On the middle one of three presets, both arrows are enabled.
    EXPECT_TRUE (list->getPreviousButton().isEnabled());
    EXPECT_TRUE (list->getNextButton().isEnabled());

    input->click (list->getPreviousButton());
    ASSERT_TRUE (UiTest::pumpUntil ([this, first] { return livePath() == first.getFullPathName(); }))
        << "the click on previous never loaded the first preset";
    EXPECT_NEAR (gainParameter(), 0.1f, 1.0e-5f);
    EXPECT_FALSE (list->getPreviousButton().isEnabled());
}

TEST_F (PresetListTest, TheModifiedMarkFollowsTheParameters)
{
    const auto warm = writePreset ("Warm.zorta", 0.4f);
    makePanels();
    list->loadPreset (list->indexOfFile (warm));
    list->updateModifiedMark();
    ASSERT_EQ (list->getComboBox().getText(), "Warm");

    const struct
    {
        int parameter;
        float value;
        const char* text;
    } steps[] = {
        { LowgrinderParameters::gainIndex, 0.4001f, "Warm*" },
        { LowgrinderParameters::gainIndex, 0.4f, "Warm" },
        { LowgrinderParameters::oversamplingIndex, 1.0f, "Warm*" },
        { LowgrinderParameters::oversamplingIndex, 0.0f, "Warm" },
    };

    for (const auto& step : steps)
    {
        processor->setParameterNotifyingHost (step.parameter, step.value);
        list->updateModifiedMark();
        EXPECT_EQ (list->getComboBox().getText(), step.text) << step.parameter << " = " << step.value;
    }

    processor->setParameterNotifyingHost (LowgrinderParameters::gainIndex, 0.9f);
    // Re-reading the folder keeps comparing against the loaded preset, so the mark survives.
    list->refresh();
    EXPECT_EQ (list->getComboBox().getText(), "Warm*") << "a new reading of the folder keeps the mark";
}

TEST_F (PresetListTest, APresetFromANewerVersionLoadsAndSaysSo)
{
    // The third argument writes the file with version "1.1". The preset still loads, and one alert
    // titled with the file name reports the newer version.
    const auto newer = writePreset ("Future.zorta", 0.77f, "1.1");
    makePanels();

    list->loadPreset (list->indexOfFile (newer));

    EXPECT_NEAR (gainParameter(), 0.77f, 1.0e-5f);
    EXPECT_EQ (livePath(), newer.getFullPathName());
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].getTitle(), "Future.zorta");
    EXPECT_TRUE (alerts->shown[0].getMessage().startsWith ("was made using a newer version of "));
}

TEST_F (PresetListTest, AFileThatIsNotOurPresetLoadsNothingAndKeepsTheLivePreset)
{
    const auto warm = writePreset ("Warm.zorta", 0.4f);
    auto foreign = juce::parseXML (warm);
    // A different deviceProductID makes an otherwise valid file count as another product's preset.
    foreign->getChildByName ("Properties")->setAttribute ("deviceProductID", "com.other.plugin");
    ASSERT_TRUE (foreign->writeTo (presetFolder().getChildFile ("Other Product.zorta"), {}));
    PresetsTestSupport::writeFile (presetFolder().getChildFile ("Not XML.zorta"), "just some words");

    for (const auto* name : { "Other Product.zorta", "Not XML.zorta" })
    {
        // Each pass rebuilds the panels and loads Warm, then moves gain to 0.55, so a rejected
        // file must leave that edited state untouched.
        setLivePath (warm.getFullPathName());
        makePanels();
        list->loadPreset (list->indexOfFile (warm));
        processor->setParameterNotifyingHost (LowgrinderParameters::gainIndex, 0.55f);
        alerts->shown.clear();

        // Choosing the file in the box loads it synchronously. The expectations that follow show
        // that the box goes back to "Warm*" and that one alert names the file.
        list->getComboBox().setSelectedItemIndex (list->indexOfFile (presetFolder().getChildFile (name)), juce::sendNotificationSync);

        EXPECT_NEAR (gainParameter(), 0.55f, 1.0e-5f) << name;
        EXPECT_EQ (livePath(), warm.getFullPathName()) << name;
        EXPECT_EQ (list->getComboBox().getText(), "Warm*") << name;
        ASSERT_EQ (alerts->shown.size(), 1u) << name;
        EXPECT_EQ (alerts->shown[0].getTitle(), name);
    }
}

TEST_F (PresetListTest, APressOnTheBoxReadsTheFolderAgain)
{
    writePreset ("Warm.zorta", 0.4f);
    makePanels();
    ASSERT_EQ (list->getComboBox().getNumItems(), 1);

    writePreset ("Added Later.zorta", 0.6f);
    // The press is what re-reads the folder. The release opens the popup, which is closed at the
    // end.
    input->moveTo (list->getComboBox(), { 40.0f, 12.0f });
    input->press();
    input->release();

    EXPECT_EQ (list->getComboBox().getNumItems(), 2);
    dismissModalComponents();
}

TEST_F (PresetListTest, ShowingAPresetSavedSinceTheLastReadingListsIt)
{
    writePreset ("Warm.zorta", 0.4f);
    makePanels();
    const auto later = writePreset ("Saved Later.zorta", 0.6f);

    // showPreset with a file missing from the last reading reads the folder again, which adds the
    // new entry.
    list->showPreset (later.getFullPathName());

    EXPECT_EQ (list->getComboBox().getText(), "Saved Later");
    EXPECT_EQ (list->getComboBox().getNumItems(), 2);
}
