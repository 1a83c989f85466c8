#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's sizes: its base size, its limits and fixed aspect ratio, and how its size is kept in
    the processor's uiScale between one editor and the next. */
namespace EditorLayout
{
inline constexpr int baseWidth = 650;
inline constexpr int baseHeight = 530;
inline constexpr int minWidth = 460, minHeight = 375;
inline constexpr int maxWidth = 1300, maxHeight = 1060;
/** 650 / 530 in single precision, widened. */
inline constexpr double aspectRatio = (double) (650.0f / 530.0f);
/** A scale below this (a state whose "SCALE" had no value reads as 0) opens at the default size. */
inline constexpr float smallestOpeningScale = 0.5f;

/** The height the aspect ratio gives a width, as the corner resizer's constrainer rounds it. */
int ratioHeight (int width);

/** Whether an editor of this size keeps the aspect ratio to within a pixel, inside the limits. A
    width has two such heights at most: the ratio's own and the whole number on the ratio's other
    side ("Resize to Large" gives 919 x 750, where the ratio gives 749.34). */
bool keepsTheRatio (int width, int height);

/** The uiScale an editor of this size stores: its width / 650 in single precision. When the height
    is not the ratio's own but the other whole number within a pixel of it, the next float above
    that: it reads back as the same width, and tells the next editor which height it had. */
float scaleForSize (int width, int height);

/** The editor's size when it opens. With a scale that an editor or a restored state set (and that is
    at least smallestOpeningScale): the size the editor had that stored it, so that an editor reopens
    exactly as it was left; 650 s wide for any other scale, with the ratio's height. Otherwise the
    default size from the settings file, its height made the ratio's unless it keeps the ratio already.
    Always within the resize limits, whatever the numbers (huge, negative, not a number). */
juce::Point<int> openingSize (float scale, bool scaleWasSet, int defaultWidth, int defaultHeight);

/** A scale within the editor's limits (460 / 650 to 1300 / 650) for pages sized from uiScale, which a
    restored state may have set to anything; one that is not a number gives the base scale 1. */
float limitScale (float scale);
} // namespace EditorLayout
