#pragma once

#include "PedalLayout.h"

#include <cmath>

/** Sizes and places the artwork generator draws to, in picture pixels. The drawing routines and the
    artwork tests both read them, so a check always looks where the thing was drawn.
*/
namespace ArtworkGeometry
{
inline constexpr float pi = 3.14159265358979323846f;

inline constexpr float radians (float degrees) { return degrees * pi / 180.0f; }

//==============================================================================
// Background: the pedal's face.
inline constexpr int backgroundWidth = PedalLayout::artworkWidth;
inline constexpr int backgroundHeight = PedalLayout::artworkHeight;

/** The top bar always covers this many rows of the background; the settings panel, when shown,
    covers the rows below down to hiddenTopRows. */
inline constexpr int topBarRows = PedalLayout::topBar.height * PedalLayout::artworkWidth / PedalLayout::topBar.width;
inline constexpr int hiddenTopRows = 120;

/** The enclosure's outline: a narrow margin of backdrop around it, and its top edge just under the
    top bar, so the whole pedal shows with its rounded corners. */
inline constexpr float enclosureMargin = 6.0f;
inline constexpr float enclosureTop = static_cast<float> (topBarRows) + 4.0f;
inline constexpr float enclosureRimWidth = 16.0f;

/** A knob's label starts this far below the knob's rectangle; its font's full height. */
inline constexpr float labelGapBelowKnob = 14.0f;
inline constexpr float labelFontHeight = 26.0f;

/** The small print at the jacks and the power socket: its font's full height and its baseline. */
inline constexpr float jackMarkFontHeight = 26.0f;
inline constexpr float jackMarkBaseline = 192.0f;

//==============================================================================
// Knob strip.
inline constexpr int knobFrameWidth = PedalLayout::knobWidth;
inline constexpr int knobFrameHeight = PedalLayout::knobHeight;
inline constexpr int knobFrameCount = 101;

/** The knob's axis in its frame; it sits a little above the middle to leave room for its shadow. */
inline constexpr float knobCentreX = 71.0f;
inline constexpr float knobCentreY = 67.0f;

/** The skirt is the knob's outline: nothing of the knob but its shadow lies beyond it. */
inline constexpr float knobSkirtRadius = 53.0f;
inline constexpr float knobCapRadius = 39.5f;
inline constexpr float knobTopRadius = 33.5f;

/** The pointer line printed on the skirt. */
inline constexpr float knobPointerInnerRadius = 43.5f;
inline constexpr float knobPointerOuterRadius = 50.5f;

/** The printed scale around each knob on the background. */
inline constexpr float knobScaleInnerRadius = 59.5f;
inline constexpr float knobScaleOuterRadius = 66.5f;

inline constexpr float knobMinAngle = radians (-135.0f);
inline constexpr float knobMaxAngle = radians (135.0f);

/** The knob's turn in frame i, clockwise from straight up, in radians. */
inline float knobAngleForFrame (int frame)
{
    return knobMinAngle + (knobMaxAngle - knobMinAngle) * static_cast<float> (frame) / (knobFrameCount - 1);
}

//==============================================================================
// Footswitch strip: frames from the top are off, off pressed, on, on pressed.
inline constexpr int footswitchFrameWidth = PedalLayout::footswitch.width;
inline constexpr int footswitchFrameHeight = PedalLayout::footswitch.height;
inline constexpr int footswitchFrameCount = 4;

enum class FootswitchFrame
{
    off,
    offPressed,
    on,
    onPressed
};

inline constexpr bool isOn (FootswitchFrame f) { return f == FootswitchFrame::on || f == FootswitchFrame::onPressed; }
inline constexpr bool isPressed (FootswitchFrame f)
{
    return f == FootswitchFrame::offPressed || f == FootswitchFrame::onPressed;
}

/** The switch's axis in its frame; the background draws its nut and washer around the same point. */
inline constexpr float footswitchCentreX = 73.0f;
inline constexpr float footswitchCentreY = 121.0f;
inline constexpr float footswitchCapRadius = 26.5f;
inline constexpr float footswitchPressedCapRadius = 25.0f;
inline constexpr float footswitchPressedDrop = 3.0f;
inline constexpr float footswitchWasherRadius = 52.0f;
inline constexpr float footswitchNutRadius = 44.0f;
inline constexpr float footswitchBushingRadius = 31.0f;

/** The status LED above the switch. */
inline constexpr float ledCentreX = 73.0f;
inline constexpr float ledCentreY = 26.0f;
inline constexpr float ledLensRadius = 8.0f;
inline constexpr float ledBezelRadius = 12.5f;

//==============================================================================
// Logo strip.
inline constexpr int logoFrameSize = 240;
inline constexpr int logoFrameCount = 37;
} // namespace ArtworkGeometry
