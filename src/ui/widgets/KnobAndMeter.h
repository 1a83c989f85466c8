#pragma once

#include "LookAndFeel.h"

namespace Morvex
{
/** A small vector-drawn rotary knob: a ring of ten dashes that brightens with the value, a grey body
    (white while dragged or under the mouse) and a black pointer. */
class Knob : public juce::Slider
{
public:
    class LookAndFeel : public Morvex::LookAndFeel
    {
    public:
        /** A slider text box that swallows mouse-wheel movements instead of passing them to the slider. */
        class SliderLabelComp : public juce::Label
        {
        public:
            SliderLabelComp();
            void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        };

        /** True from the first drag movement until the drag ends. */
        bool isDragging = false;
        /** Reverses the brightness ramp of the ring. */
        bool inverted = false;

        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosition,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

        /** A centred SliderLabelComp that accepts at most six of the characters of signed numbers. */
        juce::Label* createSliderTextBox (juce::Slider&) override;
    };

    Knob();
    ~Knob() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void setInverted (bool shouldBeInverted);

    LookAndFeel knobLookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

/** Ten slanted bars over a faint outline of all of them: green, yellow from bar 7, red at bar 10. */
class Meter : public juce::Component
{
public:
    Meter();
    ~Meter() override;

    /** Lights level x 10 bars, multiplied in single precision and truncated toward zero (0.7 lights
        7, 0.09 none). A level of -0.1 or less draws nothing, not even the outline. */
    void setLevel (float newLevel);

    void paint (juce::Graphics&) override;

private:
    int level = 0;
    std::unique_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};
} // namespace Morvex
