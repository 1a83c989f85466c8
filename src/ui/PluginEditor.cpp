#include "PluginEditor.h"

#include "Alerts.h"
#include "EditorArtwork.h"
#include "PedalLayout.h"

#include <cmath>

using namespace EditorLayout;

//==============================================================================
juce::Font TonvaleLowgrinderAudioProcessorEditor::PopupDisplayFont2xLaf::getSliderPopupFont (juce::Slider&)
{
    return juce::Font (SharedConstants::openSansSemiBold()).withHeight (28.0f).withExtraKerningFactor (0.05f);
}

TonvaleLowgrinderAudioProcessorEditor::EffectContainer::EffectContainer()
{
    setName ("effectContainer_");
}

void TonvaleLowgrinderAudioProcessorEditor::EffectContainer::setImage (const juce::Image& newImage)
{
    image = newImage;
    halfImage = image.isValid() ? image.rescaled (image.getWidth() / 2, image.getHeight() / 2, juce::Graphics::highResamplingQuality)
                                : juce::Image();
    repaint();
}

void TonvaleLowgrinderAudioProcessorEditor::EffectContainer::paint (juce::Graphics& g)
{
    // The editor only ever scales this container evenly: the root of the transform's area ratio is its scale.
    const auto scale = std::sqrt (std::abs (getTransform().getDeterminant()));

    // Shown at half size or smaller, the artwork comes from a copy averaged down to half size: a
    // single resampling step from the full picture would alias its fine printing.
    if (halfImage.isValid() && scale <= 0.5f + 1.0e-6f)
        g.drawImage (halfImage, juce::Rectangle<float> (0.0f, 0.0f, (float) image.getWidth(), (float) image.getHeight()),
                     juce::RectanglePlacement::stretchToFit);
    else if (image.isValid())
        g.drawImageAt (image, 0, 0);
}

//==============================================================================
TonvaleLowgrinderAudioProcessorEditor::TonvaleLowgrinderAudioProcessorEditor (TonvaleLowgrinderAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel_);
    setLookAndFeel (&lookAndFeel_);
    lookAndFeel_.lightCornerResizer = false;

    defaultWidth = baseWidth;
    defaultHeight = baseHeight;
    loadSettings();
    installFactoryPresets (false);

    // Once per opening, when the editor is up: a settings file that can't be read or written (a
    // folder or a socket at its path, a full disk) says why, as a preset that can't be saved does.
    if (settingsProblem.isNotEmpty())
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<juce::Component> (this), problem = settingsProblem]
                                         {
                                             if (safeThis != nullptr)
                                                 Morvex::showAlert ("Tonvale Lowgrinder", problem, nullptr, {},
                                                                    juce::MessageBoxIconType::WarningIcon);
                                         });

    effectContainer_ = std::make_unique<EffectContainer>();
    effectContainer_->setImage (EditorArtwork::background());
    addAndMakeVisible (*effectContainer_);

    onSwitch_ = std::make_unique<Morvex4StateButton3PDT> ("onSwitch_");
    onSwitch_->setName ("onSwitch_");
    effectContainer_->addAndMakeVisible (*onSwitch_);
    onSwitch_->setImage (EditorArtwork::footswitchStrip());
    onSwitch_->setToggleState (processor.onBypass->get(), juce::dontSendNotification);
    onSwitch_->onClick = [this] { *processor.onBypass = onSwitch_->getToggleState(); };

    auto makeKnob = [this] (std::unique_ptr<MorvexKnob10>& knob, int index) {
        const auto& place = PedalLayout::knobs[index];
        knob = std::make_unique<MorvexKnob10> (place.componentName);
        effectContainer_->addAndMakeVisible (*knob);
        knob->setStrip (EditorArtwork::knobStrip(), EditorArtwork::knobFrames, false);
        auto* parameter = knobParameters()[(size_t) index];
        knob->setValue (parameter->get(), juce::dontSendNotification);
        knob->setDoubleClickReturnValue (true, 0.5);
        knob->setLookAndFeel (&popupDisplayLookAndFeel_);
        effectContainer_->holdBubblesOf (*knob, 2000);
        knob->onValueChange = [parameter, k = knob.get()] { *parameter = (float) k->getValue(); };
    };

    makeKnob (gainKnob_, 0);
    makeKnob (lowKnob_, 1);
    makeKnob (highKnob_, 2);
    makeKnob (presenceKnob_, 3);
    makeKnob (levelKnob_, 4);

    topPanel_ = std::make_unique<TopPanel> (processor, *this, TopPanel::Options { true, false, baseWidth, baseHeight });
    addAndMakeVisible (*topPanel_);

    settingsPanel_ = std::make_unique<SettingsPanel> (processor, *this);
    addChildComponent (*settingsPanel_);
    settingsPanel_->setVisible (processor.settingsPanelVisible.load());

    topPanel_->getGear().onClick = [this] {
        const auto visible = ! processor.settingsPanelVisible.load();
        processor.settingsPanelVisible.store (visible);
        settingsPanel_->setVisible (visible);
    };

    // The panel's knobs show their values in the editor's own bubble layer: the panel is thinner
    // than a bubble, and a bubble of no parent would be a bare window of its own.
    bubbleLayer_ = std::make_unique<Morvex::BubbleLayer>();
    bubbleLayer_->setInterceptsMouseClicks (false, false);
    bubbleLayer_->setAlwaysOnTop (true);
    addAndMakeVisible (*bubbleLayer_);

    for (auto* knob : { &settingsPanel_->getInputKnob(), &settingsPanel_->getDryWetKnob() })
        bubbleLayer_->holdBubblesOf (*knob, 2000);

    auto& inputKnob = settingsPanel_->getInputKnob();
    inputKnob.setValue (processor.inputVol->get(), juce::dontSendNotification);
    inputKnob.onValueChange = [this, &inputKnob] { *processor.inputVol = (float) inputKnob.getValue(); };

    auto& dryWetKnob = settingsPanel_->getDryWetKnob();
    dryWetKnob.setValue (processor.dryWet->get(), juce::dontSendNotification);
    dryWetKnob.onValueChange = [this, &dryWetKnob] { *processor.dryWet = (float) dryWetKnob.getValue(); };

    // Each toggle's button sits in a component of its own, so JUCE's radio grouping (siblings only)
    // can't turn the other three off: the parameter's new choice does.
    for (int k = 0; k < SettingsPanel::numToggles; ++k)
        settingsPanel_->getToggleButton (k).onClick = [this, k] {
            *processor.oversampling = k;
            showOversamplingChoice();
        };

    processor.controlsRefreshPending.store (true);
    processor.presetDisplayRefreshPending.store (true);
    processor.modifiedCheckPending.store (true);

    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (aspectRatio);

    firstLayoutPending = true;
    const auto size = openingSize (processor.uiScale.load(), processor.uiScale.hasBeenSet(), defaultWidth, defaultHeight);
    setSize (size.x, size.y);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    // The limits' constrainer gives every width the ratio's own height; the size this editor opens
    // at (919 x 750 where the ratio gives 749, say) is one an editor had, and stays as it was.
    if (getWidth() != size.x || getHeight() != size.y)
        setSize (size.x, size.y);

    timerCallback();
    startTimerHz (24);
}

TonvaleLowgrinderAudioProcessorEditor::~TonvaleLowgrinderAudioProcessorEditor()
{
    // Every change of the settings was written (or said why not) when it was made, and a file that
    // can't be read was told of at the opening: a failure of this write repeats one already told.
    saveSettings();
    stopTimer();
    setLookAndFeel (nullptr);

    // Only the About page this editor opened closes, and at once: it reads this editor.
    topPanel_->closeAboutPage();
}

std::array<juce::AudioParameterFloat*, 5> TonvaleLowgrinderAudioProcessorEditor::knobParameters() const noexcept
{
    return { processor.gain, processor.low, processor.high, processor.presence, processor.level };
}

void TonvaleLowgrinderAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void TonvaleLowgrinderAudioProcessorEditor::resized()
{
    if (firstLayoutPending)
    {
        auto place = [] (juce::Component& component, const PedalLayout::Rect& r) {
            component.setBounds (r.x, r.y, r.width, r.height);
        };

        effectContainer_->setBounds (0, 0, PedalLayout::artworkWidth, PedalLayout::artworkHeight);
        place (*onSwitch_, PedalLayout::footswitch);
        for (size_t i = 0; i < 5; ++i)
            place (*knobs()[i], PedalLayout::knobs[i].bounds);

        firstLayoutPending = false;
    }

    const auto scale = (float) getWidth() / (float) baseWidth;
    processor.uiScale.store (scaleForSize (getWidth(), getHeight()));

    effectContainer_->setTransform (juce::AffineTransform::scale (scale * 0.5f));

    auto placeScaled = [scale] (juce::Component& component, const PedalLayout::Rect& r) {
        component.setBounds (r.x, r.y, r.width, r.height);
        component.setTransform (juce::AffineTransform::scale (scale));
    };
    placeScaled (*topPanel_, PedalLayout::topBar);
    placeScaled (*settingsPanel_, PedalLayout::settingsPanel);
    placeScaled (*bubbleLayer_, { 0, 0, baseWidth, baseHeight });

    topPanel_->toFront (true);

    // A resize closes the About page this editor opened, and nothing else that may be modal.
    topPanel_->closeAboutPage();
}

void TonvaleLowgrinderAudioProcessorEditor::timerCallback()
{
    // Each flag is cleared before its work, so a change that arrives meanwhile is seen next tick.
    if (processor.controlsRefreshPending.exchange (false))
        refreshControls();

    const auto isOn = processor.onBypass->get();
    settingsPanel_->getMeter().setLevel (isOn ? processor.drive.getInputPeakLevel() : 0.0f);

    if (processor.presetDisplayRefreshPending.exchange (false))
        refreshPresetDisplay();

    if (processor.modifiedCheckPending.exchange (false))
        topPanel_->getPresetList().updateModifiedMark();
}

void TonvaleLowgrinderAudioProcessorEditor::refreshControls()
{
    onSwitch_->setToggleState (processor.onBypass->get(), juce::dontSendNotification);
    settingsPanel_->getInputKnob().setValue (processor.inputVol->get(), juce::dontSendNotification);
    settingsPanel_->getDryWetKnob().setValue (processor.dryWet->get(), juce::dontSendNotification);

    const auto parameters = knobParameters();
    for (size_t i = 0; i < parameters.size(); ++i)
        knobs()[i]->setValue (parameters[i]->get(), juce::dontSendNotification);

    showOversamplingChoice();

    // A restored state may have shown or hidden the panel.
    settingsPanel_->setVisible (processor.settingsPanelVisible.load());
}

void TonvaleLowgrinderAudioProcessorEditor::showOversamplingChoice()
{
    const auto index = processor.oversampling->getIndex();
    for (int k = 0; k < SettingsPanel::numToggles; ++k)
        settingsPanel_->getToggleButton (k).setToggleState (index == k, juce::dontSendNotification);
}

void TonvaleLowgrinderAudioProcessorEditor::refreshPresetDisplay()
{
    const auto program = processor.getCurrentProgram();
    const auto channel = processor.programs.getActiveChannel (program);
    topPanel_->getPresetList().showPreset (processor.programs.getPresetPath (program, channel));
    topPanel_->showActiveChannel (channel);
}

void TonvaleLowgrinderAudioProcessorEditor::showPresetInList (const juce::String& path)
{
    auto& list = topPanel_->getPresetList();
    list.refresh();
    list.showPreset (path);
}
