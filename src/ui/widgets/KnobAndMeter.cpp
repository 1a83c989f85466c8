/*
 * Draws the vector knob and the bar meter. Knob installs its own LookAndFeel, whose
 * drawRotarySlider paints the ring, body and pointer from the slider's position. Knob sets that
 * look-and-feel's flags: mouseDrag raises isDragging, onDragEnd clears it, and setInverted flips
 * the ring ramp. Meter stores a bar count in setLevel and rebuilds a drawable of that many bars on
 * every paint, from the shared segment paths and colours.
 */
#include "KnobAndMeter.h"

#include "SharedConstants.h"

#include <cmath>

namespace Morvex
{
Knob::LookAndFeel::SliderLabelComp::SliderLabelComp()
    : juce::Label ({}, {})
{
}

void Knob::LookAndFeel::SliderLabelComp::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
}

void Knob::LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosition,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Half the smaller side less 6: a 100×60 area gives 24, which leaves room for the ring at
    // radius + 4 and its 2.5-pixel stroke.
    const auto radius = (float) juce::jmin (width / 2, height / 2) - 6.0f;
    const auto centreX = (float) width * 0.5f + (float) x;
    const auto centreY = (float) height * 0.5f + (float) y;
    const auto angle = rotaryStartAngle + sliderPosition * (rotaryEndAngle - rotaryStartAngle);

    // Ten dashes of 22.8 degrees every 30 degrees from -135 to +135, clockwise from twelve o'clock.
    juce::Path ring;
    // Passing true starts each dash as a new subpath, so the ten arcs are never joined by lines.
    for (int i = 0; i < 10; ++i)
        ring.addCentredArc (centreX, centreY, radius + 4.0f, radius + 4.0f,
                            (float) i * 0.5235987901687622f - 2.356194496154785f, -0.19896754622459412f,
                            0.19896754622459412f, true);

    const auto value = (float) slider.getValue();
    // Uses the raw value, which with the 0..1 range equals the proportion: value 0 gives alpha
    // 0.333 and value 1 gives 1, the other way round when inverted.
    const auto brightness = inverted ? 1.0f + (0.333f - 1.0f) * value : 0.333f + (1.0f - 0.333f) * value;
    g.setColour (SharedConstants::greyColour.withAlpha (brightness));
    g.strokePath (ring, juce::PathStrokeType (2.5f));

    g.setColour (isDragging || slider.isMouseOver (false) ? juce::Colours::white : SharedConstants::greyColour);
    g.fillEllipse (centreX - radius, centreY - radius, 2.0f * radius, 2.0f * radius);

    juce::Path pointer;
    // A 2.5-pixel bar from the centre straight up to the rim. It is rotated by the angle about the
    // origin first and only then moved to the centre.
    pointer.addRectangle (-1.25f, -radius, 2.5f, radius);
    g.setColour (juce::Colours::black);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centreX, centreY));
}

juce::Label* Knob::LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // Returned as a raw pointer; the slider takes ownership of the text box.
    auto* label = new SliderLabelComp();
    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    const bool isBar = slider.getSliderStyle() == juce::Slider::LinearBar
                    || slider.getSliderStyle() == juce::Slider::LinearBarVertical;
    const auto text = slider.findColour (juce::Slider::textBoxTextColourId);
    const auto background = slider.findColour (juce::Slider::textBoxBackgroundColourId);
    const auto outline = slider.findColour (juce::Slider::textBoxOutlineColourId);

    label->setColour (juce::Label::textColourId, text);
    label->setColour (juce::Label::backgroundColourId, isBar ? juce::Colours::transparentBlack : background);
    label->setColour (juce::Label::outlineColourId, outline);
    label->setColour (juce::TextEditor::textColourId, text);
    label->setColour (juce::TextEditor::backgroundColourId, background.withAlpha (isBar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, outline);
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));

    // The label creates a new editor for each edit, so the restrictions are applied every time one
    // is shown.
    label->onEditorShow = [label]
    {
        if (auto* editor = label->getCurrentTextEditor())
        {
            editor->setJustification (label->getJustificationType());
            editor->setInputRestrictions (6, SharedConstants::signedNumberCharacters);
        }
    };

    return label;
}

//==============================================================================
Knob::Knob()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, (double) 0.001f);
    setLookAndFeel (&knobLookAndFeel);
    onDragEnd = [this] { knobLookAndFeel.isDragging = false; };
}

Knob::~Knob()
{
    // Detaches the member look-and-feel before it is destroyed, so the base Slider never keeps a
    // pointer to it.
    setLookAndFeel (nullptr);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    juce::Slider::mouseDrag (e);
    // Set on every drag movement, so the body turns white from the first movement and stays white
    // until onDragEnd.
    knobLookAndFeel.isDragging = true;
}

void Knob::setInverted (bool shouldBeInverted)
{
    knobLookAndFeel.inverted = shouldBeInverted;
}

//==============================================================================
Meter::Meter() = default;
Meter::~Meter() = default;

void Meter::setLevel (float newLevel)
{
    // For example, 0.75 gives 7.5, which truncates to level 7.
    const auto scaled = newLevel * 10.0f;

    // Bars beyond the tenth would draw nothing; the clamp also keeps a huge or non-finite input from
    // turning into an undefined conversion or a loop over millions of empty bars.
    level = std::isnan (scaled) ? 0 : (int) juce::jlimit (-1.0f, 11.0f, scaled);
    repaint();
}

void Meter::paint (juce::Graphics& g)
{
    auto composite = std::make_unique<juce::DrawableComposite>();

    // Bar 0 is the faint outline of all the bars (alpha 0.08), and bars 1..level are lit. A
    // clamped level of 11 asks for an index past the paths, which gets an empty path and an empty
    // colour.
    for (int i = 0; i <= level; ++i)
    {
        const bool exists = i < SharedConstants::meterSegmentPaths.size();
        auto bar = std::make_unique<juce::DrawablePath>();
        bar->setPath (exists ? SharedConstants::meterSegmentPaths.getReference (i) : juce::Path());
        bar->setFill (exists ? SharedConstants::meterColours[i].withAlpha (i == 0 ? 0.08f : 1.0f) : juce::Colour());
        composite->addAndMakeVisible (bar.release());
    }

    // The new composite replaces and frees the previous one.
    drawable = std::move (composite);

    const auto area = getLocalBounds().toFloat();
    // Insets 4 pixels at the sides and 7 at the top and bottom. jmax keeps the size from going
    // negative on a component smaller than the insets.
    drawable->drawWithin (g, { area.getX() + 4.0f, area.getY() + 7.0f, juce::jmax (0.0f, area.getWidth() - 8.0f),
                               juce::jmax (0.0f, area.getHeight() - 14.0f) },
                          juce::RectanglePlacement::centred, 1.0f);
}
} // namespace Morvex
