/*
 * Three timer-driven animations that each move one step per timer tick and then repaint, with
 * paint only drawing the state that tick left. Strip steps through the frames of a vertical film
 * strip and opens its address on a click. ScrollingString moves a block of caller-owned lines
 * upwards. ScrambledString turns each caller-owned text into the next through letters from
 * std::rand. Each starts its timer in its constructor and stops it in its destructor, and
 * ScrollingString shows nothing until setTextScale has been called.
 */
#include "Animations.h"

#include "Launcher.h"
#include "LookAndFeel.h"

#include <cmath>
#include <cstdlib>

namespace Morvex::Animation
{
//==============================================================================
Strip::Strip (const juce::Image& picture, const int& height)
    : openLink ([this] (const juce::String& address) { Platform::openOrExplain (address, this); }),
      strip (picture),
      frameWidth (picture.getWidth()),
      frameHeight (juce::jmax (1, height)),
      numFrames (picture.getHeight() / frameHeight)
{
    startTimerHz (framesPerSecond);
}

Strip::~Strip()
{
    stopTimer();
}

void Strip::setURL (const juce::String& address)
{
    url = address;
}

void Strip::setURL (const char* address)
{
    // A null pointer is kept as an empty address, which mouseDown then ignores.
    url = juce::String::fromUTF8 (address != nullptr ? address : "");
}

void Strip::setHoldSeconds (const int& seconds)
{
    holdSeconds = seconds;
}

void Strip::mouseDown (const juce::MouseEvent&)
{
    if (url.isNotEmpty() && openLink != nullptr)
        openLink (url);
}

void Strip::timerCallback()
{
    const auto lastFrame = numFrames - 1;

    // Going forward, the strip moves one frame a tick and clears the hold count; reaching the last
    // frame turns it backward.
    if (! playingBackward)
    {
        ++currentFrame;
        holdTicks = 0;

        if (currentFrame >= lastFrame)
        {
            currentFrame = lastFrame;
            playingBackward = true;
        }
    }
    else
    {
        // The last frame is held for holdSeconds x framesPerSecond ticks (9 x 24 = 216 by
        // default). After that, holdTicks stays at the limit, so each later tick steps back one
        // frame, and frame 1 turns play forward again. With 10 frames, a cycle is 8 ticks forward,
        // about 216 held and 8 back.
        const auto limit = holdSeconds * framesPerSecond;

        if (++holdTicks >= limit)
        {
            holdTicks = limit;

            if (--currentFrame <= 1)
            {
                currentFrame = 1;
                playingBackward = false;
            }
        }
    }

    repaint();
}

void Strip::paint (juce::Graphics& g)
{
    // A strip too short for the frame being shown draws nothing rather than reading past its end.
    if (currentFrame < 0 || currentFrame >= numFrames)
        return;

    // Frame n is the band of rows starting at n x frameHeight, stretched over the whole component:
    // with frames 48 high, frame 3 reads rows 144 to 191. Rows below the last whole frame are
    // never shown.
    g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, currentFrame * frameHeight, frameWidth, frameHeight);
}

//==============================================================================
ScrollingString::ScrollingString (const juce::StringArray& textLines) : lines (&textLines)
{
    startTimerHz (12);
}

ScrollingString::~ScrollingString()
{
    stopTimer();
}

void ScrollingString::setFont (const juce::Font& newFont)
{
    font = newFont;
}

void ScrollingString::setTextScale (float scale)
{
    if (! std::isfinite (scale) || scale <= 0.0f)
        return;

    textScale = scale;
    // For example, 5 lines at scale 1.25 give a 20-pixel font and a 100-pixel block. totalHeight
    // changes only here, so a later setFont or a new line count leaves it as it was.
    font.setHeight (16.0f * scale);
    // Rounded to nearest with halves to even, the default floating-point rounding.
    totalHeight = (int) std::nearbyint ((float) lines->size() * font.getHeight());
}

void ScrollingString::timerCallback()
{
    // The block rises one pixel a tick until its bottom has passed the top (offset -totalHeight),
    // then starts again with its top at the component's bottom edge.
    if (scrollOffset > -totalHeight)
        --scrollOffset;
    else
        scrollOffset = getHeight();

    repaint();
}

void ScrollingString::paint (juce::Graphics& g)
{
    g.setFont (font);
    g.setColour (juce::Colours::white.darker (0.1f));

    const auto lineHeight = (int) font.getHeight();
    auto y = scrollOffset;
    auto remaining = totalHeight;

    // Each line gets the whole-pixel part of the font height, and the last line only what is left
    // of totalHeight. At 16.5 pixels and 3 lines, totalHeight is 50 and the lines get 16, 16 and
    // 16; nothing is drawn past totalHeight.
    for (const auto& line : *lines)
    {
        const auto h = juce::jmin (remaining, lineHeight);
        if (h <= 0)
            break;

        g.drawText (line, 0, y, getWidth(), h, juce::Justification::centred, true);
        y += h;
        remaining -= h;
    }
}

//==============================================================================
ScrambledString::ScrambledString (const juce::StringArray& textList)
    : texts (&textList), currentIndex (textList.size() - 1)
{
    // currentIndex starts at the last text and nextIndex at 0, so the first cycle turns the last
    // text into the first.
    startTimerHz (framesPerSecond);
}

ScrambledString::~ScrambledString()
{
    stopTimer();
}

void ScrambledString::setColour (juce::Colour newColour)
{
    colour = newColour;
}

void ScrambledString::setFont (const juce::Font& newFont)
{
    font = newFont;
}

std::string ScrambledString::textAt (int index) const
{
    // An index out of range, which is every index of an empty list, gives an empty text.
    if (index < 0 || index >= texts->size())
        return {};

    return (*texts)[index].toStdString();
}

void ScrambledString::timerCallback()
{
    const auto t = tick;

    // Tick 0 of each 144-tick (six-second) cycle loads the pair and starts scrambling at the
    // current text's last character. scrambleEnd, one less than the next text's length, sets the
    // timeline: for a five-letter next text, ticks 0 to 3 scramble, tick 3 resizes, tick 4
    // advances the indices and ticks 5 to 9 reveal it.
    if (t == 0)
    {
        currentText = textAt (currentIndex);
        nextText = textAt (nextIndex);
        shownText = currentText;
        scrambleEnd = (int) nextText.size() - 1;
        position = (int) shownText.size() - 1;
        repaint();
    }

    if (t >= 0 && t < scrambleEnd)
    {
        // Alpha fades from 1 towards 0.444 during the scramble, slowly at first because progress
        // is raised to Morvex::goldenRatio; outside the scramble alpha is 1.
        const auto progress = std::pow ((float) t / (float) scrambleEnd, Morvex::goldenRatio);
        alpha = juce::jlimit (0.444f, 1.0f, 1.0f - 0.556f * progress);

        std::srand ((unsigned int) t);
        const auto letter = (char) ('A' + std::rand() % 26);

        // An empty current text has no character to scramble and no length to wrap within.
        if (! currentText.empty())
        {
            if (position >= 0 && (size_t) position < shownText.size())
                shownText[(size_t) position] = letter;

            // One character to the left; from 0 the step wraps as an unsigned size would.
            position = (int) (((size_t) position - 1) % currentText.size());
        }

        repaint();
    }
    else
    {
        alpha = 1.0f;
    }

    if (t == scrambleEnd - 1)
    {
        // The shown text takes the next text's length, cut short or padded with '\0', and the
        // reveal then starts from the left.
        shownText.resize (nextText.size(), '\0');
        position = 0;
    }

    // The reveal copies one character of the next text a tick, from left to right.
    if (t > scrambleEnd && t < 2 * (int) nextText.size())
    {
        // A short next text may leave the position beyond it: nothing is read or written there.
        if (position >= 0 && (size_t) position < nextText.size() && (size_t) position < shownText.size())
            shownText[(size_t) position] = nextText[(size_t) position];

        position = (position + 1) % (int) nextText.size();
        repaint();
    }

    // The indices advance once a cycle; taking old + 1 and old + 2 modulo the count keeps next one
    // ahead of current and wraps through the list.
    if (t == scrambleEnd && ! texts->isEmpty())
    {
        const auto oldCurrent = currentIndex;
        currentIndex = (oldCurrent + 1) % texts->size();
        nextIndex = (oldCurrent + 2) % texts->size();
        repaint();
    }

    tick = (t + 1) % ticksPerText;
}

void ScrambledString::paint (juce::Graphics& g)
{
    g.setFont (font);
    g.setColour (colour.withAlpha (alpha));
    // getShownText stops at the first '\0', so padding that has not yet been revealed is not
    // drawn.
    g.drawText (getShownText(), getLocalBounds(), juce::Justification::centred, true);
}
} // namespace Morvex::Animation
