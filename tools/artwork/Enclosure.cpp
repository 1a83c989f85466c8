#include "Enclosure.h"

#include "ArtworkGeometry.h"
#include "Logo.h"
#include "Palette.h"
#include "Shapes.h"
#include "Texture.h"

#include <cmath>

namespace Enclosure
{
using namespace ArtworkGeometry;
using Shapes::circle;
using Shapes::topToBottom;

namespace
{
// The enclosure's outline, its rounded rim and the flat face inside the rim.
const juce::Rectangle<float> bodyBounds { enclosureMargin, enclosureTop, backgroundWidth - 2.0f * enclosureMargin,
                                          backgroundHeight - enclosureMargin - enclosureTop };
constexpr float bodyCorner = 44.0f;
constexpr float rimWidth = enclosureRimWidth;
const juce::Rectangle<float> faceBounds = bodyBounds.reduced (rimWidth);
constexpr float faceCorner = bodyCorner - rimWidth;

// The left edge the brand block lines up with: the gain knob's skirt.
constexpr float brandLeft = static_cast<float> (PedalLayout::knobs[0].bounds.x) + knobCentreX - knobSkirtRadius;

juce::Path roundedRect (juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

// A soft shadow of a shape, painted straight onto the context.
void drawSoftShadow (juce::Graphics& g, const juce::Path& shape, float sigma, float opacity)
{
    const auto area = shape.getBounds().expanded (4.0f * sigma + 2.0f).getSmallestIntegerContainer();
    juce::Path local (shape);
    local.applyTransform (juce::AffineTransform::translation (-area.getPosition().toFloat()));
    Texture::Mask mask = Texture::maskOfPath (local, area.getWidth(), area.getHeight());
    Texture::blur (mask, sigma);
    g.drawImageAt (Texture::shadowFromMask (mask, juce::Colours::black, opacity), area.getX(), area.getY());
}
} // namespace

void drawEnclosure (juce::Image& image)
{
    juce::Graphics g (image);
    g.fillAll (Palette::backdrop);

    // The body on its own layer, so the grain touches the metal only.
    juce::Image metal (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
    {
        juce::Graphics m (metal);

        // The rim: a rounded edge, bright where it turns up to the light, dark where it turns away.
        juce::ColourGradient rim (juce::Colour (0xff8d939b), 0.0f, bodyBounds.getY(), juce::Colour (0xff0d0e10), 0.0f,
                                  bodyBounds.getBottom(), false);
        rim.addColour (0.12, juce::Colour (0xff50555c));
        rim.addColour (0.6, juce::Colour (0xff2a2d32));
        m.setGradientFill (rim);
        m.fillPath (roundedRect (bodyBounds, bodyCorner));

        // The sides of the rim face left and right, away from the light above: a little darker.
        juce::ColourGradient sides (juce::Colours::black.withAlpha (0.35f), bodyBounds.getX(), 0.0f,
                                    juce::Colours::black.withAlpha (0.35f), bodyBounds.getRight(), 0.0f, false);
        sides.addColour (rimWidth / bodyBounds.getWidth(), juce::Colours::black.withAlpha (0.0f));
        sides.addColour (1.0 - rimWidth / bodyBounds.getWidth(), juce::Colours::black.withAlpha (0.0f));
        m.setGradientFill (sides);
        m.fillPath (roundedRect (bodyBounds, bodyCorner));

        // The flat face.
        juce::ColourGradient face (Palette::faceTop, 0.0f, faceBounds.getY(), Palette::faceBottom, 0.0f, faceBounds.getBottom(),
                                   false);
        face.addColour (0.35, Palette::faceTop.interpolatedWith (Palette::faceBottom, 0.45f));
        m.setGradientFill (face);
        m.fillPath (roundedRect (faceBounds, faceCorner));
    }

    Texture::BrushedGrain grain;
    Texture::addBrushedGrain (metal, metal.getBounds(), grain, 0x0b2u);
    g.drawImageAt (metal, 0, 0);

    // Where the face meets the rim: a crisp lit edge at the top, a dark one at the bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.28f), 0.0f, faceBounds.getY(),
                                             juce::Colours::black.withAlpha (0.6f), 0.0f, faceBounds.getBottom(), false));
    g.strokePath (roundedRect (faceBounds, faceCorner), juce::PathStrokeType (1.5f));

    // Soft light from above: a broad pool falling off towards the bottom corners.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (roundedRect (bodyBounds, bodyCorner));
        const juce::Point<float> lamp (0.5f * image.getWidth(), bodyBounds.getY() + 84.0f);
        g.setGradientFill (Shapes::centreToEdge (juce::Colours::white.withAlpha (0.09f), juce::Colours::white.withAlpha (0.0f),
                                                 lamp, 820.0f));
        g.fillAll();

        // Brushed metal spreads a light's reflection across its grain: a tall soft streak.
        juce::FillType streak (Shapes::centreToEdge (juce::Colours::white.withAlpha (0.06f), juce::Colours::white.withAlpha (0.0f),
                                                     {}, 1.0f));
        streak.transform = juce::AffineTransform::scale (240.0f, 900.0f).translated (560.0f, bodyBounds.getY() + 56.0f);
        g.setFillType (streak);
        g.fillAll();

        auto vignette = Shapes::centreToEdge (juce::Colours::black.withAlpha (0.0f), juce::Colours::black.withAlpha (0.42f), lamp,
                                              1150.0f);
        vignette.addColour (0.45, juce::Colours::black.withAlpha (0.0f));
        g.setGradientFill (vignette);
        g.fillAll();
    }
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float slotAngle)
{
    constexpr float radius = 12.0f;

    // The countersink: a shaded dip in the face around the head.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.7f), centre.x, centre.y - radius - 2.5f,
                                             juce::Colours::white.withAlpha (0.18f), centre.x, centre.y + radius + 2.5f, false));
    g.fillEllipse (circle (centre, radius + 2.5f));

    // The head: a shallow, lit dome of stainless steel.
    juce::ColourGradient head (juce::Colour (0xffd7dade), centre.x, centre.y - 0.6f * radius, juce::Colour (0xff30333a),
                               centre.x, centre.y + 1.3f * radius, true);
    head.addColour (0.45, juce::Colour (0xff8e949b));
    g.setGradientFill (head);
    g.fillEllipse (circle (centre, radius));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (circle (centre, radius - 0.3f), 0.8f);

    // The cross recess: dark slots whose lower walls catch the light.
    juce::Path cross;

    for (int arm = 0; arm < 2; ++arm)
    {
        juce::Path slot;
        slot.addRoundedRectangle (juce::Rectangle<float> (2.0f * 0.62f * radius, 2.6f).withCentre ({}), 0.8f);
        slot.applyTransform (juce::AffineTransform::rotation (slotAngle + 0.5f * pi * static_cast<float> (arm)));
        cross.addPath (slot);
    }

    cross.applyTransform (juce::AffineTransform::translation (centre));
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.fillPath (cross, juce::AffineTransform::translation (0.0f, 0.8f));
    g.setColour (juce::Colour (0xff17181b));
    g.fillPath (cross);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black, centre.x, centre.y - 3.0f, juce::Colour (0xff16171a), centre.x,
                                             centre.y + 3.0f, true));
    g.fillEllipse (circle (centre, 2.6f));
}

void drawKnobScale (juce::Graphics& g, juce::Point<float> centre)
{
    for (int i = 0; i <= 10; ++i)
    {
        const float angle = knobMinAngle + (knobMaxAngle - knobMinAngle) * static_cast<float> (i) / 10.0f;
        const bool major = i % 5 == 0;
        const float inner = major ? knobScaleInnerRadius : knobScaleInnerRadius + 1.5f;
        const float outer = major ? knobScaleOuterRadius : knobScaleOuterRadius - 2.0f;

        const juce::Path tick = Shapes::radialLine (centre, inner, outer, angle);
        const juce::PathStrokeType stroke (major ? 2.6f : 1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.strokePath (tick, stroke, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (Palette::ink.withAlpha (major ? 0.92f : 0.7f));
        g.strokePath (tick, stroke);
    }
}

void drawLabel (juce::Graphics& g, const Printing::Fonts& fonts, const juce::String& text, juce::Rectangle<int> knob)
{
    const auto font = Printing::Fonts::font (fonts.bold, labelFontHeight, 0.16f);
    // The font's cap height is about 0.52 of its full height.
    const float baseline = static_cast<float> (knob.getBottom()) + labelGapBelowKnob + 0.52f * labelFontHeight;
    Printing::printInk (g, Printing::centredLine (font, text, static_cast<float> (knob.getCentreX()), baseline), Palette::ink);
}

void drawBranding (juce::Graphics& g, const Printing::Fonts& fonts)
{
    // The product: the maker's range in accent capitals over the model's name, set large.
    const auto range = Printing::leftAlignedLine (Printing::Fonts::font (fonts.bold, 36.0f, 0.42f), "TONVALE", brandLeft, 716.0f);
    Printing::printInk (g, range, Palette::accent);

    const auto model = Printing::leftAlignedLine (Printing::Fonts::font (fonts.extraBold, 122.0f, 0.01f), "LOWGRINDER",
                                                  brandLeft, 815.0f);
    Printing::printInk (g, model, Palette::ink);

    // An accent rule under the name, as long as the name.
    const auto modelInk = model.getBoundingBox (0, -1, false);
    g.setColour (Palette::accent);
    g.fillRect (juce::Rectangle<float> (brandLeft, 838.0f, modelInk.getRight() - brandLeft, 4.0f));

    const auto kind = Printing::leftAlignedLine (Printing::Fonts::font (fonts.semibold, 25.0f, 0.34f),
                                                 juce::String::fromUTF8 ("BASS PREAMP \xc2\xb7 OVERDRIVE"), brandLeft, 880.0f);
    Printing::printInk (g, kind, Palette::ink.withAlpha (0.8f));

    // The maker: mark and name at the foot of the face.
    const juce::Point<float> markCentre (brandLeft + 24.0f, 972.0f);
    Logo::drawLogoMark (g, markCentre, 25.0f, 1.0f);
    const auto maker = Printing::leftAlignedLine (Printing::Fonts::font (fonts.bold, 34.0f, 0.36f), "MORVEX",
                                                  markCentre.x + 40.0f, markCentre.y + 9.0f);
    Printing::printInk (g, maker, Palette::ink.withAlpha (0.9f));
}

void drawJackMarks (juce::Graphics& g, const Printing::Fonts& fonts)
{
    // As large as the knobs' names but a step lighter in weight and ink, so they stay readable when
    // the editor is at its smallest without competing with the controls.
    const auto font = Printing::Fonts::font (fonts.semibold, jackMarkFontHeight, 0.18f);
    const auto ink = Palette::ink.withAlpha (0.78f);
    constexpr float y = jackMarkBaseline;
    constexpr float capHeight = 0.52f * jackMarkFontHeight;

    // Signal enters on the right and leaves on the left: both arrows point left, as tall as the capitals.
    auto arrow = [&g, &ink] (float tipX)
    {
        juce::Path p;
        p.addTriangle (tipX, y - 0.5f * capHeight, tipX + 0.9f * capHeight, y - capHeight, tipX + 0.9f * capHeight, y);
        g.setColour (ink);
        g.fillPath (p);
    };

    const auto output = Printing::leftAlignedLine (font, "OUTPUT", 92.0f, y);
    Printing::printInk (g, output, ink);
    arrow (92.0f - 2.0f * capHeight);

    const auto input = Printing::rightAlignedLine (font, "INPUT", backgroundWidth - 60.0f, y);
    Printing::printInk (g, input, ink);
    arrow (input.getBoundingBox (0, -1, false).getX() - 2.0f * capHeight);

    Printing::printInk (g, Printing::centredLine (font, "9V DC", 650.0f, y), ink);
}

void drawFootswitchMount (juce::Graphics& g, juce::Point<float> centre)
{
    // Fine rings of a turned steel surface.
    auto turningMarks = [&g, &centre] (float from, float to, float strength, std::uint64_t seed)
    {
        Texture::Random random (seed);

        for (float r = from; r < to; r += 0.6f)
        {
            const float shade = random.nextFloat() - 0.5f;
            g.setColour ((shade > 0.0f ? juce::Colours::white : juce::Colours::black).withAlpha (strength * std::abs (shade)));
            g.drawEllipse (circle (centre, r), 0.45f);
        }
    };

    // The washer, and its shadow on the face.
    juce::Path washer;
    washer.addEllipse (circle (centre, footswitchWasherRadius));
    {
        juce::Path shadow (washer);
        shadow.applyTransform (juce::AffineTransform::translation (0.0f, 4.0f));
        drawSoftShadow (g, shadow, 4.0f, 0.7f);
    }

    auto washerFill = topToBottom (juce::Colour (0xff8c9199), juce::Colour (0xff26282c), centre, footswitchWasherRadius);
    washerFill.addColour (0.5, juce::Colour (0xff54585e));
    g.setGradientFill (washerFill);
    g.fillPath (washer);
    turningMarks (footswitchNutRadius - 4.0f, footswitchWasherRadius - 0.5f, 0.16f, 0x3a5u);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (circle (centre, footswitchWasherRadius - 0.4f), 0.9f);
    g.setGradientFill (topToBottom (juce::Colours::white.withAlpha (0.35f), juce::Colours::white.withAlpha (0.0f), centre,
                                    footswitchWasherRadius));
    g.drawEllipse (circle (centre, footswitchWasherRadius - 1.4f), 0.8f);

    // The hex nut: a flat turned top, its corners chamfered off and lit by the way they face.
    juce::Path hexagon;
    hexagon.addPolygon (centre, 6, footswitchNutRadius, 0.0f);
    {
        juce::Path shadow (hexagon);
        shadow.applyTransform (juce::AffineTransform::translation (0.0f, 2.5f));
        drawSoftShadow (g, shadow, 2.0f, 0.75f);
    }

    const float flatRadius = 0.9f * footswitchNutRadius;
    g.setGradientFill (topToBottom (juce::Colour (0xffc3c8ce), juce::Colour (0xff4a4e54), centre, flatRadius));
    g.fillPath (hexagon);

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (hexagon);

        for (int i = 0; i < 6; ++i)
        {
            const float corner = radians (60.0f * static_cast<float> (i));
            const float light = juce::jmax (0.0f, std::cos (corner));
            g.setColour (juce::Colour (0xff24262a).interpolatedWith (juce::Colour (0xffe8ebee), 0.1f + 0.75f * light));
            g.fillPath (Shapes::ringSector (centre, flatRadius, footswitchNutRadius + 2.0f, corner - radians (30.0f),
                                            corner + radians (30.0f)));
        }

        turningMarks (footswitchBushingRadius, flatRadius, 0.14f, 0x47u);
    }

    g.setGradientFill (topToBottom (juce::Colours::white.withAlpha (0.5f), juce::Colours::black.withAlpha (0.5f), centre,
                                    footswitchNutRadius));
    g.strokePath (hexagon, juce::PathStrokeType (0.9f));

    // The threaded bushing the switch stands in.
    g.setGradientFill (topToBottom (juce::Colour (0xff6d7279), juce::Colour (0xff16171a), centre, footswitchBushingRadius));
    g.fillEllipse (circle (centre, footswitchBushingRadius));

    for (float r = 28.5f; r < footswitchBushingRadius - 0.3f; r += 1.2f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawEllipse (circle (centre, r), 0.5f);
        g.setColour (juce::Colours::white.withAlpha (0.12f));
        g.drawEllipse (circle (centre + juce::Point<float> (0.0f, -0.4f), r + 0.4f), 0.3f);
    }

    // The dark well the cap moves in.
    g.setGradientFill (topToBottom (juce::Colour (0xff020203), juce::Colour (0xff1b1c1f), centre, 28.0f));
    g.fillEllipse (circle (centre, 28.0f));
}

juce::Image renderBackground (const Printing::Fonts& fonts)
{
    juce::Image image (juce::Image::ARGB, backgroundWidth, backgroundHeight, true);
    drawEnclosure (image);

    {
        juce::Graphics g (image);

        for (const auto& knob : PedalLayout::knobs)
        {
            const juce::Rectangle<int> bounds (knob.bounds.x, knob.bounds.y, knob.bounds.width, knob.bounds.height);
            drawKnobScale (g, bounds.getPosition().toFloat() + juce::Point<float> (knobCentreX, knobCentreY));
            drawLabel (g, fonts, knob.label, bounds);
        }

        drawBranding (g, fonts);
        drawJackMarks (g, fonts);

        const auto& fs = PedalLayout::footswitch;
        drawFootswitchMount (g, { static_cast<float> (fs.x) + footswitchCentreX, static_cast<float> (fs.y) + footswitchCentreY });

        // The top screws sit low enough to stay clear of the settings panel; the bottom ones mirror them.
        const float left = bodyBounds.getX() + rimWidth + 30.0f, right = backgroundWidth - left;
        const float top = static_cast<float> (hiddenTopRows) + 30.0f;
        const float bottom = bodyBounds.getBottom() - (top - bodyBounds.getY());
        drawScrew (g, { left, top }, 0.35f);
        drawScrew (g, { right, top }, 1.1f);
        drawScrew (g, { left, bottom }, 0.8f);
        drawScrew (g, { right, bottom }, 0.15f);
    }

    Texture::addFineNoise (image, 0.006f, 0x9a1eu);
    return image.convertedToFormat (juce::Image::RGB);
}
} // namespace Enclosure
