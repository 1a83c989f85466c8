#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A rotary slider drawn from a film strip: one picture with the knob's frames stacked top to
    bottom. The value picks the frame by the ceiling of (frames - 1) x the value's proportion, so any
    value above a frame boundary shows the next frame; the frame is stretched over the whole component.
*/
class MorvexKnob : public juce::Slider
{
public:
    explicit MorvexKnob (const juce::String& name);
    ~MorvexKnob() override;

    /** Takes the strip and its frame count. A null picture leaves the knob invisible (and keeps the
        frame sizes); so does a frame count below 1. The flag is stored and not read. */
    void setStrip (juce::Image newStrip, int frames, bool flag);

    void paint (juce::Graphics&) override;

protected:
    juce::Image strip;
    int numFrames = 0;
    bool stripFlag = false;
    int frameWidth = 0;
    int frameHeight = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvexKnob)
};

/** The number a typed text starts with, read as juce::Slider reads it: leading blanks, the text-value
    suffix and any leading "+" are dropped, then the leading run of "0123456789.,-" is parsed (empty
    reads as 0). */
double readTypedNumber (const juce::Slider& slider, const juce::String& text);

/** 0..1 shown as 0..10 (the editor's five knobs). */
class MorvexKnob10 : public MorvexKnob
{
public:
    explicit MorvexKnob10 (const juce::String& name);
    double getValueFromText (const juce::String&) override;
    juce::String getTextFromValue (double) override;
};

/** 5 Hz .. 1000 Hz on an exponential scale. */
class MorvexOutputFilterHpKnob : public MorvexKnob
{
public:
    explicit MorvexOutputFilterHpKnob (const juce::String& name);
    /** A frequency below the range reads as the range minimum (the logarithm would be undefined). */
    double getValueFromText (const juce::String&) override;
    juce::String getTextFromValue (double) override;
};

/** 1000 Hz .. 20000 Hz on an exponential scale. */
class MorvexOutputFilterLpKnob : public MorvexKnob
{
public:
    explicit MorvexOutputFilterLpKnob (const juce::String& name);
    /** A frequency below the range reads as the range minimum (the logarithm would be undefined). */
    double getValueFromText (const juce::String&) override;
    juce::String getTextFromValue (double) override;
};

/** 0..1 shown as -10.00 .. 10.00. */
class MorvexKnobPlusMin10 : public MorvexKnob
{
public:
    explicit MorvexKnobPlusMin10 (const juce::String& name);
    double getValueFromText (const juce::String&) override;
    juce::String getTextFromValue (double) override;
};

/** 0..1 shown as 200 hz .. 800 hz. */
class MorvexTrebleBoosterFreqKnob : public MorvexKnob
{
public:
    explicit MorvexTrebleBoosterFreqKnob (const juce::String& name);
    juce::String getTextFromValue (double) override;
};

/** 50 steps shown as -36, then -24 .. +24 semitones. */
class MorvexPitchSemiToneKnob : public MorvexKnob
{
public:
    explicit MorvexPitchSemiToneKnob (const juce::String& name);
    juce::String getTextFromValue (double) override;
};

/** 0..1 as a linear gain of 0..2, shown in dB ("-Inf dB" at 0). */
class MorvexKnobLin2dB : public MorvexKnob
{
public:
    explicit MorvexKnobLin2dB (const juce::String& name);
    double getValueFromText (const juce::String&) override;
    juce::String getTextFromValue (double) override;
};
