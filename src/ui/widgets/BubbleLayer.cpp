/*
 * Keeps sliders' value bubbles inside this layer. holdBubblesOf registers a slider and makes this
 * layer the parent of its bubbles; after that, each change to a bubble's bounds comes back through
 * childBoundsChanged to keepInside. keepInside first places a registered slider's bubble above or
 * below it again, then slides the bubble inside the bounds and records the reverse of that slide
 * as arrowShiftProperty for the look-and-feel. The moving flag keeps the bound changes made here
 * from running keepInside again.
 */
#include "BubbleLayer.h"

namespace Morvex
{
const juce::Identifier BubbleLayer::arrowShiftProperty { "arrowShift" };

BubbleLayer::BubbleLayer()
{
    setName ("bubbleLayer_");
}

void BubbleLayer::holdBubblesOf (juce::Slider& slider, int hoverTimeoutMilliseconds)
{
    slider.setPopupDisplayEnabled (true, true, this, hoverTimeoutMilliseconds);
    // A slider registered twice is held once. Its SafePointer becomes null when the slider is
    // deleted, and findSliderOf skips such entries.
    sliders.addIfNotAlreadyThere (&slider);
}

juce::Slider* BubbleLayer::findSliderOf (const juce::BubbleComponent& bubble) const
{
    for (const auto& slider : sliders)
        if (slider != nullptr && slider->getCurrentPopupDisplay() == &bubble)
            return slider.getComponent();

    return nullptr;
}

juce::Point<float> BubbleLayer::getArrowShift (const juce::Component& bubble)
{
    const auto* shift = bubble.getProperties().getVarPointer (arrowShiftProperty);

    // A property that is missing or has the wrong shape reads as no shift.
    if (shift == nullptr || ! shift->isArray() || shift->size() != 2)
        return {};

    return { (float) (*shift)[0], (float) (*shift)[1] };
}

void BubbleLayer::childBoundsChanged (juce::Component* child)
{
    if (auto* bubble = dynamic_cast<juce::BubbleComponent*> (child); bubble != nullptr && ! moving)
        keepInside (*bubble);
}

void BubbleLayer::resized()
{
    for (auto* child : getChildren())
        if (auto* bubble = dynamic_cast<juce::BubbleComponent*> (child))
            keepInside (*bubble);
}

void BubbleLayer::keepInside (juce::BubbleComponent& bubble)
{
    // The framework places the bubble afresh (and its arrow at its own centre) for every new text;
    // each placement comes through here.
    if (auto* slider = findSliderOf (bubble))
        placeAboveWhereThereIsRoom (bubble, *slider);

    const auto placed = bubble.getBounds();
    const auto inside = placed.constrainedWithin (getLocalBounds());
    const auto moved = inside.getPosition() - placed.getPosition();

    // The arrow is shifted opposite to the bubble: a bubble placed at x = -30 moves to 0 and its
    // arrow shifts by -30, so it still points at the slider. A bubble that is not moved gets (0,
    // 0), which clears any older shift.
    juce::Array<juce::var> shift { -(float) moved.x, -(float) moved.y };
    bubble.getProperties().set (arrowShiftProperty, shift);

    if (! moved.isOrigin())
    {
        const juce::ScopedValueSetter<bool> guard (moving, true);
        bubble.setTopLeftPosition (inside.getPosition());
    }

    // The bubble is repainted even when it did not move, since its recorded shift may have
    // changed.
    bubble.repaint();
}

void BubbleLayer::placeAboveWhereThereIsRoom (juce::BubbleComponent& bubble, juce::Slider& slider)
{
    const juce::ScopedValueSetter<bool> guard (moving, true);

    // Placed by the framework itself, as the slider places it, with only one side allowed.
    bubble.setAllowedPlacement (juce::BubbleComponent::above);
    bubble.setPosition (&slider);

    // A negative top means there is no room above the slider inside the layer.
    if (bubble.getY() < 0)
    {
        bubble.setAllowedPlacement (juce::BubbleComponent::below);
        bubble.setPosition (&slider);
    }
}
} // namespace Morvex
