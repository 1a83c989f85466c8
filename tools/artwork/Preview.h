#pragma once

#include <juce_graphics/juce_graphics.h>

/** Review pictures: the pedal put together from its parts as the editor shows it, at both of the
    editor's sizes, and the logo's frames on the About page's black. */
namespace Preview
{
/** Reads the four PNGs from the artwork folder and writes the review pictures into the preview
    folder. Returns an empty string or what went wrong. */
juce::String writePreviews (const juce::File& artworkFolder, const juce::File& previewFolder);
} // namespace Preview
