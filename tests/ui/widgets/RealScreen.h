#pragma once

#include <juce_graphics/juce_graphics.h>

/** The X server's screen and pointer, through a connection of its own (not JUCE's): what the
    server shows, and the pointer moved and clicked as a hand does, so that the windows under test
    get their events from the server. Xlib stays out of this header: its macros clash with JUCE's
    and GoogleTest's names. */
class RealScreen
{
public:
    RealScreen();
    ~RealScreen();

    RealScreen (const RealScreen&) = delete;
    RealScreen& operator= (const RealScreen&) = delete;

    bool isOpen() const noexcept { return display != nullptr; }

    /** The colour at a point of the screen, in physical pixels; transparent black where it can't be read. */
    juce::Colour at (juce::Point<int> point) const;

    void movePointer (juce::Point<int> point) const;
    void pressLeftButton (bool down) const;

private:
    void* display;
};
