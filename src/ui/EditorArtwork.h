#pragma once

#include <juce_graphics/juce_graphics.h>

/** The pictures of the pedal, decoded from the plug-in's embedded artwork. A picture that fails to
    decode comes back null, and the control that shows it stays empty. */
namespace EditorArtwork
{
inline constexpr int knobFrames = 101;
inline constexpr int logoFrameHeight = 240;

/** 1300 x 1060: the pedal face. */
juce::Image background();
/** 146 x 776: four frames of the footswitch (off, off pressed, on, on pressed). */
juce::Image footswitchStrip();
/** 142 x 14544: 101 frames of a knob turned from -135 to +135 degrees. Decoded anew on every call. */
juce::Image knobStrip();
/** 240 x 8880: 37 frames of the maker's mark in motion, through the image cache. */
juce::Image logoStrip();
} // namespace EditorArtwork
