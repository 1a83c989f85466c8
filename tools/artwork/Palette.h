#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours of the pedal's finish, hardware and printing. */
namespace Palette
{
/** Screen-printed ink: a warm off-white. */
inline const juce::Colour ink { 0xffe9e3d3 };

/** The maker's accent, the same orange as the plug-in's frames and titles. */
inline const juce::Colour accent { 0xffed562b };

/** The enclosure's dark anodised finish, top and bottom of the face under the light. */
inline const juce::Colour faceTop { 0xff3a3e45 };
inline const juce::Colour faceBottom { 0xff1e2024 };

/** What shows around the enclosure's rounded corners. */
inline const juce::Colour backdrop { 0xff060607 };

/** Bright and dark ends of polished steel (screws, nut, footswitch). */
inline const juce::Colour steelLight { 0xfff2f3f5 };
inline const juce::Colour steelDark { 0xff2a2c30 };

/** The status LED: lit and dark lens. */
inline const juce::Colour ledLit { 0xffff3a1c };
inline const juce::Colour ledDark { 0xff3c0f0b };
} // namespace Palette
