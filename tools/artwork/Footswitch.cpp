/*
 * Renders one frame of the footswitch strip: the frame picks whether the cap is pressed and
 * whether the LED is lit, the picture is drawn into an image `oversampling` times larger, and it
 * is then averaged down to frame size. `capCentre` and `capRadius` are shared by the shadow and
 * the cap, so the two move and shrink together when pressed. The shadow is built in oversampled
 * pixels and pasted first. The context is then scaled so the cap and LED can be drawn in frame
 * units, each layer painting over the one before.
 */
#include "Footswitch.h"

#include "Palette.h"
#include "Shapes.h"
#include "Texture.h"

namespace Footswitch
{
using namespace ArtworkGeometry;

using Shapes::circle;

namespace
{
// Pressing moves the cap down by `footswitchPressedDrop`; the horizontal centre never changes.
juce::Point<float> capCentre (bool pressed)
{
    return { footswitchCentreX, footswitchCentreY + (pressed ? footswitchPressedDrop : 0.0f) };
}

float capRadius (bool pressed)
{
    return pressed ? footswitchPressedCapRadius : footswitchCapRadius;
}
} // namespace

juce::Image makeFootswitchShadow (bool pressed)
{
    // The mask has no transform, so every length below is multiplied by `s` by hand.
    const float s = static_cast<float> (oversampling);
    // Up: 5 units down, blur 3.2, opacity 0.75. Pressed: 1.5, 1.2 and 0.9, a tight dark contact
    // shadow. With `oversampling` 3, an up shadow is blurred with sigma 9.6 pixels.
    const float drop = pressed ? 1.5f : 5.0f;
    const float softness = pressed ? 1.2f : 3.2f;
    const float opacity = pressed ? 0.9f : 0.75f;

    juce::Path disc;
    // Half a unit larger than the cap, so some shadow shows around its whole edge even where the
    // drop is small.
    disc.addEllipse (circle ((capCentre (pressed) + juce::Point<float> (0.0f, drop)) * s, (capRadius (pressed) + 0.5f) * s));
    // The mask spans the whole oversampled frame, so the returned image is drawn at 0,0 with no
    // offset.
    Texture::Mask mask = Texture::maskOfPath (disc, footswitchFrameWidth * oversampling, footswitchFrameHeight * oversampling);
    Texture::blur (mask, softness * s);
    return Texture::shadowFromMask (mask, juce::Colours::black, opacity);
}

void drawFootswitch (juce::Graphics& g, juce::Point<float> centre, float radius, bool pressed)
{
    const auto outline = circle (centre, radius);

    // Polished nickel dome: the light source mirrored near the top, the dark room below.
    juce::ColourGradient dome (Palette::steelLight, centre.x, centre.y - 0.42f * radius, Palette::steelDark, centre.x,
                               centre.y + 1.25f * radius, true);
    // Stops between `steelLight` and `steelDark` make the falloff bright over the upper fifth,
    // then steep through the middle.
    dome.addColour (0.22, juce::Colour (0xffdfe2e6));
    dome.addColour (0.5, juce::Colour (0xff9ba0a7));
    dome.addColour (0.78, juce::Colour (0xff5a5e65));
    g.setGradientFill (dome);
    g.fillEllipse (outline);

    {
        // The clip keeps the horizon band (2.2 radii wide), the rings and the glint inside the
        // dome; the state is restored before the outer edge strokes.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addEllipse (outline);
        g.reduceClipRegion (clip);

        // The horizon of the room, a darker band across the lower half of the dome.
        juce::ColourGradient horizon (juce::Colours::black.withAlpha (0.0f), centre.x, centre.y + 0.02f * radius,
                                      juce::Colours::black.withAlpha (0.0f), centre.x, centre.y + 0.7f * radius, false);
        horizon.addColour (0.45, juce::Colours::black.withAlpha (0.32f));
        g.setGradientFill (horizon);
        const auto horizonCentre = centre + juce::Point<float> (0.0f, 0.36f * radius);
        g.fillEllipse (juce::Rectangle<float> (2.2f * radius, 1.2f * radius).withCentre (horizonCentre));

        // The floor's light bouncing back into the bottom edge.
        juce::ColourGradient bounce (juce::Colours::white.withAlpha (0.0f), centre.x, centre.y + 0.55f * radius,
                                     juce::Colours::white.withAlpha (0.3f), centre.x, centre.y + radius, false);
        g.setGradientFill (bounce);
        g.drawEllipse (circle (centre, radius - 1.6f), 2.0f);

        // Fine turning marks of the machined cap.
        Texture::Random random (0x5eed0f00u);

        // A fixed seed gives every frame the same rings, so pressing does not make the surface
        // flicker. Each ring's alpha is at most 0.09 × 0.5 = 0.045.
        for (float r = 2.0f; r < radius - 1.0f; r += 0.55f)
        {
            const float shade = random.nextFloat() - 0.5f;
            g.setColour ((shade > 0.0f ? juce::Colours::white : juce::Colours::black).withAlpha (0.09f * std::abs (shade)));
            g.drawEllipse (circle (centre, r), 0.45f);
        }

        // The window's reflection, small and sharp near the top.
        const auto glint = centre + juce::Point<float> (-0.12f * radius, -0.55f * radius);
        g.setGradientFill (Shapes::centreToEdge (juce::Colours::white.withAlpha (0.95f), juce::Colours::white.withAlpha (0.0f),
                                                 glint, 0.4f * radius));
        g.fillEllipse (juce::Rectangle<float> (0.8f * radius, 0.42f * radius).withCentre (glint));

        // Pressed down into its bushing, the cap is further from the light.
        if (pressed)
        {
            // Laid over everything inside the clip, so the highlights are dimmed as well.
            g.setColour (juce::Colours::black.withAlpha (0.14f));
            g.fillEllipse (outline);
        }
    }

    // The rolled edge of the cap: dark outline, a bright lip on the lit side.
    g.setColour (juce::Colour (0xff141518));
    g.drawEllipse (circle (centre, radius - 0.4f), 0.9f);
    // The gradient runs from the top edge to the centre, so the lip fades out by the middle and
    // the lower half gets none.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.6f), centre.x, centre.y - radius,
                                             juce::Colours::white.withAlpha (0.0f), centre.x, centre.y, false));
    g.drawEllipse (circle (centre, radius - 1.6f), 1.1f);
}

void drawLed (juce::Graphics& g, juce::Point<float> centre, bool lit)
{
    // The halo goes down first so the bezel and lens cover its centre and only the spill beyond
    // them shows.
    if (lit)
    {
        // Light spilling onto the face around the bezel.
        auto halo = Shapes::centreToEdge (Palette::ledLit.withAlpha (0.55f), Palette::ledLit.withAlpha (0.0f), centre, 34.0f);
        halo.addColour (0.35, Palette::ledLit.withAlpha (0.22f));
        g.setGradientFill (halo);
        g.fillEllipse (circle (centre, 34.0f));
    }

    // The chrome bezel and the small shadow it throws.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // A disc 0.6 larger and 1.6 lower, mostly hidden by the bezel, leaves a dark crescent below
    // it.
    g.fillEllipse (circle (centre + juce::Point<float> (0.0f, 1.6f), ledBezelRadius + 0.6f));
    auto bezel = Shapes::topToBottom (juce::Colour (0xffe6e8eb), juce::Colour (0xff2b2d31), centre, ledBezelRadius);
    bezel.addColour (0.5, juce::Colour (0xff7d8188));
    g.setGradientFill (bezel);
    g.fillEllipse (circle (centre, ledBezelRadius));
    g.setColour (juce::Colour (0xff121315));
    // One unit wider than the lens: a dark seat ring between the chrome and the glass.
    g.fillEllipse (circle (centre, ledLensRadius + 1.0f));

    // The lens.
    const auto lens = circle (centre, ledLensRadius);

    if (lit)
    {
        // The lit lens runs from a pale hot centre through orange and `ledLit` to deep red at the
        // rim.
        auto glow = Shapes::centreToEdge (juce::Colour (0xffffc09a), juce::Colour (0xffb0180a), centre, ledLensRadius);
        glow.addColour (0.3, juce::Colour (0xffff5a30));
        glow.addColour (0.7, Palette::ledLit);
        g.setGradientFill (glow);
    }
    else
    {
        auto glass = Shapes::topToBottom (juce::Colour (0xff5e1a12), juce::Colour (0xff1a0605), centre, ledLensRadius);
        glass.addColour (0.5, Palette::ledDark);
        g.setGradientFill (glass);
    }

    g.fillEllipse (lens);

    // Specular spot on the domed lens.
    const auto spot = centre + juce::Point<float> (-2.4f, -3.2f);
    // Drawn for both states, brighter when lit, so the lens reads as domed glass even when dark.
    g.setGradientFill (Shapes::centreToEdge (juce::Colours::white.withAlpha (lit ? 0.75f : 0.55f),
                                             juce::Colours::white.withAlpha (0.0f), spot, 3.0f));
    g.fillEllipse (circle (spot, 3.0f));

    // Painted after the lens and bezel, so it tints the chrome as well as the face.
    if (lit)
    {
        // The glow washes over the bezel too.
        g.setGradientFill (Shapes::centreToEdge (Palette::ledLit.withAlpha (0.3f), Palette::ledLit.withAlpha (0.0f), centre,
                                                 ledBezelRadius + 3.0f));
        g.fillEllipse (circle (centre, ledBezelRadius + 3.0f));
    }
}

juce::Image renderFootswitchFrame (FootswitchFrame frame)
{
    const bool pressed = isPressed (frame);
    juce::Image image (juce::Image::ARGB, footswitchFrameWidth * oversampling, footswitchFrameHeight * oversampling, true);

    {
        juce::Graphics g (image);
        // The shadow is already at oversampled size, so it must be drawn before the scale is
        // added; drawn after, it would be enlarged a second time.
        g.drawImageAt (makeFootswitchShadow (pressed), 0, 0);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (oversampling)));
        drawFootswitch (g, capCentre (pressed), capRadius (pressed), pressed);
        drawLed (g, { ledCentreX, ledCentreY }, isOn (frame));
    }

    // Averages each `oversampling` × `oversampling` block back to one frame pixel.
    return Texture::downsample (image, oversampling);
}
} // namespace Footswitch
