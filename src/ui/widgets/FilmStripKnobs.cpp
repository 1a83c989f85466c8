/*
 * Rotary knobs drawn from a vertical film strip of frames, where MorvexKnob picks one frame from
 * the slider's position and each subclass converts its 0..1 value to display text and back. Every
 * subclass sets its own step interval on the 0..1 range. The text parsers share readTypedNumber.
 * Nothing is drawn until setStrip has been given a valid image and a frame count of at least one.
 */
#include "FilmStripKnobs.h"

#include <cmath>

MorvexKnob::MorvexKnob (const juce::String& name)
    : juce::Slider (name)
{
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, 0.0);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
}

MorvexKnob::~MorvexKnob() = default;

void MorvexKnob::setStrip (juce::Image newStrip, int frames, bool flag)
{
    strip = std::move (newStrip);

    if (strip.isValid() && frames >= 1)
    {
        numFrames = frames;
        stripFlag = flag;
        // Frames are stacked top to bottom, each the strip's full width; integer division drops
        // leftover rows, so a 100-pixel strip of 3 frames gives 33-pixel frames.
        frameHeight = strip.getHeight() / frames;
        frameWidth = strip.getWidth();
    }
    else
    {
        // With numFrames at 0, paint draws nothing, so a bad image or frame count leaves the knob
        // blank.
        numFrames = 0;
    }

    repaint();
}

void MorvexKnob::paint (juce::Graphics& g)
{
    if (strip.isNull() || numFrames < 1)
        return;

    const auto span = getMaximum() - getMinimum();
    // A zero or negative range shows the first frame rather than dividing by zero.
    auto proportion = span > 0.0 ? (getValue() - getMinimum()) / span : 0.0;

    if (! (proportion >= 0.0)) // also a value that is not a number
        proportion = 0.0;

    // The ceiling is taken of the exact double product: 0.07 x 100 = 7.000000000000001 shows frame 8.
    const auto frame = (int) juce::jmin (numFrames - 1.0, std::ceil ((numFrames - 1.0) * proportion));

    // The chosen frame's slice is scaled to fill the whole component.
    g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, frameWidth, frameHeight, false);
}

double readTypedNumber (const juce::Slider& slider, const juce::String& text)
{
    auto t = text.trimStart();
    const auto suffix = slider.getTextValueSuffix();

    // The suffix is removed only when it ends the text, so a space typed after it keeps it and
    // stops parsing there.
    if (suffix.isNotEmpty() && t.endsWith (suffix))
        t = t.dropLastCharacters (suffix.length());

    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    // Parsing keeps only the leading run of digits, dots, commas and minus signs, so "12.5 Hz"
    // gives 12.5 and text with no digits gives 0.
    return t.initialSectionContainingOnly ("0123456789.,-").getDoubleValue();
}

namespace
{
// 81^v - 1 over 0..80, scaled onto a frequency range: the output filters' exponential taper.
double exponentialTaper (double v, double lowest, double highest)
{
    // v = 0 gives lowest and v = 1 gives highest, since (81 - 1) x 0.0125 = 1; for 5..1000 Hz, v =
    // 0.5 gives 8 x 0.0125 x 995 + 5 = 104.5 Hz.
    return (std::pow (81.0, v) - 1.0) * 0.0125 * (highest - lowest) + lowest;
}

double inverseExponentialTaper (double frequency, double lowest, double highest, double rangeMinimum)
{
    // Tracing back, 104.5 Hz gives 9, whose log base 81 is 0.5; the result is not clamped above 1.
    const auto argument = (frequency - lowest) / (highest - lowest) * 80.0 + 1.0;

    if (! (argument > 0.0))
        return rangeMinimum;

    // An argument at or below zero returns the range minimum, because its logarithm is undefined.
    return std::log (argument) / std::log (81.0);
}

juce::String withTwoDecimals (double number)
{
    return juce::String (number, 2, false);
}
} // namespace

//==============================================================================
MorvexKnob10::MorvexKnob10 (const juce::String& name)
    : MorvexKnob (name)
{
    setRange (0.0, 1.0, 0.001);
}

double MorvexKnob10::getValueFromText (const juce::String& text)
{
    // The shown text is ten times the value, so typing 5 sets 0.5.
    return readTypedNumber (*this, text) * 0.1;
}

juce::String MorvexKnob10::getTextFromValue (double value)
{
    return juce::String (value * 10.0);
}

//==============================================================================
MorvexOutputFilterHpKnob::MorvexOutputFilterHpKnob (const juce::String& name)
    : MorvexKnob (name)
{
    setRange (0.0, 1.0, 0.001);
}

double MorvexOutputFilterHpKnob::getValueFromText (const juce::String& text)
{
    return inverseExponentialTaper (readTypedNumber (*this, text), 5.0, 1000.0, getMinimum());
}

juce::String MorvexOutputFilterHpKnob::getTextFromValue (double value)
{
    return withTwoDecimals (exponentialTaper (value, 5.0, 1000.0)) + " Hz";
}

//==============================================================================
MorvexOutputFilterLpKnob::MorvexOutputFilterLpKnob (const juce::String& name)
    : MorvexKnob (name)
{
    setRange (0.0, 1.0, 0.001);
}

double MorvexOutputFilterLpKnob::getValueFromText (const juce::String& text)
{
    return inverseExponentialTaper (readTypedNumber (*this, text), 1000.0, 20000.0, getMinimum());
}

juce::String MorvexOutputFilterLpKnob::getTextFromValue (double value)
{
    return withTwoDecimals (exponentialTaper (value, 1000.0, 20000.0)) + " Hz";
}

//==============================================================================
MorvexKnobPlusMin10::MorvexKnobPlusMin10 (const juce::String& name)
    : MorvexKnob (name)
{
    setRange (0.0, 1.0, 0.001);
}

double MorvexKnobPlusMin10::getValueFromText (const juce::String& text)
{
    // Typed values -10..10 map onto 0..1, so 0 sets 0.5.
    return (readTypedNumber (*this, text) + 10.0) / 20.0;
}

juce::String MorvexKnobPlusMin10::getTextFromValue (double value)
{
    return withTwoDecimals (value * 20.0 - 10.0);
}

//==============================================================================
MorvexTrebleBoosterFreqKnob::MorvexTrebleBoosterFreqKnob (const juce::String& name)
    : MorvexKnob (name)
{
    setRange (0.0, 1.0, 0.00001);
}

juce::String MorvexTrebleBoosterFreqKnob::getTextFromValue (double value)
{
    // Shows 200..800 truncated to a whole number, so 0.5 shows "500 hz".
    return juce::String ((int) (value * 600.0 + 200.0)) + " hz";
}

//==============================================================================
MorvexPitchSemiToneKnob::MorvexPitchSemiToneKnob (const juce::String& name)
    : MorvexKnob (name)
{
    setRange (0.0, 1.0, 0.020408159121870995); // the single-precision number just below 1/49
}

juce::String MorvexPitchSemiToneKnob::getTextFromValue (double value)
{
    // Halves round to the even step.
    const auto step = (int) std::nearbyint (value * 49.0);

    if (step == 0)
        return "-36";
    if (step >= 1 && step <= 24)
        return juce::String (step - 25);
    if (step == 25)
        return "0";
    if (step >= 26 && step <= 49)
        return "+" + juce::String (step - 25);

    return {};
}

//==============================================================================
MorvexKnobLin2dB::MorvexKnobLin2dB (const juce::String& name)
    : MorvexKnob (name)
{
    setRange (0.0, 1.0, 0.001);
}

double MorvexKnobLin2dB::getValueFromText (const juce::String& text)
{
    // 0 dB gives 0.5, and about +6.02 dB gives 1.
    return std::pow (10.0, readTypedNumber (*this, text) / 20.0) / 2.0;
}

juce::String MorvexKnobLin2dB::getTextFromValue (double value)
{
    if (value == 0.0)
        return "-Inf dB";

    // The constant is 20 / ln 10, so this is 20·log10(2v); a value of 0.5 shows "0.00 dB".
    return withTwoDecimals (std::log (2.0 * value) * 8.685889638065037) + " dB";
}
