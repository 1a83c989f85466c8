#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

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

namespace UiTest
{
/** A menu item that opens a window of ours (a box, a dialog) as the menu closes. */
struct MenuOpeningAWindow
{
    /** The item's action; gets the window the menu opened over. */
    std::function<void (juce::Component& below)> open;
    /** The window the action opened once it shows, or null. */
    std::function<juce::Component*()> opened;
    /** Runs after the opened window's modal state was ended (with 0). */
    std::function<void()> afterClose;
};

/** Opens a menu over a window of one colour on the real screen and picks its item with the real
    pointer, as a hand does, a few rounds. In each, once the item's window is open, every point of
    the menu's place that the new window leaves uncovered must show the window below again (the
    closed menu's picture must not stay there). Returns what went wrong, or an empty string. */
juce::String checkMenuLeavesNoPictureBehind (const MenuOpeningAWindow& item);
} // namespace UiTest
