#pragma once

#include "LookAndFeel.h"
#include "SharedConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace Morvex
{
/** A thin horizontal slider with labels around it, in one of three modes:
    0, a level in decibels ("-INF dB" .. "+0.00 dB", typed back in dB);
    1, a balance in percent with an "L", "R" or "CENTER" indicator;
    2, a mix shown as two complementary percentages whose colours follow the value.

    The label texts come from SharedConstants::sliderLabelTexts (one list per mode); a mode needs
    2, 3 and 5 labels, and labels the list does not name are made empty. The owner calls
    updateValueLabels() after the value changes. */
class Slider final : public juce::Component
{
public:
    /** The linear slider; its visibility carries over to the labels. */
    class SliderVisible final : public juce::Slider
    {
    public:
        explicit SliderVisible (juce::OwnedArray<juce::Label>& ownerLabels);

        void visibilityChanged() override;

    private:
        juce::OwnedArray<juce::Label>& ownerLabels;
    };

    /** Draws the track by mode: a plain value track (0), a blue or red track from the centre (1),
        or a track in the two balance colours on either side of the thumb (2). */
    class LookAndFeel final : public Morvex::LookAndFeel
    {
    public:
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                               float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;

        int mode = 0;
    };

    /** The two colours of a mix at value v: entry 0 for the left share, entry 1 for the right. Each
        darkens the grey and turns towards orange as its own share grows. */
    class BalanceColours
    {
    public:
        void compute (float v);

        const juce::Colour& operator[] (int index) const { return entries[(size_t)index]; }

    private:
        std::array<juce::Colour, 2> entries;
        juce::Colour base = SharedConstants::greyColour;
        juce::Colour target = SharedConstants::orangeColour;
        float exponent = 1.0f / Morvex::goldenRatio;
    };

    /** Labels get the library's texts for the mode. */
    explicit Slider (int mode);

    /** Labels get the given texts; missing ones are empty. */
    Slider (int mode, const juce::StringArray& labelTexts);

    ~Slider() override;

    SliderVisible* getSlider() const noexcept { return sliderVisible.get(); }

    /** The label at index, or null when there is none. Mode 0: name, dB value. Mode 1: name,
        percent value, side. Mode 2: left name, right name, title, left share, right share. */
    juce::Label* getLabel (int index) const noexcept;

    /** Shows the slider's value in the value labels (and the side or the share colours). */
    void updateValueLabels();

    void resized() override;

    /** The number of labels a mode lays out. */
    static int getNumLabelsForMode (int mode) noexcept;

    // Value texts of the three modes.
    static juce::String decibelTextFromValue (double value);
    static juce::String percentTextFromValue (double value);
    static juce::String inversePercentTextFromValue (double value);

private:
    void onLabel1EditorShow();
    void onLabel3EditorShow();
    void onLabel4EditorShow();
    void onDecibelLabelTextChange();
    void onPercentLabelTextChange();
    void onLabel3TextChange();
    void onLabel4TextChange();

    void makeEditable (int index, void (Slider::*onEditorShow)());
    void restrictEditor (int index, int maxLength, const juce::String& allowedCharacters);
    double labelNumber (int index) const;
    void setValueFromLabel (double value);

    const int mode;
    juce::OwnedArray<juce::Label> labels;
    std::unique_ptr<SliderVisible> sliderVisible;
    LookAndFeel lookAndFeel1, lookAndFeel2, lookAndFeel3, lookAndFeel4;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slider)
};
} // namespace Morvex
