#pragma once

#include <juce_graphics/juce_graphics.h>

/** The pedal's knob: a black skirted knob with a knurled cap, lit from above. Only the pointer and
    the knurling turn; the light and the shadow stay where they are. */
namespace Knob
{
/** Pictures are drawn at this multiple of their size and averaged down. */
inline constexpr int oversampling = 3;

/** The soft shadow the knob casts on the face, at the oversampled size of a frame. It is the same
    picture in every frame. */
juce::Image makeKnobShadow();

/** Draws the shadow made by makeKnobShadow; call it before scaling the context to the frame's size. */
void drawKnobShadow (juce::Graphics& g, const juce::Image& shadow);

/** The skirt: the knob's wide base, with its light and its printed pointer line. */
void drawKnobSkirt (juce::Graphics& g, juce::Point<float> centre, float angle);

/** The cap on the skirt: knurled sides turned by the angle, a satin top lit from above. */
void drawKnobCap (juce::Graphics& g, juce::Point<float> centre, float angle);

/** The pointer line across the cap's top and the skirt, at the angle (clockwise from up). */
void drawPointer (juce::Graphics& g, juce::Point<float> centre, float angle);

/** One frame of the knob strip, turned to the angle. */
juce::Image renderKnobFrame (float angle, const juce::Image& shadow);
} // namespace Knob
