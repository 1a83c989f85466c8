/*
 * Makes the plug-in's pictures and writes them out as PNG files. Each strip comes from
 * stackFrames, which asks a callback for frame i and draws it at row i * height of one tall,
 * cleared image. writeAll makes the pictures one at a time, writes each under its name in the
 * folder, and stops at the first error message.
 */
#include "Artwork.h"

#include "ArtworkGeometry.h"
#include "Enclosure.h"
#include "Footswitch.h"
#include "Knob.h"
#include "Logo.h"

#include <functional>

namespace Artwork
{
using namespace ArtworkGeometry;

namespace
{
juce::Image stackFrames (int width, int height, int count, const std::function<juce::Image (int)>& renderFrame)
{
    // The strip holds count frames stacked top to bottom and starts transparent, so any frame area
    // left unpainted stays clear.
    juce::Image strip (juce::Image::ARGB, width, height * count, true);
    juce::Graphics g (strip);

    for (int i = 0; i < count; ++i)
    {
        const juce::Image frame = renderFrame (i);
        // The size check runs only in debug builds; a frame of the wrong size would overlap or
        // leave gaps between rows.
        jassert (frame.getWidth() == width && frame.getHeight() == height);
        g.drawImageAt (frame, 0, i * height);
    }

    return strip;
}
} // namespace

juce::Image makeBackground (const Printing::Fonts& fonts)
{
    return Enclosure::renderBackground (fonts);
}

juce::Image makeKnobStrip()
{
    // The shadow is drawn once and shared by every frame; the lambda holds it by reference, which
    // holds because stackFrames returns before the shadow goes out of scope.
    const juce::Image shadow = Knob::makeKnobShadow();
    return stackFrames (knobFrameWidth, knobFrameHeight, knobFrameCount,
                        [&shadow] (int i) { return Knob::renderKnobFrame (knobAngleForFrame (i), shadow); });
}

juce::Image makeFootswitchStrip()
{
    return stackFrames (footswitchFrameWidth, footswitchFrameHeight, footswitchFrameCount,
                        [] (int i) { return Footswitch::renderFootswitchFrame (static_cast<FootswitchFrame> (i)); });
}

juce::Image makeLogoStrip()
{
    return stackFrames (logoFrameSize, logoFrameSize, logoFrameCount, [] (int i) { return Logo::renderLogoFrame (i); });
}

juce::String writePng (const juce::Image& image, const juce::File& file)
{
    // This also succeeds when the folder already exists.
    if (! file.getParentDirectory().createDirectory())
        return "cannot create " + file.getParentDirectory().getFullPathName();

    juce::MemoryOutputStream png;

    if (! juce::PNGImageFormat().writeImageToStream (image, png))
        return "cannot encode " + file.getFileName();

    // Any file already there is replaced.
    if (! file.replaceWithData (png.getData(), png.getDataSize()))
        return "cannot write " + file.getFullPathName();

    return {};
}

juce::String writeAll (const Printing::Fonts& fonts, const juce::File& folder)
{
    const std::pair<const char*, std::function<juce::Image()>> pictures[] {
        { backgroundFile, [&fonts] { return makeBackground (fonts); } },
        { knobStripFile, makeKnobStrip },
        { footswitchStripFile, makeFootswitchStrip },
        { logoStripFile, makeLogoStrip },
    };

    for (const auto& [name, make] : pictures)
    {
        // Each picture is made just before it is written, so only one is held at a time.
        const auto error = writePng (make(), folder.getChildFile (name));

        if (error.isNotEmpty())
            return error;
    }

    return {};
}
} // namespace Artwork
