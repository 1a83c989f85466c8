/*
 * Loads the four Open Sans weights, builds fonts from them, and lays out single lines positioned
 * by the bounds of their ink rather than by advance widths. printInk then fills a laid-out line
 * with a one-unit dark shade beneath the colour.
 */
#include "Printing.h"

namespace Printing
{
juce::String Fonts::loadFrom (const juce::File& folder)
{
    auto load = [&folder] (const char* fileName, juce::Typeface::Ptr& face) -> juce::String
    {
        const juce::File file = folder.getChildFile (fileName);
        juce::MemoryBlock data;

        if (! file.loadFileAsData (data) || data.isEmpty())
            return "cannot read " + file.getFullPathName();

        face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());

        if (face == nullptr)
            return "not a usable font: " + file.getFullPathName();

        return {};
    };

    // The braced list evaluates every load, left to right, before any result is checked. All four
    // faces are therefore attempted, and the first failure in list order is the one returned.
    for (auto error : { load ("OpenSans-Regular.ttf", regular), load ("OpenSans-Semibold.ttf", semibold),
                        load ("OpenSans-Bold.ttf", bold), load ("OpenSans-ExtraBold.ttf", extraBold) })
        if (error.isNotEmpty())
            return error;

    return {};
}

juce::Font Fonts::font (const juce::Typeface::Ptr& face, float height, float tracking)
{
    // Tracking goes to JUCE's extra kerning factor, which it measures as a fraction of the font's
    // height.
    return juce::Font (face).withHeight (height).withExtraKerningFactor (tracking);
}

namespace
{
// Lays a line out so that the point `proportion` of the way across its ink lands on x.
juce::GlyphArrangement lineWithInkAt (const juce::Font& font, const juce::String& text, float x, float proportion,
                                      float baselineY)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, baselineY);
    // Ink bounds leave out whitespace, so leading or trailing spaces do not shift the line.
    const auto ink = glyphs.getBoundingBox (0, -1, false);
    // For example, ink spanning 2 to 52 with proportion 0.5 and x = 100 moves every glyph by 100 -
    // 27 = 73, so the ink's middle lands on 100.
    glyphs.moveRangeOfGlyphs (0, -1, x - (ink.getX() + proportion * ink.getWidth()), 0.0f);
    return glyphs;
}
} // namespace

juce::GlyphArrangement leftAlignedLine (const juce::Font& font, const juce::String& text, float x, float baselineY)
{
    return lineWithInkAt (font, text, x, 0.0f, baselineY);
}

juce::GlyphArrangement centredLine (const juce::Font& font, const juce::String& text, float x, float baselineY)
{
    return lineWithInkAt (font, text, x, 0.5f, baselineY);
}

juce::GlyphArrangement rightAlignedLine (const juce::Font& font, const juce::String& text, float x, float baselineY)
{
    return lineWithInkAt (font, text, x, 1.0f, baselineY);
}

juce::Path outlineOf (const juce::GlyphArrangement& text)
{
    juce::Path path;
    text.createPath (path);
    return path;
}

void printInk (juce::Graphics& g, const juce::GlyphArrangement& text, juce::Colour ink)
{
    const juce::Path path = outlineOf (text);
    // The ink's thickness: a hair of shade below each stroke, lit from above.
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // The shade is drawn first and one unit lower, so the ink covers it except for a hair along
    // the lower edges.
    g.fillPath (path, juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (ink);
    g.fillPath (path);
}
} // namespace Printing
