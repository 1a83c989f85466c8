#include "EditorLayout.h"

#include <cmath>

namespace EditorLayout
{
namespace
{
/** The whole number on the other side of width / aspectRatio from ratioHeight (width). */
int otherHeight (int width)
{
    const auto exact = width / aspectRatio;
    const auto own = ratioHeight (width);
    return (double) own > exact ? own - 1 : own + 1;
}

/** A double within [lowest, highest]; a number that is not finite gives `fallback`, so nothing huge
    or undefined ever reaches an int conversion. */
int limit (double value, int lowest, int highest, int fallback)
{
    return std::isfinite (value) ? (int) juce::jlimit ((double) lowest, (double) highest, value) : fallback;
}
} // namespace

int ratioHeight (int width)
{
    return juce::roundToInt (width / aspectRatio);
}

bool keepsTheRatio (int width, int height)
{
    return juce::isPositiveAndNotGreaterThan (width - minWidth, maxWidth - minWidth)
        && juce::isPositiveAndNotGreaterThan (height - minHeight, maxHeight - minHeight)
        && std::abs (height - width / aspectRatio) < 1.0;
}

float scaleForSize (int width, int height)
{
    const auto scale = (float) width / (float) baseWidth;

    if (height != ratioHeight (width) && keepsTheRatio (width, height))
        return std::nextafter (scale, 2.0f * scale + 1.0f);

    return scale;
}

juce::Point<int> openingSize (float scale, bool scaleWasSet, int defaultWidth, int defaultHeight)
{
    if (scaleWasSet && std::isfinite (scale) && scale >= smallestOpeningScale)
    {
        const auto width = limit (std::round ((double) baseWidth * scale), minWidth, maxWidth, baseWidth);
        const auto other = otherHeight (width);

        // The next float above width / 650: the editor had the ratio's other height.
        if (keepsTheRatio (width, other) && scale == scaleForSize (width, other))
            return { width, other };

        return { width, ratioHeight (width) };
    }

    const auto width = limit (defaultWidth, minWidth, maxWidth, baseWidth);
    const auto height = limit (defaultHeight, minHeight, maxHeight, baseHeight);
    return { width, keepsTheRatio (width, height) ? height : ratioHeight (width) };
}

float limitScale (float scale)
{
    if (std::isnan (scale))
        return 1.0f;

    return juce::jlimit ((float) minWidth / (float) baseWidth, (float) maxWidth / (float) baseWidth, scale);
}
} // namespace EditorLayout
