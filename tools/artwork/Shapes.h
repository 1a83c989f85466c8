#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** Small geometry shared by the drawing routines. Angles run clockwise from straight up, as a knob
    turns. */
namespace Shapes
{
/** The square a circle fills. */
inline juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
{
    return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
}

/** The point at a distance and angle from the centre. */
inline juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
}

/** The part of a ring between two angles. */
inline juce::Path ringSector (juce::Point<float> centre, float innerRadius, float outerRadius, float fromAngle, float toAngle)
{
    juce::Path p;
    p.addCentredArc (centre.x, centre.y, outerRadius, outerRadius, 0.0f, fromAngle, toAngle, true);
    p.addCentredArc (centre.x, centre.y, innerRadius, innerRadius, 0.0f, toAngle, fromAngle, false);
    p.closeSubPath();
    return p;
}

/** A vertical gradient across a circle, from its top edge to its bottom edge: light from above. */
inline juce::ColourGradient topToBottom (juce::Colour top, juce::Colour bottom, juce::Point<float> centre, float radius)
{
    return { top, centre.x, centre.y - radius, bottom, centre.x, centre.y + radius, false };
}

/** A radial gradient from the centre of a circle out to its edge. */
inline juce::ColourGradient centreToEdge (juce::Colour inner, juce::Colour outer, juce::Point<float> centre, float radius)
{
    return { inner, centre, outer, centre + juce::Point<float> (radius, 0.0f), true };
}

/** A ring: the area between two circles. */
inline juce::Path ring (juce::Point<float> centre, float innerRadius, float outerRadius)
{
    juce::Path p;
    p.addEllipse (circle (centre, outerRadius));
    p.addEllipse (circle (centre, innerRadius));
    p.setUsingNonZeroWinding (false);
    return p;
}

/** A straight stroke from one distance to another along an angle. */
inline juce::Path radialLine (juce::Point<float> centre, float fromRadius, float toRadius, float angle)
{
    juce::Path p;
    p.startNewSubPath (polar (centre, fromRadius, angle));
    p.lineTo (polar (centre, toRadius, angle));
    return p;
}
} // namespace Shapes
