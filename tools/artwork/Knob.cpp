#include "Knob.h"

#include "ArtworkGeometry.h"
#include "Palette.h"
#include "Shapes.h"
#include "Texture.h"

#include <cmath>

namespace Knob
{
using namespace ArtworkGeometry;
using Shapes::circle;
using Shapes::topToBottom;

namespace
{
constexpr int knurlRidges = 64;

// How much a surface facing outwards at this angle catches the light from above.
float lightFacing (float angle)
{
    return juce::jmax (0.0f, std::cos (angle));
}
} // namespace

juce::Image makeKnobShadow()
{
    const float s = static_cast<float> (oversampling);
    const int width = knobFrameWidth * oversampling;
    const int height = knobFrameHeight * oversampling;
    const juce::Point<float> centre (knobCentreX * s, knobCentreY * s);

    // A wide soft shadow thrown down by the light above, and a tight dark one where the skirt meets the face.
    juce::Path far;
    far.addEllipse (circle (centre + juce::Point<float> (0.0f, 5.0f * s), (knobSkirtRadius + 0.5f) * s));
    Texture::Mask farMask = Texture::maskOfPath (far, width, height);
    Texture::blur (farMask, 4.5f * s);

    juce::Path near;
    near.addEllipse (circle (centre + juce::Point<float> (0.0f, 1.5f * s), knobSkirtRadius * s));
    Texture::Mask nearMask = Texture::maskOfPath (near, width, height);
    Texture::blur (nearMask, 1.5f * s);

    for (size_t i = 0; i < farMask.values.size(); ++i)
        farMask.values[i] = 1.0f - (1.0f - 0.66f * farMask.values[i]) * (1.0f - 0.6f * nearMask.values[i]);

    return Texture::shadowFromMask (farMask, juce::Colours::black, 1.0f);
}

void drawKnobShadow (juce::Graphics& g, const juce::Image& shadow)
{
    g.drawImageAt (shadow, 0, 0);
}

void drawKnobSkirt (juce::Graphics& g, juce::Point<float> centre, float angle)
{
    const auto outline = circle (centre, knobSkirtRadius);

    // A shallow cone of satin black plastic: bright where it faces the light, dark below.
    auto body = topToBottom (juce::Colour (0xff3d4046), juce::Colour (0xff0a0b0c), centre, knobSkirtRadius);
    body.addColour (0.45, juce::Colour (0xff1c1e21));
    g.setGradientFill (body);
    g.fillEllipse (outline);

    // Soft sheen on the upper slope.
    auto sheen = topToBottom (juce::Colours::white.withAlpha (0.16f), juce::Colours::white.withAlpha (0.0f), centre,
                              knobSkirtRadius);
    sheen.point2.y = centre.y - 0.2f * knobSkirtRadius;
    g.setGradientFill (sheen);
    g.fillPath (Shapes::ring (centre, knobCapRadius + 1.0f, knobSkirtRadius));

    // The printed pointer line on the skirt.
    g.setColour (Palette::ink);
    g.strokePath (Shapes::radialLine (centre, knobPointerInnerRadius, knobPointerOuterRadius, angle),
                  juce::PathStrokeType (3.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The light falls on the print as on the plastic.
    g.setGradientFill (topToBottom (juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.45f), centre,
                                    knobSkirtRadius));
    g.fillEllipse (outline);

    // The rounded rim catches a thin line of light along the top.
    auto rim = topToBottom (juce::Colours::white.withAlpha (0.55f), juce::Colours::white.withAlpha (0.0f), centre,
                            knobSkirtRadius);
    rim.point2.y = centre.y + 0.1f * knobSkirtRadius;
    g.setGradientFill (rim);
    g.drawEllipse (circle (centre, knobSkirtRadius - 0.9f), 1.1f);

    // The cap stands on the skirt: a soft ring of shade around its foot.
    for (int i = 0; i < 4; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.16f));
        g.drawEllipse (circle (centre, knobCapRadius + 0.6f + 0.9f * static_cast<float> (i)), 1.4f);
    }
}

void drawKnobCap (juce::Graphics& g, juce::Point<float> centre, float angle)
{
    // Knurled sides: each ridge has two faces, each lit by how much it turns towards the light.
    const float pitch = 2.0f * pi / static_cast<float> (knurlRidges);
    const float faceTilt = radians (38.0f);

    auto faceColour = [] (float facing)
    {
        const float light = std::pow (lightFacing (facing), 1.6f);
        return juce::Colour (0xff0e0f11).interpolatedWith (juce::Colour (0xff8a8f96), 0.08f + 0.8f * light);
    };

    for (int i = 0; i < knurlRidges; ++i)
    {
        const float start = angle + pitch * static_cast<float> (i);
        const float middle = start + 0.5f * pitch;
        const float end = start + pitch;

        g.setColour (faceColour (middle - faceTilt));
        g.fillPath (Shapes::ringSector (centre, knobTopRadius - 0.5f, knobCapRadius, start, middle));
        g.setColour (faceColour (middle + faceTilt));
        g.fillPath (Shapes::ringSector (centre, knobTopRadius - 0.5f, knobCapRadius, middle, end));
    }

    // The knurled band darkens away from the light, whatever the turn.
    g.setGradientFill (topToBottom (juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.55f), centre,
                                    knobCapRadius));
    g.fillPath (Shapes::ring (centre, knobTopRadius, knobCapRadius));

    // The satin top: a gentle dome, brighter towards the light.
    auto dome = topToBottom (juce::Colour (0xff34373c), juce::Colour (0xff101113), centre, knobTopRadius);
    dome.addColour (0.5, juce::Colour (0xff1c1e21));
    g.setGradientFill (dome);
    g.fillEllipse (circle (centre, knobTopRadius));

    // The chamfer between the top and the knurling.
    g.setGradientFill (topToBottom (juce::Colours::white.withAlpha (0.5f), juce::Colours::white.withAlpha (0.04f), centre,
                                    knobTopRadius));
    g.drawEllipse (circle (centre, knobTopRadius - 0.4f), 0.9f);
}

void drawPointer (juce::Graphics& g, juce::Point<float> centre, float angle)
{
    const juce::Path line = Shapes::radialLine (centre, 9.5f, knobTopRadius - 3.5f, angle);
    const juce::PathStrokeType stroke (3.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (line, stroke, juce::AffineTransform::translation (0.0f, 0.7f));
    g.setColour (Palette::ink);
    g.strokePath (line, stroke);
}

namespace
{
// The highlight on the top's dome stays with the light.
void drawTopSheen (juce::Graphics& g, juce::Point<float> centre)
{
    const auto sheenCentre = centre + juce::Point<float> (0.0f, -0.52f * knobTopRadius);
    const auto sheen = Shapes::centreToEdge (juce::Colours::white.withAlpha (0.22f), juce::Colours::white.withAlpha (0.0f),
                                             sheenCentre, 0.62f * knobTopRadius);
    juce::Graphics::ScopedSaveState state (g);
    juce::Path top;
    top.addEllipse (circle (centre, knobTopRadius - 1.0f));
    g.reduceClipRegion (top);
    g.setGradientFill (sheen);
    g.fillEllipse (juce::Rectangle<float> (1.3f * knobTopRadius, 0.8f * knobTopRadius).withCentre (sheenCentre));

    // The lower half of the dome turns away from the light.
    auto shade = topToBottom (juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.35f), centre,
                              knobTopRadius);
    shade.point1.y = centre.y;
    g.setGradientFill (shade);
    g.fillEllipse (circle (centre, knobTopRadius));
}
} // namespace

juce::Image renderKnobFrame (float angle, const juce::Image& shadow)
{
    juce::Image image (juce::Image::ARGB, knobFrameWidth * oversampling, knobFrameHeight * oversampling, true);

    {
        juce::Graphics g (image);
        drawKnobShadow (g, shadow);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (oversampling)));
        const juce::Point<float> centre (knobCentreX, knobCentreY);
        drawKnobSkirt (g, centre, angle);
        drawKnobCap (g, centre, angle);
        drawPointer (g, centre, angle);
        drawTopSheen (g, centre);
    }

    return Texture::downsample (image, oversampling);
}
} // namespace Knob
