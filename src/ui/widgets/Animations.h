#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace Morvex::Animation
{
/** Plays a film strip (frames stacked top to bottom) forwards, holds the last frame, plays it back
    and repeats; frame 0 is never shown. A click opens the strip's web address, if it has one. */
class Strip : public juce::Component,
              public juce::Timer
{
public:
    /** frameHeight below 1 counts as 1. Starts playing at 24 frames a second. */
    Strip (const juce::Image& strip, const int& frameHeight);
    ~Strip() override;

    void setURL (const juce::String& address);
    void setURL (const char* address);
    void setHoldSeconds (const int& seconds);

    /** Opens the address on a click; the default hands it to the desktop through the library's
        launcher (xdg-open with the address as its one argument) and says so when that fails. */
    std::function<void (const juce::String&)> openLink;

    int getCurrentFrame() const noexcept { return currentFrame; }
    int getNumFrames() const noexcept { return numFrames; }
    bool isPlayingBackward() const noexcept { return playingBackward; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    juce::Image strip;
    int frameWidth = 0;
    int frameHeight = 1;
    int numFrames = 0;
    int framesPerSecond = 24;
    int currentFrame = 1;
    int holdTicks = 0;
    bool playingBackward = false;
    int holdSeconds = 9;
    juce::String url;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Strip)
};

/** Scrolls lines of text upwards, one pixel a tick at 12 Hz, and starts again from below once all
    have passed. The lines are the caller's and must outlive the component. */
class ScrollingString : public juce::Component,
                        public juce::Timer
{
public:
    explicit ScrollingString (const juce::StringArray& lines);
    ~ScrollingString() override;

    void setFont (const juce::Font& newFont);

    /** Font height 16 s; the block of lines is (number of lines x font height) tall, rounded to the
        nearest pixel. A scale that is not a positive finite number is ignored. */
    void setTextScale (float scale);

    float getTextScale() const noexcept { return textScale; }
    int getScrollOffset() const noexcept { return scrollOffset; }
    int getTotalHeight() const noexcept { return totalHeight; }
    const juce::Font& getFont() const noexcept { return font; }

    void paint (juce::Graphics&) override;
    void resized() override {}
    void timerCallback() override;

private:
    const juce::StringArray* lines;
    juce::Font font;
    float textScale = 1.0f;
    int scrollOffset = 0;
    int totalHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollingString)
};

/** Shows a list of texts in turn, each turning into the next through random capital letters, one
    six-second cycle per text. The letters come from the C library's generator, seeded with the tick
    number, so a given tick draws the same letter in every cycle. The texts are the caller's and must
    outlive the component. */
class ScrambledString : public juce::Component,
                        public juce::Timer
{
public:
    explicit ScrambledString (const juce::StringArray& texts);
    ~ScrambledString() override;

    /** Until a colour is set the text is drawn fully transparent. */
    void setColour (juce::Colour newColour);
    void setFont (const juce::Font& newFont);

    juce::String getShownText() const { return juce::String::fromUTF8 (shownText.c_str()); }
    float getAlpha() const noexcept { return alpha; }
    int getCurrentIndex() const noexcept { return currentIndex; }
    int getNextIndex() const noexcept { return nextIndex; }
    int getTick() const noexcept { return tick; }

    void paint (juce::Graphics&) override;
    void resized() override {}
    void timerCallback() override;

private:
    std::string textAt (int index) const;

    const juce::StringArray* texts;
    int framesPerSecond = 24;
    int ticksPerText = 144;
    float alpha = 1.0f;
    int currentIndex = 0;
    int nextIndex = 0;
    int tick = 0;
    int scrambleEnd = 0;
    int position = 0;
    juce::Colour colour { 0x00000000 };
    juce::Font font;
    std::string currentText, nextText, shownText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrambledString)
};
} // namespace Morvex::Animation
