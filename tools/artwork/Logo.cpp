/*
 * Draws the maker's mark (a hexagon ring with an M inside) at any point of its animation, and
 * renders the frames of the logo strip from it. The helpers build the hexagon's corners, any
 * leading part of its perimeter and the M's centre line. drawLogoMark layers a faint whole ring,
 * the traced part of the ring and the M, whose ink fades in; while progress is below 1 it may add
 * a light band crossing the mark and a spark at the tracing's head. renderLogoFrame maps a frame
 * number to progress and draws at twice the size before averaging down.
 */
#include "Logo.h"

#include "ArtworkGeometry.h"
#include "Palette.h"
#include "Shapes.h"
#include "Texture.h"

#include <cmath>

namespace Logo
{
namespace
{
// Hermite ease between the two edges, clamped to 0 and 1. For example, smoothStep (0.12, 0.6,
// 0.36) gives t = 0.5 and returns 0.5.
float smoothStep (float edge0, float edge1, float x)
{
    const float t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// The hexagon's corners, flat side up, starting at the upper left corner and going clockwise.
juce::Array<juce::Point<float>> hexagonCorners (juce::Point<float> centre, float radius)
{
    juce::Array<juce::Point<float>> corners;

    for (int i = 0; i < 6; ++i)
    {
        // With y pointing down, i = 0 gives -120 degrees (cos -0.5, sin -0.87), the upper left
        // corner; each step of 60 degrees moves clockwise on screen.
        const float angle = ArtworkGeometry::radians (-120.0f + 60.0f * static_cast<float> (i));
        corners.add (centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * radius);
    }

    return corners;
}

// The first `fraction` of the hexagon's perimeter as an open polyline, and where it ends.
juce::Path partialHexagon (const juce::Array<juce::Point<float>>& corners, float fraction, juce::Point<float>& head)
{
    juce::Path path;
    // Each whole unit is one full side. For example, fraction 0.25 gives 1.5: side 0 is drawn
    // whole and side 1 up to its midpoint, which becomes the head.
    float remaining = fraction * 6.0f; // in sides
    path.startNewSubPath (corners[0]);
    head = corners[0];

    // At fraction 0 the loop never runs, so the path is a lone start point and the head stays on
    // corners[0]; above 1 it still stops after six sides.
    for (int i = 0; i < 6 && remaining > 0.0f; ++i)
    {
        const auto from = corners[i];
        const auto to = corners[(i + 1) % 6];
        head = from + (to - from) * juce::jmin (1.0f, remaining);
        path.lineTo (head);
        remaining -= 1.0f;
    }

    // Only the full ring is closed, so its last corner gets a mitre join instead of the square cap
    // an open end would get.
    if (fraction >= 1.0f)
        path.closeSubPath();

    return path;
}

// An open polyline for the M's centre line; it is given thickness later by stroking with butt
// ends.
juce::Path letterM (juce::Point<float> centre, float radius)
{
    juce::Path m;
    const float w = 0.44f * radius;
    m.startNewSubPath (centre + juce::Point<float> (-w, 0.40f * radius));
    m.lineTo (centre + juce::Point<float> (-w, -0.36f * radius));
    m.lineTo (centre + juce::Point<float> (0.0f, 0.12f * radius));
    m.lineTo (centre + juce::Point<float> (w, -0.36f * radius));
    m.lineTo (centre + juce::Point<float> (w, 0.40f * radius));
    return m;
}
} // namespace

void drawLogoMark (juce::Graphics& g, juce::Point<float> centre, float radius, float progress)
{
    const float ringWidth = 0.13f * radius;
    const juce::PathStrokeType ringStroke (ringWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::square);
    // Corners are pulled in by half the ring's width so that the stroke, centred on the corners,
    // stays close to `radius` rather than spilling past it.
    const auto corners = hexagonCorners (centre, radius - 0.5f * ringWidth);

    // The whole hexagon faintly, so the mark reads even before it is traced.
    juce::Point<float> head;
    const juce::Path wholeRing = partialHexagon (corners, 1.0f, head);
    g.setColour (Palette::accent.withAlpha (0.22f));
    g.strokePath (wholeRing, ringStroke);

    // The first half of the motion traces the hexagon, quickly at first and settling as it closes.
    const float tracing = juce::jlimit (0.0f, 1.0f, progress / 0.56f);
    // Ease-out of the tracing: progress 0.28 gives tracing 0.5 and traced 0.75. From progress 0.56
    // on, traced is 1 and the ring is whole.
    const float traced = 1.0f - (1.0f - tracing) * (1.0f - tracing);
    const juce::Path ring = partialHexagon (corners, traced, head);
    g.setColour (Palette::accent);
    g.strokePath (ring, ringStroke);

    const juce::Path m = letterM (centre, radius);
    juce::Path mOutline;
    const juce::PathStrokeType letterStroke (0.17f * radius, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    letterStroke.createStrokedPath (mOutline, m);
    // The M's ink rises from 30% to full opacity between progress 0.12 and 0.6. At progress 0.36
    // the ease gives 0.5, so the alpha is 0.65.
    g.setColour (Palette::ink.withAlpha (0.3f + 0.7f * smoothStep (0.12f, 0.6f, progress)));
    g.fillPath (mOutline);

    // At progress 1 and beyond, the mark is drawn without the band or the spark.
    if (progress >= 1.0f)
        return;

    // The second half: a bright diagonal band crosses the whole mark from left to right.
    if (progress > 0.5f)
    {
        // Sweep runs from 0 at progress 0.5 to 1 at progress 1. At 0.75 it is 0.5, which puts the
        // band's centre on centre.x.
        const float sweep = (progress - 0.5f) / 0.5f;
        const float bandX = centre.x + (-1.0f + 2.0f * sweep) * radius;
        juce::Path mark;
        ringStroke.createStrokedPath (mark, wholeRing);
        mark.addPath (mOutline);
        // Non-zero winding makes the places where the M overlaps the ring count once, so the clip
        // is their union.
        mark.setUsingNonZeroWinding (true);

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (mark);
        const auto clear = juce::Colours::white.withAlpha (0.0f);
        // The gradient runs down and to the right across 0.6 of the radius, clear at both ends and
        // bright in the middle, which tilts the band. The rectangle filled below covers the mark's
        // whole square and is cut down by the clip.
        juce::ColourGradient band (clear, bandX - 0.3f * radius, centre.y - 0.25f * radius, clear, bandX + 0.3f * radius,
                                   centre.y + 0.25f * radius, false);
        band.addColour (0.5, juce::Colours::white.withAlpha (0.85f));
        g.setGradientFill (band);
        g.fillRect (juce::Rectangle<float> (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius));
    }

    // A spark at the head of the tracing.
    if (traced > 0.0f && traced < 1.0f)
    {
        const float glow = 0.26f * radius;
        auto spark = Shapes::centreToEdge (juce::Colour (0xfffff1dc), Palette::accent.withAlpha (0.0f), head, glow);
        spark.addColour (0.3, juce::Colour (0xffffb070).withAlpha (0.8f));
        g.setGradientFill (spark);
        g.fillEllipse (juce::Rectangle<float> (2.0f * glow, 2.0f * glow).withCentre (head));
    }
}

juce::Image renderLogoFrame (int frame)
{
    constexpr int oversampling = 2;
    constexpr int size = ArtworkGeometry::logoFrameSize;
    juce::Image image (juce::Image::ARGB, size * oversampling, size * oversampling, true);

    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (oversampling)));
        // The first frame gives progress 0 and the last gives exactly 1, the still, whole mark.
        const float progress = static_cast<float> (frame) / static_cast<float> (ArtworkGeometry::logoFrameCount - 1);
        drawLogoMark (g, { 0.5f * size, 0.5f * size }, 0.42f * size, progress);
    }

    return Texture::downsample (image, oversampling);
}
} // namespace Logo
