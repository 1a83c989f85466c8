#pragma once

#include <juce_graphics/juce_graphics.h>

/** The maker's mark: a bold M inside a hexagon, the shape of the nut that holds a footswitch. */
namespace Logo
{
/** Draws the mark centred on a point, the hexagon's corners `radius` from it. At progress 1 the mark
    is whole and still; below 1 the hexagon is still being traced and a light crosses the M. */
void drawLogoMark (juce::Graphics& g, juce::Point<float> centre, float radius, float progress);

/** One frame of the logo strip: frame k shows progress k / 36, on a transparent ground. */
juce::Image renderLogoFrame (int frame);
} // namespace Logo
