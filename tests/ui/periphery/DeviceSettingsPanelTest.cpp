/*
 * Tests the audio device selector and its settings panel against fake device types registered on
 * an AudioDeviceManager, so no sound hardware is opened. Helpers walk the component tree to find
 * labels, buttons, channel lists and the combo box attached to a label, and pump the message loop
 * so the manager's change broadcasts and button clicks arrive. The DeviceSelectorTest fixture
 * registers three fake types; each test opens devices of one type, builds a selector, drives boxes
 * or lists, and checks texts, row positions or the manager's channel bits. Two window fixtures
 * follow: one paints a panel button to sample its plate, and the other clicks a channel list
 * through the desktop peer.
 */
#include "DeviceSettingsPanel.h"
#include "FakeAudioDevices.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Panel = Morvex::AudioDeviceSettingsPanel;
using Selector = Morvex::AudioDeviceSelectorComponent;

// Depth-first: each child is added before its own descendants, in child order, so a caller taking
// the first match gets the earliest one in that walk.
template <typename ComponentType> std::vector<ComponentType*> findAll (juce::Component& root)
{
    std::vector<ComponentType*> found;
    for (auto* child : root.getChildren())
    {
        if (auto* typed = dynamic_cast<ComponentType*> (child))
            found.push_back (typed);
        for (auto* inner : findAll<ComponentType> (*child))
            found.push_back (inner);
    }
    return found;
}

juce::Label* findLabel (juce::Component& root, const juce::String& text)
{
    // Returns the first label whose text matches exactly, or null; a translated text must be
    // searched in its translated form.
    for (auto* label : findAll<juce::Label> (root))
        if (label->getText() == text)
            return label;
    return nullptr;
}

juce::TextButton* findButton (juce::Component& root, const juce::String& text)
{
    for (auto* button : findAll<juce::TextButton> (root))
        if (button->getButtonText() == text)
            return button;
    return nullptr;
}

/** The panel's channel lists from the top down. */
std::vector<Morvex::AudioDeviceSettingsPanel::ChannelSelectorListBox*> channelLists (juce::Component& panel)
{
    auto lists = findAll<Morvex::AudioDeviceSettingsPanel::ChannelSelectorListBox> (panel);
    // Sorting by y puts the input list first, since the panel lays out inputs above outputs; index
    // 0 is inputs and index 1 outputs whenever both exist.
    std::sort (lists.begin(), lists.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    return lists;
}

/** The combo box a label is attached to. */
juce::Component* boxOf (juce::Component& root, const juce::String& labelText)
{
    auto* label = findLabel (root, labelText);
    // Null both when no label has that text and when the label has no attached component.
    return label != nullptr ? label->getAttachedComponent() : nullptr;
}

/** Lets the messages a change posts (the manager's change broadcasts, a button's click) arrive. */
void pump()
{
    // EXPECT rather than ASSERT lets the rest of the test run and report even if messages stayed
    // pending.
    EXPECT_TRUE (UiTest::handlePendingMessages()) << "the change's messages were never handled";
}

/** A device manager on the fake types only (no sound hardware is ever asked for). */
class DeviceSelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Raw pointers are kept before ownership moves into the manager, so tests can read each
        // fake type's log while the manager keeps it alive.
        auto splitType = FakeAudio::makeSplitType();
        auto sharedType = FakeAudio::makeSharedType();
        auto panelType = FakeAudio::makePanelType();
        split = splitType.get();
        shared = sharedType.get();
        panel = panelType.get();
        manager.addAudioDeviceType (std::move (splitType));
        manager.addAudioDeviceType (std::move (sharedType));
        manager.addAudioDeviceType (std::move (panelType));
        // initialise returns an empty string on success; 2 inputs and 2 outputs are asked for,
        // with no saved state.
        ASSERT_EQ (manager.initialise (2, 2, nullptr, false), juce::String());
    }

    void TearDown() override
    {
        // The selector goes before the device is closed, and the global translation mappings are
        // cleared so one test's strings cannot reach the next.
        selector.reset();
        manager.closeAudioDevice();
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    /** Opens the given devices of a type, then builds a selector for 0..maxIns inputs and 0..maxOuts
        outputs (with the MIDI lists only when asked: they scan the system's MIDI ports). */
    Selector& open (const juce::String& typeName, const juce::String& output, const juce::String& input, int maxIns = 4,
                    int maxOuts = 4, bool stereoPairs = false, bool hideAdvanced = false, bool midi = false)
    {
        switchType (typeName);
        juce::AudioDeviceManager::AudioDeviceSetup config;
        config.outputDeviceName = output;
        config.inputDeviceName = input;
        config.useDefaultInputChannels = config.useDefaultOutputChannels = true;
        // The config names both devices and asks for their default channels; an error string here
        // fails the test but still builds the selector.
        EXPECT_EQ (manager.setAudioDeviceSetup (config, true), juce::String());

        // Both channel minimums are 0; a test that needs another minimum resets the selector and
        // builds its own. The 500 x 600 size gives the panel room to lay out all its rows.
        selector = std::make_unique<Selector> (manager, 0, maxIns, 0, maxOuts, midi, midi, stereoPairs, hideAdvanced);
        selector->setSize (500, 600);
        return *selector;
    }

    /** Switches the manager's type with no device open (the manager waits 1.5 s after closing one). */
    void switchType (const juce::String& typeName)
    {
        manager.closeAudioDevice();
        // The type is switched only after closing, so no device is open when it changes.
        manager.setCurrentAudioDeviceType (typeName, true);
    }

    Panel& settingsPanel()
    {
        // Tests call this again after each pump instead of keeping the reference, because a device
        // or type change can rebuild the panel.
        auto* p = selector->getSettingsPanel();
        EXPECT_NE (p, nullptr);
        return *p;
    }

    juce::AudioDeviceManager manager;
    FakeAudio::DeviceType* split = nullptr;
    FakeAudio::DeviceType* shared = nullptr;
    FakeAudio::DeviceType* panel = nullptr;
    std::unique_ptr<Selector> selector;
};

TEST_F (DeviceSelectorTest, ShowsTheLibraryWordingForEachKindOfDevice)
{
    struct Case
    {
        const char* type;
        const char* output;
        const char* input;
        juce::StringArray labels, buttons, absentLabels;
    };

    // Each case names labels and buttons that must exist and wordings that must not. A split type
    // shows separate Output and Input boxes, a shared type a single Device box, and the panel type
    // adds CONTROL PANEL and RESET DEVICE.
    const Case cases[] = {
        {"Fake Split",
         "Speakers",
         "Line In",
         {"Audio device type", "MIDI inputs", "MIDI Output", "Output", "Input", "Sample rate", "Audio buffer size",
          "Output Channels", "Input Channels"},
         {"TEST"},
         {"Device", "Audio device type:", "Output:", "Input:", "Active output channels:"}},
        {"Fake Shared",
         "Interface",
         "Interface",
         {"Device", "Output Channels", "Input Channels", "Sample rate"},
         {"TEST"},
         {"Output", "Input"}},
        {"Fake Panel", "Console", "Console", {"Device"}, {"TEST", "CONTROL PANEL", "RESET DEVICE"}, {"Output"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        // The last argument asks for the MIDI lists, so the MIDI labels in the first case exist.
        auto& s = open (c.type, c.output, c.input, 4, 4, false, false, true);

        for (auto& text : c.labels)
            EXPECT_NE (findLabel (s, text), nullptr) << text;
        for (auto& text : c.buttons)
            EXPECT_NE (findButton (s, text), nullptr) << text;
        for (auto& text : c.absentLabels)
            EXPECT_EQ (findLabel (s, text), nullptr) << text;
    }
}

TEST_F (DeviceSelectorTest, TextsPassThroughTheTranslation)
{
    // The mappings object is handed to LocalisedStrings; only the listed keys change, so those
    // texts are searched in their translated form.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("language: Test\n"
                                                                            "\"TEST\" = \"PRUEFEN\"\n"
                                                                            "\"Output Channels\" = \"Ausgangskanaele\"\n"
                                                                            "\"Audio device type\" = \"Geraetetyp\"\n"
                                                                            "\"RESET DEVICE\" = \"ZURUECKSETZEN\"\n",
                                                                            false));

    auto& s = open ("Fake Panel", "Console", "Console");

    EXPECT_NE (findButton (s, "PRUEFEN"), nullptr);
    EXPECT_NE (findButton (s, "ZURUECKSETZEN"), nullptr);
    EXPECT_NE (findLabel (s, "Ausgangskanaele"), nullptr);
    EXPECT_NE (findLabel (s, "Geraetetyp"), nullptr);
    // With the mapping installed, no button keeps the untranslated "TEST".
    EXPECT_EQ (findButton (s, "TEST"), nullptr);
}

TEST_F (DeviceSelectorTest, InputsComeFirstThenOutputsThenAdvancedThenButtons)
{
    // Headphones has a control panel of its own, so every row of the panel is present.
    open ("Fake Split", "Headphones", "Line In");
    auto& p = settingsPanel();

    const auto h = selector->getItemHeight();
    ASSERT_EQ (h, 24);
    const auto y = [&] (const juce::String& label) { return boxOf (p, label)->getY(); };
    auto* inputList = findLabel (p, "Input Channels");
    auto* outputList = findLabel (p, "Output Channels");
    ASSERT_NE (inputList, nullptr);
    ASSERT_NE (outputList, nullptr);

    // h = 24, space = 6; channel rows of 22, lists of 4 and 2 rows with a 1 px outline.
    EXPECT_EQ (y ("Input"), 0);
    const auto inputListBounds = channelLists (p)[0]->getBounds();
    EXPECT_EQ (inputListBounds.getY(), 30);
    EXPECT_EQ (inputListBounds.getHeight(), 4 * 22 + 2);
    // 138 = input list bottom (30 + 90), plus the 6 px space and a 12 px group gap.
    EXPECT_EQ (y ("Output"), 30 + 90 + 6 + 12);
    const auto outputListBounds = channelLists (p)[1]->getBounds();
    EXPECT_EQ (outputListBounds.getY(), 138 + 24 + 6);
    EXPECT_EQ (outputListBounds.getHeight(), 2 * 22 + 2);
    // 232 = output list bottom (168 + 46), plus 6 and the 12 px gap; the buffer row then follows
    // at 232 + 24 + 6 = 262.
    EXPECT_EQ (y ("Sample rate"), 168 + 46 + 6 + 12);
    EXPECT_EQ (y ("Audio buffer size"), 232 + 24 + 6);
    // 298 = buffer row 262 + 24 + 6, plus an extra 6 before the buttons; RESET DEVICE shares that
    // row.
    EXPECT_EQ (findButton (p, "CONTROL PANEL")->getY(), 262 + 24 + 6 + 6);
    EXPECT_EQ (findButton (p, "RESET DEVICE")->getY(), 298);

    EXPECT_EQ (channelLists (p)[0]->getItems(), juce::StringArray ({"Line 1", "Line 2", "Line 3", "Line 4"}));

    // The channel labels sit left of their lists, centred on them.
    EXPECT_EQ (inputList->getBounds(),
               juce::Rectangle<int> (0, inputListBounds.getCentreY() - 12, p.proportionOfWidth (0.35f), 24));
    // Channel labels are 24 px high at list centre - 12 and 35% of the panel's width, so their
    // centres line up with their lists.
    EXPECT_EQ (outputList->getBounds().getCentreY(), outputListBounds.getCentreY());

    // The meter shares the input row at its right; TEST shares the output row at its right.
    auto* meter = findAll<Morvex::SimpleDeviceManagerInputLevelMeter> (p)[0];
    auto* test = findButton (p, "TEST");
    EXPECT_EQ (meter->getY(), 0);
    // Right edge = box right + 6 + own width, meaning the meter starts 6 px after the Input box;
    // the TEST button sits the same way after Output.
    EXPECT_EQ (meter->getRight(), boxOf (p, "Input")->getRight() + 6 + meter->getWidth());
    EXPECT_EQ (test->getY(), 138);
    EXPECT_EQ (test->getRight(), boxOf (p, "Output")->getRight() + 6 + test->getWidth());
}

TEST_F (DeviceSelectorTest, SharedDeviceShowsOneDeviceBoxAndNoInputRow)
{
    struct Case
    {
        const char* device;
        bool inputList;
        int outputRowY;
    };

    // With inputs to show, the panel starts with their list (2 rows: 46 px, then 6 + 12);
    // without, it starts with the 12 px gap.
    const Case cases[] = {{"Interface", true, 46 + 6 + 12}, {"Output Only", false, 12}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.device);
        open ("Fake Shared", c.device, c.device);
        auto& p = settingsPanel();

        EXPECT_NE (findLabel (p, "Device"), nullptr);
        // A shared device has no Input box and no input meter even when it has inputs; only its
        // channel list appears.
        EXPECT_EQ (findLabel (p, "Input"), nullptr);
        EXPECT_TRUE (findAll<Morvex::SimpleDeviceManagerInputLevelMeter> (p).empty());
        EXPECT_EQ (findLabel (p, "Input Channels") != nullptr, c.inputList);
        if (c.inputList)
        {
            EXPECT_EQ (channelLists (p)[0]->getY(), 0);
        }
        EXPECT_EQ (boxOf (p, "Device")->getY(), c.outputRowY);
    }
}

TEST_F (DeviceSelectorTest, MeterTakesTheTestButtonWidthOfThePreviousPass)
{
    auto& s = open ("Fake Split", "Speakers", "Mic In");

    Morvex::AudioDeviceSetupDetails details;
    details.manager = &manager;
    details.maxNumInputChannels = 2;
    details.maxNumOutputChannels = 2;
    // A second panel built straight from the split type's fake, 2 + 2 channels, not yet laid out,
    // so its TEST button still has width 0.
    Panel fresh (*split, details, false);
    fresh.setSize (500, 10);

    auto* meter = findAll<Morvex::SimpleDeviceManagerInputLevelMeter> (fresh)[0];
    auto* test = findButton (fresh, "TEST");
    ASSERT_EQ (test->getWidth(), 0);

    // Every width the meter is given, in order (a pass that changes the panel's height runs another).
    struct WidthLog final : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& c, bool, bool) override { widths.push_back (c.getWidth()); }
        std::vector<int> widths;
    } log;
    meter->addComponentListener (&log);

    // Parented inside the open selector, then laid out twice by hand; any pass that changes the
    // panel's height adds another to the log.
    s.addAndMakeVisible (fresh);
    fresh.resized();
    fresh.resized();

    ASSERT_GT (test->getWidth(), 0);
    ASSERT_GE (log.widths.size(), 1u);
    // The first width the meter gets is the button's width before any pass (0). Zero appearing
    // once means every later pass copies the width the button got in the pass before.
    EXPECT_EQ (log.widths.front(), 0);
    EXPECT_EQ (meter->getWidth(), test->getWidth());
    EXPECT_EQ (std::count (log.widths.begin(), log.widths.end(), 0), 1);

    meter->removeComponentListener (&log);
    // Detached before the local panel is destroyed.
    s.removeChildComponent (&fresh);
}

TEST_F (DeviceSelectorTest, PanelButtonsAloneDrawWithThePanelLook)
{
    open ("Fake Panel", "Console", "Console", 4, 4, false, true);
    auto& p = settingsPanel();

    // The panel's own buttons use its nested look-and-feel; the advanced toggle must keep the
    // inherited one.
    for (auto* text : {"TEST", "CONTROL PANEL", "RESET DEVICE"})
        EXPECT_NE (dynamic_cast<Panel::TextButtonLookAndFeel*> (&findButton (p, text)->getLookAndFeel()), nullptr) << text;

    auto* advanced = findButton (p, "Show advanced settings...");
    ASSERT_NE (advanced, nullptr);
    EXPECT_EQ (dynamic_cast<Panel::TextButtonLookAndFeel*> (&advanced->getLookAndFeel()), nullptr);
}

TEST_F (DeviceSelectorTest, AdvancedSettingsHideBehindTheirButton)
{
    // hideAdvanced puts sample rate, buffer size and the panel buttons behind the toggle.
    open ("Fake Panel", "Console", "Console", 4, 4, false, true);
    auto& p = settingsPanel();
    auto* advanced = findButton (p, "Show advanced settings...");
    ASSERT_NE (advanced, nullptr);

    EXPECT_FALSE (boxOf (p, "Sample rate")->isVisible());
    EXPECT_FALSE (findButton (p, "CONTROL PANEL")->isVisible());

    advanced->triggerClick();
    // triggerClick delivers the click through the message queue, so it is pumped before anything
    // is read.
    pump();

    EXPECT_EQ (advanced->getButtonText(), "Hide advanced settings...");
    EXPECT_TRUE (boxOf (p, "Sample rate")->isVisible());
    EXPECT_TRUE (boxOf (p, "Audio buffer size")->isVisible());
    EXPECT_TRUE (findButton (p, "CONTROL PANEL")->isVisible());
    // Once revealed, those rows are laid out below the toggle.
    EXPECT_GT (boxOf (p, "Sample rate")->getY(), advanced->getBottom());
}

TEST_F (DeviceSelectorTest, ChoicesInTheBoxesReachTheDevice)
{
    open ("Fake Split", "Speakers", "Mic In");
    auto& p = settingsPanel();

    auto* rate = dynamic_cast<juce::ComboBox*> (boxOf (p, "Sample rate"));
    auto* buffer = dynamic_cast<juce::ComboBox*> (boxOf (p, "Audio buffer size"));
    auto* output = dynamic_cast<juce::ComboBox*> (boxOf (p, "Output"));
    ASSERT_NE (rate, nullptr);
    ASSERT_NE (buffer, nullptr);
    ASSERT_NE (output, nullptr);

    // 256 / 44100 s is about 5.8 ms, so buffer items give a size and its length at the current
    // rate.
    EXPECT_EQ (rate->getText(), "44100 Hz");
    EXPECT_EQ (buffer->getItemText (2), "256 samples (5.8 ms)");
    EXPECT_EQ (output->getText(), "Speakers");
    EXPECT_EQ (output->getItemText (output->getNumItems() - 1), "<< none >>");

    // Rate and buffer item ids are the values themselves; the synchronous notification applies
    // them at once, so the fake's log shows them without pumping.
    rate->setSelectedId (96000, juce::sendNotificationSync);
    EXPECT_EQ (split->log.lastSampleRate, 96000.0);

    buffer->setSelectedId (64, juce::sendNotificationSync);
    EXPECT_EQ (split->log.lastBufferSize, 64);

    output->setSelectedId (2, juce::sendNotificationSync);
    auto* device = dynamic_cast<FakeAudio::Device*> (manager.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->outputName, "Headphones");
    // Choosing another output keeps the chosen input device.
    EXPECT_EQ (device->inputName, "Mic In");
    pump();
    // After the broadcast the panel may be rebuilt, so the box is looked up again.
    EXPECT_EQ (dynamic_cast<juce::ComboBox*> (boxOf (settingsPanel(), "Output"))->getText(), "Headphones");

    // No output device: the test button has nothing to play on.
    output = dynamic_cast<juce::ComboBox*> (boxOf (settingsPanel(), "Output"));
    // -1 picks the "<< none >>" entry listed last; with no output the TEST button must be
    // disabled.
    output->setSelectedId (-1, juce::sendNotificationSync);
    pump();
    EXPECT_FALSE (findButton (settingsPanel(), "TEST")->isEnabled());
}

TEST_F (DeviceSelectorTest, DeviceThatFailsToOpenRaisesTheWarning)
{
    auto failing = std::make_unique<FakeAudio::DeviceType> (
        "Fake Broken", true, std::vector<FakeAudio::DeviceSpec>{{"Good In", {"In 1"}, {}}},
        std::vector<FakeAudio::DeviceSpec>{{"Good Out", {}, {"Out 1"}}, {"Broken Out", {}, {"Out 1"}, false, "device is busy"}});
    manager.addAudioDeviceType (std::move (failing));
    open ("Fake Broken", "Good Out", "Good In");

    auto* output = dynamic_cast<juce::ComboBox*> (boxOf (settingsPanel(), "Output"));
    output->setSelectedId (2, juce::sendNotificationSync);
    // pumpUntil keeps handling messages until a modal component is present.
    ASSERT_TRUE (UiTest::pumpUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }))
        << "no warning was shown";

    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Error when trying to open audio device!");
    // Closing the alert and pumping lets it leave the modal stack before TearDown.
    alert->exitModalState (0);
    pump();
}

TEST_F (DeviceSelectorTest, ControlPanelAndResetRestartTheDevice)
{
    open ("Fake Panel", "Console", "Console");
    // The creation count is taken after open, so only the creations caused by the two buttons are
    // compared.
    const auto created = panel->log.devicesCreated;

    findButton (settingsPanel(), "CONTROL PANEL")->triggerClick();
    pump();
    EXPECT_EQ (panel->log.controlPanelsShown, 1);
    // Showing the control panel also reopens the device, one more creation per click; reset does
    // the same.
    EXPECT_EQ (panel->log.devicesCreated, created + 1);
    EXPECT_NE (manager.getCurrentAudioDevice(), nullptr);

    findButton (settingsPanel(), "RESET DEVICE")->triggerClick();
    pump();
    EXPECT_EQ (panel->log.devicesCreated, created + 2);
    EXPECT_NE (manager.getCurrentAudioDevice(), nullptr);
}

TEST_F (DeviceSelectorTest, ChoosingAnotherTypeRebuildsThePanel)
{
    auto& s = open ("Fake Split", "Speakers", "Mic In");
    auto* typeBox = dynamic_cast<juce::ComboBox*> (boxOf (s, "Audio device type"));
    ASSERT_NE (typeBox, nullptr);
    EXPECT_EQ (typeBox->getText(), "Fake Split");

    // The device is closed first, as switchType does, before the type box changes the type.
    manager.closeAudioDevice();
    // setText with synchronous notification selects the matching item, which asks the manager for
    // that type.
    typeBox->setText ("Fake Shared", juce::sendNotificationSync);
    pump();

    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "Fake Shared");
    EXPECT_NE (findLabel (settingsPanel(), "Device"), nullptr);
    EXPECT_EQ (findLabel (settingsPanel(), "Input"), nullptr);
}

TEST_F (DeviceSelectorTest, RefreshesOnceASecondWithoutBeingTold)
{
    auto& s = open ("Fake Split", "Speakers", "Mic In");

    // Changes the manager makes without telling anyone are picked up by the selector's own timer.
    manager.removeAllChangeListeners();
    // With the manager's listeners gone, the switch broadcasts to nobody, so only the selector's
    // own timer can notice it.
    switchType ("Fake Shared");
    EXPECT_NE (findLabel (s, "Input"), nullptr) << "nothing told the selector yet";

    // 1100 ms leaves a margin over the one-second refresh period.
    ASSERT_TRUE (UiTest::waitForTimersDueWithin (1100)) << "the selector's timer never came round";
    EXPECT_EQ (findLabel (s, "Input"), nullptr);
    EXPECT_NE (findLabel (s, "Device"), nullptr);
    EXPECT_EQ (dynamic_cast<juce::ComboBox*> (boxOf (s, "Audio device type"))->getText(), "Fake Shared");
}

TEST_F (DeviceSelectorTest, StereoPairsAreNamedAndSwitchedTogether)
{
    // Stereo pairs on: 4 outputs give two pair rows and 2 inputs give one.
    open ("Fake Shared", "Interface", "Interface", 2, 4, true);
    auto lists = channelLists (settingsPanel());
    ASSERT_EQ (lists.size(), 2u);
    auto* outputs = lists[1];

    EXPECT_EQ (outputs->getItems(), juce::StringArray ({"Output 1 + 2", "Output 3 + 4"}));
    EXPECT_EQ (lists[0]->getItems(), juce::StringArray ({"Input 1 + 2"}));

    outputs->flipEnablement (1);
    // From the default 0b0011, flipping row 1 switches channels 2 and 3 on together (0b1111);
    // flipping row 0 then switches 0 and 1 off (0b1100).
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.toInteger(), 0b1111);
    outputs->flipEnablement (0);
    EXPECT_EQ (manager.getAudioDeviceSetup().outputChannels.toInteger(), 0b1100);
}

TEST_F (DeviceSelectorTest, WithNoDeviceTheChannelListsAndTheirLabelsGo)
{
    open ("Fake Shared", "Interface", "Interface");
    ASSERT_EQ (channelLists (settingsPanel()).size(), 2u);
    ASSERT_NE (findLabel (settingsPanel(), "Input Channels"), nullptr);
    ASSERT_NE (findLabel (settingsPanel(), "Output Channels"), nullptr);

    auto* device = dynamic_cast<juce::ComboBox*> (boxOf (settingsPanel(), "Device"));
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getItemText (device->getNumItems() - 1), "<< none >>");
    device->setSelectedId (-1, juce::sendNotificationSync);
    pump();

    ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);
    auto& p = settingsPanel();
    EXPECT_TRUE (channelLists (p).empty()) << "no device, no channels to tick";
    EXPECT_EQ (findLabel (p, "Input Channels"), nullptr);
    EXPECT_EQ (findLabel (p, "Output Channels"), nullptr);
    EXPECT_EQ (boxOf (p, "Sample rate"), nullptr);
    EXPECT_EQ (boxOf (p, "Audio buffer size"), nullptr);
    EXPECT_EQ (dynamic_cast<juce::ComboBox*> (boxOf (p, "Device"))->getText(), "<< none >>");
    for (auto* child : p.getChildren())
        EXPECT_LE (child->getBottom(), p.getHeight()) << "the panel shrinks to what it still shows";

    // Choosing the device again brings its channels back.
    dynamic_cast<juce::ComboBox*> (boxOf (p, "Device"))->setText ("Interface", juce::sendNotificationSync);
    pump();
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (channelLists (settingsPanel()).size(), 2u);
    EXPECT_NE (findLabel (settingsPanel(), "Output Channels"), nullptr);
}

TEST (ChannelPairNames, SecondNameLosesOnlyWholeCommonWords)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* pair;
    };

    // The cases show the rule: leading words found in both names are cut from the second, whole
    // words only, so "Input 12" keeps 12 rather than losing the shared 1. Names are trimmed, and
    // "spaced" differs from "Spaced", so nothing is cut there.
    const Case cases[] = {
        {"Output 1", "Output 2", "Output 1 + 2"},
        {"Input 11", "Input 12", "Input 11 + 12"},
        {"Left", "Right", "Left + Right"},
        {"Main Out L", "Main Out R", "Main Out L + R"},
        {" Spaced 1 ", "spaced 2", "Spaced 1 + spaced 2"},
    };

    for (const auto& c : cases)
        EXPECT_EQ (Panel::ChannelSelectorListBox::getNameForChannelPair (c.first, c.second), juce::String (c.pair))
            << c.first << " / " << c.second;
}

TEST_F (DeviceSelectorTest, ChannelSwitchingKeepsWithinTheLimits)
{
    // One to two inputs of four.
    open ("Fake Split", "Speakers", "Line In", 2, 2);
    selector.reset();
    // Rebuilt with 1 to 2 inputs and up to 2 outputs, no MIDI, no pairs.
    selector = std::make_unique<Selector> (manager, 1, 2, 0, 2, false, false, false, false);
    auto* inputs = channelLists (settingsPanel())[0];
    ASSERT_EQ (inputs->getItems().size(), 4);

    const auto activeInputs = [&] { return manager.getAudioDeviceSetup().inputChannels.toInteger(); };
    const auto start = activeInputs();
    ASSERT_EQ (start, 0b0011);

    struct Step
    {
        int row;
        int expected;
    };

    // Switching on a third drops the lowest active one; the last one cannot be switched off.
    const Step steps[] = {{3, 0b1010}, {0, 0b0011}, {1, 0b0001}, {0, 0b0001}, {2, 0b0101}};

    // From 0b0011, row 3 exceeds the maximum and drops channel 0 (0b1010). Row 0 lies below every
    // active channel, so the highest, 3, goes instead (0b0011). Row 1 goes off (0b0001). Row 0
    // stays on as the last one, and row 2 is added (0b0101).
    for (const auto& step : steps)
    {
        inputs->flipEnablement (step.row);
        EXPECT_EQ (activeInputs(), step.expected) << "row " << step.row;
        // The list's tick state must match its row's bit in the manager's setup.
        EXPECT_EQ (inputs->isRowEnabled (step.row), ((step.expected >> step.row) & 1) != 0);
    }
}

TEST_F (DeviceSelectorTest, InputMeterFollowsTheDeviceInputWhileShowing)
{
    open ("Fake Split", "Speakers", "Mic In");
    // On the desktop and visible, so the meter is live.
    selector->setBounds (0, 0, 500, 600);
    selector->addToDesktop (0);
    selector->setVisible (true);

    auto* meter = findAll<Morvex::SimpleDeviceManagerInputLevelMeter> (settingsPanel())[0];
    auto* device = dynamic_cast<FakeAudio::Device*> (manager.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);

    // Twenty blocks of 256 samples at 0.5 give the meter input to follow.
    for (int i = 0; i < 20; ++i)
        device->render (0.5f, 256);
    EXPECT_TRUE (UiTest::pumpUntil ([meter] { return meter->getLevel() > 0.1f; })) << "the meter never showed the input";

    // Hidden, the meter must fall to exactly zero.
    selector->setVisible (false);
    EXPECT_TRUE (UiTest::pumpUntil ([meter] { return meter->getLevel() == 0.0f; })) << "the hidden meter never dropped to zero";
    selector->removeFromDesktop();
}
} // namespace

namespace
{
/** A panel button in a focused window, for the plate's colour by state. */
class PanelButtonLookTest : public UiTest::DesktopWindowTest
{
protected:
    void SetUp() override
    {
        UiTest::DesktopWindowTest::SetUp();
        button.setLookAndFeel (&look);
        // The look is set before showing, so the first paint already uses it.
        show (button, {20, 20, 120, 24});
    }

    void TearDown() override
    {
        // The look-and-feel is detached after the window is torn down and before the members are
        // destroyed.
        UiTest::DesktopWindowTest::TearDown();
        button.setLookAndFeel (nullptr);
    }

    /** The plate colour halfway along the button's top edge, clear of the text. */
    juce::Colour plate() { return UiTest::snapshot (button).getPixelAt (60, 2); }

    // Tolerance of 2 per channel, alpha included, since the plate is partly transparent.
    static bool near (juce::Colour a, juce::Colour b)
    {
        const auto close = [] (int p, int q) { return std::abs (p - q) <= 2; };
        return close (a.getAlpha(), b.getAlpha()) && close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) &&
               close (a.getBlue(), b.getBlue());
    }

    // Looks for any opaque near-white pixel; only the button text can produce one.
    static bool hasWhiteText (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto p = image.getPixelAt (x, y);
                    p.getAlpha() > 200 && p.getRed() > 240 && p.getGreen() > 240 && p.getBlue() > 240)
                    return true;
        return false;
    }

    Morvex::AudioDeviceSettingsPanel::TextButtonLookAndFeel look;
    juce::TextButton button{"TEST"};
};

TEST_F (PanelButtonLookTest, PlateFollowsTheButtonState)
{
    // base is the look's button colour with its saturation scaled by 0.9; the ASSERT ties the
    // literal to the look's own colour.
    const auto base = juce::Colour (0x33a5a4a4).withMultipliedSaturation (0.9f);
    ASSERT_EQ (look.findColour (juce::TextButton::buttonColourId).getARGB(), 0x33a5a4a4u);

    struct Case
    {
        const char* name;
        juce::Button::ButtonState state;
        bool enabled;
        juce::Colour expected;
    };

    // Highlight and press contrast the base by 0.05 and 0.2; a disabled button halves the alpha.
    const Case cases[] = {
        {"normal", juce::Button::buttonNormal, true, base},
        {"highlighted", juce::Button::buttonOver, true, base.contrasting (0.05f)},
        {"pressed", juce::Button::buttonDown, true, base.contrasting (0.2f)},
        {"disabled", juce::Button::buttonNormal, false, base.withMultipliedAlpha (0.5f)},
    };

    for (const auto& c : cases)
    {
        button.setEnabled (c.enabled);
        button.setState (c.state);
        const auto pixel = plate();
        EXPECT_TRUE (near (pixel, c.expected))
            << c.name << ": " << pixel.toDisplayString (true) << " expected " << c.expected.toDisplayString (true);
    }

    // Rounded corners: the very corner stays clear.
    button.setEnabled (true);
    button.setState (juce::Button::buttonNormal);
    // Alpha 0 at (0, 0) shows the corner is rounded off.
    EXPECT_EQ (UiTest::snapshot (button).getPixelAt (0, 0).getAlpha(), 0);
}

TEST_F (PanelButtonLookTest, HoveredButtonIsBrighterWithWhiteText)
{
    const auto normal = plate();
    EXPECT_FALSE (hasWhiteText (UiTest::snapshot (button)));

    // The pointer is moved through the peer; pumpUntil waits until the button sees the hover.
    input->moveToCentre (button);
    ASSERT_TRUE (UiTest::pumpUntil ([this] { return button.isMouseOver(); })) << "the pointer never reached the button";

    const auto hovered = plate();
    // Hover adds brighter(0.4) on top of the highlighted colour.
    const auto expected = juce::Colour (0x33a5a4a4).withMultipliedSaturation (0.9f).contrasting (0.05f).brighter (0.4f);
    EXPECT_TRUE (near (hovered, expected)) << hovered.toDisplayString (true);
    // Both colours are compared over black, because the plate is translucent.
    const auto onDark = [] (juce::Colour c) { return juce::Colours::black.overlaidWith (c).getBrightness(); };
    EXPECT_GT (onDark (hovered), onDark (normal));
    EXPECT_TRUE (hasWhiteText (UiTest::snapshot (button)));

    // The pointer leaves, so no hover carries into the next test.
    input->leaveWindow();
}

TEST_F (PanelButtonLookTest, ConnectedEdgesSquareTheirCorners)
{
    struct Case
    {
        int edges;
        bool topLeft, topRight, bottomLeft;
    };

    // Points (1, 1), (118, 1) and (1, 22) lie in the rounded corners of the 120 x 24 button. A
    // corner is filled only when a connected edge squares it: left squares both left corners, top
    // both top corners. Bottom-right is not sampled.
    const Case cases[] = {
        {0, false, false, false},
        {juce::Button::ConnectedOnLeft, true, false, true},
        {juce::Button::ConnectedOnRight, false, true, false},
        {juce::Button::ConnectedOnTop, true, true, false},
        {juce::Button::ConnectedOnBottom, false, false, true},
    };

    for (const auto& c : cases)
    {
        button.setConnectedEdges (c.edges);
        const auto image = UiTest::snapshot (button);
        // Alpha above 0x20 counts as filled, which ignores faint antialiasing along the curve.
        const auto filled = [&] (int x, int y) { return image.getPixelAt (x, y).getAlpha() > 0x20; };

        EXPECT_EQ (filled (1, 1), c.topLeft) << c.edges;
        EXPECT_EQ (filled (118, 1), c.topRight) << c.edges;
        EXPECT_EQ (filled (1, 22), c.bottomLeft) << c.edges;
    }
}
} // namespace

namespace
{
/** A selector on the fake devices in a focused window, clicked through the window's peer. */
class DeviceSelectorClickTest : public UiTest::DesktopWindowTest
{
protected:
    void SetUp() override
    {
        UiTest::DesktopWindowTest::SetUp();
        manager.addAudioDeviceType (FakeAudio::makeSplitType());
        // Only the split type is registered; Line In is then chosen as input, and the selector
        // allows 0 to 4 inputs and 0 to 2 outputs.
        ASSERT_EQ (manager.initialise (2, 2, nullptr, false), juce::String());
        auto config = manager.getAudioDeviceSetup();
        config.inputDeviceName = "Line In";
        ASSERT_EQ (manager.setAudioDeviceSetup (config, true), juce::String());

        selector = std::make_unique<Selector> (manager, 0, 4, 0, 2, false, false, false, false);
        show (*selector, {0, 0, 600, 500});
    }

    void TearDown() override
    {
        // The window goes first, then the selector, then the device.
        UiTest::DesktopWindowTest::TearDown();
        selector.reset();
        manager.closeAudioDevice();
    }

    // The input channel bits as an integer, bit n for channel n.
    juce::int64 activeInputs() const { return manager.getAudioDeviceSetup().inputChannels.toInt64(); }

    juce::AudioDeviceManager manager;
    std::unique_ptr<Selector> selector;
};

TEST_F (DeviceSelectorClickTest, ClickOnATickBoxSwitchesTheChannelAndOnItsNameOnlySelects)
{
    auto* inputs = channelLists (*selector->getSettingsPanel())[0];
    ASSERT_EQ (inputs->getItems()[2], "Line 3");
    // Line In starts with its first two channels active.
    ASSERT_EQ (activeInputs(), 0b0011);

    // The row height is used as a horizontal unit: 0.5 rows in lands on the tick box, 3 rows in
    // lands on the name.
    const auto rowHeight = (float)inputs->getRowHeight();
    const auto rowCentre = [&] (int row) { return (float)inputs->getRowPosition (row, true).getCentreY(); };

    // On the name: the row is selected, the channel stays off.
    input->moveTo (*inputs, {rowHeight * 3.0f, rowCentre (2)});
    input->press();
    input->release();
    ASSERT_TRUE (UiTest::handlePendingMessages()) << "the click was never handled";
    EXPECT_EQ (activeInputs(), 0b0011);
    EXPECT_TRUE (inputs->isRowSelected (2));

    // A double click on the name switches it too (the list's centre lies on "Line 3").
    input->doubleClick (*inputs);
    ASSERT_TRUE (UiTest::handlePendingMessages()) << "the click was never handled";
    // The second double-click uses a refetched list, because switching a channel restarts the
    // device and rebuilds the list.
    EXPECT_EQ (activeInputs(), 0b0111);
    inputs = channelLists (*selector->getSettingsPanel())[0];
    input->doubleClick (*inputs);
    ASSERT_TRUE (UiTest::handlePendingMessages()) << "the click was never handled";
    EXPECT_EQ (activeInputs(), 0b0011);

    // On the tick box: switched on, then off again.
    for (auto expected : {0b0111, 0b0011})
    {
        // The list is rebuilt when the device restarts: find it again.
        inputs = channelLists (*selector->getSettingsPanel())[0];
        // Same row, now half a row height from the left, which hits the tick box itself.
        input->moveTo (*inputs, {rowHeight * 0.5f, rowCentre (2)});
        input->press();
        input->release();
        ASSERT_TRUE (UiTest::handlePendingMessages()) << "the click was never handled";
        EXPECT_EQ (activeInputs(), expected);
    }
}
} // namespace
