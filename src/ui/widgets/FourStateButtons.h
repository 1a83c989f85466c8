#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A toggle button drawn from a picture of four equal frames stacked top to bottom. The plain button
    shows 0 off, 1 off under the mouse, 2 on under the mouse, 3 on; a disabled button draws its frame
    at 40 % opacity. A null picture draws nothing (the button stays clickable).
*/
class Morvex4StateButton : public juce::Button
{
public:
    explicit Morvex4StateButton (const juce::String& buttonName);
    ~Morvex4StateButton() override;

    /** Takes the four-frame picture; a null picture keeps the frame sizes of the last valid one. */
    void setImage (juce::Image newImage);

    /** Picture height / 4, or 0 without a picture. */
    virtual int getFrameHeight();
    /** Picture width, or 0 without a picture. */
    virtual int getFrameWidth();

protected:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    /** Draws frame k of the picture over the whole button. */
    void drawFrame (juce::Graphics&, int frame);

    juce::Image image;
    int frameWidth = 0;
    int frameHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Morvex4StateButton)
};

/** The footswitch: frames 0 off, 1 off pressed, 2 on, 3 on pressed; hovering changes nothing. */
class Morvex4StateButton3PDT : public Morvex4StateButton
{
public:
    explicit Morvex4StateButton3PDT (const juce::String& buttonName);
    ~Morvex4StateButton3PDT() override;

protected:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;
};

/** A footswitch whose lamp is driven separately: switched on and released, it shows the "on" frame
    only while the lamp is lit. */
class Morvex4StateButton3PDTLed : public Morvex4StateButton
{
public:
    explicit Morvex4StateButton3PDTLed (const juce::String& buttonName);
    ~Morvex4StateButton3PDTLed() override;

    /** Repaints when the lamp changes. */
    void setLedState (bool shouldBeLit);

protected:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    bool ledState = false;
    bool lastLedState = true;
};
