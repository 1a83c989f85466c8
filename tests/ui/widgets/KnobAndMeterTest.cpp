/*
 * Checks the level meter and the drawn knob. Meter cases snapshot a meter and sort the pixel at
 * each of the ten bar centres into lit in that bar's colour, faint outline, or empty. From this
 * they check which bars a level lights, their colours, what very low levels draw, and how the bar
 * picture is fitted to the size. Knob cases draw the knob through its own look-and-feel into an
 * image and sample its ten-dash ring and pointer at computed angles. In a desktop window they then
 * check its hover and drag colours and the text box its look-and-feel makes.
 */
#include "KnobAndMeter.h"
#include "SharedConstants.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

//==============================================================================
// Meter
namespace
{
enum class Bar { lit, faint, empty };

/** The centre of bar k (1..10) in the bars' own units: bounds 4..54 x 7..23. */
juce::Point<float> barCentre (int k)
{
    // Bars are looked up by k itself, so bar 1 is element 1 of the shared paths.
    return SharedConstants::meterSegmentPaths.getReference (k).getBounds().getCentre();
}

Bar barAt (const juce::Image& image, juce::Point<float> point, int k)
{
    const auto pixel = image.getPixelAt (juce::roundToInt (point.x), juce::roundToInt (point.y));

    // A pixel that is neither transparent nor exactly bar k's colour is taken as the faint
    // outline, and its alpha is checked on the spot.
    if (pixel.getAlpha() == 0)
        return Bar::empty;

    if (pixel == SharedConstants::meterColours[k])
        return Bar::lit;

    EXPECT_NEAR (pixel.getAlpha(), 20, 1) << "bar " << k << ": the unlit outline is 8 % grey";
    return Bar::faint;
}

juce::Image drawMeter (float level, int width = 58, int height = 30)
{
    Morvex::Meter meter;
    meter.setSize (width, height);
    meter.setLevel (level);
    return UiTest::snapshot (meter);
}
} // namespace

TEST (Meter, LevelLightsBarsTruncatedInSinglePrecision)
{
    // At 58 x 30 the bars' picture (4..54 x 7..23) maps one to one onto the meter.
    struct Case { float level; int litBars; };
    // The lit count is level × 10 truncated in float: 0.7f is a hair under 0.7, but its product
    // with 10 rounds to exactly 7 in float and lights 7 bars, and 0.65 gives 6.5 and 6 bars. -0.05
    // and NaN light no bar but keep the outlines, while levels above 1 light all ten.
    const Case cases[] = { { 0.0f, 0 },  { 0.09f, 0 }, { 0.1f, 1 },  { 0.65f, 6 }, { 0.7f, 7 }, { 0.9f, 9 },
                           { 0.99f, 9 }, { 1.0f, 10 }, { 1.5f, 10 }, { -0.05f, 0 }, { 1.0e30f, 10 },
                           { std::numeric_limits<float>::quiet_NaN(), 0 } };

    for (const auto& c : cases)
    {
        const auto image = drawMeter (c.level);
        for (int k = 1; k <= 10; ++k)
            EXPECT_EQ (barAt (image, barCentre (k), k), k <= c.litBars ? Bar::lit : Bar::faint)
                << "level " << c.level << ", bar " << k;
    }
}

TEST (Meter, BarColoursRunGreenYellowRed)
{
    const auto image = drawMeter (1.0f);
    for (int k = 1; k <= 10; ++k)
    {
        // Bars 1 to 6, 7 to 9 and 10 take the three colours, compared as exact ARGB values at each
        // bar's centre.
        const auto expected = k <= 6 ? 0xff6fbe44u : (k <= 9 ? 0xfffed402u : 0xffc72026u);
        const auto centre = barCentre (k);
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (centre.x), juce::roundToInt (centre.y)).getARGB(), expected) << "bar " << k;
    }
}

TEST (Meter, LevelOfMinusOneTenthOrLessDrawsNothingAtAll)
{
    // Unlike -0.05 above, which still draws the faint outlines, these levels leave the whole image
    // transparent.
    for (float level : { -0.1f, -1.0f, -1.0e30f })
        EXPECT_TRUE (UiTest::isFullyTransparent (drawMeter (level))) << "level " << level;
}

TEST (Meter, PictureIsFittedCentredKeepingItsProportions)
{
    // 108 x 46 leaves 100 x 32 inside the margins: exactly twice the picture.
    auto image = drawMeter (0.3f, 108, 46);
    for (int k = 1; k <= 10; ++k)
    {
        const auto centre = barCentre (k);
        // The margins are 4 px left and right and 7 px top and bottom, so a centre c maps to 4 +
        // (c.x − 4) × 2 and 7 + (c.y − 7) × 2; at 0.3 the first 3 bars are lit.
        const juce::Point<float> scaled { 4.0f + (centre.x - 4.0f) * 2.0f, 7.0f + (centre.y - 7.0f) * 2.0f };
        EXPECT_EQ (barAt (image, scaled, k), k <= 3 ? Bar::lit : Bar::faint) << "twice the size, bar " << k;
    }

    // 200 x 30: the height decides (scale 1), and the picture sits in the middle of the width.
    image = drawMeter (1.0f, 200, 30);
    // The inner width is 200 − 8 = 192 and the picture is 50 wide at scale 1, so it moves right by
    // (192 − 50) / 2 = 71 and spans x 75 to 125; columns 0 to 73 and 126 to 199 must stay empty.
    const auto shift = (192.0f - 50.0f) / 2.0f;
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ (barAt (image, barCentre (k) + juce::Point<float> (shift, 0.0f), k), Bar::lit) << "wide, bar " << k;
    EXPECT_FALSE (UiTest::isFullyTransparent (image));
    EXPECT_TRUE (UiTest::isFullyTransparent (image.getClippedImage ({ 0, 0, 74, 30 })));
    EXPECT_TRUE (UiTest::isFullyTransparent (image.getClippedImage ({ 126, 0, 74, 30 })));
}

TEST (Meter, TakesItsLevelByValue)
{
    Morvex::Meter meter;
    meter.setSize (58, 30);
    meter.setLevel (0); // the editor passes a literal 0 while bypassed
    const auto image = UiTest::snapshot (meter);
    EXPECT_EQ (barAt (image, barCentre (1), 1), Bar::faint);
}

//==============================================================================
// Knob
namespace
{
constexpr int knobSize = 60;
constexpr float centre = 30.0f, radius = 24.0f;

/** The point at the given distance from the centre along an angle measured clockwise from twelve o'clock. */
juce::Point<int> alongAngle (float angle, float distance)
{
    return { juce::roundToInt (centre + distance * std::sin (angle)), juce::roundToInt (centre - distance * std::cos (angle)) };
}

/** Dash i of the ring, at the middle of its arc. */
juce::Point<int> dash (int i)
{
    // Dash i is centred at −135 + 30i degrees, so the ten dashes run from −135 to 135, leaving the
    // bottom open, sampled 4 px outside the 24 px radius.
    return alongAngle (juce::degreesToRadians (-135.0f + 30.0f * (float) i), radius + 4.0f);
}

juce::Image drawKnob (Morvex::Knob& knob)
{
    auto image = juce::Image (juce::Image::ARGB, knobSize, knobSize, true);
    juce::Graphics g (image);
    const auto rotary = knob.getRotaryParameters();
    // Calling drawRotarySlider directly, with the value turned into a 0..1 proportion, draws the
    // knob without a window or snapshot.
    knob.knobLookAndFeel.drawRotarySlider (g, 0, 0, knobSize, knobSize, (float) knob.valueToProportionOfLength (knob.getValue()),
                                           rotary.startAngleRadians, rotary.endAngleRadians, knob);
    return image;
}

int ringAlpha (const juce::Image& image)
{
    int sum = 0;
    // The summed alpha over the ten dash centres serves as a brightness measure for the whole
    // ring.
    for (int i = 0; i < 10; ++i)
        sum += image.getPixelAt (dash (i).x, dash (i).y).getAlpha();
    return sum;
}
} // namespace

TEST (Knob, IsARotaryDragKnobOnItsOwnLookAndFeel)
{
    Morvex::Knob knob;
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_EQ (knob.getRange(), juce::Range<double> (0.0, 1.0));
    // This is 0.001 stored as a float and widened to double, so the step is set in single
    // precision.
    EXPECT_EQ (knob.getInterval(), 0.0010000000474974513);
    EXPECT_EQ (&knob.getLookAndFeel(), &knob.knobLookAndFeel);
    EXPECT_EQ (knob.knobLookAndFeel.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xff171717u)
        << "inherits the library colours";
}

TEST (Knob, RingBrightensWithTheValueAndInvertedReversesIt)
{
    struct Case { bool inverted; double value; float brightness; };
    // Brightness rises linearly from one third at value 0 to full at 1, as 1/3 + 2/3 × value, so
    // 0.5 gives 0.6665; inverting reverses the direction.
    const Case cases[] = { { false, 0.0, 0.333f }, { false, 0.5, 0.6665f }, { false, 1.0, 1.0f },
                           { true, 0.0, 1.0f },    { true, 1.0, 0.333f } };

    Morvex::Knob reference;
    reference.setValue (1.0);
    const auto fullRing = ringAlpha (drawKnob (reference));
    ASSERT_GT (fullRing, 10 * 200) << "each dash is stroked solidly at full brightness";

    for (const auto& c : cases)
    {
        Morvex::Knob knob;
        knob.setInverted (c.inverted);
        knob.setValue (c.value);
        const auto image = drawKnob (knob);
        EXPECT_NEAR ((float) ringAlpha (image) / (float) fullRing, c.brightness, 0.02f)
            << (c.inverted ? "inverted, " : "") << "value " << c.value;
        EXPECT_EQ (image.getPixelAt (dash (0).x, dash (0).y).getRed(), 0xa5) << "the ring is the library grey";
    }
}

TEST (Knob, RingIsTenDashesWithGaps)
{
    Morvex::Knob knob;
    knob.setValue (1.0);
    const auto image = drawKnob (knob);

    for (int i = 0; i < 10; ++i)
    {
        EXPECT_GT (image.getPixelAt (dash (i).x, dash (i).y).getAlpha(), 200) << "dash " << i;

        // The gap is sampled 15 degrees, half a dash step, past each dash; only gaps between two
        // dashes are checked, so the one after dash 9 is skipped.
        const auto gap = alongAngle (juce::degreesToRadians (-135.0f + 30.0f * (float) i + 15.0f), radius + 4.0f);
        if (i < 9)
        {
            EXPECT_LT (image.getPixelAt (gap.x, gap.y).getAlpha(), 128) << "gap after dash " << i;
        }
    }

    const auto bottom = alongAngle (juce::MathConstants<float>::pi, radius + 4.0f);
    EXPECT_EQ (image.getPixelAt (bottom.x, bottom.y).getAlpha(), 0) << "no dash at six o'clock";
}

TEST (Knob, PointerRunsFromTheCentreAtTheValuesAngle)
{
    Morvex::Knob knob;
    const auto rotary = knob.getRotaryParameters();

    for (const double value : { 0.0, 0.5, 1.0 })
    {
        knob.setValue (value);
        // The value's angle is a linear blend between the knob's rotary start and end angles.
        const auto angle = rotary.startAngleRadians + (float) value * (rotary.endAngleRadians - rotary.startAngleRadians);
        const auto image = drawKnob (knob);

        for (const float distance : { 4.0f, 12.0f, 20.0f })
        {
            const auto p = alongAngle (angle, distance);
            // 2.5 px wide: the pixel nearest the pointer's axis may be partly covered.
            const auto pixel = image.getPixelAt (p.x, p.y);
            EXPECT_EQ (pixel.getAlpha(), 0xff);
            EXPECT_LT (pixel.getRed(), 0x30) << "value " << value << ", " << distance << " px out";
        }

        // Half a turn from the pointer, 12 px out, must be plain body in the library grey at each
        // tested value.
        const auto opposite = alongAngle (angle + juce::MathConstants<float>::pi, 12.0f);
        EXPECT_EQ (image.getPixelAt (opposite.x, opposite.y).getARGB(), 0xffa5a4a4u) << "grey body, value " << value;
    }
}

TEST (Knob, BodyIsWhiteWhileDragging)
{
    Morvex::Knob knob;
    // Setting the look-and-feel's drag flag by hand turns the body white, with no mouse input.
    knob.knobLookAndFeel.isDragging = true;
    const auto p = alongAngle (0.0f, 12.0f);
    EXPECT_EQ (drawKnob (knob).getPixelAt (p.x, p.y).getARGB(), 0xffffffffu);
}

class KnobInWindow : public UiTest::DesktopWindowTest
{
protected:
    juce::uint32 bodyColour (Morvex::Knob& knob)
    {
        const auto image = UiTest::snapshot (knob);
        // Samples the body 12 px straight below the centre.
        return image.getPixelAt (knobSize / 2, knobSize / 2 + 12).getARGB();
    }
};

TEST_F (KnobInWindow, HoverWhitensTheBodyAndADragKeepsItWhiteUntilReleased)
{
    Morvex::Knob knob;
    show (knob, { 100, 100, knobSize, knobSize });
    const auto grey = 0xffa5a4a4u, white = 0xffffffffu;

    EXPECT_EQ (bodyColour (knob), grey);
    input->moveToCentre (knob);
    EXPECT_EQ (bodyColour (knob), white) << "hovering";
    input->leaveWindow();
    EXPECT_EQ (bodyColour (knob), grey);

    input->moveToCentre (knob);
    input->press();
    // The drag ends 80 px above the knob's top, off its bounds, so the body stays white there only
    // because a drag is in progress.
    input->dragTo (knob, { 30.0f, -80.0f });
    EXPECT_GT (knob.getValue(), 0.0);
    EXPECT_EQ (bodyColour (knob), white) << "dragged off the knob";
    input->dragTo (knob, { 300.0f, -80.0f });
    EXPECT_EQ (bodyColour (knob), white);
    // Releasing clears the drag flag, and with the mouse away from the knob the body goes back to
    // grey.
    input->release();
    EXPECT_FALSE (knob.knobLookAndFeel.isDragging);
    EXPECT_EQ (bodyColour (knob), grey) << "released away from the knob";
}

TEST_F (KnobInWindow, TextBoxTakesSixSignedNumberCharactersAndIgnoresTheWheel)
{
    // A slider with a text box, drawn by the knob's look-and-feel.
    Morvex::Knob::LookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRange (0.0, 100.0, 1.0);
    slider.setValue (50.0);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::orange);
    show (slider, { 20, 20, 200, 60 });

    juce::Label* textBox = nullptr;
    // The text box is found by the look-and-feel's own label type; none found means that
    // look-and-feel did not make it.
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<Morvex::Knob::LookAndFeel::SliderLabelComp*> (child))
            textBox = label;
    ASSERT_NE (textBox, nullptr);

    EXPECT_EQ (textBox->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (textBox->findColour (juce::Label::textColourId), juce::Colours::orange);

    // The wheel over the text box leaves the value alone; over the track it moves it.
    input->wheel (*textBox, textBox->getLocalBounds().getCentre().toFloat(), 0.5f);
    EXPECT_EQ (slider.getValue(), 50.0);
    input->wheel (slider, { 100.0f, 10.0f }, 0.5f);
    EXPECT_NE (slider.getValue(), 50.0);

    textBox->showEditor();
    auto* editor = textBox->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (editor->getKeyboardType(), juce::TextInputTarget::decimalKeyboard);

    editor->setText ({}, false);
    // Input is cut to six characters, so the seventh digit is dropped.
    editor->insertTextAtCaret ("1234567");
    EXPECT_EQ (editor->getText(), "123456");

    editor->setText ({}, false);
    // Only "-1.5" is kept: the letters and the later plus sign are dropped.
    editor->insertTextAtCaret ("-1.5a+e");
    EXPECT_EQ (editor->getText(), "-1.5");

    textBox->hideEditor (true);
    slider.setLookAndFeel (nullptr);
}
