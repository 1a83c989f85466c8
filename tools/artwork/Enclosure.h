#pragma once

#include "Printing.h"

#include <juce_graphics/juce_graphics.h>

/** The pedal's face: the enclosure, its hardware and everything printed on it. */
namespace Enclosure
{
/** The enclosure's top, filling the picture: dark anodised aluminium with a brushed grain, a
    rounded rim and soft light from above. Draws into the image (the grain is worked per pixel). */
void drawEnclosure (juce::Image& image);

/** A countersunk cross-head screw, its slots turned by the angle. */
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle);

/** The printed scale around a knob: eleven ticks over the knob's travel. */
void drawKnobScale (juce::Graphics& g, juce::Point<float> centre);

/** A knob's name, printed centred under its rectangle. */
void drawLabel (juce::Graphics& g, const Printing::Fonts& fonts, const juce::String& text, juce::Rectangle<int> knob);

/** The product's name and the maker's mark and name. */
void drawBranding (juce::Graphics& g, const Printing::Fonts& fonts);

/** Small print at the jacks and the power socket along the edges. */
void drawJackMarks (juce::Graphics& g, const Printing::Fonts& fonts);

/** The washer, hex nut and threaded bushing the footswitch is mounted with. */
void drawFootswitchMount (juce::Graphics& g, juce::Point<float> centre);

/** The whole face, with every part above at its place. */
juce::Image renderBackground (const Printing::Fonts& fonts);
} // namespace Enclosure
