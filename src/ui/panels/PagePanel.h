#pragma once

#include "LookAndFeel.h"
#include "SharedConstants.h"
#include "SvgButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace Morvex
{
/** The A/B page switch of the top bar: buttons "A" and "B" acting as one radio group, and between
    them the copy arrow, which copies the live page's values into the other page of the current
    program. The switch itself is the top bar's (it also updates the preset list). */
template <typename P>
class Page : public juce::Component
{
public:
    /** Bold text without a background: white when on, dimmed grey when off, grey under the mouse. */
    class LookAndFeel : public Morvex::LookAndFeel
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}

        void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool) override
        {
            g.setFont (getTextButtonFont (button, button.getHeight()));

            if (button.isMouseOver (false))
                g.setColour (SharedConstants::greyColour);
            else if (button.getToggleState())
                g.setColour (juce::Colours::white);
            else
                g.setColour (SharedConstants::greyColour.darker (0.5f));

            g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
        }
    };

    static constexpr int radioGroup = 99999;

    explicit Page (P& processor) : processor_ (processor)
    {
        copy_ = std::make_unique<Morvex::Button::Copy>();
        copy_->setBufferedToImage (true);
        addAndMakeVisible (*copy_);

        for (int i = 0; i < 2; ++i)
        {
            auto& button = buttons_[(size_t) i];
            button = std::make_unique<juce::TextButton> (names_[i]);
            button->setRadioGroupId (radioGroup);
            button->setClickingTogglesState (true);
            button->setLookAndFeel (&lookAndFeel_);
            addAndMakeVisible (*button);
        }

        // The live page is the current program's active channel, whatever the buttons showed before
        // a host changed the program; copying the inactive page over the live one would lose it.
        copy_->onClick = [this] {
            const auto program = processor_.getCurrentProgram();
            const auto live = processor_.programs.getActiveChannel (program);
            processor_.copyChannel (live, 1 - live);
        };

        getButton (processor_.programs.getActiveChannel (processor_.getCurrentProgram()))
            .setToggleState (true, juce::sendNotification);
    }

    ~Page() override
    {
        for (auto& button : buttons_)
            button->setLookAndFeel (nullptr);
    }

    /** 0 is "A", 1 is "B". */
    juce::TextButton& getButton (int index) noexcept { return *buttons_[(size_t) juce::jlimit (0, 1, index)]; }
    Morvex::Button::Copy& getCopyButton() noexcept { return *copy_; }

    /** Shows a page as live without running any handler: its button on, the arrow pointing from it. */
    void showActiveChannel (int channel)
    {
        getButton (channel).setToggleState (true, juce::dontSendNotification);
        copy_->setToggleState (channel != 0, juce::dontSendNotification);
    }

    void resized() override
    {
        auto r = getLocalBounds();
        buttons_[0]->setBounds (r.removeFromLeft (30));
        copy_->setBounds (r.removeFromLeft (12));
        buttons_[1]->setBounds (r.removeFromLeft (30));
    }

private:
    P& processor_;
    std::array<std::unique_ptr<juce::TextButton>, 2> buttons_;
    std::unique_ptr<Morvex::Button::Copy> copy_;
    const juce::StringArray names_ { "A", "B" };
    LookAndFeel lookAndFeel_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};
} // namespace Morvex
