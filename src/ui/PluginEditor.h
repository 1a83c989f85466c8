#pragma once

#include "BubbleLayer.h"
#include "EditorLayout.h"
#include "EditorSettings.h"
#include "FilmStripKnobs.h"
#include "FourStateButtons.h"
#include "LookAndFeel.h"
#include "PluginProcessor.h"
#include "panels/SettingsPanel.h"
#include "panels/TopPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class TonvaleLowgrinderAudioProcessorEditor;

/** The pedal: the artwork with its footswitch and five knobs, under the top bar and the settings
    panel. It maps its controls onto the nine parameters (sending no gesture messages, as the
    framework's plain assignment does), mirrors the processor 24 times a second, and keeps its size as
    the processor's uiScale. The settings file and the factory presets are the EditorSettings base's. */
class TonvaleLowgrinderAudioProcessorEditor : public juce::AudioProcessorEditor,
                                              public Morvex::Tonvale::EditorSettings,
                                              public juce::Timer,
                                              public juce::ActionListener
{
public:
    using TopPanel = Morvex::Tonvale::Panel::Top<TonvaleLowgrinderAudioProcessor, TonvaleLowgrinderAudioProcessorEditor>;
    using SettingsPanel = Morvex::Tonvale::Panel::Settings::Distortion<TonvaleLowgrinderAudioProcessor, TonvaleLowgrinderAudioProcessorEditor>;

    explicit TonvaleLowgrinderAudioProcessorEditor (TonvaleLowgrinderAudioProcessor&);
    ~TonvaleLowgrinderAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The 24 Hz refresh: controls from the parameters when a change was flagged, the meter always,
        the preset name and page when flagged, the modified mark when flagged. */
    void timerCallback() override;
    void actionListenerCallback (const juce::String&) override {}

    /** Refreshes the top bar's preset list and shows the path in it. */
    void showPresetInList (const juce::String& path);
    float getUiScale() const noexcept { return processor.uiScale.load (std::memory_order_relaxed); }
    TonvaleLowgrinderAudioProcessor& getProcessor() noexcept { return processor; }

    /** A Morvex::LookAndFeel whose value pop-ups are twice the library's size, for the knobs that
        sit in the half-scale artwork. */
    class PopupDisplayFont2xLaf : public Morvex::LookAndFeel
    {
    public:
        juce::Font getSliderPopupFont (juce::Slider&) override;
    };

    /** The background artwork, painted at its own size at (0, 0); the editor scales it. The pedal
        knobs' value bubbles open in it and stay inside it. */
    class EffectContainer : public Morvex::BubbleLayer
    {
    public:
        EffectContainer();
        void setImage (const juce::Image&);
        void paint (juce::Graphics&) override;

    private:
        juce::Image image, halfImage;
    };

    EffectContainer& getEffectContainer() noexcept { return *effectContainer_; }
    Morvex4StateButton3PDT& getFootswitch() noexcept { return *onSwitch_; }
    /** The knobs from left to right: gain, low, high, presence, level. */
    MorvexKnob10& getKnob (int index) noexcept { return *knobs()[(size_t) juce::jlimit (0, 4, index)]; }
    TopPanel& getTopPanel() noexcept { return *topPanel_; }
    SettingsPanel& getSettingsPanel() noexcept { return *settingsPanel_; }
    /** Over everything, on the 650 x 530 grid the editor scales: the settings panel's value bubbles
        open here, inside the editor and drawn as the pedal's are. */
    Morvex::BubbleLayer& getBubbleLayer() noexcept { return *bubbleLayer_; }

private:
    std::array<MorvexKnob10*, 5> knobs() const noexcept
    {
        return { gainKnob_.get(), lowKnob_.get(), highKnob_.get(), presenceKnob_.get(), levelKnob_.get() };
    }
    std::array<juce::AudioParameterFloat*, 5> knobParameters() const noexcept;

    void refreshControls();
    void showOversamplingChoice();
    void refreshPresetDisplay();

    Morvex::LookAndFeel lookAndFeel_;
    PopupDisplayFont2xLaf popupDisplayLookAndFeel_;
    TonvaleLowgrinderAudioProcessor& processor;
    bool firstLayoutPending = true;

    std::unique_ptr<EffectContainer> effectContainer_;
    std::unique_ptr<Morvex4StateButton3PDT> onSwitch_;
    std::unique_ptr<MorvexKnob10> gainKnob_, lowKnob_, highKnob_, presenceKnob_, levelKnob_;
    std::unique_ptr<TopPanel> topPanel_;
    std::unique_ptr<SettingsPanel> settingsPanel_;
    std::unique_ptr<Morvex::BubbleLayer> bubbleLayer_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvaleLowgrinderAudioProcessorEditor)
};
