/*
 * Loads the four artwork PNGs and writes review pictures from them. compose lays knob and
 * footswitch frames over the background as the editor would, once for each footswitch state. Each
 * of those pedals is saved at full size and at half size. A magnified detail sheet and a grid of
 * logo frames follow. writePreviews stops at the first read or write failure and returns its
 * message.
 */
#include "Preview.h"

#include "Artwork.h"
#include "ArtworkGeometry.h"

namespace Preview
{
using namespace ArtworkGeometry;

namespace
{
juce::Image frameOf (const juce::Image& strip, int index, int frameHeight)
{
    // Strips stack their frames vertically, so frame `index` starts at index times the frame's
    // height.
    return strip.getClippedImage ({ 0, index * frameHeight, strip.getWidth(), frameHeight });
}

juce::Image compose (const juce::Image& background, const juce::Image& knobs, const juce::Image& footswitch, int footswitchFrame)
{
    // Converting gives a separate ARGB picture to draw on, so the loaded background is not
    // changed.
    juce::Image pedal = background.convertedToFormat (juce::Image::ARGB);
    juce::Graphics g (pedal);
    const int shownFrames[] { 0, 50, 100 };
    // Knobs cycle through frames 0, 50 and 100, starting at an offset equal to the footswitch
    // frame, so each state's picture shows the knobs at different turns.
    int k = footswitchFrame;

    for (const auto& knob : PedalLayout::knobs)
        g.drawImageAt (frameOf (knobs, shownFrames[k++ % 3], knobFrameHeight), knob.bounds.x, knob.bounds.y);

    const auto& fs = PedalLayout::footswitch;
    g.drawImageAt (frameOf (footswitch, footswitchFrame, footswitchFrameHeight), fs.x, fs.y);
    return pedal;
}

// The editor shows the artwork scaled by its transform, with the renderer's default resampling.
juce::Image halfSize (const juce::Image& image)
{
    // Integer halving drops the last row or column of an odd-sized image.
    juce::Image small (juce::Image::ARGB, image.getWidth() / 2, image.getHeight() / 2, true);
    juce::Graphics g (small);
    g.drawImageTransformed (image, juce::AffineTransform::scale (0.5f));
    return small;
}

juce::Image logoSheet (const juce::Image& logo)
{
    constexpr int columns = 6;
    // Cells are half a logo frame, and the last frame index drawn is logoFrameCount - 1.
    constexpr int cell = logoFrameSize / 2;
    constexpr int shown = logoFrameCount - 1;
    juce::Image sheet (juce::Image::RGB, columns * cell, (shown / columns) * cell, false);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colours::black);

    for (int i = 0; i < shown; ++i)
        g.drawImage (frameOf (logo, i + 1, logoFrameSize),
                     juce::Rectangle<int> ((i % columns) * cell, (i / columns) * cell, cell, cell).toFloat());

    return sheet;
}
// The knob at five turns and the footswitch in its four states over their part of the face,
// magnified, to judge the detail.
juce::Image detailSheet (const juce::Image& background, const juce::Image& knobs, const juce::Image& footswitch)
{
    constexpr int zoom = 3;
    const auto& knobPlace = PedalLayout::knobs[0].bounds;
    const auto& fs = PedalLayout::footswitch;
    const int knobTurns[] { 0, 25, 50, 75, 100 };
    const int width = zoom * juce::jmax (5 * knobFrameWidth, 4 * footswitchFrameWidth);
    juce::Image sheet (juce::Image::RGB, width, zoom * (knobFrameHeight + footswitchFrameHeight), false);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colours::black);
    // Low-quality resampling keeps each magnified pixel a sharp block, so single pixels can be
    // judged.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    auto place = [&g] (const juce::Image& picture, int x, int y)
    {
        const auto magnified = juce::AffineTransform::scale (static_cast<float> (zoom));
        // Scaling comes first and the translation after it, so x and y are in sheet pixels, not
        // frame pixels.
        g.drawImageTransformed (picture, magnified.translated (static_cast<float> (x), static_cast<float> (y)));
    };

    for (int i = 0; i < 5; ++i)
    {
        const int x = i * zoom * knobFrameWidth;
        // The face under the first knob is drawn first, so the knob frame's transparent parts show
        // the face it sits on.
        place (background.getClippedImage ({ knobPlace.x, knobPlace.y, knobFrameWidth, knobFrameHeight }), x, 0);
        place (frameOf (knobs, knobTurns[i], knobFrameHeight), x, 0);
    }

    for (int i = 0; i < footswitchFrameCount; ++i)
    {
        const int x = i * zoom * footswitchFrameWidth;
        // Same layering for the footswitch, on a second row placed below the magnified knob row.
        place (background.getClippedImage ({ fs.x, fs.y, fs.width, fs.height }), x, zoom * knobFrameHeight);
        place (frameOf (footswitch, i, footswitchFrameHeight), x, zoom * knobFrameHeight);
    }

    return sheet;
}
} // namespace

juce::String writePreviews (const juce::File& artworkFolder, const juce::File& previewFolder)
{
    auto load = [&artworkFolder] (const char* name)
    { return juce::ImageFileFormat::loadFrom (artworkFolder.getChildFile (name)); };
    const juce::Image background = load (Artwork::backgroundFile);
    const juce::Image knobs = load (Artwork::knobStripFile);
    const juce::Image footswitch = load (Artwork::footswitchStripFile);
    const juce::Image logo = load (Artwork::logoStripFile);

    // Any picture that failed to load makes the whole run stop before anything is written.
    if (! background.isValid() || ! knobs.isValid() || ! footswitch.isValid() || ! logo.isValid())
        return "cannot read the artwork in " + artworkFolder.getFullPathName();

    // Indexed by footswitch frame, so frame 2 is written as, for example, pedal-on-1300.png and
    // pedal-on-650.png.
    const char* states[] { "off", "off-pressed", "on", "on-pressed" };

    for (int i = 0; i < footswitchFrameCount; ++i)
    {
        const juce::Image pedal = compose (background, knobs, footswitch, i);

        for (const auto& [image, size] : { std::pair (pedal, "1300"), std::pair (halfSize (pedal), "650") })
        {
            const auto name = juce::String ("pedal-") + states[i] + "-" + size + ".png";
            const auto error = Artwork::writePng (image, previewFolder.getChildFile (name));

            if (error.isNotEmpty())
                return error;
        }
    }

    const auto error = Artwork::writePng (detailSheet (background, knobs, footswitch),
                                          previewFolder.getChildFile ("details.png"));

    if (error.isNotEmpty())
        return error;

    // The last write's result is returned as is, so an empty string means every file was written.
    return Artwork::writePng (logoSheet (logo), previewFolder.getChildFile ("logo-frames.png"));
}
} // namespace Preview
