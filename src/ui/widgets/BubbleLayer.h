#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Morvex
{
/** A component that holds sliders' value bubbles (a slider given it as the parent of its pop-up puts
    its bubble here) and keeps each of them inside its bounds. The framework centres a bubble over or
    under its slider whatever the room beside it, so a long text near an edge would be cut off: such a
    bubble is moved in, and its arrow still points at its slider (the library's look-and-feel draws
    the arrow where arrowShiftProperty says; it reaches a slider whose centre is some 25 units or more
    from the edge, as every slider of the editor's is). A layer over other components lets the mouse
    through when its owner turns off its clicks.

    The framework also puts a bubble allowed above or below on whichever side of its slider has more
    room. A bubble of a slider this layer holds bubbles for (holdBubblesOf) opens above the slider
    instead, or below it when there is no room above inside the layer: below, it would cover what
    lies under the slider, such as a knob's label. */
class BubbleLayer : public juce::Component
{
public:
    BubbleLayer();

    /** Shows the slider's value bubble in this layer while the slider is dragged or hovered (it goes
        hoverTimeoutMilliseconds after the mouse leaves), above the slider where there is room. */
    void holdBubblesOf (juce::Slider& slider, int hoverTimeoutMilliseconds);

    /** Set on a bubble this layer moved: how far its arrow's tip lies from where the framework put
        it, in the bubble's own units, as a juce::var holding x and y in an array. */
    static const juce::Identifier arrowShiftProperty;

    /** The arrow's shift recorded on a bubble, (0, 0) when it was not moved. */
    static juce::Point<float> getArrowShift (const juce::Component& bubble);

    void childBoundsChanged (juce::Component* child) override;
    void resized() override;

private:
    void keepInside (juce::BubbleComponent& bubble);
    /** The side the slider's bubble opens on, chosen again at every placement. */
    void placeAboveWhereThereIsRoom (juce::BubbleComponent& bubble, juce::Slider& slider);
    juce::Slider* findSliderOf (const juce::BubbleComponent& bubble) const;

    juce::Array<juce::Component::SafePointer<juce::Slider>> sliders;
    bool moving = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BubbleLayer)
};
} // namespace Morvex
