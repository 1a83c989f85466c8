#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Helpers shared by the GUI test programs. Everything runs on the message thread (the test's own). */
namespace UiTest
{
/** Runs the message loop for the given time. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 2000);

/** A film strip whose frame k is filled with frameCodeColour (k): the frame a widget shows can be
    read back from any pixel of it. At most 256 frames. */
juce::Image makeFrameCodedStrip (int numFrames, int frameWidth, int frameHeight);

/** Opaque, red channel = the frame index, green and blue fixed so frame 0 is not black. */
juce::Colour frameCodeColour (int frame);

/** The frame whose colour the pixel holds, or -1 when it holds no frame colour (e.g. transparent). */
int frameCodeAt (const juce::Image& image, int x, int y);

/** The component painted (with its children) into an ARGB image of its own size at scale 1. */
juce::Image snapshot (juce::Component& component);

/** True when every pixel of the image is fully transparent. */
bool isFullyTransparent (const juce::Image& image);

/** Mouse and keyboard input delivered through a desktop component's peer, as the windowing system
    delivers it: JUCE's own hit-testing, enter/exit, click and drag logic run. Events are spaced far
    enough apart in time that two clicks never make a double-click. The real pointer follows, since
    JUCE reads hover from it; pump the message loop only while no button is held. */
class PeerInput
{
public:
    /** The component must be on the desktop (it or one of its parents). */
    explicit PeerInput (juce::Component& anyComponentInTheWindow);

    void moveTo (juce::Component& target, juce::Point<float> localPosition);
    void moveToCentre (juce::Component& target);
    void press (juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    void dragTo (juce::Component& target, juce::Point<float> localPosition);
    void release();
    /** Moves over the component's centre, presses and releases there. */
    void click (juce::Component& target, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
    /** Two clicks at the component's centre close enough in time to count as a double-click. */
    void doubleClick (juce::Component& target);
    /** Moves the pointer off the window. */
    void leaveWindow();
    /** Moves over the point and turns the wheel (positive deltaY turns it away from the user). */
    void wheel (juce::Component& target, juce::Point<float> localPosition, float deltaY);

    /** A key press delivered to the window's focused component. */
    bool pressKey (const juce::KeyPress& key);

private:
    void send (juce::Point<float> peerPosition, juce::ModifierKeys buttons, juce::int64 millisecondsSinceLast = 1000);
    juce::Point<float> toPeer (juce::Component& target, juce::Point<float> localPosition) const;
    juce::ComponentPeer& peer() const;

    juce::Component::SafePointer<juce::Component> window;
    juce::Point<float> position;
    juce::ModifierKeys buttonsDown;
    juce::int64 time;
};

/** A fixture with a focused, visible window on the desktop (so pop-up menus and alerts open
    modally) and input through its peer. Put the components under test into `window`. */
class DesktopWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Adds the component to the window at the given bounds and makes it visible. */
    void show (juce::Component& component, juce::Rectangle<int> bounds);

    /** Closes every modal component (alerts, menus) left open, delivering their callbacks. */
    static void dismissModalComponents();

    juce::Component window;
    std::unique_ptr<PeerInput> input;
};
} // namespace UiTest
