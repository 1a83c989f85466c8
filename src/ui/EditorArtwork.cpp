/*
 * Decodes the pedal's embedded PNG artwork into JUCE images; the background, footswitch and knob
 * pictures are decoded anew on every call.
 */
#include "EditorArtwork.h"

#include <LowgrinderArtwork.h>

namespace EditorArtwork
{
juce::Image background()
{
    return juce::ImageFileFormat::loadFrom (LowgrinderArtwork::background_png, LowgrinderArtwork::background_pngSize);
}

juce::Image footswitchStrip()
{
    return juce::ImageFileFormat::loadFrom (LowgrinderArtwork::footswitch_strip_png, LowgrinderArtwork::footswitch_strip_pngSize);
}

juce::Image knobStrip()
{
    return juce::ImageFileFormat::loadFrom (LowgrinderArtwork::knob_strip_png, LowgrinderArtwork::knob_strip_pngSize);
}

juce::Image logoStrip()
{
    // Unlike the other three, the logo goes through JUCE's image cache, so repeated calls can
    // share one decoded copy.
    return juce::ImageCache::getFromMemory (LowgrinderArtwork::logo_strip_png, LowgrinderArtwork::logo_strip_pngSize);
}
} // namespace EditorArtwork
