#pragma once

#include <juce_graphics/juce_graphics.h>

/** The typefaces the artwork prints with and the routines that set type on it. */
namespace Printing
{
/** Open Sans, read from the font files of the system's fonts-open-sans package. */
struct Fonts
{
    juce::Typeface::Ptr regular, semibold, bold, extraBold;

    /** Loads the faces from a folder holding the OpenSans-*.ttf files. Returns an empty string on
        success, or what went wrong. */
    juce::String loadFrom (const juce::File& folder);

    /** The face at the given height (the font's full height, as JUCE measures it) with extra
        letter spacing as a fraction of that height. */
    static juce::Font font (const juce::Typeface::Ptr& face, float height, float tracking = 0.0f);
};

/** Lays a line of text out so that the ink of its glyphs is centred on x, with the baseline at y. */
juce::GlyphArrangement centredLine (const juce::Font& font, const juce::String& text, float x, float baselineY);

/** Lays a line of text out with its ink starting at x, with the baseline at y. */
juce::GlyphArrangement leftAlignedLine (const juce::Font& font, const juce::String& text, float x, float baselineY);

/** Lays a line of text out with its ink ending at x, with the baseline at y. */
juce::GlyphArrangement rightAlignedLine (const juce::Font& font, const juce::String& text, float x, float baselineY);

/** Prints laid-out text as ink on the surface: the colour with a faint darker edge beneath, as
    screen-printed ink sits on a metal face. */
void printInk (juce::Graphics& g, const juce::GlyphArrangement& text, juce::Colour ink);

/** The outline of laid-out text. */
juce::Path outlineOf (const juce::GlyphArrangement& text);
} // namespace Printing
