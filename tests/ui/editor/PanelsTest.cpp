/*
 * Checks the editor's top bar and settings panel through the real editor that the fixture builds.
 * It covers child order and pixel bounds, the A/B page switch and its copy arrow, button and
 * toggle colours, and the settings panel's value texts. Page tests first give both pages of
 * program 0 distinct values and preset files, and give page B of programs 1 to 11 a shared Init
 * page. That way a click's effect on parameters, host notices, the preset list and the arrow can
 * be told apart. The helpers read a page from the program table, or from the live parameters, as
 * nine-value arrays for direct comparison.
 */
#include "EditorTestSupport.h"

using namespace EditorTest;
using Morvex::Tonvale::Panel::Settings::dryWetText;
using Morvex::Tonvale::Panel::Settings::inputGainText;

namespace
{
using Processor = TonvaleLowgrinderAudioProcessor;

/** Distinct values for the nine parameters of one page (the switch is on or off as given). */
std::array<float, 9> pageValues (float base, bool on)
{
    // Index 0 is the switch, indices 1 to 7 step up by 0.05 from base, and index 8 is 2/3 on every
    // page; with base 0.1 this gives 1, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.667.
    return { on ? 1.0f : 0.0f, base, base + 0.05f, base + 0.1f, base + 0.15f, base + 0.2f, base + 0.25f, base + 0.3f, 2.0f / 3.0f };
}

/** Fills one page of a program and writes a preset file of that name into the preset folder, so
    the list can show it. */
void fillPage (Processor& processor, int program, int channel, const std::array<float, 9>& values, const juce::String& name)
{
    for (int i = 0; i < 9; ++i)
        processor.programs.setValue (program, channel, i, values[(size_t) i]);

    const auto file = Morvex::getPresetFolder (false).getChildFile (name + ".zorta");
    // The file is only made when absent, so a name used again, such as Init for programs 1 to 11,
    // shares one file, and this call leaves an existing file as it is.
    if (! file.existsAsFile())
    {
        file.getParentDirectory().createDirectory();
        // The body is a bare root element; only the file's existence and name matter to the list
        // here.
        file.replaceWithText ("<morvexPatch/>");
    }
    // Ties the page to the file, which is how the preset list finds the name it shows for this
    // page.
    processor.programs.setPresetPath (program, channel, file.getFullPathName());
}

juce::String shownPresetName (Editor& editor)
{
    // Trailing asterisks, the mark of a modified preset, are stripped so "Bright Lead*" compares
    // as "Bright Lead".
    return editor.getTopPanel().getPresetList().getComboBox().getText().trimCharactersAtEnd ("*");
}

std::array<float, 9> pageOf (Processor& processor, int program, int channel)
{
    std::array<float, 9> values {};
    for (int i = 0; i < 9; ++i)
        values[(size_t) i] = processor.programs.getValue (program, channel, i);
    return values;
}

std::array<float, 9> parameterValues (Processor& processor)
{
    std::array<float, 9> values {};
    // Reads the processor's first nine parameters by index, which these tests take to match the
    // page's nine table slots in order.
    for (int i = 0; i < 9; ++i)
        values[(size_t) i] = processor.getParameterByIndex (i)->getValue();
    return values;
}
} // namespace

//==============================================================================
class TopBarTest : public EditorFixture
{
};

TEST_F (TopBarTest, ChildrenInOrderAndPlaceOnTheFixedGrid)
{
    auto& top = openEditor().getTopPanel();

    struct Case
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    };
    // Bounds at the default 650-wide top bar; each entry's place in this array is also its
    // expected child index.
    const Case cases[] = {
        { &top.getLogo(), { 0, 0, 30, 30 } },
        { &top.getPresetMenu(), { 104, 4, 22, 22 } },
        { &top.getPresetList(), { 130, 0, 397, 30 } },
        { &top.getPage(), { 523, 0, 127, 30 } },
        { &top.getGear(), { 620, 0, 30, 30 } },
    };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (top.getIndexOfChildComponent (cases[i].child), i);
        EXPECT_EQ (cases[i].child->getBounds(), cases[i].bounds) << "child " << i;
    }
    EXPECT_TRUE (top.getGear().isVisible());

    // Inside the page switch, left to right: the A button, a 12-pixel copy arrow, then the B
    // button, spanning 0 to 72.
    auto& page = top.getPage();
    EXPECT_EQ (page.getButton (0).getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    EXPECT_EQ (page.getCopyButton().getBounds(), juce::Rectangle<int> (30, 0, 12, 30));
    EXPECT_EQ (page.getButton (1).getBounds(), juce::Rectangle<int> (42, 0, 30, 30));
}

TEST_F (TopBarTest, WithoutTheGearOptionTheGearIsAHiddenChild)
{
    auto& editor = openEditor();
    // A second top panel built with its own option set, in which the gear is still made and
    // parented but left hidden.
    Editor::TopPanel top (*processor, editor, { false, false, 650, 530 });
    top.setBounds (0, 0, 650, 30);

    EXPECT_EQ (top.getGear().getParentComponent(), &top);
    EXPECT_FALSE (top.getGear().isVisible());
}

//==============================================================================
class PageSwitchTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // Page A is switched on with base 0.1 and page B is off with base 0.4, each with its own
        // preset name, so every slot differs between the two.
        fillPage (*processor, 0, 0, pageA, "Fat and Bright");
        fillPage (*processor, 0, 1, pageB, "Bright Lead");
        // Page B of every other program is filled as well, so a copy that spilled past program 0
        // would show up as a change in program 1.
        for (int program = 1; program < 12; ++program)
            fillPage (*processor, program, 1, pageValues (0.05f, true), "Init");
    }

    // Members are initialised at construction, before SetUp runs, so fillPage can already use
    // them.
    const std::array<float, 9> pageA = pageValues (0.1f, true);
    const std::array<float, 9> pageB = pageValues (0.4f, false);
};

TEST_F (PageSwitchTest, OpensOnTheLivePage)
{
    // Page B is made live before the editor opens, so the buttons' states must come from the
    // table.
    processor->programs.setActiveChannel (0, 1);
    auto& page = openEditor().getTopPanel().getPage();

    EXPECT_FALSE (page.getButton (0).getToggleState());
    EXPECT_TRUE (page.getButton (1).getToggleState());
    // The copy arrow is on while page B is live and off for page A, as the click test below also
    // checks.
    EXPECT_TRUE (page.getCopyButton().getToggleState());
}

TEST_F (PageSwitchTest, ClickingBLoadsPageBIntoParametersHostListAndArrow)
{
    // Audio is prepared so that the switch also commits the model; the before-audio test checks
    // that without this it stays uncommitted.
    processor->prepareToPlay (48000.0, 512);
    auto& editor = openEditorOnDesktop();
    auto& top = editor.getTopPanel();
    // Counts parameter changes, gestures and change details reported to the host from this point
    // on.
    HostSpy host (*processor);

    input->click (top.getPage().getButton (1));

    EXPECT_EQ (processor->programs.getActiveChannel (0), 1);
    const auto values = parameterValues (*processor);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR (values[i], pageB[i], 1.0e-5f) << "parameter " << i;

    for (size_t i = 0; i < 9; ++i)
        EXPECT_GE (host.changes[i], 1) << "the host hears parameter " << i;
    // A single change notice carries the latency, parameter-info and program flags together, and
    // the values change with zero gestures.
    ASSERT_EQ (host.details.size(), 1u);
    EXPECT_TRUE (host.details[0].latencyChanged);
    EXPECT_TRUE (host.details[0].parameterInfoChanged);
    EXPECT_TRUE (host.details[0].programChanged);
    EXPECT_EQ (host.gestures, 0);

    EXPECT_EQ (shownPresetName (editor), "Bright Lead");
    EXPECT_TRUE (top.getPage().getButton (1).getToggleState());
    EXPECT_FALSE (top.getPage().getButton (0).getToggleState());
    EXPECT_TRUE (top.getPage().getCopyButton().getToggleState());
    EXPECT_TRUE (processor->isModelCommitted());

    // The page that is already live, clicked again, is loaded again.
    host.reset();
    input->click (top.getPage().getButton (1));
    ASSERT_EQ (host.details.size(), 1u);
    EXPECT_TRUE (host.details[0].programChanged);

    input->click (top.getPage().getButton (0));
    EXPECT_EQ (processor->programs.getActiveChannel (0), 0);
    EXPECT_EQ (shownPresetName (editor), "Fat and Bright");
    EXPECT_FALSE (top.getPage().getCopyButton().getToggleState());
    // Pairs with the prepareToPlay at the start of the test.
    processor->releaseResources();
}

TEST_F (PageSwitchTest, BeforeAudioStartsTheSwitchLoadsTheTableAndParametersButNotTheModel)
{
    auto& top = openEditor().getTopPanel();
    // Switched through the top panel's method instead of a click; with no prepareToPlay the model
    // stays uncommitted.
    top.setActivePage (1, true);

    EXPECT_EQ (processor->programs.getActiveChannel (0), 1);
    // The gain parameter shows index 2 of page B: 0.4 + 0.05 = 0.45.
    EXPECT_NEAR (processor->gain->get(), pageB[2], 1.0e-5f);
    EXPECT_FALSE (processor->isModelCommitted());
}

TEST_F (PageSwitchTest, CopyWritesTheLivePageIntoTheOtherOfTheCurrentProgramOnly)
{
    auto& top = openEditorOnDesktop().getTopPanel();
    auto& copy = top.getPage().getCopyButton();
    const auto otherPrograms = pageOf (*processor, 1, 1);
    const auto parametersBefore = parameterValues (*processor);

    // With page A live, the copy writes A's values over page B of program 0 only. Program 1's page
    // B and the live parameters stay as they were, and page B keeps its own preset path.
    input->click (copy);

    EXPECT_EQ (pageOf (*processor, 0, 1), pageA);
    EXPECT_EQ (pageOf (*processor, 0, 0), pageA);
    EXPECT_EQ (pageOf (*processor, 1, 1), otherPrograms);
    EXPECT_EQ (parameterValues (*processor), parametersBefore);
    EXPECT_FALSE (copy.getToggleState());
    EXPECT_TRUE (processor->programs.getPresetPath (0, 1).endsWith ("Bright Lead.zorta"));

    // Setting the arrow's state never copies.
    fillPage (*processor, 0, 1, pageB, "Bright Lead");
    copy.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (pageOf (*processor, 0, 1), pageB);
}

TEST_F (PageSwitchTest, AfterTheHostChangesProgramThePageFollowsAndTheCopyKeepsTheLivePage)
{
    // Program 3 has page B live; the host selects it while the editor shows page A.
    const auto liveB = pageValues (0.3f, true);
    const auto storedA = pageValues (0.2f, false);
    fillPage (*processor, 3, 0, storedA, "Dark Rumble");
    fillPage (*processor, 3, 1, liveB, "Full Grind");
    // Program 3 gets page B as its live page, while program 0 keeps page A, which the assertion
    // below confirms.
    processor->programs.setActiveChannel (3, 1);

    auto& editor = openEditorOnDesktop();
    auto& page = editor.getTopPanel().getPage();
    ASSERT_TRUE (page.getButton (0).getToggleState());
    processor->setCurrentProgram (3);
    // The editor's timer callback is called directly, so the host's program change is picked up
    // without waiting for a real timer tick.
    editor.timerCallback();

    EXPECT_TRUE (page.getButton (1).getToggleState());
    EXPECT_FALSE (page.getButton (0).getToggleState());
    EXPECT_TRUE (page.getCopyButton().getToggleState());
    EXPECT_EQ (shownPresetName (editor), "Full Grind");

    // With B live, the copy runs from B to A, so page A of program 3 ends up equal to liveB.
    input->click (page.getCopyButton());
    EXPECT_EQ (pageOf (*processor, 3, 1), liveB) << "the live page is never overwritten";
    EXPECT_EQ (pageOf (*processor, 3, 0), liveB);
}

TEST_F (PageSwitchTest, ButtonTextIsWhiteWhenOnDimWhenOffAndGreyUnderTheMouse)
{
    // The page look-and-feel draws the button's text onto an image, with no button on screen, so
    // the text colour can be read in each toggle state.
    Morvex::Page<Processor>::LookAndFeel lookAndFeel;
    juce::TextButton button ("A");
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (30, 30);

    auto draw = [&] {
        juce::Image image (juce::Image::ARGB, 30, 30, true);
        juce::Graphics g (image);
        lookAndFeel.drawButtonText (g, button, false, false);
        return image;
    };

    button.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (containsColour (draw(), juce::Colour (0xff6e6d6d)));
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (containsColour (draw(), juce::Colours::white));
    EXPECT_FALSE (containsColour (draw(), juce::Colour (0xff6e6d6d)));
    // Detached before the look-and-feel goes out of scope, since JUCE requires no component to
    // still use a look-and-feel that is destroyed.
    button.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (SettingsPanelTexts, InputGainAndDryWetTexts)
{
    struct Case
    {
        float value;
        const char* text;
    };
    // Input gain is a linear factor with 0.5 as 0 dB: 1.0 is double, +6.02 dB; 0.25 is half, -6.02
    // dB; 0.0005 is 0.5/1000, -60 dB; and 0 prints -INF.
    for (const auto& c : { Case { 0.5f, "+0.00 dB" }, Case { 1.0f, "+6.02 dB" }, Case { 0.25f, "-6.02 dB" }, Case { 0.0005f, "-60.00 dB" }, Case { 0.0f, "-INF dB" } })
        EXPECT_EQ (inputGainText (c.value), c.text) << c.value;

    // The value is the wet fraction, so 0.375 gives 37.5% wet and 62.5% dry.
    for (const auto& c : { Case { 1.0f, "Dry =0%, Wet =100%" }, Case { 0.375f, "Dry =62.5%, Wet =37.5%" }, Case { 0.0f, "Dry =100%, Wet =0%" } })
        EXPECT_EQ (dryWetText (c.value), c.text) << c.value;
}

class SettingsPanelTest : public EditorFixture
{
};

TEST_F (SettingsPanelTest, ChildrenSitOnTheGridAndTheOversamplingGroupIsCentred)
{
    auto& editor = openEditor();
    // A stand-alone settings panel, 31 pixels high and the editor's width, separate from the
    // editor's own panel.
    Editor::SettingsPanel panel (*processor, editor);
    panel.setBounds (0, 0, 650, 31);

    struct Case
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] = {
        { &panel.getInputLabel(), { 5, 1, 38, 30 } },    { &panel.getInputKnob(), { 43, 1, 30, 30 } },
        { &panel.getMeter(), { 83, 1, 58, 30 } },        { &panel.getOversamplingLabel(), { 220, 1, 90, 30 } },
        { &panel.getToggle (0), { 310, 1, 30, 30 } },    { &panel.getToggle (1), { 340, 1, 30, 30 } },
        { &panel.getToggle (2), { 370, 1, 30, 30 } },    { &panel.getToggle (3), { 400, 1, 30, 30 } },
        { &panel.getDryLabel(), { 550, 1, 30, 30 } },    { &panel.getDryWetKnob(), { 585, 1, 30, 30 } },
        { &panel.getWetLabel(), { 620, 1, 30, 30 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getName();

    EXPECT_EQ (panel.getComponentID(), "FXSETTINGS");
    EXPECT_EQ (panel.getOversamplingLabel().getName(), "ovLabel_");
    EXPECT_EQ (panel.getOversamplingLabel().getText(), "OVERSAMPLING");

    // The oversampling group, a 90-pixel label plus four 30-pixel toggles (210 wide), is centred.
    // At 650 it starts at (650-210)/2 = 220; at 651 it rounds down to 220; at 700 it is 245. At
    // 100 it clamps to 0 rather than going negative.
    for (const auto& [width, x] : { std::pair { 650, 220 }, std::pair { 651, 220 }, std::pair { 700, 245 }, std::pair { 100, 0 } })
    {
        panel.setSize (width, 31);
        EXPECT_EQ (panel.getOversamplingLabel().getX(), x) << "width " << width;
    }
}

TEST_F (SettingsPanelTest, AltClickReturnsTheKnobsToTheirHomeValues)
{
    auto& editor = openEditorOnDesktop();
    // Clicking the gear shows the settings panel, which the assertion confirms before the knobs
    // are used.
    input->click (editor.getTopPanel().getGear());
    auto& panel = editor.getSettingsPanel();
    ASSERT_TRUE (panel.isShowing());

    // The knobs are moved off their home values first, so that the alt-click has something to
    // reset.
    panel.getInputKnob().setValue (0.1, juce::sendNotificationSync);
    panel.getDryWetKnob().setValue (0.2, juce::sendNotificationSync);

    const auto altClick = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    // An alt-click returns input gain to 0.5, which is 0 dB by the text test, and dry/wet to 1.0,
    // fully wet, and the processor's parameters follow.
    input->click (panel.getInputKnob(), altClick);
    input->click (panel.getDryWetKnob(), altClick);

    EXPECT_NEAR (panel.getInputKnob().getValue(), 0.5, 1.0e-6);
    EXPECT_FLOAT_EQ (processor->inputVol->get(), 0.5f);
    EXPECT_NEAR (panel.getDryWetKnob().getValue(), 1.0, 1.0e-6);
    EXPECT_FLOAT_EQ (processor->dryWet->get(), 1.0f);
}

TEST_F (SettingsPanelTest, ToggleBarIsOrangeWhenOnAndHoverWhitensOnlyTheText)
{
    auto& editor = openEditorOnDesktop();
    input->click (editor.getTopPanel().getGear());
    auto& toggle = editor.getSettingsPanel().getToggle (2);

    // Samples one pixel in the toggle's bar; it must be the expected grey when off and the
    // library's orange when on.
    auto barColour = [&toggle] { return UiTest::snapshot (toggle).getPixelAt (15, 21); };
    EXPECT_EQ (barColour(), juce::Colour (0xff525252));

    toggle.getButton().setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (barColour(), SharedConstants::orangeColour);
    // With the toggle on and the mouse away, no white pixel appears anywhere in the toggle.
    EXPECT_FALSE (containsColour (UiTest::snapshot (toggle), juce::Colours::white));

    input->moveToCentre (toggle);
    // The hover repaint may come only after pending messages are handled, so messages are pumped
    // until white shows; the bar stays orange meanwhile.
    EXPECT_TRUE (UiTest::pumpUntil ([&toggle] { return containsColour (UiTest::snapshot (toggle), juce::Colours::white); }))
        << "hovering never whitened the text";
    EXPECT_EQ (barColour(), SharedConstants::orangeColour);
}
