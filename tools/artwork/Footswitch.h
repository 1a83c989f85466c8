#pragma once

#include "ArtworkGeometry.h"

#include <juce_graphics/juce_graphics.h>

/** The footswitch's moving parts: the nickel cap of the stomp switch and the status LED above it.
    The nut, washer and bushing it sits in are printed on the background (Enclosure). */
namespace Footswitch
{
/** Pictures are drawn at this multiple of their size and averaged down. */
inline constexpr int oversampling = 3;

/** The shadow the cap throws into its bushing, at the oversampled size of a frame: long and soft
    when the cap is up, short and tight when it is pressed down. */
juce::Image makeFootswitchShadow (bool pressed);

/** The switch cap: a polished dome, smaller and lower (further from the eye) when pressed. */
void drawFootswitch (juce::Graphics& g, juce::Point<float> centre, float radius, bool pressed);

/** The status LED in its bezel: a deep red lens when dark, glowing red with a halo when lit. */
void drawLed (juce::Graphics& g, juce::Point<float> centre, bool lit);

/** One frame of the footswitch strip. */
juce::Image renderFootswitchFrame (ArtworkGeometry::FootswitchFrame frame);
} // namespace Footswitch
