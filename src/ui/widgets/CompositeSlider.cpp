/*
 * A slider component made of a thin 0-to-1 slider on top with labels below it, in one of three
 * modes: 0 shows a gain in decibels, 1 a left-right balance with a side name, 2 two complementary
 * percentages. Values flow both ways. Typing in an editable label runs its onTextChange handler,
 * which converts the number and sets the slider's value; updateValueLabels writes the slider's
 * value back into the labels without notification. A nested look-and-feel draws the track for each
 * mode, and BalanceColours gives the two colours that mode 2 uses on both the track and the
 * labels.
 */
#include "CompositeSlider.h"

#include "SharedConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace Morvex
{
namespace
{
constexpr int sliderHeight = 15;
constexpr int valueBoxWidth = 38;

/** Nearest integer, halves to the even neighbour. */
long roundHalfEven (double x)
{
    // std::lrint rounds in the current rounding mode, which by default is to nearest with ties to
    // even: 2.5 gives 2 and 3.5 gives 4.
    return std::lrint (x);
}
} // namespace

//==============================================================================
Slider::SliderVisible::SliderVisible (juce::OwnedArray<juce::Label>& labelsToFollow)
    : ownerLabels (labelsToFollow)
{
}

void Slider::SliderVisible::visibilityChanged()
{
    juce::Slider::visibilityChanged();

    // The labels are shown and hidden together with the slider.
    for (auto* label : ownerLabels)
        label->setVisible (isVisible());
}

//==============================================================================
void Slider::BalanceColours::compute (float v)
{
    const auto clamp = [] (float x) { return juce::jlimit (0.0f, 1.0f, x); };
    // k makes share^k equal 0.1 when the share is 0.5 (0.5^k = 0.1), so at the centre each side is
    // only a tenth of the way to target.
    const auto k = std::log (0.1f) / std::log (0.5f);

    const auto colourFor = [&] (float share)
    { return base.darker (clamp (std::pow (share, exponent))).interpolatedWith (target, clamp (std::pow (share, k))); };

    // entries[0] follows the value's share and entries[1] the rest, so at v = 0.5 the two are
    // equal.
    entries[0] = colourFor (v);
    entries[1] = colourFor (clamp (1.0f - v));
}

//==============================================================================
void Slider::LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                                            juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The track is a quarter of the height thick (a third in mode 2), at most 6: a slider 15
    // pixels high gets 3.75, or about 5 in mode 2.
    const auto thickness = juce::jmin ((float)height * (mode == 2 ? 0.333f : 0.25f), 6.0f);
    const auto y0 = (float)height * 0.5f + (float)y;
    const auto x0 = (float)x;
    const auto x1 = (float)(x + width);
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    const auto strokeLine = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path line;
        line.startNewSubPath (from, y0);
        line.lineTo (to, y0);
        g.setColour (colour);
        g.strokePath (line, stroke);
    };

    // Mode 2 draws its thumb half as large again.
    const auto thumbSize = (float)getSliderThumbRadius (slider) * (mode == 2 ? 1.5f : 1.0f);
    const auto fillThumb = [&]
    {
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.fillEllipse (juce::Rectangle<float> (thumbSize, thumbSize).withCentre ({sliderPos, y0}));
    };

    strokeLine (x0, x1, slider.findColour (juce::Slider::backgroundColourId));

    if (mode == 1)
    {
        // From the thumb to the centre: blue on the left side, red on the right.
        strokeLine (sliderPos, x0 + (x1 - x0) / 2.0f,
                    slider.getValue() < 0.5 ? SharedConstants::blueColour : SharedConstants::redColour);
        fillThumb();
    }
    else if (mode == 2)
    {
        // Mode 2 colours each side of the thumb by the share that side stands for, using the same
        // two colours that updateValueLabels gives labels 4 and 3.
        BalanceColours balance;
        balance.compute ((float)slider.getValue());
        strokeLine (x0, sliderPos, balance[0]);
        strokeLine (sliderPos, x1, balance[1]);
    }
    else
    {
        strokeLine (x0, sliderPos, slider.findColour (juce::Slider::trackColourId));
    }

    fillThumb();
}

//==============================================================================
Slider::Slider (int modeToUse)
    : Slider (modeToUse, SharedConstants::sliderLabelTexts[modeToUse])
{
}

Slider::Slider (int modeToUse, const juce::StringArray& labelTexts)
    : mode (modeToUse)
{
    lookAndFeel1.mode = mode;

    // There are at least as many labels as the mode needs. StringArray's operator[] gives an empty
    // text past the end of labelTexts, so any missing text leaves an empty label.
    for (int i = 0; i < juce::jmax (labelTexts.size(), getNumLabelsForMode (mode)); ++i)
        labels.add (new juce::Label (juce::String(), labelTexts[i]));

    // The editable value boxes are label 1 in modes 0 and 1, and labels 3 and 4 in mode 2.
    if (mode == 0 || mode == 1)
    {
        makeEditable (1, &Slider::onLabel1EditorShow);
    }
    else if (mode == 2)
    {
        makeEditable (3, &Slider::onLabel3EditorShow);
        makeEditable (4, &Slider::onLabel4EditorShow);
    }

    sliderVisible = std::make_unique<SliderVisible> (labels);
    sliderVisible->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The value is continuous from 0 to 1, and a double click returns it to 0.5, the balance
    // centre.
    sliderVisible->setRange (0.0, 1.0, 0.0);
    sliderVisible->setDoubleClickReturnValue (true, 0.5);
    sliderVisible->setLookAndFeel (&lookAndFeel1);
    addAndMakeVisible (*sliderVisible);

    const auto style = [this] (int index, juce::Justification justification, juce::LookAndFeel* look)
    {
        labels[index]->setJustificationType (justification);
        if (look != nullptr)
            labels[index]->setLookAndFeel (look);
    };

    switch (mode)
    {
        case 0:
            for (auto* label : labels)
                label->setLookAndFeel (&lookAndFeel1);
            style (0, juce::Justification::left, nullptr);
            style (1, juce::Justification::right, nullptr);
            labels[1]->onTextChange = [this] { onDecibelLabelTextChange(); };
            sliderVisible->textFromValueFunction = decibelTextFromValue;
            break;

        case 1:
            style (0, juce::Justification::left, &lookAndFeel1);
            style (1, juce::Justification::right, nullptr);
            style (2, juce::Justification::right, &lookAndFeel2);
            // The side name lets clicks through to whatever lies beneath it.
            labels[2]->setInterceptsMouseClicks (false, false);
            labels[1]->onTextChange = [this] { onPercentLabelTextChange(); };
            sliderVisible->textFromValueFunction = percentTextFromValue;
            break;

        case 2:
            style (0, juce::Justification::left, &lookAndFeel1);
            style (1, juce::Justification::right, &lookAndFeel1);
            style (2, juce::Justification::centred, &lookAndFeel1);
            style (3, juce::Justification::left, &lookAndFeel3);
            style (4, juce::Justification::right, &lookAndFeel4);
            sliderVisible->textFromValueFunction = inversePercentTextFromValue;
            labels[3]->onTextChange = [this] { onLabel3TextChange(); };
            labels[4]->onTextChange = [this] { onLabel4TextChange(); };
            break;

        default:
            break;
    }

    for (auto* label : labels)
        addAndMakeVisible (label);

    // The value boxes overlap the name labels: the editable ones lie on top.
    for (auto* label : labels)
        if (label->isEditableOnSingleClick())
            label->toFront (false);
}

Slider::~Slider()
{
    // The look-and-feels are cleared here, before the member look-and-feel objects are destroyed,
    // so no label or slider still refers to them.
    sliderVisible->setLookAndFeel (nullptr);
    for (auto* label : labels)
        label->setLookAndFeel (nullptr);
}

int Slider::getNumLabelsForMode (int modeToUse) noexcept
{
    switch (modeToUse)
    {
        case 0:
            return 2;
        case 1:
            return 3;
        case 2:
            return 5;
        default:
            return 0;
    }
}

juce::Label* Slider::getLabel (int index) const noexcept
{
    return labels[index];
}

void Slider::makeEditable (int index, void (Slider::*onEditorShow)())
{
    auto* label = labels[index];
    // Editing starts on a single click, not on a double click, and losing focus keeps the typed
    // text.
    label->setEditable (true, false, false);
    label->setKeyboardType (juce::TextInputTarget::numericKeyboard);
    label->onEditorShow = [this, onEditorShow] { (this->*onEditorShow)(); };
}

void Slider::restrictEditor (int index, int maxLength, const juce::String& allowedCharacters)
{
    // Restrictions can only be applied while an editor exists, which is why this runs from
    // onEditorShow.
    if (auto* editor = labels[index]->getCurrentTextEditor())
        editor->setInputRestrictions (maxLength, allowedCharacters);
}

void Slider::onLabel1EditorShow()
{
    // The decibel or balance box accepts up to six characters from
    // SharedConstants::signedNumberCharacters.
    restrictEditor (1, 6, SharedConstants::signedNumberCharacters);
}

void Slider::onLabel3EditorShow()
{
    // Three characters, which is enough for 100.
    restrictEditor (3, 3, SharedConstants::numberCharacters);
}

void Slider::onLabel4EditorShow()
{
    restrictEditor (4, 3, SharedConstants::numberCharacters);
}

double Slider::labelNumber (int index) const
{
    return labels[index]->getText().getDoubleValue();
}

void Slider::setValueFromLabel (double value)
{
    sliderVisible->setValue (value, juce::sendNotification);
}

void Slider::onDecibelLabelTextChange()
{
    const auto decibels = labelNumber (1);
    // Decibels become gain as 10^(dB/20): -6 gives about 0.501, and anything at or below -100
    // gives 0. Text that is not a number reads as 0 dB, which is gain 1, and setValue holds any
    // result within the 0 to 1 range.
    setValueFromLabel (decibels > -100.0 ? std::pow (10.0, decibels * 0.05) : 0.0);
}

void Slider::onPercentLabelTextChange()
{
    // The typed number is read as a signed balance: a magnitude typed on the left side moves
    // the value to the right side.
    setValueFromLabel ((labelNumber (1) + 100.0) / 200.0);
}

void Slider::onLabel3TextChange()
{
    // Label 3 shows the share of 1 - value, so typing 30 gives 0.7.
    setValueFromLabel (1.0 - labelNumber (3) / 100.0);
}

void Slider::onLabel4TextChange()
{
    // Label 4 shows the value's own share, so typing 30 gives 0.3.
    setValueFromLabel (labelNumber (4) / 100.0);
}

juce::String Slider::decibelTextFromValue (double value)
{
    // For example, gain 0.5 comes out near -6 dB.
    return juce::Decibels::toString (juce::Decibels::gainToDecibels (value));
}

juce::String Slider::percentTextFromValue (double value)
{
    // The balance runs from -100 at 0 to +100 at 1. Both sides show a magnitude (0.25 and 0.75
    // both give 50%), and the exact centre shows nothing. A value of 0.501 is off centre yet
    // rounds to 0%.
    const auto balance = roundHalfEven (value * 200.0 - 100.0);

    if (value < 0.5)
        return juce::String (std::abs (balance)) + "%";
    if (value > 0.5)
        return juce::String (balance) + "%";
    return {};
}

juce::String Slider::inversePercentTextFromValue (double value)
{
    // Shows the share left of the value: 0.3 gives 70%, and 0.125 gives 88 because 87.5 rounds to
    // even.
    return juce::String (roundHalfEven (100.0 - value * 100.0)) + "%";
}

void Slider::updateValueLabels()
{
    if (labels.isEmpty())
        return;

    const auto value = sliderVisible->getValue();
    // Text is set with dontSendNotification, so showing the value does not run the onTextChange
    // handlers and feed back into the slider.
    const auto showText = [this] (int index, const juce::String& text)
    {
        if (auto* label = labels[index])
        {
            label->setText (text, juce::dontSendNotification);
            label->repaint();
        }
    };

    switch (mode)
    {
        case 0:
            showText (1, sliderVisible->getTextFromValue (value));
            break;

        case 1:
        {
            showText (1, sliderVisible->getTextFromValue (value));

            // The side index is 0 for left (blue), 1 for right (red) and 2 for the exact centre
            // (grey); it picks both the colour and the entry of SharedConstants::channelNames.
            const auto side = value < 0.5 ? 0 : (value > 0.5 ? 1 : 2);
            const juce::Colour sideColours[] = {SharedConstants::blueColour, SharedConstants::redColour,
                                                SharedConstants::greyColour};
            lookAndFeel2.setColour (juce::Label::textColourId, sideColours[side]);
            showText (2, SharedConstants::channelNames[side]);
            break;
        }

        case 2:
        {
            const auto v = (float)value;
            BalanceColours colours;
            colours.compute (v);
            // Each value box takes the colour of the share it shows: label 3 shows 100 x (1 - v)
            // in colours[1], and label 4 shows 100 x v in colours[0]. For v = 0.3 they read 70%
            // and 30%.
            lookAndFeel3.setColour (juce::Label::textColourId, colours[1]);
            lookAndFeel4.setColour (juce::Label::textColourId, colours[0]);
            showText (3, sliderVisible->getTextFromValue (v));
            showText (4, sliderVisible->getTextFromValue (1.0f - v));
            break;
        }

        default:
            break;
    }
}

void Slider::resized()
{
    // The slider takes the top 15 pixels. The value boxes use the bottom 15 pixels of the whole
    // bounds, which can overlap the name labels placed in the rest.
    auto rest = getLocalBounds();
    sliderVisible->setBounds (rest.removeFromTop (sliderHeight));
    auto valueStrip = getLocalBounds().removeFromBottom (sliderHeight);
    const auto half = getWidth() / 2;

    const auto place = [this] (int index, juce::Rectangle<int> bounds)
    {
        if (auto* label = labels[index])
            label->setBounds (bounds);
    };

    switch (mode)
    {
        case 0:
            place (0, rest.removeFromLeft (half));
            place (1, rest.removeFromLeft (half));
            break;

        case 1:
            place (0, rest.removeFromLeft (half));
            place (2, rest.removeFromLeft (half));
            valueStrip.removeFromRight (9);
            place (1, valueStrip.removeFromRight (valueBoxWidth));
            break;

        // Mode 2 at a width of 200: the side names are 50 wide at each end, the middle label is
        // 100 wide, and the value boxes are 38 wide and 15 in from each edge.
        case 2:
            place (0, rest.removeFromLeft (half / 2));
            place (1, rest.removeFromRight (half / 2));
            place (2, rest);
            valueStrip.removeFromLeft (15);
            place (3, valueStrip.removeFromLeft (valueBoxWidth));
            valueStrip.removeFromRight (15);
            place (4, valueStrip.removeFromRight (valueBoxWidth));
            break;

        default:
            break;
    }
}
} // namespace Morvex
