/*
 * Checks the four-frame buttons, whose picture is four frames stacked top to bottom. It covers
 * which frame is drawn for each button kind, toggle state and mouse state, and that every kind
 * starts in toggle mode. It checks that a disabled button draws its frame at reduced opacity and
 * how frame size follows from the picture. It also checks that the lamp kind repaints only on a
 * change, and that clicking a footswitch toggles it. Frames are told apart by a code painted into
 * each and read back from a snapshot's centre.
 */
#include "FourStateButtons.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr int frameWidth = 30, frameHeight = 40;

juce::Image fourFrameStrip()
{
    return UiTest::makeFrameCodedStrip (4, frameWidth, frameHeight);
}

// Each button gets the same name, the four-frame coded strip and the size of one frame, so a
// snapshot pixel maps straight onto its frame.
template <typename ButtonType>
std::unique_ptr<ButtonType> makeButton()
{
    auto button = std::make_unique<ButtonType> ("onSwitch_");
    button->setImage (fourFrameStrip());
    button->setSize (frameWidth, frameHeight);
    return button;
}

int frameShown (juce::Button& button)
{
    const auto image = UiTest::snapshot (button);
    return UiTest::frameCodeAt (image, image.getWidth() / 2, image.getHeight() / 2);
}

/** Exposes the stored frame size, which a null picture leaves as it was. */
struct InspectableButton : Morvex4StateButton
{
    using Morvex4StateButton::Morvex4StateButton;
    int storedFrameHeight() const { return frameHeight; }
    int storedFrameWidth() const { return frameWidth; }
};
} // namespace

TEST (FourStateButtons, FrameFollowsToggleStateAndMouse)
{
    enum Kind { plain, footswitch, lampLit, lampDark };
    const auto makeKind = [] (Kind kind) -> std::unique_ptr<Morvex4StateButton>
    {
        if (kind == plain)
            return makeButton<Morvex4StateButton>();
        if (kind == footswitch)
            return makeButton<Morvex4StateButton3PDT>();

        auto lamp = makeButton<Morvex4StateButton3PDTLed>();
        lamp->setLedState (kind == lampLit);
        return lamp;
    };

    // Frames for the mouse states normal, over and down.
    struct Case { const char* name; Kind kind; bool toggling; bool on; int frames[3]; };
    // A toggling plain button shows 0 or 3 at rest and 1 or 2 under the mouse. When not toggling,
    // its toggle state makes no difference and it steps 0, 1, 2 with the mouse. A toggling
    // footswitch ignores hovering and adds 1 while pressed, 0/1 when off and 2/3 when on, but
    // shows 0 throughout when not toggling. A lamp matches the footswitch, except that dark and on
    // it shows the off frame until pressed.
    const Case cases[] = {
        { "plain, off", plain, true, false, { 0, 1, 1 } },
        { "plain, on", plain, true, true, { 3, 2, 2 } },
        { "plain, not toggling, off", plain, false, false, { 0, 1, 2 } },
        { "plain, not toggling, on", plain, false, true, { 0, 1, 2 } },
        { "footswitch, off", footswitch, true, false, { 0, 0, 1 } },
        { "footswitch, on", footswitch, true, true, { 2, 2, 3 } },
        { "footswitch, not toggling, off", footswitch, false, false, { 0, 0, 0 } },
        { "footswitch, not toggling, on", footswitch, false, true, { 0, 0, 0 } },
        { "lamp lit, off", lampLit, true, false, { 0, 0, 1 } },
        { "lamp lit, on", lampLit, true, true, { 2, 2, 3 } },
        { "lamp dark, on: shows the off picture", lampDark, true, true, { 0, 0, 3 } },
        { "lamp dark, off", lampDark, true, false, { 0, 0, 1 } },
        { "lamp lit, not toggling", lampLit, false, true, { 0, 0, 2 } },
        { "lamp dark, not toggling", lampDark, false, false, { 0, 0, 2 } },
    };

    const juce::Button::ButtonState mouseStates[] = { juce::Button::buttonNormal, juce::Button::buttonOver,
                                                      juce::Button::buttonDown };

    for (const auto& c : cases)
    {
        auto button = makeKind (c.kind);
        button->setClickingTogglesState (c.toggling);
        button->setToggleState (c.on, juce::dontSendNotification);

        for (int m = 0; m < 3; ++m)
        {
            // setState sets the mouse state directly, with no mouse events, so each frame is
            // checked on its own.
            button->setState (mouseStates[m]);
            EXPECT_EQ (frameShown (*button), c.frames[m]) << c.name << ", mouse state " << m;
        }
    }
}

TEST (FourStateButtons, EveryKindStartsInToggleMode)
{
    EXPECT_TRUE (Morvex4StateButton ("a").getClickingTogglesState());
    EXPECT_TRUE (Morvex4StateButton3PDT ("b").getClickingTogglesState());
    EXPECT_TRUE (Morvex4StateButton3PDTLed ("c").getClickingTogglesState());
}

TEST (FourStateButtons, DisabledDrawsTheSameFrameAtFortyPercent)
{
    // Frames far apart in red, so the frame can still be told at 40 % opacity.
    juce::Image strip (juce::Image::ARGB, frameWidth, 4 * frameHeight, true);
    {
        juce::Graphics g (strip);
        for (int frame = 0; frame < 4; ++frame)
        {
            // Reds of 40, 100, 160 and 220 for frames 0 to 3.
            g.setColour (juce::Colour ((juce::uint8) (40 + 60 * frame), (juce::uint8) 0, (juce::uint8) 0));
            g.fillRect (0, frame * frameHeight, frameWidth, frameHeight);
        }
    }

    juce::Component parent;
    Morvex4StateButton3PDT button ("onSwitch_");
    button.setImage (strip);
    button.setSize (frameWidth, frameHeight);
    parent.addAndMakeVisible (button);
    // An on footswitch at rest shows frame 2, whose red is 160.
    button.setToggleState (true, juce::dontSendNotification);

    // Disabled through its parent: isEnabled asks the parents too.
    parent.setEnabled (false);
    const auto pixel = UiTest::snapshot (button).getPixelAt (frameWidth / 2, frameHeight / 2);
    // 40 % of 255 is 102, and the red still reads 160 because the pixel colour comes back with the
    // alpha divided out.
    EXPECT_NEAR (pixel.getAlpha(), 102, 1);
    EXPECT_NEAR (pixel.getRed(), 160, 3) << "the 'on' frame";
}

TEST (FourStateButtons, FrameSizeIsAQuarterOfThePictureTruncated)
{
    InspectableButton button ("b");
    EXPECT_EQ (button.getFrameHeight(), 0);
    EXPECT_EQ (button.getFrameWidth(), 0);

    // 776 / 4 = 194, while the width is used whole.
    button.setImage (juce::Image (juce::Image::ARGB, 146, 776, true));
    EXPECT_EQ (button.getFrameWidth(), 146);
    EXPECT_EQ (button.getFrameHeight(), 194);

    button.setImage (juce::Image (juce::Image::ARGB, 10, 10, true));
    // 10 / 4 truncates to 2, leaving 2 of the 10 rows outside every frame.
    EXPECT_EQ (button.getFrameHeight(), 2);

    // After a null picture the getters report 0 while the stored sizes stay 10 and 2, and the
    // button draws nothing even when on.
    button.setImage ({});
    EXPECT_EQ (button.getFrameHeight(), 0);
    EXPECT_EQ (button.getFrameWidth(), 0);
    EXPECT_EQ (button.storedFrameHeight(), 2) << "a null picture keeps the numbers";
    EXPECT_EQ (button.storedFrameWidth(), 10);

    button.setSize (10, 10);
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (UiTest::isFullyTransparent (UiTest::snapshot (button)));
}

TEST (FourStateButtons, TruncatedFramesNeverShowTheLastRows)
{
    // Ten rows, each coded with its own index; frames are two rows high, so rows 8 and 9 never show.
    auto button = std::make_unique<Morvex4StateButton> ("b");
    button->setImage (UiTest::makeFrameCodedStrip (10, 10, 1));
    button->setSize (10, 2);
    // A toggling plain button that is on shows frame 3 at rest, so the two rows drawn are 6 and 7.
    button->setToggleState (true, juce::dontSendNotification);

    const auto image = UiTest::snapshot (*button);
    EXPECT_EQ (UiTest::frameCodeAt (image, 5, 0), 6) << "frame 3 starts at row 6";
    EXPECT_EQ (UiTest::frameCodeAt (image, 5, 1), 7);
}

TEST (FourStateButtons, LampRepaintsOnlyWhenItChanges)
{
    struct CountingLamp : Morvex4StateButton3PDTLed
    {
        using Morvex4StateButton3PDTLed::Morvex4StateButton3PDTLed;
        void paintButton (juce::Graphics& g, bool over, bool down) override
        {
            ++paints;
            Morvex4StateButton3PDTLed::paintButton (g, over, down);
        }
        int paints = 0;
    };

    juce::Component window;
    window.setBounds (0, 0, 100, 100);
    // The lamp sits in a real desktop window so that repaints actually arrive as paint calls that
    // can be counted.
    window.addToDesktop (0);
    window.setVisible (true);

    CountingLamp lamp ("lamp");
    lamp.setImage (fourFrameStrip());
    lamp.setBounds (0, 0, frameWidth, frameHeight);
    window.addAndMakeVisible (lamp);
    // The start-up paints are waited out before counting, so each count below comes only from the
    // setLedState just before it.
    ASSERT_TRUE (UiTest::pumpUntil ([&lamp] { return lamp.paints > 0; })) << "the window was never painted";
    ASSERT_TRUE (UiTest::waitForPendingPaints (window)) << "the first paints never finished";

    // The lamp starts remembered as lit, so even the first "off" repaints.
    for (const auto& step : { std::pair { false, true }, { false, false }, { true, true }, { true, false } })
    {
        lamp.paints = 0;
        lamp.setLedState (step.first);
        ASSERT_TRUE (UiTest::waitForPendingPaints (window)) << "the window's repaints never came";
        EXPECT_EQ (lamp.paints > 0, step.second) << "lamp " << step.first;
    }

    window.removeFromDesktop();
}

//==============================================================================
class FootswitchInWindow : public UiTest::DesktopWindowTest
{
};

TEST_F (FootswitchInWindow, ClickingTogglesAndThePressedFramesShowWhileHeld)
{
    auto footswitch = makeButton<Morvex4StateButton3PDT>();
    int clicks = 0;
    footswitch->onClick = [&clicks] { ++clicks; };
    show (*footswitch, { 50, 50, frameWidth, frameHeight });

    // The footswitch ignores the mouse-over state, so hovering alone keeps frame 0.
    input->moveToCentre (*footswitch);
    EXPECT_EQ (frameShown (*footswitch), 0) << "hovering changes nothing";

    input->press();
    EXPECT_EQ (frameShown (*footswitch), 1) << "off, pressed";
    input->release();
    // Releasing toggles the button on, and the mouse still over it shows frame 2, since over and
    // normal share a frame.
    EXPECT_TRUE (footswitch->getToggleState());
    EXPECT_EQ (frameShown (*footswitch), 2) << "on, released, mouse still over it";

    input->press();
    EXPECT_EQ (frameShown (*footswitch), 3) << "on, pressed";
    input->release();
    EXPECT_FALSE (footswitch->getToggleState());
    EXPECT_EQ (frameShown (*footswitch), 0);
    // One onClick per press-and-release pair.
    EXPECT_EQ (clicks, 2);
}
