/*
 * Draws three toggle-button variants from one picture of four stacked frames. setImage stores the
 * picture and caches the frame size. Each paintButton turns the toggle, hover and press state
 * (and, for the lamp variant, the lamp) into a frame index, and drawFrame stretches that frame
 * over the button. drawFrame uses the cached sizes, so it depends on setImage having last seen a
 * valid picture.
 */
#include "FourStateButtons.h"

Morvex4StateButton::Morvex4StateButton (const juce::String& buttonName)
    : juce::Button (buttonName)
{
    // Clicking flips the toggle state, so the plain variant takes the frame 2/3 branch once
    // switched on; code that turns this off gets the momentary frames instead.
    setClickingTogglesState (true);
}

Morvex4StateButton::~Morvex4StateButton() = default;

void Morvex4StateButton::setImage (juce::Image newImage)
{
    image = std::move (newImage);

    if (image.isValid())
    {
        // Integer division: a picture 101 pixels high gives frames of 25, and its last row is
        // never drawn.
        frameHeight = image.getHeight() / 4;
        frameWidth = image.getWidth();
    }

    repaint();
}

int Morvex4StateButton::getFrameHeight()
{
    // Computed from the current picture rather than the cached fields, so this reads 0 after a
    // null picture even though the fields keep their last sizes.
    return image.isValid() ? image.getHeight() / 4 : 0;
}

int Morvex4StateButton::getFrameWidth()
{
    return image.isValid() ? image.getWidth() : 0;
}

void Morvex4StateButton::drawFrame (juce::Graphics& g, int frame)
{
    if (image.isNull())
        return;

    g.setOpacity (isEnabled() ? 1.0f : 0.4f);
    // The source row is frame × frameHeight: with 25-pixel frames, frame 3 starts at y 75.
    g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, frameWidth, frameHeight, false);
}

void Morvex4StateButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    int frame = 0;

    // A button that does not toggle shows frame 2 while pressed and never frame 3.
    if (! getClickingTogglesState())
        frame = isDown ? 2 : (isHighlighted ? 1 : 0);
    else if (getToggleState())
        frame = isHighlighted ? 2 : 3;
    else
        frame = isHighlighted ? 1 : 0;

    drawFrame (g, frame);
}

//==============================================================================
Morvex4StateButton3PDT::Morvex4StateButton3PDT (const juce::String& buttonName)
    : Morvex4StateButton (buttonName)
{
}

Morvex4StateButton3PDT::~Morvex4StateButton3PDT() = default;

void Morvex4StateButton3PDT::paintButton (juce::Graphics& g, bool, bool isDown)
{
    int frame = 0;

    // The frame is on × 2 + pressed, so on and pressed gives 3; a non-toggling footswitch always
    // shows 0.
    if (getClickingTogglesState())
        frame = (getToggleState() ? 2 : 0) + (isDown ? 1 : 0);

    drawFrame (g, frame);
}

//==============================================================================
Morvex4StateButton3PDTLed::Morvex4StateButton3PDTLed (const juce::String& buttonName)
    : Morvex4StateButton (buttonName)
{
}

Morvex4StateButton3PDTLed::~Morvex4StateButton3PDTLed() = default;

void Morvex4StateButton3PDTLed::setLedState (bool shouldBeLit)
{
    ledState = shouldBeLit;

    // lastLedState starts true, so the first call with false still repaints.
    if (lastLedState != ledState)
    {
        repaint();
        lastLedState = ledState;
    }
}

void Morvex4StateButton3PDTLed::paintButton (juce::Graphics& g, bool, bool isDown)
{
    int frame = 0;

    // When on, released and unlit, the button shows frame 0, the same as off.
    if (! getClickingTogglesState())
        frame = isDown ? 2 : 0;
    else if (getToggleState())
        frame = isDown ? 3 : (ledState ? 2 : 0);
    else
        frame = isDown ? 1 : 0;

    drawFrame (g, frame);
}
