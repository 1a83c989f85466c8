/*
 * Checks that a bubble stays inside its 300 x 200 layer and points its arrow at the target, for
 * targets in the middle, near each side edge and in a corner. Each case adds a fixed-size bubble,
 * places it on the target and checks its bounds. It then snapshots the bubble and samples alpha on
 * the arrow's row. The bubble is removed before the next case, and the look-and-feel is cleared at
 * the end.
 */
#include "BubbleLayer.h"
#include "LookAndFeel.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A bubble whose content is a fixed 120 x 20, as a value text would make it. */
struct FixedBubble : public juce::BubbleComponent
{
    void getContentSize (int& width, int& height) override
    {
        width = 120;
        height = 20;
    }
    void paintContent (juce::Graphics&, int, int) override {}
};
} // namespace

TEST (BubbleLayer, KeepsABubbleInsideAndItsArrowOnTheTarget)
{
    Morvex::LookAndFeel lookAndFeel;
    Morvex::BubbleLayer layer;
    layer.setLookAndFeel (&lookAndFeel);
    layer.setSize (300, 200);

    const struct
    {
        const char* where;
        juce::Rectangle<int> target;
    } cases[] = {
        { "in the middle", { 140, 100, 20, 20 } },
        { "near the right edge", { 250, 100, 20, 20 } },
        { "near the left edge", { 30, 100, 20, 20 } },
        { "in the top right corner", { 252, 2, 16, 16 } },
    };

    for (const auto& c : cases)
    {
        FixedBubble bubble;
        bubble.setAllowedPlacement (juce::BubbleComponent::above | juce::BubbleComponent::below);
        layer.addAndMakeVisible (bubble);
        bubble.setPosition (c.target);

        EXPECT_TRUE (layer.getLocalBounds().contains (bubble.getBounds())) << c.where << ": " << bubble.getBounds().toString();

        // The arrow: opaque just off the body, straight above or below the target's centre.
        const auto image = bubble.createComponentSnapshot (bubble.getLocalBounds(), false, 1.0f);
        const auto centre = bubble.getLocalPoint (&layer, c.target.getCentre());
        // When the target's centre lies in the bubble's upper half, the arrow row is 13 px from
        // the top; otherwise it is 14 px up from the bottom. In both cases that is just off the
        // body, where the existing comment expects the arrow.
        const auto row = centre.y < bubble.getHeight() / 2 ? 13 : bubble.getHeight() - 14;
        EXPECT_GT (image.getPixelAt (centre.x, row).getAlpha(), 200) << c.where << ": no arrow over the target";
        // 30 px either side on the same row must be mostly clear, so the opaque pixel found above
        // is a narrow arrow rather than a full-width body edge.
        EXPECT_LT (image.getPixelAt (centre.x + 30, row).getAlpha(), 150) << c.where;
        EXPECT_LT (image.getPixelAt (centre.x - 30, row).getAlpha(), 150) << c.where;

        layer.removeChildComponent (&bubble);
    }

    layer.setLookAndFeel (nullptr);
}
