#pragma once

#include "Printing.h"

#include <juce_graphics/juce_graphics.h>

/** The four pictures of the pedal, as the plug-in embeds them, and their file names. */
namespace Artwork
{
inline constexpr const char* backgroundFile = "background.png";
inline constexpr const char* knobStripFile = "knob_strip.png";
inline constexpr const char* footswitchStripFile = "footswitch_strip.png";
inline constexpr const char* logoStripFile = "logo_strip.png";

/** The pedal's face, 1300 x 1060, opaque. */
juce::Image makeBackground (const Printing::Fonts& fonts);

/** 101 frames of 142 x 144 stacked top to bottom: the knob from -135 to +135 degrees. */
juce::Image makeKnobStrip();

/** 4 frames of 146 x 194: off, off pressed, on, on pressed. */
juce::Image makeFootswitchStrip();

/** 37 frames of 240 x 240: the maker's mark coming together; frame 0 is never shown. */
juce::Image makeLogoStrip();

/** Writes the picture as a PNG, replacing any file there. Returns an empty string or what went wrong. */
juce::String writePng (const juce::Image& image, const juce::File& file);

/** Writes the four pictures into a folder. Returns an empty string or what went wrong. */
juce::String writeAll (const Printing::Fonts& fonts, const juce::File& folder);
} // namespace Artwork
