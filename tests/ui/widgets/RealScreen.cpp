/*
 * Reads screen pixels and fakes pointer motion and left-button clicks on the X server through an
 * Xlib connection of its own, opened in the constructor and closed in the destructor. Each method
 * returns quietly, with nothing done or an empty colour, when that connection could not be opened.
 * Pointer events go through the XTest extension and are followed by XSync, so the server has
 * handled them before the call returns.
 */
#include "RealScreen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

RealScreen::RealScreen() : display (XOpenDisplay (nullptr))
{
}

RealScreen::~RealScreen()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

juce::Colour RealScreen::at (juce::Point<int> point) const
{
    if (display == nullptr)
        return {};

    auto* x = static_cast<Display*> (display);
    auto* image = XGetImage (x, DefaultRootWindow (x), point.x, point.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    const auto pixel = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    // The pixel is split by shifting 16, 8 and 0 bits and keeping the low byte, so 0x336699 gives
    // red 0x33, green 0x66, blue 0x99; the three-byte constructor makes the colour opaque.
    return juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel);
}

void RealScreen::movePointer (juce::Point<int> point) const
{
    if (display == nullptr)
        return;

    // Screen -1 asks XTest for the screen the pointer is on.
    XTestFakeMotionEvent (static_cast<Display*> (display), -1, point.x, point.y, CurrentTime);
    XSync (static_cast<Display*> (display), False);
}

void RealScreen::pressLeftButton (bool down) const
{
    if (display == nullptr)
        return;

    // Button 1 is the left button; down false sends the release.
    XTestFakeButtonEvent (static_cast<Display*> (display), 1, down ? True : False, CurrentTime);
    XSync (static_cast<Display*> (display), False);
}
