/*
 * Tests the MIDI learn popup menu and the knob and footswitch widgets that offer it. The first
 * tests check the menu's items and the static midiLearnMenuResult handlers directly: results 1 and
 * 2 each become one action message, while other results and a null widget send nothing. The
 * fixture then shows both widgets in a focused desktop window and drives them through its peer,
 * checking that right-clicks open the menu without turning the knob or toggling the switch, that
 * only a chosen item sends a message, and that left gestures still work. Action messages arrive
 * asynchronously, so every check of a MessageLog follows UiTest::handlePendingMessages.
 */
#include "MidiLearnWidgets.h"
#include "UiTestSupport.h"

namespace
{
/** Collects the action messages a widget sends. */
struct MessageLog final : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

// Right-button modifier passed to press and quickClick to make right-button gestures.
const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

// Index 0 is the topmost modal component, which is the menu while one is up; null when nothing is
// modal.
juce::Component* openMenu()
{
    return juce::ModalComponentManager::getInstance()->getModalComponent (0);
}

TEST (MidiLearnMenu, LearnThenClearControllers)
{
    const auto menu = MidiLearn::createMenu();

    struct Item
    {
        int id;
        juce::String text;
        bool separator;
    };
    std::vector<Item> items;
    // The iterator also visits the separator as an item, so three entries are expected.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        items.push_back ({item.itemID, item.text, item.isSeparator});
    }

    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].id, 1);
    EXPECT_EQ (items[0].text, "Learn");
    EXPECT_TRUE (items[1].separator);
    EXPECT_EQ (items[2].id, 2);
    EXPECT_EQ (items[2].text, "Clear Controllers");
}

TEST (MidiLearnMenu, ResultsBecomeMessages)
{
    struct Case
    {
        int result;
        const char* knob;
        const char* footswitch;
    };

    // Result 0 is a dismissed menu; 3 and -1 are ids the menu does not have, and all three must
    // send nothing.
    const Case cases[] = {
        {1, "MorvexKnobMidiLearn midiLearn paramName:gainKnob_", "Morvex4StateButton3PDTMidiLearn midiLearn paramName:onSwitch_"},
        {2, "MorvexKnobMidiLearn midiClear paramName:gainKnob_", "Morvex4StateButton3PDTMidiLearn midiClear paramName:onSwitch_"},
        {0, nullptr, nullptr},
        {3, nullptr, nullptr},
        {-1, nullptr, nullptr},
    };

    for (const auto& c : cases)
    {
        // Fresh widgets and logs for each case keep one case's messages out of the next.
        MorvexKnobMidiLearn knob ("gainKnob_");
        Morvex4StateButton3PDTMidiLearn footswitch ("onSwitch_");
        MessageLog knobLog, switchLog;
        knob.addActionListener (&knobLog);
        footswitch.addActionListener (&switchLog);

        MorvexKnobMidiLearn::midiLearnMenuResult (c.result, &knob);
        Morvex4StateButton3PDTMidiLearn::midiLearnMenuResult (c.result, &footswitch);
        // Action listeners are called asynchronously, so the message loop has to run before the
        // logs are read.
        ASSERT_TRUE (UiTest::handlePendingMessages()) << "the action messages were never delivered";

        const auto expected = [] (const char* text) { return text != nullptr ? juce::StringArray (text) : juce::StringArray(); };
        EXPECT_EQ (knobLog.messages, expected (c.knob)) << c.result;
        EXPECT_EQ (switchLog.messages, expected (c.footswitch)) << c.result;
    }
}

TEST (MidiLearnMenu, ResultForADeletedWidgetDoesNothing)
{
    // A null widget stands for one deleted while its menu was open; every result, including both
    // real items, must be ignored without crashing.
    for (auto result : {0, 1, 2})
    {
        MorvexKnobMidiLearn::midiLearnMenuResult (result, nullptr);
        Morvex4StateButton3PDTMidiLearn::midiLearnMenuResult (result, nullptr);
    }
    // Runs the loop so anything the calls posted would be delivered.
    EXPECT_TRUE (UiTest::handlePendingMessages()) << "the message loop never came round";
}

/** Both widgets in a focused window, driven through the window's peer. */
class MidiLearnWidgetTest : public UiTest::DesktopWindowTest
{
protected:
    void SetUp() override
    {
        UiTest::DesktopWindowTest::SetUp();

        knob = std::make_unique<MorvexKnobMidiLearn> ("gainKnob_");
        // A strip of 101 frame-coded 40 by 40 images; the value 0.4 is set without notification
        // and is the baseline that later checks compare against.
        knob->setStrip (UiTest::makeFrameCodedStrip (101, 40, 40), 101, false);
        knob->setValue (0.4, juce::dontSendNotification);
        knob->addActionListener (&knobLog);
        show (*knob, {20, 20, 80, 80});

        footswitch = std::make_unique<Morvex4StateButton3PDTMidiLearn> ("onSwitch_");
        footswitch->setImage (UiTest::makeFrameCodedStrip (4, 40, 40));
        footswitch->addActionListener (&switchLog);
        show (*footswitch, {200, 20, 80, 80});
    }

    void TearDown() override
    {
        // Resetting after the base TearDown also covers tests that already deleted a widget, since
        // reset on an empty pointer does nothing.
        UiTest::DesktopWindowTest::TearDown();
        knob.reset();
        footswitch.reset();
    }

    /** Right-clicks the widget as a user's quick click does and returns its menu (null when none is
        open after the click: the menu is modal from the moment it is shown). */
    juce::Component* rightClick (juce::Component& widget)
    {
        input->quickClick (widget, rightButton);
        return openMenu();
    }

    /** Answers the open menu as a click on an item (or a dismissal, 0) does, then waits until the
        answer has been handled and what it sends has arrived. */
    static void choose (juce::Component& menu, int result)
    {
        menu.exitModalState (result);
        EXPECT_TRUE (UiTest::handlePendingMessages()) << "the menu's answer was never handled";
        EXPECT_EQ (openMenu(), nullptr) << "the menu stayed open";
    }

    std::unique_ptr<MorvexKnobMidiLearn> knob;
    std::unique_ptr<Morvex4StateButton3PDTMidiLearn> footswitch;
    MessageLog knobLog, switchLog;
};

TEST_F (MidiLearnWidgetTest, RightClickOnTheKnobLearnsWithoutTurningIt)
{
    auto* menu = rightClick (*knob);
    ASSERT_NE (menu, nullptr) << "no menu after the right-click";
    // The right-click must leave the knob at its 0.4 baseline, both before and after Learn is
    // chosen.
    EXPECT_EQ (knob->getValue(), 0.4);

    choose (*menu, MidiLearn::learnItem);
    EXPECT_EQ (knobLog.messages, juce::StringArray ("MorvexKnobMidiLearn midiLearn paramName:gainKnob_"));
    EXPECT_EQ (knob->getValue(), 0.4);
    EXPECT_TRUE (switchLog.messages.isEmpty());
}

TEST_F (MidiLearnWidgetTest, RightClickOnTheSwitchClearsWithoutToggling)
{
    for (auto initial : {false, true})
    {
        // Both starting states are tried; the log is cleared so each round checks only its own
        // message.
        footswitch->setToggleState (initial, juce::dontSendNotification);
        switchLog.messages.clear();

        auto* menu = rightClick (*footswitch);
        ASSERT_NE (menu, nullptr) << "no menu after the right-click";
        EXPECT_EQ (footswitch->getToggleState(), initial);
        // A right press must not leave the button in its held-down state.
        EXPECT_NE (footswitch->getState(), juce::Button::buttonDown);

        choose (*menu, MidiLearn::clearItem);
        EXPECT_EQ (switchLog.messages, juce::StringArray ("Morvex4StateButton3PDTMidiLearn midiClear paramName:onSwitch_"));
        EXPECT_EQ (footswitch->getToggleState(), initial);
    }
}

TEST_F (MidiLearnWidgetTest, TheSwitchMenuOpensOnReleaseNotOnPress)
{
    // Pressing and releasing as separate steps shows the menu appears only on the release.
    input->moveToCentre (*footswitch);
    input->press (rightButton);
    EXPECT_EQ (openMenu(), nullptr);
    EXPECT_NE (footswitch->getState(), juce::Button::buttonDown);

    input->release();
    ASSERT_NE (openMenu(), nullptr) << "no menu after the release";
    choose (*openMenu(), 0);
    EXPECT_TRUE (switchLog.messages.isEmpty());
}

TEST_F (MidiLearnWidgetTest, DismissedMenuSendsNothing)
{
    // The casts give both widget types a common element type for the initializer list.
    for (juce::Component* widget : {static_cast<juce::Component*> (knob.get()), static_cast<juce::Component*> (footswitch.get())})
    {
        auto* menu = rightClick (*widget);
        ASSERT_NE (menu, nullptr) << "no menu after the right-click";
        choose (*menu, 0);
    }

    EXPECT_TRUE (knobLog.messages.isEmpty());
    EXPECT_TRUE (switchLog.messages.isEmpty());
}

TEST_F (MidiLearnWidgetTest, WidgetDeletedWhileItsMenuIsOpenSendsNothing)
{
    struct Case
    {
        const char* name;
        std::function<juce::Component&()> widget;
        std::function<void()> remove;
    };

    // Each case deletes a widget while its menu is up, then chooses Learn; the logs are fixture
    // members that outlive the widget, so they show that nothing was sent.
    const Case cases[] = {
        {"knob", [this]() -> juce::Component& { return *knob; }, [this] { knob.reset(); }},
        {"switch", [this]() -> juce::Component& { return *footswitch; }, [this] { footswitch.reset(); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* menu = rightClick (c.widget());
        ASSERT_NE (menu, nullptr) << "no menu after the right-click";

        c.remove();
        choose (*menu, MidiLearn::learnItem);
    }

    EXPECT_TRUE (knobLog.messages.isEmpty());
    EXPECT_TRUE (switchLog.messages.isEmpty());
}

TEST_F (MidiLearnWidgetTest, RightDragNeitherTurnsTheKnobNorPressesTheSwitch)
{
    // A left drag first, so the knob has dragged before.
    input->moveToCentre (*knob);
    input->press();
    input->dragTo (*knob, {40.0f, 10.0f});
    input->release();
    const auto afterLeftDrag = knob->getValue();
    // The left drag must have moved the knob, or the later equality checks would prove nothing.
    ASSERT_NE (afterLeftDrag, 0.4);

    input->moveToCentre (*knob);
    input->press (rightButton);
    // A right drag down and then up must leave the value unchanged, both during the drag and after
    // the release.
    input->dragTo (*knob, {40.0f, 75.0f});
    input->dragTo (*knob, {40.0f, 5.0f});
    EXPECT_EQ (knob->getValue(), afterLeftDrag);
    input->release();
    EXPECT_TRUE (UiTest::handlePendingMessages()) << "the release was never handled";
    EXPECT_EQ (knob->getValue(), afterLeftDrag);
    // Closes any menu the right release opened before the footswitch is tried.
    dismissModalComponents();

    input->moveToCentre (*footswitch);
    input->press (rightButton);
    input->dragTo (*footswitch, {30.0f, 30.0f});
    EXPECT_NE (footswitch->getState(), juce::Button::buttonDown);
    input->release();
    EXPECT_TRUE (UiTest::handlePendingMessages()) << "the release was never handled";
    dismissModalComponents();
    // The fixture leaves the switch untoggled, so false means the right gesture did not toggle it.
    EXPECT_FALSE (footswitch->getToggleState());
    EXPECT_TRUE (knobLog.messages.isEmpty());
    EXPECT_TRUE (switchLog.messages.isEmpty());
}

TEST_F (MidiLearnWidgetTest, LeftClicksBehaveAsOnThePlainWidgets)
{
    // Two left clicks toggle the switch on and back off.
    input->click (*footswitch);
    EXPECT_TRUE (footswitch->getToggleState());
    input->click (*footswitch);
    EXPECT_FALSE (footswitch->getToggleState());

    input->moveToCentre (*knob);
    input->press();
    // Dragging up to the knob's top edge must raise its value above the 0.4 baseline.
    input->dragTo (*knob, {40.0f, 0.0f});
    input->release();
    EXPECT_GT (knob->getValue(), 0.4);

    // Left gestures open no menu and send no messages.
    EXPECT_EQ (openMenu(), nullptr);
    EXPECT_TRUE (knobLog.messages.isEmpty());
    EXPECT_TRUE (switchLog.messages.isEmpty());
}
} // namespace
