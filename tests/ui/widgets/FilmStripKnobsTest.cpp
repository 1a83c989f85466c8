/*
 * Checks the film-strip knobs: which frame of a coded strip a value draws and that the frame is
 * stretched over the component. It checks that nothing is drawn without a usable strip, and each
 * subclass's style and step. It also covers the text shown for a value, the value read back from
 * typed text, and how dragging and double-clicking move value and picture. Frames are told apart
 * by a code the helpers paint into each one, read back from a snapshot; the last two cases run in
 * a desktop window driven by simulated mouse input.
 */
#include "FilmStripKnobs.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr int frameSize = 20;

// Reads the frame code at the snapshot's centre, so the knob needs a coded strip and a non-zero
// size first.
int frameShown (MorvexKnob& knob)
{
    const auto image = UiTest::snapshot (knob);
    return UiTest::frameCodeAt (image, image.getWidth() / 2, image.getHeight() / 2);
}
} // namespace

TEST (FilmStripKnob, ValuePicksTheCeilingFrame)
{
    MorvexKnob10 knob ("gainKnob_");
    knob.setSize (frameSize, frameSize);
    // 101 frames give one per hundredth of the 0..1 range, so the frame is the value times 100
    // rounded up: 0.069 gives 6.9 and frame 7.
    knob.setStrip (UiTest::makeFrameCodedStrip (101, frameSize, frameSize), 101, false);

    // 0.07, 0.14 and 0.57 times 100 land a hair above an integer and show the next frame.
    struct Case { double value; int frame; };
    // Values snap to this knob's 0.001 step before drawing. So 0.0004 becomes 0 and shows frame 0,
    // while 0.0006 becomes 0.001, whose 0.1 rounds up to frame 1. 1.5 and -1.0 are held to the
    // range ends, and NaN shows frame 0.
    const Case cases[] = { { 0.0, 0 },   { 0.001, 1 },   { 0.0004, 0 }, { 0.0006, 1 }, { 0.069, 7 }, { 0.07, 8 },
                           { 0.14, 15 }, { 0.5, 50 },    { 0.57, 58 },  { 0.999, 100 }, { 1.0, 100 }, { 1.5, 100 },
                           { -1.0, 0 }, { std::numeric_limits<double>::quiet_NaN(), 0 } };

    for (const auto& c : cases)
    {
        knob.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (frameShown (knob), c.frame) << "value " << c.value;
    }
}

TEST (FilmStripKnob, FrameIsStretchedOverTheWholeComponent)
{
    MorvexKnob knob ("k");
    knob.setSize (64, 12);
    // With five frames, 0.5 times 4 is exactly 2, so frame 2 must show 1 px inside each corner of
    // the 64 x 12 bounds and at the centre, although the frames are 20 px squares.
    knob.setStrip (UiTest::makeFrameCodedStrip (5, frameSize, frameSize), 5, false);
    knob.setValue (0.5, juce::dontSendNotification);

    const auto image = UiTest::snapshot (knob);
    for (const auto& corner : { juce::Point<int> (1, 1), { 62, 1 }, { 1, 10 }, { 62, 10 }, { 32, 6 } })
        EXPECT_EQ (UiTest::frameCodeAt (image, corner.x, corner.y), 2) << corner.toString();
}

TEST (FilmStripKnob, DrawsNothingWithoutAUsableStrip)
{
    const auto strip = UiTest::makeFrameCodedStrip (101, frameSize, frameSize);

    // Each setter leaves the knob without a drawable strip; the value was already set to 0.5, so a
    // frame would be picked if one could be drawn.
    struct Case { const char* name; std::function<void (MorvexKnob&)> set; };
    const Case cases[] = {
        { "no strip yet", [] (MorvexKnob&) {} },
        { "null picture after a valid one", [&] (MorvexKnob& k) { k.setStrip (strip, 101, false); k.setStrip ({}, 101, false); } },
        { "valid picture with no frames", [&] (MorvexKnob& k) { k.setStrip (strip, 0, false); } },
        { "valid picture with a negative frame count", [&] (MorvexKnob& k) { k.setStrip (strip, -3, false); } },
    };

    for (const auto& c : cases)
    {
        MorvexKnob10 knob ("k");
        knob.setSize (frameSize, frameSize);
        knob.setValue (0.5, juce::dontSendNotification);
        c.set (knob);
        EXPECT_TRUE (UiTest::isFullyTransparent (UiTest::snapshot (knob))) << c.name;
    }
}

TEST (FilmStripKnob, IsARotaryDragKnobWithoutATextBox)
{
    MorvexKnob knob ("presenceKnob_");
    EXPECT_EQ (knob.getName(), "presenceKnob_");
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    // The base knob spans 0..1 with no step. Each subclass keeps that range and style but sets its
    // own step, compared exactly; the semitone knob's step is a double close to 1/49, matching the
    // 49 steps used further down.
    EXPECT_EQ (knob.getRange(), juce::Range<double> (0.0, 1.0));
    EXPECT_EQ (knob.getInterval(), 0.0);

    struct Case { const char* name; std::unique_ptr<MorvexKnob> knob; double interval; };
    Case cases[] = {
        { "0..10", std::make_unique<MorvexKnob10> ("k"), 0.001 },
        { "high-pass", std::make_unique<MorvexOutputFilterHpKnob> ("k"), 0.001 },
        { "low-pass", std::make_unique<MorvexOutputFilterLpKnob> ("k"), 0.001 },
        { "plus-minus 10", std::make_unique<MorvexKnobPlusMin10> ("k"), 0.001 },
        { "treble booster", std::make_unique<MorvexTrebleBoosterFreqKnob> ("k"), 0.00001 },
        { "semitones", std::make_unique<MorvexPitchSemiToneKnob> ("k"), 0.020408159121870995 },
        { "linear to dB", std::make_unique<MorvexKnobLin2dB> ("k"), 0.001 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.knob->getInterval(), c.interval) << c.name;
        EXPECT_EQ (c.knob->getRange(), juce::Range<double> (0.0, 1.0)) << c.name;
        EXPECT_EQ (c.knob->getSliderStyle(), juce::Slider::RotaryVerticalDrag) << c.name;
    }
}

//==============================================================================
TEST (FilmStripKnob, ValueTexts)
{
    MorvexKnob10 knob10 ("k");
    MorvexOutputFilterHpKnob highPass ("k");
    MorvexOutputFilterLpKnob lowPass ("k");
    MorvexKnobPlusMin10 plusMinus ("k");
    MorvexTrebleBoosterFreqKnob treble ("k");
    MorvexPitchSemiToneKnob semitones ("k");
    MorvexKnobLin2dB level ("k");

    struct Case { const char* name; juce::Slider& knob; double value; const char* text; };
    // The shown points fit simple rules: 0..10 shows ten times the value without trailing zeros,
    // and plus-minus 10 shows 20 × value − 10. Linear to dB shows 20·log10(2 × value), so 0.25
    // gives −6.02 and 0 gives -Inf. Treble fits 200 + 600 × value with the fraction dropped, so
    // 0.99999 gives 799.994 and reads 799.
    const Case cases[] = {
        { "0..10", knob10, 0.5, "5" },
        { "0..10", knob10, 0.123, "1.23" },
        { "0..10", knob10, 0.0, "0" },
        { "0..10", knob10, 1.0, "10" },
        { "high-pass", highPass, 0.0, "5.00 Hz" },
        { "high-pass", highPass, 0.5, "104.50 Hz" },
        { "high-pass", highPass, 1.0, "1000.00 Hz" },
        { "low-pass", lowPass, 0.0, "1000.00 Hz" },
        { "low-pass", lowPass, 0.5, "2900.00 Hz" },
        { "low-pass", lowPass, 1.0, "20000.00 Hz" },
        { "plus-minus 10", plusMinus, 0.5, "0.00" },
        { "plus-minus 10", plusMinus, 0.0, "-10.00" },
        { "plus-minus 10", plusMinus, 1.0, "10.00" },
        { "treble booster", treble, 0.0, "200 hz" },
        { "treble booster", treble, 0.5, "500 hz" },
        { "treble booster", treble, 0.99999, "799 hz" },
        { "treble booster", treble, 1.0, "800 hz" },
        { "linear to dB", level, 0.0, "-Inf dB" },
        { "linear to dB", level, 0.5, "0.00 dB" },
        { "linear to dB", level, 1.0, "6.02 dB" },
        { "linear to dB", level, 0.25, "-6.02 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.knob.getTextFromValue (c.value), c.text) << c.name << " at " << c.value;
}

TEST (FilmStripKnob, SemitoneStepsJumpFromMinus36ToMinus24)
{
    MorvexPitchSemiToneKnob knob ("k");

    struct Case { int step; const char* text; };
    // Step s reads s − 25 from step 1 to step 49, with a plus sign above zero. Step 0 reads -36
    // instead of -24, and steps past either end read as empty text.
    const Case cases[] = { { 0, "-36" }, { 1, "-24" }, { 2, "-23" }, { 24, "-1" }, { 25, "0" },
                           { 26, "+1" }, { 48, "+23" }, { 49, "+24" }, { 51, "" }, { -1, "" } };

    for (const auto& c : cases)
        EXPECT_EQ (knob.getTextFromValue (c.step / 49.0), c.text) << "step " << c.step;

    // Every step of the knob's own grid reads as the step it is on.
    for (int step = 0; step <= 49; ++step)
    {
        knob.setValue (step / 49.0, juce::dontSendNotification);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), knob.getTextFromValue (step / 49.0)) << "step " << step;
    }
}

TEST (FilmStripKnob, TypedTextIsReadLikeTheFrameworkReadsIt)
{
    MorvexKnob10 knob10 ("k");
    MorvexOutputFilterHpKnob highPass ("k");
    MorvexOutputFilterLpKnob lowPass ("k");
    MorvexKnobPlusMin10 plusMinus ("k");
    MorvexKnobLin2dB level ("k");

    struct Case { const char* name; juce::Slider& knob; const char* text; double value; };
    // Leading blanks and plus signs are skipped and only the leading number is read, so "7.5abc"
    // reads 7.5 and text with no number reads 0. Typed numbers then map back to the knob's 0..1
    // value, as 7.5 does to 0.75.
    const Case cases[] = {
        { "0..10", knob10, "7.5", 0.75 },
        { "0..10, plus signs and blanks first", knob10, " ++ 7.5", 0.75 },
        { "0..10, letters after", knob10, "7.5abc", 0.75 },
        { "0..10, no number", knob10, "abc", 0.0 },
        { "0..10, empty", knob10, "", 0.0 },
        { "plus-minus 10", plusMinus, "-10", 0.0 },
        { "plus-minus 10", plusMinus, "10", 1.0 },
        { "plus-minus 10", plusMinus, "0", 0.5 },
        { "linear to dB", level, "0", 0.5 },
        { "linear to dB", level, "6.0206", 1.0 },
        { "high-pass", highPass, "104.5", 0.5 },
        { "high-pass", highPass, "5", 0.0 },
        { "high-pass", highPass, "1000 Hz", 1.0 },
        { "low-pass", lowPass, "2900", 0.5 },
        { "low-pass", lowPass, "20000", 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.knob.getValueFromText (c.text), c.value, 1.0e-5) << c.name << ": \"" << c.text << "\"";
}

TEST (FilmStripKnob, FilterFrequenciesBelowTheirRangeReadAsTheMinimumNotNaN)
{
    MorvexOutputFilterHpKnob highPass ("k");
    MorvexOutputFilterLpKnob lowPass ("k");

    struct Case { const char* name; MorvexKnob& knob; const char* text; };
    // Each text lies below the knob's lowest frequency, 5 Hz for high-pass and 1000 Hz for
    // low-pass, and two sit at or past the edge of the inverse mapping's logarithm; all must read
    // as exactly 0.
    const Case cases[] = {
        { "high-pass, far below", highPass, "-100" },
        { "high-pass, just below the log's domain", highPass, "-7.4375" },
        { "low-pass, a plausible typo", lowPass, "500" },
        { "low-pass, the log's edge", lowPass, "762.5" },
        { "low-pass, negative", lowPass, "-20000" },
    };

    for (const auto& c : cases)
    {
        const auto value = c.knob.getValueFromText (c.text);
        EXPECT_EQ (value, 0.0) << c.name;

        // Starting from 0.5 means the last check passes only if the value read from the text
        // actually drives the knob to its minimum.
        c.knob.setValue (0.5, juce::dontSendNotification);
        c.knob.setValue (value, juce::dontSendNotification);
        EXPECT_EQ (c.knob.getValue(), 0.0) << c.name << ": the knob goes to its minimum";
    }
}

//==============================================================================
class FilmStripKnobInWindow : public UiTest::DesktopWindowTest
{
};

TEST_F (FilmStripKnobInWindow, DraggingUpTurnsTheKnobAndItsPicture)
{
    MorvexKnob10 knob ("gainKnob_");
    knob.setStrip (UiTest::makeFrameCodedStrip (101, frameSize, frameSize), 101, false);
    show (knob, { 100, 100, 71, 72 });
    ASSERT_EQ (frameShown (knob), 0);

    input->moveToCentre (knob);
    input->press();
    // Ending straight above the pressed centre and 40 px above the knob's top makes a purely
    // upward drag, which a vertical-drag rotary turns into a higher value.
    input->dragTo (knob, { 35.0f, -40.0f });
    input->release();

    EXPECT_GT (knob.getValue(), 0.0);
    const auto raisedFrame = frameShown (knob);
    EXPECT_GT (raisedFrame, 0);

    const auto raised = knob.getValue();
    input->moveToCentre (knob);
    input->press();
    // y 60 is below the pressed centre, so this drag goes downward and must lower both the value
    // and the frame from where the first drag left them.
    input->dragTo (knob, { 35.0f, 60.0f });
    input->release();
    EXPECT_LT (knob.getValue(), raised);
    EXPECT_LT (frameShown (knob), raisedFrame);
}

TEST_F (FilmStripKnobInWindow, DoubleClickReturnsToTheValueItsOwnerSets)
{
    MorvexKnob10 knob ("levelKnob_");
    knob.setStrip (UiTest::makeFrameCodedStrip (101, frameSize, frameSize), 101, false);
    // 0.487 lies on the 0.001 grid and draws frame ceil(48.7) = 49.
    knob.setDoubleClickReturnValue (true, 0.487);
    knob.setValue (0.9, juce::dontSendNotification);
    show (knob, { 100, 100, 71, 72 });

    input->click (knob);
    EXPECT_EQ (knob.getValue(), 0.9) << "one click changes nothing";

    input->doubleClick (knob);
    EXPECT_EQ (knob.getValue(), 0.487);
    EXPECT_EQ (frameShown (knob), 49);
}
