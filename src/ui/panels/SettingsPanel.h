#pragma once

#include "KnobAndMeter.h"
#include "SharedConstants.h"
#include "Toggle.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cmath>
#include <memory>

namespace Morvex::Tonvale::Panel::Settings
{
/** The value text of the input knob: the gain 2 v in decibels, "-INF dB" at silence. */
inline juce::String inputGainText (float value)
{
    return juce::Decibels::toString (juce::Decibels::gainToDecibels (2.0f * value));
}

/** The value text of the dry/wet knob, e.g. "Dry =62.5%, Wet =37.5%". */
inline juce::String dryWetText (float value)
{
    const auto wet = value * 100.0f;
    return "Dry =" + juce::String (100.0f - wet) + "%, " + "Wet =" + juce::String (wet) + "%";
}

/** The thin panel under the top bar, laid out on a fixed 650 x 31 grid that the editor scales: the
    input knob with its level meter, the four oversampling toggles, and the dry/wet knob. The editor
    connects the controls to the parameters and feeds the meter. */
template <typename P, typename E>
class Distortion : public juce::Component
{
public:
    static constexpr int numToggles = 4;
    static constexpr int radioGroup = 9435;

    Distortion (P& processor, E& editor) : processor_ (&processor), editor_ (&editor)
    {
        setComponentID ("FXSETTINGS");

        // The pop-ups' parent is the panel's parent at this moment: none, so each pop-up is a window.
        auto makeKnob = [this] (std::unique_ptr<Morvex::Knob>& knob, double homeValue, float value, juce::String (*text) (float)) {
            knob = std::make_unique<Morvex::Knob>();
            knob->setDoubleClickReturnValue (true, homeValue);
            knob->setValue (value, juce::dontSendNotification);
            knob->setPopupDisplayEnabled (true, true, getParentComponent(), 2000);
            knob->textFromValueFunction = [text] (double v) { return text ((float) v); };
            addAndMakeVisible (*knob);
        };
        makeKnob (inputKnob_, 0.5, processor.inputVol->get(), inputGainText);
        makeKnob (dryWetKnob_, 1.0, processor.dryWet->get(), dryWetText);

        const char* toggleTexts[numToggles] { "OFF", "2x", "4x", "8x" };
        for (int k = 0; k < numToggles; ++k)
        {
            auto& toggle = toggles_[(size_t) k];
            toggle = std::make_unique<Morvex::Control::Toggle<P>> (processor);
            addAndMakeVisible (*toggle);
            toggle->getButton().setButtonText (toggleTexts[k]);
            toggle->getButton().setRadioGroupId (radioGroup);
        }

        meter_ = std::make_unique<Morvex::Meter>();
        addAndMakeVisible (*meter_);

        auto makeLabel = [this] (std::unique_ptr<juce::Label>& label, const juce::String& name, const juce::String& text) {
            label = std::make_unique<juce::Label> (name, juce::String());
            label->setFont (juce::Font (SharedConstants::openSansRegular()));
            label->setText (text, juce::dontSendNotification);
            addAndMakeVisible (*label);
        };
        makeLabel (inputLabel_, {}, "INPUT");
        makeLabel (ovLabel_, "ovLabel_", "OVERSAMPLING");
        makeLabel (dryLabel_, {}, "DRY");
        makeLabel (wetLabel_, {}, "WET");
    }

    Morvex::Knob& getInputKnob() noexcept { return *inputKnob_; }
    Morvex::Knob& getDryWetKnob() noexcept { return *dryWetKnob_; }
    Morvex::Meter& getMeter() noexcept { return *meter_; }
    /** Toggle k chooses oversampling k: 0 off, 1 2x, 2 4x, 3 8x. */
    Morvex::Control::Toggle<P>& getToggle (int k) noexcept { return *toggles_[(size_t) juce::jlimit (0, numToggles - 1, k)]; }
    juce::TextButton& getToggleButton (int k) noexcept { return getToggle (k).getButton(); }
    juce::Label& getInputLabel() noexcept { return *inputLabel_; }
    juce::Label& getOversamplingLabel() noexcept { return *ovLabel_; }
    juce::Label& getDryLabel() noexcept { return *dryLabel_; }
    juce::Label& getWetLabel() noexcept { return *wetLabel_; }

    void resized() override
    {
        const auto area = getLocalBounds().withTrimmedTop (1);
        auto left = area, middle = area, right = area;

        left.removeFromLeft (5);
        inputLabel_->setBounds (left.removeFromLeft (38));
        inputKnob_->setBounds (left.removeFromLeft (30));
        left.removeFromLeft (10);
        meter_->setBounds (left.removeFromLeft (58));

        wetLabel_->setBounds (right.removeFromRight (30));
        right.removeFromRight (5);
        dryWetKnob_->setBounds (right.removeFromRight (30));
        right.removeFromRight (5);
        dryLabel_->setBounds (right.removeFromRight (30));

        // The 210 units of label and toggles centred; a half unit rounds to even.
        middle.removeFromLeft (juce::jmax (0, (int) std::nearbyint ((getWidth() - 210) * 0.5)));
        ovLabel_->setBounds (middle.removeFromLeft (90));
        for (auto& toggle : toggles_)
            toggle->setBounds (middle.removeFromLeft (30));
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (SharedConstants::backgroundColour.withAlpha (0.7f));
        g.fillAll();
    }

private:
    P* processor_;
    E* editor_;
    std::unique_ptr<juce::Label> inputLabel_;
    std::unique_ptr<Morvex::Knob> inputKnob_;
    std::unique_ptr<Morvex::Meter> meter_;
    std::unique_ptr<juce::Label> ovLabel_;
    std::array<std::unique_ptr<Morvex::Control::Toggle<P>>, numToggles> toggles_;
    std::unique_ptr<juce::Label> dryLabel_;
    std::unique_ptr<Morvex::Knob> dryWetKnob_;
    std::unique_ptr<juce::Label> wetLabel_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Distortion)
};
} // namespace Morvex::Tonvale::Panel::Settings
