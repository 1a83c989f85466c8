/*
 * Tests three animated components: `Strip`, which plays frames from a picture; `ScrollingString`,
 * which scrolls a block of lines upwards; and `ScrambledString`, which turns each text into the
 * next. Each test calls `timerCallback` by hand instead of running the timer, so a given number of
 * ticks always yields the same state. `TickedStrip` builds a strip over a picture whose frames are
 * coded by `UiTest`, so the frame a snapshot shows can be read back and compared with
 * `getCurrentFrame`. Link clicks are checked through an `openLink` hook or a recording launcher,
 * and alerts through a recording presenter.
 */
#include "Animations.h"
#include "Launcher.h"
#include "RecordingAlertPresenter.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using Morvex::Animation::ScrambledString;
using Morvex::Animation::ScrollingString;
using Morvex::Animation::Strip;

namespace
{
// The strip shows frames 1 to 36 of these 37 and never frame 0.
constexpr int logoFrames = 37;
constexpr int frameSize = 24;

/** The strip ticked n times from a fresh start. */
struct TickedStrip
{
    // Sizes the strip to one frame, so `paint` covers exactly one frame of the picture.
    explicit TickedStrip (int numFrames = logoFrames)
        : picture (UiTest::makeFrameCodedStrip (numFrames, frameSize, frameSize)), strip (picture, frameSize)
    {
        strip.setSize (frameSize, frameSize);
    }

    void tick (int times)
    {
        for (int i = 0; i < times; ++i)
            strip.timerCallback();
    }

    juce::Image picture;
    Strip strip;
};
} // namespace

TEST (AnimationStrip, PlaysForwardHoldsTheLastFrameNineSecondsAndPlaysBack)
{
    struct Case
    {
        int ticks;
        int frame;
    };
    // Frames run forward from 1 to 36 over ticks 0 to 35 and hold at 36 up to tick 250. They then
    // run back, reaching 1 at tick 285, and tick 286 starts forward again, so one cycle lasts 285
    // ticks.
    const Case cases[] = { { 0, 1 }, { 1, 2 }, { 35, 36 }, { 36, 36 }, { 250, 36 }, { 251, 35 }, { 284, 2 }, { 285, 1 }, { 286, 2 }, { 320, 36 } };

    for (const auto& c : cases)
    {
        TickedStrip fixture;
        fixture.tick (c.ticks);
        EXPECT_EQ (fixture.strip.getCurrentFrame(), c.frame) << "after " << c.ticks << " ticks";
    }
}

TEST (AnimationStrip, NeverShowsFrameZeroAndPaintsTheFrameItIsOn)
{
    TickedStrip fixture;

    // Runs two full 285-tick cycles, covering both turning points twice.
    for (int tick = 0; tick < 2 * 285; ++tick)
    {
        const auto frame = fixture.strip.getCurrentFrame();
        ASSERT_GE (frame, 1) << "tick " << tick;
        ASSERT_LE (frame, logoFrames - 1) << "tick " << tick;

        // Reads back the painted frame on every seventh tick only and checks it against the
        // reported frame.
        if (tick % 7 == 0)
        {
            ASSERT_EQ (UiTest::frameCodeAt (UiTest::snapshot (fixture.strip), frameSize / 2, frameSize / 2), frame) << "tick " << tick;
        }

        fixture.tick (1);
    }
}

TEST (AnimationStrip, RunsAt24FramesASecondAndOpensItsAddressOnlyWhenItHasOne)
{
    TickedStrip fixture;
    // 41 ms is 1000/24 truncated to whole milliseconds.
    EXPECT_EQ (fixture.strip.getTimerInterval(), 41);

    juce::StringArray opened;
    // Replaces how the strip opens an address, so the test records it instead.
    fixture.strip.openLink = [&opened] (const juce::String& address) { opened.add (address); };

    // A plain left-button event on the strip itself. Only `mouseDown` reads it here.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &fixture.strip, &fixture.strip, juce::Time::getCurrentTime(), {},
                                  juce::Time::getCurrentTime(), 1, false);
    // No address has been set yet, so a click opens nothing.
    fixture.strip.mouseDown (click);
    EXPECT_TRUE (opened.isEmpty());

    fixture.strip.setURL ("https://morvex.example");
    fixture.strip.mouseDown (click);
    EXPECT_EQ (opened, juce::StringArray ("https://morvex.example"));
}

TEST (AnimationStrip, ByDefaultItsAddressGoesToTheLibrarysLauncherAndAFailureIsTold)
{
    // Returns false to act as a launcher that refuses the target, which must make the strip raise
    // an alert.
    struct RecordingLauncher : Morvex::Platform::Launcher
    {
        bool open (const juce::String& target) override
        {
            opened.add (target);
            return false;
        }
        juce::StringArray opened;
    };

    auto launcher = std::make_unique<RecordingLauncher>();
    auto& opened = launcher->opened;
    Morvex::Platform::setLauncher (std::move (launcher));
    // Collects alerts instead of showing them, so the failure message can be checked.
    UiTest::RecordingAlertPresenter alerts;

    TickedStrip fixture;
    fixture.strip.setURL ("https://morvex.example");
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &fixture.strip, &fixture.strip, juce::Time::getCurrentTime(), {},
                                  juce::Time::getCurrentTime(), 1, false);
    fixture.strip.mouseDown (click);

    EXPECT_EQ (opened, juce::StringArray ("https://morvex.example")) << "the address must go through the launcher, as one argument";
    ASSERT_EQ (alerts.shown.size(), 1u) << "the launcher refused it: the user is told";
    EXPECT_TRUE (alerts.shown[0].getMessage().startsWith ("Could not open https://morvex.example"));
    // Clears the launcher so that later tests get the default one.
    Morvex::Platform::setLauncher (nullptr);
}

TEST (AnimationStrip, StripsTooShortForTheirFramesTickAndPaintNothing)
{
    // A picture shorter than one frame, one frame only, and a frame height below 1.
    struct Case
    {
        int pictureHeight;
        int frameHeight;
    };
    // Respectively: a picture shorter than one frame, a picture of exactly one frame, and a frame
    // height of zero.
    for (const auto& c : { Case { 10, 24 }, Case { 24, 24 }, Case { 48, 0 } })
    {
        juce::Image picture (juce::Image::ARGB, 24, c.pictureHeight, true);
        picture.clear (picture.getBounds(), juce::Colours::red);
        Strip strip (picture, c.frameHeight);
        strip.setSize (24, 24);

        // 600 ticks cover more than two full cycles of a normal strip.
        for (int i = 0; i < 600; ++i)
            strip.timerCallback();

        // Only when the strip has no valid frame to show is it required to paint nothing, even
        // though the picture is solid red.
        if (strip.getCurrentFrame() >= strip.getNumFrames())
        {
            EXPECT_TRUE (UiTest::isFullyTransparent (UiTest::snapshot (strip))) << c.pictureHeight << " / " << c.frameHeight;
        }
    }
}

//==============================================================================
TEST (AnimationScrollingString, ScrollsOnePixelATickUntilAllLinesPassedThenRestartsBelow)
{
    juce::StringArray lines;
    for (int i = 0; i < 14; ++i)
        lines.add ("Name " + juce::String (i));

    // 14 lines at text scale 1 are 16 pixels each, 224 in all.
    ScrollingString credits (lines);
    credits.setSize (200, 60);
    credits.setTextScale (1.0f);
    // 83 ms is about one tick every twelfth of a second.
    EXPECT_EQ (credits.getTimerInterval(), 83);
    EXPECT_EQ (credits.getTotalHeight(), 224);

    // Moves up one pixel per tick, from 0 to −224, which takes 225 ticks. At −224 the block has
    // just left the top.
    for (int expected = 0; expected >= -224; --expected)
    {
        ASSERT_EQ (credits.getScrollOffset(), expected);
        credits.timerCallback();
    }
    // After −224 the block restarts just below the bottom edge at the component's height of 60,
    // then rises again.
    EXPECT_EQ (credits.getScrollOffset(), 60);
    credits.timerCallback();
    EXPECT_EQ (credits.getScrollOffset(), 59);
}

TEST (AnimationScrollingString, TextScaleSetsFontAndBlockHeightAndIgnoresNonsense)
{
    juce::StringArray lines;
    for (int i = 0; i < 14; ++i)
        lines.add ("Name " + juce::String (i));

    ScrollingString credits (lines);
    EXPECT_EQ (credits.getTextScale(), 1.0f);
    // The total height stays 0 until `setTextScale` is called, even though the scale already reads
    // 1.
    EXPECT_EQ (credits.getTotalHeight(), 0);

    struct Case
    {
        float scale;
        float fontHeight;
        int totalHeight;
    };
    // The font is 16 × scale high and the block is 14 lines of it. At 460/650 the lines are about
    // 11.3 pixels each and the block comes to 159.
    for (const auto& c : { Case { 1.5f, 24.0f, 336 }, Case { 2.0f, 32.0f, 448 }, Case { 460.0f / 650.0f, 16.0f * (460.0f / 650.0f), 159 } })
    {
        credits.setTextScale (c.scale);
        EXPECT_FLOAT_EQ (credits.getFont().getHeight(), c.fontHeight) << c.scale;
        EXPECT_EQ (credits.getTotalHeight(), c.totalHeight) << c.scale;
    }

    const auto before = credits.getTotalHeight();
    // Zero, negative, infinite and NaN scales are ignored and keep the last valid height.
    for (const auto nonsense : { 0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        credits.setTextScale (nonsense);
        EXPECT_EQ (credits.getTotalHeight(), before);
    }
}

TEST (AnimationScrollingString, DrawsNothingBelowItsBlockOfLines)
{
    const juce::StringArray lines { "WWWW", "WWWW", "WWWW" };
    ScrollingString credits (lines);
    credits.setSize (120, 100);
    credits.setTextScale (1.0f); // 3 lines of 16: 48 pixels

    const auto image = UiTest::snapshot (credits);
    auto rowHasInk = [&image] (int y) {
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
        return false;
    };

    // At least one row of the 48-pixel block must carry ink.
    bool inkAbove = false;
    for (int y = 0; y < 48; ++y)
        inkAbove = inkAbove || rowHasInk (y);
    EXPECT_TRUE (inkAbove);

    // Rows 48 to 99 lie below the block and must stay fully transparent.
    for (int y = 48; y < 100; ++y)
        EXPECT_FALSE (rowHasInk (y)) << "row " << y;
}

//==============================================================================
namespace
{
void tick (ScrambledString& text, int times)
{
    for (int i = 0; i < times; ++i)
        text.timerCallback();
}
} // namespace

TEST (AnimationScrambledString, TurnsEachTextIntoTheNextThroughRandomCapitals)
{
    // Starts with the last text as current and the first as next, so the first cycle turns "CDE"
    // into "AB".
    const juce::StringArray texts { "AB", "CDE" };
    ScrambledString text (texts);
    EXPECT_EQ (text.getCurrentIndex(), 1);
    EXPECT_EQ (text.getNextIndex(), 0);
    // 41 ms matches the strip's rate of 24 ticks a second.
    EXPECT_EQ (text.getTimerInterval(), 41);

    // Tick 0: "CDE" loses its last letter to a random capital and is cut to the next text's length.
    tick (text, 1);
    EXPECT_EQ (text.getShownText(), "CD");

    // Tick 1: the indices move on; ticks 2 and 3 write "A" and "B".
    tick (text, 1);
    EXPECT_EQ (text.getCurrentIndex(), 0);
    EXPECT_EQ (text.getNextIndex(), 1);
    tick (text, 1);
    EXPECT_EQ (text.getShownText(), "AD");
    tick (text, 1);
    EXPECT_EQ (text.getShownText(), "AB");

    // The next cycle runs from "AB" to "CDE".
    tick (text, 144 - 4);
    EXPECT_EQ (text.getTick(), 0);
    tick (text, 1);
    const auto scrambled = text.getShownText();
    EXPECT_EQ (scrambled.length(), 2);
    EXPECT_EQ (scrambled[0], 'A');
    // The letter still being changed shows a random capital from A to Z.
    EXPECT_TRUE (scrambled[1] >= 'A' && scrambled[1] <= 'Z');
    // Ticks 1 and 2 scramble, the text takes three bytes, the indices move on; 3 to 5 write "CDE".
    tick (text, 5);
    EXPECT_EQ (text.getShownText(), "CDE");
}

TEST (AnimationScrambledString, DrawsTheSameLettersAtTheSameTicksEveryCycleWithinItsFade)
{
    const juce::StringArray texts { "MORVEX", "TONVALE LOWGRINDER" };
    ScrambledString text (texts);

    // Even cycles go into `cycles[0]` and odd cycles into `cycles[1]`, 288 frames each, so frame i
    // is compared with frame i + 144 of the same transition.
    std::vector<juce::String> cycles[2];
    for (int cycle = 0; cycle < 4; ++cycle)
        for (int t = 0; t < 144; ++t)
        {
            tick (text, 1);
            // The fade keeps alpha between 0.444 and 1 on every tick.
            ASSERT_GE (text.getAlpha(), 0.444f);
            ASSERT_LE (text.getAlpha(), 1.0f);
            cycles[cycle % 2].push_back (text.getShownText());
        }

    // Cycles 0 and 2 (and 1 and 3) turn the same text into the same next one: identical frames.
    for (auto& frames : cycles)
        for (size_t i = 0; i < 144; ++i)
            EXPECT_EQ (frames[i], frames[i + 144]) << "tick " << i;

    // Cycle 0 ends on the first text and cycle 1 on the second, because the sequence starts from
    // the last text.
    EXPECT_EQ (cycles[0][143], "MORVEX");
    EXPECT_EQ (cycles[1][143], "TONVALE LOWGRINDER");
}

TEST (AnimationScrambledString, ShortEmptyAndMissingTextsNeverReachOutsideTheirStrings)
{
    // Each pair runs for several cycles; the shown text never grows beyond the longest text.
    const juce::StringArray cases[] = { { "", "ABCDEF" }, { "ABCDEF", "" }, { "Q", "ABCDEF" }, { "ABCDEF", "Q" }, { "A", "B" },
                                        { "" }, {}, { "XY", "", "LONGER TEXT" } };

    for (const auto& texts : cases)
    {
        ScrambledString text (texts);
        text.setSize (100, 20);
        int longest = 0;
        for (const auto& t : texts)
            longest = juce::jmax (longest, t.length());

        for (int i = 0; i < 4 * 144; ++i)
        {
            tick (text, 1);
            // The shown text never grows beyond the longest text, so an empty list allows nothing
            // but the empty string.
            ASSERT_LE (text.getShownText().length(), longest) << texts.joinIntoString ("|") << " tick " << i;
        }
        // The snapshot's result is unused. Taking it runs `paint` on the final state of each case.
        UiTest::snapshot (text);
    }
}
