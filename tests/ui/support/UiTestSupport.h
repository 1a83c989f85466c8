#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Helpers shared by the GUI test programs. Everything runs on the message thread (the test's own). */
namespace UiTest
{
/** How long a test waits for something it needs (a window mapped, a menu shown, a message
    handled, a repaint done) before it gives up: long enough for a sanitizer build on a machine whose
    every core is busy. Only a failing test waits this long. */
constexpr int eventDeadlineMilliseconds = 30000;

/** Runs the message loop for the given time. Wait for what the test needs instead (pumpUntil,
    handlePendingMessages, waitForPendingPaints): a loaded machine may handle nothing in that time. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the deadline passes; returns the condition.
    Say in the failure message what never came. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = eventDeadlineMilliseconds);

/** Runs the message loop until every message posted so far has been handled, and the messages those
    posted in turn, `rounds` deep (an async update whose callback sends an action message is two).
    Use it before checking that something did NOT happen. False when the deadline passed first. */
bool handlePendingMessages (int rounds = 3);

/** Runs the message loop until a timer started now with the given interval has fired. JUCE calls
    timers in the order they fall due, so every timer due by then (a menu's watch on the pointer, a
    meter's refresh) has fired too. False when the deadline passed first. */
bool waitForTimersDueWithin (int milliseconds);

/** Runs the message loop until every repaint asked of the component's window so far has been
    painted (JUCE paints from a timer, and after the X server has taken the last picture). It paints
    the window's bottom-right pixel to find out: keep the components under test off it. False when the
    deadline passed first. */
bool waitForPendingPaints (juce::Component& anyComponentInTheWindow);

/** How many file descriptors the process has open. A report that comes through a pipe (a launched
    opener's exit status) is over once its pipe is closed, so a test can wait for the count to come
    back to what it was before the launches. */
int openFileDescriptors();

/** A film strip whose frame k is filled with frameCodeColour (k): the frame a widget shows can be
    read back from any pixel of it. At most 256 frames. */
juce::Image makeFrameCodedStrip (int numFrames, int frameWidth, int frameHeight);

/** Opaque, red channel = the frame index, green and blue fixed so frame 0 is not black. */
juce::Colour frameCodeColour (int frame);

/** The frame whose colour the pixel holds, or -1 when it holds no frame colour (e.g. transparent). */
int frameCodeAt (const juce::Image& image, int x, int y);

/** The component painted (with its children) into an ARGB image of its own size at scale 1. */
juce::Image snapshot (juce::Component& component);

/** WCAG's contrast ratio of two opaque colours: 1 (the same) to 21 (black on white). */
double contrastRatio (juce::Colour a, juce::Colour b);

/** The colour most pixels of the area have (a button's body, a box's background). */
juce::Colour commonestColour (const juce::Image& image, juce::Rectangle<int> area);

/** The pixel of the area that stands out most from the colour: for text on it, a stem's. */
juce::Colour mostContrastingPixel (const juce::Image& image, juce::Rectangle<int> area, juce::Colour against);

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
    /** A click at the component's centre as a user's quick one lands on a menu that opens under the
        pointer on the press (a right-click on a MIDI-learn knob). JUCE's menus take a release that
        comes more than 250 ms after they opened, with the pointer on them, as the end of a
        press-and-hold, and pick the item under the pointer; a loaded machine can take that long
        between our press and our release. Here the press leaves the global button state released
        (as it is again an instant later), which is what the menu asks: the widget still gets its
        press with the buttons given, and the menu stays open for the test to answer. */
    void quickClick (juce::Component& target, juce::ModifierKeys buttons);
    /** Two clicks at the component's centre close enough in time to count as a double-click. */
    void doubleClick (juce::Component& target);
    /** Moves the pointer off the window. */
    void leaveWindow();
    /** Moves over the point and turns the wheel (positive deltaY turns it away from the user). */
    void wheel (juce::Component& target, juce::Point<float> localPosition, float deltaY);

    /** A key press delivered to the window's focused component. */
    bool pressKey (const juce::KeyPress& key);

private:
    void send (juce::Point<float> peerPosition, juce::ModifierKeys buttons, juce::int64 millisecondsSinceLast = 1000,
               bool globalStateFollows = true);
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
