/*
 * Draws a toggle as its text above a thin bar, orange when on and dark grey when off, through a
 * nested look-and-feel that each Toggle owns and installs on its button. The button fills the
 * component and flips its own state on each click, so the owner only labels, groups and listens to
 * it.
 */
#pragma once

#include "LookAndFeel.h"
#include "SharedConstants.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Morvex::Control
{
/** A small text toggle: its text above a thin bar that turns orange when the toggle is on. The
    owner labels, groups and connects its button. */
template <typename P>
class Toggle : public juce::Component
{
public:
    class LookAndFeel : public Morvex::LookAndFeel
    {
    public:
        juce::Font getTextButtonFont (juce::TextButton&, int) override
        {
            return juce::Font (SharedConstants::openSansSemiBold()).withHeight (15.0f).withExtraKerningFactor (0.01f);
        }

        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown) override
        {
            const auto bounds = button.getLocalBounds();
            // Text and bar share the button's height less 8 units top and bottom, never negative:
            // a 31-unit-high button gives a 15-unit area from y 8.
            juce::Rectangle<int> area (bounds.getX(), bounds.getY() + 8, bounds.getWidth(), juce::jmax (bounds.getHeight() - 16, 0));

            // The bar is the area's bottom 2 units, one unit shorter at each end.
            auto bar = area.removeFromBottom (juce::jmin (area.getHeight(), 2));
            bar = bar.withSizeKeepingCentre (juce::jmax (bar.getWidth() - 2, 0), bar.getHeight());
            g.setColour (button.getToggleState() ? SharedConstants::orangeColour : SharedConstants::greyColour.darker (1.0f));
            g.fillRoundedRectangle (bar.toFloat(), 0.1f);

            g.setFont (getTextButtonFont (button, button.getHeight()));
            if (button.isMouseOver (false))
                g.setColour (isDown ? SharedConstants::greyColour.darker (0.5f) : juce::Colours::white);
            else
                g.setColour (SharedConstants::greyColour);

            // A further 2 units are dropped as a gap, so in the 15-unit example the text gets the
            // top 11.
            area.removeFromBottom (juce::jmin (area.getHeight(), 2));
            g.drawText (button.getButtonText(), area, juce::Justification::centred, true);
        }
    };

    explicit Toggle (P& processor) : processor_ (&processor)
    {
        button_ = std::make_unique<juce::TextButton>();
        button_->setLookAndFeel (&lookAndFeel_);
        button_->setClickingTogglesState (true);
        addAndMakeVisible (*button_);
    }

    ~Toggle() override
    {
        // lookAndFeel_ is declared after button_ and so is destroyed first; detaching it here
        // keeps the button from pointing at a destroyed look-and-feel.
        button_->setLookAndFeel (nullptr);
    }

    juce::TextButton& getButton() noexcept { return *button_; }

    void resized() override
    {
        button_->setBounds (getLocalBounds());
        if (sideComponentShown_ && sideComponent_ != nullptr)
            sideComponent_->setBounds (getLocalBounds().removeFromLeft (9).reduced (1));
    }

private:
    P* processor_;
    bool sideComponentShown_ = false;
    std::unique_ptr<juce::TextButton> button_;
    std::unique_ptr<juce::Component> sideComponent_;
    LookAndFeel lookAndFeel_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Toggle)
};
} // namespace Morvex::Control
