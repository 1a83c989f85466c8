/*
 * Tests a composite of a slider and labels in three modes, which the cases use as level (0),
 * balance (1) and mix (2). Each test builds a composite directly, drives either the inner slider
 * or a label, and reads back label texts, text colours, bounds or the slider value. The helpers
 * below set a value without notifying anyone and then call updateValueLabels, or push label text
 * with synchronous notification the way a finished edit does. Later tests paint the slider into an
 * image and sample pixels. The last fixture places the composite in a desktop window so that a
 * real double-click can reach it.
 */
#include "CompositeSlider.h"
#include "SharedConstants.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Composite = Morvex::Slider;

// Reads the text colour the composite has set on a label; balance and mix use it to show the side
// or the share.
juce::Colour textColourOf (Composite& composite, int index)
{
    return composite.getLabel (index)->findColour (juce::Label::textColourId);
}

/** Sets the value as the owner would, then refreshes the labels. */
void show (Composite& composite, double value)
{
    // dontSendNotification keeps slider listeners silent, so the labels change only through the
    // explicit refresh that follows.
    composite.getSlider()->setValue (value, juce::dontSendNotification);
    composite.updateValueLabels();
}

/** Types text into a label as a finished edit does. */
void type (Composite& composite, int index, const juce::String& text)
{
    // sendNotificationSync runs the label's change callback before returning, so the slider value
    // can be checked immediately afterwards.
    composite.getLabel (index)->setText (text, juce::sendNotificationSync);
}

TEST (CompositeSlider, BalanceShowsMagnitudeAndSide)
{
    struct Case
    {
        double value;
        const char* percent;
        const char* side;
        juce::Colour colour;
    };

    // Percent is the distance from the centre scaled to 0..100. For example, 0.25 gives |0.25 -
    // 0.5| * 200 = 50% on L, and 0.6 gives 20% on R. 0.499 gives 0.2%, which shows as "0%" but is
    // still L; only exactly 0.5 gives CENTER with an empty percent.
    const Case cases[] = {
        {0.5, "", "CENTER", SharedConstants::greyColour}, {0.25, "50%", "L", SharedConstants::blueColour},
        {0.75, "50%", "R", SharedConstants::redColour},   {0.0, "100%", "L", SharedConstants::blueColour},
        {1.0, "100%", "R", SharedConstants::redColour},   {0.499, "0%", "L", SharedConstants::blueColour},
        {0.6, "20%", "R", SharedConstants::redColour},
    };

    Composite balance (1);
    for (const auto& c : cases)
    {
        show (balance, c.value);
        EXPECT_EQ (balance.getLabel (1)->getText(), c.percent) << c.value;
        EXPECT_EQ (balance.getLabel (2)->getText(), c.side) << c.value;
        EXPECT_EQ (textColourOf (balance, 2), c.colour) << c.value;
    }
}

TEST (CompositeSlider, TypedNumbersSetTheValue)
{
    struct Case
    {
        int mode;
        int label;
        const char* typed;
        double value;
    };

    // Level cases are amplitudes in 0..1 from 10^(dB/20): -6 gives about 0.5012 and -99.9 gives
    // about 1.0116e-5, while +6 is held at the top of the range. Balance maps +50 to 0.5 + 0.5 *
    // 0.5 = 0.75, and 150 is held at 1.0.
    const Case cases[] = {
        // Balance: the typed number is a signed balance, so a magnitude read off the left side
        // and typed back lands on the right side.
        {1, 1, "50", 0.75},
        {1, 1, "-100", 0.0},
        {1, 1, "-50", 0.25},
        {1, 1, "0", 0.5},
        {1, 1, "no number", 0.5},
        {1, 1, "150", 1.0},
        // Level in decibels; -100 and below is silence.
        {0, 1, "-6", 0.50118723362727224},
        {0, 1, "-100", 0.0},
        {0, 1, "-99.9", 1.0115794542598961e-05},
        {0, 1, "+6", 1.0},
        {0, 1, "0", 1.0},
        // Mix: the left box is the left share, the right box the right share.
        {2, 3, "70", 0.3},
        {2, 4, "30", 0.3},
        {2, 3, "100", 0.0},
        {2, 4, "100", 1.0},
    };

    for (const auto& c : cases)
    {
        Composite composite (c.mode);
        // A start value of 0.123 matches no expected result, so every case proves the typed text
        // moved the slider; "no number" lands on 0.5, the same as typing 0.
        composite.getSlider()->setValue (0.123, juce::dontSendNotification);
        type (composite, c.label, c.typed);
        // The 1e-12 tolerance lets the decibel conversion differ in its last bits from the written
        // literals.
        EXPECT_NEAR (composite.getSlider()->getValue(), c.value, 1e-12)
            << "mode " << c.mode << " label " << c.label << " typed " << c.typed;
    }
}

TEST (CompositeSlider, TypedValueNotifiesSliderListeners)
{
    Composite level (0);
    int changes = 0;
    level.getSlider()->onValueChange = [&] { ++changes; };

    type (level, 1, "-6");
    ASSERT_TRUE (UiTest::handlePendingMessages()) << "the typed value's messages were never handled";
    // Exactly one change must be counted once pending messages have run, so a typed value reaches
    // slider listeners once.
    EXPECT_EQ (changes, 1);
}

TEST (CompositeSlider, LevelShowsDecibels)
{
    struct Case
    {
        double value;
        const char* text;
    };

    // 20 * log10(0.5) = -6.02 and 20 * log10(0.1) = -20. 0.00001 is -100 dB and shows "-INF" like
    // 0, so -100 dB already counts as silence.
    const Case cases[] = {{1.0, "+0.00 dB"}, {0.0, "-INF dB"}, {0.5, "-6.02 dB"}, {0.00001, "-INF dB"}, {0.1, "-20.00 dB"}};

    Composite level (0);
    for (const auto& c : cases)
    {
        show (level, c.value);
        EXPECT_EQ (level.getLabel (1)->getText(), c.text) << c.value;
    }
}

TEST (CompositeSlider, MixShowsComplementarySharesInFollowingColours)
{
    // Label 3 shows 1 - value and label 4 shows the value itself, so 0.3 gives 70% and 30%.
    Composite mix (2);

    show (mix, 0.3);
    EXPECT_EQ (mix.getLabel (3)->getText(), "70%");
    EXPECT_EQ (mix.getLabel (4)->getText(), "30%");

    // The growing share turns orange, the vanishing one stays the plain grey.
    show (mix, 0.0);
    EXPECT_EQ (mix.getLabel (3)->getText(), "100%");
    EXPECT_EQ (mix.getLabel (4)->getText(), "0%");
    EXPECT_EQ (textColourOf (mix, 3), SharedConstants::orangeColour);
    EXPECT_EQ (textColourOf (mix, 4), SharedConstants::greyColour);

    show (mix, 1.0);
    EXPECT_EQ (textColourOf (mix, 3), SharedConstants::greyColour);
    EXPECT_EQ (textColourOf (mix, 4), SharedConstants::orangeColour);

    // Halfway both shares have the same colour, darker than the grey and short of orange.
    show (mix, 0.5);
    EXPECT_EQ (textColourOf (mix, 3), textColourOf (mix, 4));
    EXPECT_LT (textColourOf (mix, 3).getBrightness(), SharedConstants::greyColour.getBrightness());
    EXPECT_NE (textColourOf (mix, 3), SharedConstants::orangeColour);
}

TEST (CompositeSlider, BalanceColoursFollowTheirFormula)
{
    // k is chosen so that a share of 0.5 gives 0.5^k = 0.1, meaning the halfway colour moves only
    // a tenth of the way to orange; e sets how quickly the grey darkens as the share grows.
    const auto k = std::log (0.1f) / std::log (0.5f);
    const auto e = 1.0f / Morvex::goldenRatio;

    for (auto v : {0.0f, 0.1f, 0.3f, 0.5f, 0.8f, 1.0f})
    {
        Composite::BalanceColours colours;
        colours.compute (v);

        const auto expected = [&] (float share)
        {
            return SharedConstants::greyColour.darker (std::pow (share, e))
                .interpolatedWith (SharedConstants::orangeColour, std::pow (share, k));
        };
        // colours[0] follows the share v and colours[1] follows 1 - v, so mirroring v around 0.5
        // swaps the two.
        EXPECT_EQ (colours[0], expected (v)) << v;
        EXPECT_EQ (colours[1], expected (1.0f - v)) << v;
    }
}

TEST (CompositeSlider, HidingTheSliderHidesEveryLabel)
{
    // Label indices are walked until getLabel returns null, so each mode is checked over however
    // many labels it has.
    for (int mode = 0; mode < 3; ++mode)
    {
        Composite composite (mode);
        auto* slider = composite.getSlider();

        slider->setVisible (false);
        for (int i = 0; composite.getLabel (i) != nullptr; ++i)
            EXPECT_FALSE (composite.getLabel (i)->isVisible()) << mode << " " << i;

        slider->setVisible (true);
        for (int i = 0; composite.getLabel (i) != nullptr; ++i)
            EXPECT_TRUE (composite.getLabel (i)->isVisible()) << mode << " " << i;
    }
}

TEST (CompositeSlider, LayoutByMode)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        int mode;
        int width, height;
        std::vector<R> labels;
    };

    // Rectangles are x, y, width, height. In mode 2 at width 201 the extra pixel goes to the
    // middle label and shifts the right-hand side label and the right value box by one.
    const Case cases[] = {
        {0, 200, 60, {R (0, 15, 100, 45), R (100, 15, 100, 45)}},
        {1, 200, 60, {R (0, 15, 100, 45), R (153, 45, 38, 15), R (100, 15, 100, 45)}},
        {2, 200, 60, {R (0, 15, 50, 45), R (150, 15, 50, 45), R (50, 15, 100, 45), R (15, 45, 38, 15), R (147, 45, 38, 15)}},
        {2, 201, 60, {R (0, 15, 50, 45), R (151, 15, 50, 45), R (50, 15, 101, 45), R (15, 45, 38, 15), R (148, 45, 38, 15)}},
        // Lower than the slider strip: the slider takes it all, the labels get no height.
        {0, 200, 10, {R (0, 10, 100, 0), R (100, 10, 100, 0)}},
        // Narrower than the value boxes: what is left, never negative.
        {1, 40, 60, {R (0, 15, 20, 45), R (0, 45, 31, 15), R (20, 15, 20, 45)}},
    };

    for (const auto& c : cases)
    {
        Composite composite (c.mode);
        composite.setSize (c.width, c.height);

        // jmin(15, height) is the slider's top strip; at height 10 the slider takes all 10 px and
        // the labels start at y 10 with no height.
        EXPECT_EQ (composite.getSlider()->getBounds(), R (0, 0, c.width, juce::jmin (15, c.height))) << c.mode;
        for (size_t i = 0; i < c.labels.size(); ++i)
            EXPECT_EQ (composite.getLabel ((int)i)->getBounds(), c.labels[i])
                << "mode " << c.mode << " " << c.width << "x" << c.height << " label " << i;
    }
}

TEST (CompositeSlider, ShortOrMissingTextsGiveEmptyLabels)
{
    struct Case
    {
        int mode;
        juce::StringArray texts;
        int labels;
    };

    // The mode sets the label count unless more texts are given: mode 0 with three texts gets
    // three labels. Fewer texts leave the remaining labels empty, and the unknown mode 7 with no
    // texts has no labels at all.
    const Case cases[] = {
        {0, {}, 2}, {1, {"PAN"}, 3}, {2, {"A", "B"}, 5}, {0, {"ONE", "TWO", "THREE"}, 3}, {7, {}, 0},
    };

    for (const auto& c : cases)
    {
        Composite composite (c.mode, c.texts);
        composite.setSize (200, 60);

        if (c.labels > 0)
        {
            EXPECT_NE (composite.getLabel (c.labels - 1), nullptr);
        }
        EXPECT_EQ (composite.getLabel (c.labels), nullptr);
        EXPECT_EQ (composite.getLabel (-1), nullptr);
        // A StringArray index past the end yields an empty string, which is the text the unfilled
        // labels must show.
        for (int i = 0; i < c.labels; ++i)
            EXPECT_EQ (composite.getLabel (i)->getText(), c.texts[i]) << c.mode << " " << i;

        // Refreshing and typing reach the labels that were made empty.
        show (composite, 0.25);
        // At 0.25 the balance side reads L and the mix left share reads 1 - 0.25 = 75%, even
        // though these labels were created with empty text.
        if (c.mode == 1)
        {
            EXPECT_EQ (composite.getLabel (2)->getText(), "L");
        }
        if (c.mode == 2)
        {
            EXPECT_EQ (composite.getLabel (3)->getText(), "75%");
            type (composite, 4, "40");
            EXPECT_DOUBLE_EQ (composite.getSlider()->getValue(), 0.4);
        }
    }
}

TEST (CompositeSlider, LibraryTextsNameEveryLabel)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        Composite composite (mode);
        // getNumLabelsForMode bounds the loop, so only the library's own texts for that mode are
        // compared.
        for (int i = 0; i < Composite::getNumLabelsForMode (mode); ++i)
            EXPECT_EQ (composite.getLabel (i)->getText(), SharedConstants::sliderLabelTexts[mode][i]);
    }

    EXPECT_EQ (Composite (0).getLabel (0)->getText(), "LEVEL");
    EXPECT_EQ (Composite (2).getLabel (2)->getText(), "MIX");
}

TEST (CompositeSlider, ValueEditorsAcceptOnlyShortNumbers)
{
    struct Case
    {
        int mode;
        int label;
        const char* typed;
        const char* kept;
    };

    // The kept texts show the filter. The level box keeps digits, a minus and a dot, up to six
    // characters (1234567 keeps 123456). The balance box drops the leading x. The mix boxes keep
    // digits only, so 1a2.3-4 keeps 123 and 99.9 keeps 999.
    const Case cases[] = {
        {0, 1, "-12.5dB", "-12.5"}, {0, 1, "1234567", "123456"}, {1, 1, "x-3.25", "-3.25"},
        {2, 3, "1a2.3-4", "123"},   {2, 4, "99.9", "999"},
    };

    for (const auto& c : cases)
    {
        Composite composite (c.mode);
        composite.setSize (200, 60);
        auto* label = composite.getLabel (c.label);
        ASSERT_TRUE (label->isEditableOnSingleClick());

        label->showEditor();
        auto* editor = label->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // The editor is cleared first so that insertTextAtCaret filters exactly the typed string,
        // as keystrokes would.
        editor->setText ({}, false);
        editor->insertTextAtCaret (c.typed);
        EXPECT_EQ (editor->getText(), c.kept) << c.typed;
        // hideEditor(true) dismisses the editor before the composite goes out of scope at the end
        // of the pass.
        label->hideEditor (true);
    }
}

/** Draws the bare slider on black and reads the track at x. */
juce::Colour trackPixel (Composite& composite, double value, int x)
{
    // A 200 x 15 composite gives the slider its full strip; row 7 is the vertical middle of the
    // track.
    composite.setSize (200, 15);
    composite.getSlider()->setValue (value, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, 200, 15, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    composite.getSlider()->paintEntireComponent (g, false);
    return image.getPixelAt (x, 7);
}

bool near (juce::Colour a, juce::Colour b)
{
    // A tolerance of 3 per channel absorbs blending rounding; alpha is ignored because the image
    // was first filled opaque.
    const auto close = [] (juce::uint8 p, juce::uint8 q) { return std::abs ((int)p - (int)q) <= 3; };
    return close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen()) && close (a.getBlue(), b.getBlue());
}

TEST (CompositeSlider, TrackColoursByMode)
{
    const auto black = juce::Colours::black;
    // background is the empty track as drawn on black, grey at 15% alpha; the filled colours are
    // then laid over it.
    const auto background = black.overlaidWith (SharedConstants::greyColour.withAlpha (0.15f));
    const auto over = [&] (juce::Colour c) { return background.overlaidWith (c); };

    Composite::BalanceColours mixColours;
    mixColours.compute (0.3f);

    struct Case
    {
        int mode;
        double value;
        int x;
        juce::Colour expected;
    };

    // The sample x positions keep clear of the thumb, which sits around value * 200. The balance
    // fill runs only between the thumb and the centre near x = 100, so 0.25 at x = 75 is blue
    // while x = 30 and x = 150 are empty.
    const Case cases[] = {
        // Level: the value track runs from the left end to the thumb.
        {0, 0.75, 30, over (SharedConstants::greyColour.withAlpha (0.5f))},
        {0, 0.75, 185, background},
        // Balance: from the thumb to the centre, blue on the left, red on the right.
        {1, 0.25, 75, over (SharedConstants::blueColour)},
        {1, 0.25, 30, background},
        {1, 0.25, 150, background},
        {1, 0.75, 125, over (SharedConstants::redColour)},
        {1, 0.75, 170, background},
        // Mix: each side of the thumb in its balance colour.
        {2, 0.3, 20, over (mixColours[0])},
        {2, 0.3, 180, over (mixColours[1])},
    };

    for (const auto& c : cases)
    {
        Composite composite (c.mode);
        const auto pixel = trackPixel (composite, c.value, c.x);
        EXPECT_TRUE (near (pixel, c.expected))
            << "mode " << c.mode << " value " << c.value << " x " << c.x << ": " << pixel.toDisplayString (false) << " expected "
            << c.expected.toDisplayString (false);
    }
}

TEST (CompositeSlider, LookAndFeelWithoutAModeDrawsTheLevelTrack)
{
    // A plain slider carries no mode, yet with this look-and-feel a full value must fill the track
    // at x = 40 in the slider's own track colour.
    Composite::LookAndFeel lookAndFeel;
    juce::Slider plain;
    plain.setLookAndFeel (&lookAndFeel);
    plain.setRange (0.0, 1.0);
    plain.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    plain.setColour (juce::Slider::trackColourId, juce::Colours::white);
    plain.setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
    plain.setSize (200, 15);
    plain.setValue (1.0);

    juce::Image image (juce::Image::ARGB, 200, 15, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    plain.paintEntireComponent (g, false);
    EXPECT_EQ (image.getPixelAt (40, 7).getARGB(), juce::Colours::white.getARGB());

    // The look-and-feel is detached before the locals are destroyed.
    plain.setLookAndFeel (nullptr);
}
} // namespace

namespace
{
// A desktop window fixture, so mouse input goes through a real peer.
class CompositeSliderInWindow : public UiTest::DesktopWindowTest
{
};

TEST_F (CompositeSliderInWindow, DoubleClickReturnsTheSliderToTheMiddle)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        Composite composite (mode);
        // The fixture's show, which hides the value-setting helper above, puts the composite into
        // the window at these bounds; it is removed at the end of each pass because the local
        // composite dies there.
        show (composite, {20, 20, 200, 60});
        composite.getSlider()->setValue (0.1, juce::dontSendNotification);

        // Starting from 0.1 means only the double-click can bring the value to exactly 0.5, in
        // every mode.
        input->doubleClick (*composite.getSlider());
        ASSERT_TRUE (UiTest::handlePendingMessages()) << "the double-click was never handled";
        EXPECT_EQ (composite.getSlider()->getValue(), 0.5) << mode;
        window.removeChildComponent (&composite);
    }
}
} // namespace
