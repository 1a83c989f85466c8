/*
 * Helpers for UI tests that drive JUCE's message loop, read colours and frame codes out of
 * rendered images, and feed mouse and key events straight to a window's peer. pumpUntil runs the
 * dispatch loop in 10 ms slices until a condition holds or a deadline passes.
 * handlePendingMessages, waitForTimersDueWithin and waitForPendingPaints build on it: each posts a
 * marker (a message, a timer or a one-pixel component) and waits until that marker has run.
 * PeerInput keeps the pointer position, the held buttons and a running timestamp between calls, so
 * each event continues from the one before. DesktopWindowTest puts a focused window on the desktop
 * with a PeerInput before each test, and closes modal components before removing it.
 */
#include "UiTestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace UiTest
{
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Returns true at once, without pumping, when the condition already holds. At the deadline the
// condition is checked one last time, so a condition met during the final pump still counts.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();

        pumpMessages (10);
    }

    return true;
}

bool handlePendingMessages (int rounds)
{
    // The message queue is first in, first out: once a message posted now has run, so has every
    // message posted before it.
    for (int round = 0; round < rounds; ++round)
    {
        // The flag is shared with the posted lambda so it stays alive even if pumpUntil gives up
        // and returns before the message has run.
        auto handled = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });

        if (! pumpUntil ([handled] { return *handled; }))
            return false;
    }

    return true;
}

bool waitForTimersDueWithin (int milliseconds)
{
    struct Marker final : juce::Timer
    {
        void timerCallback() override
        {
            // Stopping here makes the marker fire only once.
            stopTimer();
            fired = true;
        }

        bool fired = false;
    };

    Marker marker;
    marker.startTimer (milliseconds);
    // Gives the timer its own delay plus the event deadline; for example, a 100 ms timer gets 100
    // + eventDeadlineMilliseconds.
    return pumpUntil ([&marker] { return marker.fired; }, milliseconds + eventDeadlineMilliseconds);
}

bool waitForPendingPaints (juce::Component& anyComponentInTheWindow)
{
    /** One pixel that says when it was painted. JUCE paints every region asked for so far in one
        pass, so once this has been painted, everything asked before it has been too. */
    struct PaintMarker final : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
            painted = true;
        }

        bool painted = false;
    };

    auto* window = anyComponentInTheWindow.getTopLevelComponent();

    if (window == nullptr || window->getPeer() == nullptr)
        return false;

    PaintMarker marker;
    // The bottom-right pixel of the top-level window; keeping it on top keeps it in front of the
    // window's other children.
    marker.setBounds (window->getWidth() - 1, window->getHeight() - 1, 1, 1);
    marker.setAlwaysOnTop (true);
    window->addAndMakeVisible (marker);
    marker.repaint();

    const auto painted = pumpUntil ([&marker] { return marker.painted; });
    // The child is detached before the local marker is destroyed, whether or not it was painted.
    window->removeChildComponent (&marker);
    return painted;
}

int openFileDescriptors()
{
    // Counts the entries of /proc/self/fd, one for each descriptor the process has open (Linux
    // only).
    return juce::File ("/proc/self/fd").getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*");
}

juce::Colour frameCodeColour (int frame)
{
    jassert (frame >= 0 && frame < 256);
    // The frame index is stored in the red channel, beside a fixed, opaque green and blue; the
    // index is asserted to be 0 to 255 because red holds only 8 bits.
    return juce::Colour ((juce::uint8) frame, (juce::uint8) 0x5a, (juce::uint8) 0xc3, (juce::uint8) 0xff);
}

juce::Image makeFrameCodedStrip (int numFrames, int frameWidth, int frameHeight)
{
    // The image starts cleared to transparent. Frames are stacked vertically: with 3 frames of
    // height 10 the strip has 30 rows, and frame 2 fills rows 20 to 29.
    juce::Image strip (juce::Image::ARGB, frameWidth, numFrames * frameHeight, true);
    juce::Graphics g (strip);

    for (int frame = 0; frame < numFrames; ++frame)
    {
        g.setColour (frameCodeColour (frame));
        g.fillRect (0, frame * frameHeight, frameWidth, frameHeight);
    }

    return strip;
}

int frameCodeAt (const juce::Image& image, int x, int y)
{
    const auto pixel = image.getPixelAt (x, y);
    // The expected code is built from the pixel's own red, so only green, blue and alpha need
    // checking. A pixel (7, 0x5a, 0xc3) gives 7; a transparent or blended pixel gives -1.
    const auto code = frameCodeColour (pixel.getRed());

    if (pixel.getAlpha() == 0 || pixel.getGreen() != code.getGreen() || pixel.getBlue() != code.getBlue())
        return -1;

    return pixel.getRed();
}

juce::Image snapshot (juce::Component& component)
{
    // Taken at scale 1, so image pixels line up with the component's local coordinates.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto channel = [] (juce::uint8 v)
        {
            const auto x = v / 255.0;
            // Follows the sRGB linearisation and WCAG relative-luminance formula and ignores
            // alpha. Black against white gives (1 + 0.05) / (0 + 0.05) = 21; the order of the
            // arguments doesn't matter.
            return x <= 0.04045 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

juce::Colour commonestColour (const juce::Image& image, juce::Rectangle<int> area)
{
    // Pixels are counted by their ARGB value. max_element keeps the first maximum, so a tie goes
    // to the lowest ARGB value; an empty area gives transparent black.
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    if (counts.empty())
        return {};

    return juce::Colour (std::max_element (counts.begin(), counts.end(),
                                           [] (const auto& a, const auto& b) { return a.second < b.second; })
                             ->first);
}

juce::Colour mostContrastingPixel (const juce::Image& image, juce::Rectangle<int> area, juce::Colour against)
{
    // Starting from `against` (ratio 1) means an empty or uniform area returns `against` itself;
    // on ties, the earlier pixel in row order is kept.
    auto best = against;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (contrastRatio (image.getPixelAt (x, y), against) > contrastRatio (best, against))
                best = image.getPixelAt (x, y);
    return best;
}

bool isFullyTransparent (const juce::Image& image)
{
    // An image of zero size counts as fully transparent.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

//==============================================================================
PeerInput::PeerInput (juce::Component& anyComponentInTheWindow)
    : window (anyComponentInTheWindow.getTopLevelComponent())
    , time (juce::Time::currentTimeMillis())
{
    // Timestamps start at the current time and advance only by the gaps passed to send and wheel.
    jassert (window != nullptr && window->getPeer() != nullptr);
}

juce::ComponentPeer& PeerInput::peer() const
{
    auto* p = window != nullptr ? window->getPeer() : nullptr;

    // Throws rather than dereferencing null once the window has left the desktop.
    if (p == nullptr)
        throw std::logic_error ("PeerInput needs a component on the desktop");

    return *p;
}

juce::Point<float> PeerInput::toPeer (juce::Component& target, juce::Point<float> localPosition) const
{
    // Converts through global coordinates, so `target` may be any component of the window.
    return peer().globalToLocal (target.localPointToGlobal (localPosition));
}

void PeerInput::send (juce::Point<float> peerPosition, juce::ModifierKeys buttons, juce::int64 millisecondsSinceLast,
                      bool globalStateFollows)
{
    position = peerPosition;
    buttonsDown = buttons;
    time += millisecondsSinceLast;
    // When globalStateFollows is false, code reading the global modifier state sees no buttons
    // down even while the event carries them.
    juce::ModifierKeys::currentModifiers = globalStateFollows ? buttons : juce::ModifierKeys();

    // JUCE asks the window system where the pointer is (hover tests), so the real pointer goes along.
    // The motion this causes reaches the window when the loop is next pumped, without any buttons:
    // pump only while no button is held.
    juce::Desktop::setMousePosition (peer().localToGlobal (position).roundToInt());
    peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

void PeerInput::moveTo (juce::Component& target, juce::Point<float> localPosition)
{
    send (toPeer (target, localPosition), buttonsDown);
}

void PeerInput::moveToCentre (juce::Component& target)
{
    moveTo (target, target.getLocalBounds().getCentre().toFloat());
}

void PeerInput::press (juce::ModifierKeys buttons)
{
    send (position, buttons);
}

void PeerInput::dragTo (juce::Component& target, juce::Point<float> localPosition)
{
    jassert (buttonsDown.isAnyMouseButtonDown());
    moveTo (target, localPosition);
}

void PeerInput::release()
{
    send (position, {});
}

void PeerInput::click (juce::Component& target, juce::ModifierKeys buttons)
{
    moveToCentre (target);
    press (buttons);
    release();
}

void PeerInput::quickClick (juce::Component& target, juce::ModifierKeys buttons)
{
    moveToCentre (target);
    // This press carries the buttons but leaves the global modifiers empty, and is stamped 1000 ms
    // after the move.
    send (position, buttons, 1000, false);
    release();
}

void PeerInput::doubleClick (juce::Component& target)
{
    // JUCE counts a double-click from one press to the next.
    moveToCentre (target);
    send (position, juce::ModifierKeys::leftButtonModifier);
    // The short 50 ms gaps keep the second press close enough to the first for JUCE to count it as
    // a double-click.
    send (position, {}, 50);
    send (position, juce::ModifierKeys::leftButtonModifier, 50);
    send (position, {}, 50);
}

void PeerInput::leaveWindow()
{
    // A position far outside the window, with no buttons, so the peer treats the pointer as having
    // left.
    send ({ -1000.0f, -1000.0f }, {});
}

void PeerInput::wheel (juce::Component& target, juce::Point<float> localPosition, float deltaY)
{
    moveTo (target, localPosition);

    juce::MouseWheelDetails details;
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;

    // The wheel event is stamped 1000 ms after the preceding move.
    time += 1000;
    peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, time, details);
}

bool PeerInput::pressKey (const juce::KeyPress& key)
{
    // Returns whether any component of the window used the key.
    return peer().handleKeyPress (key);
}

//==============================================================================
void DesktopWindowTest::SetUp()
{
    window.setOpaque (true);
    window.setBounds (40, 40, 900, 700);
    window.setWantsKeyboardFocus (true);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true);
    window.grabKeyboardFocus();

    // Pop-up menus close at once unless the process counts as the foreground one, which it does
    // once one of its windows has the focus.
    ASSERT_TRUE (pumpUntil ([] { return juce::Process::isForegroundProcess(); }))
        << "no window of the test got the keyboard focus";

    // Created only after the window is on the desktop, because the PeerInput constructor asserts
    // that the window has a peer.
    input = std::make_unique<PeerInput> (window);
}

void DesktopWindowTest::TearDown()
{
    // Modal components are closed while the window is still on the desktop, since their callbacks
    // run as messages; the input helper is dropped before the window's children are removed.
    dismissModalComponents();
    input.reset();
    window.removeAllChildren();
    window.removeFromDesktop();
}

void DesktopWindowTest::show (juce::Component& component, juce::Rectangle<int> bounds)
{
    component.setBounds (bounds);
    window.addAndMakeVisible (component);
}

void DesktopWindowTest::dismissModalComponents()
{
    auto* manager = juce::ModalComponentManager::getInstance();

    // The callbacks (which delete menus and alerts, and may open another) come as messages.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        // Goes from the last index down, because exitModalState can take entries out of the
        // manager's list.
        for (int i = manager->getNumModalComponents(); --i >= 0;)
            if (auto* modal = manager->getModalComponent (i))
                modal->exitModalState (0);

        EXPECT_TRUE (handlePendingMessages()) << "the closed modal components' callbacks never ran";

        // Repeats for up to 10 rounds, because a callback may open another modal component.
        if (manager->getNumModalComponents() == 0)
            break;
    }

    EXPECT_EQ (manager->getNumModalComponents(), 0) << "a modal component kept coming back";
}
} // namespace UiTest
