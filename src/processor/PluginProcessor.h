#pragma once

#include "DrovakLateLowgrind.h"
#include "SharedConstants.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Constants that the processor and the editor read. */
namespace ProcessorConstants
{
/** Preset file extension, without the dot. */
inline const juce::String presetExtension { "zorta" };
inline const juce::String productPageLink { "https://morvex.example/products/tonvale-lowgrinder" };
/** Reverse-domain identity of the plug-in, also stored in every patch. */
inline const juce::String productIdentifier { LOWGRINDER_PRODUCT_ID };
} // namespace ProcessorConstants

/** The circuit model that the processor runs. */
using LowgrinderModel = DrovakLateLowgrind;

/** The plug-in instance: buses, block processing and the host's queries. */
class TonvaleLowgrinderAudioProcessor : public juce::AudioProcessor,
                                        public juce::AudioProcessorParameter::Listener
{
public:
    TonvaleLowgrinderAudioProcessor();
    ~TonvaleLowgrinderAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** Resets the model, passes it every parameter value and initialises it. */
    void pushAllParametersToModel();

    int getBlockSize() const { return blockSize.load (std::memory_order_relaxed); }
    int getMaxBlockSize() const { return maxBlockSize.load (std::memory_order_relaxed); }
    bool isPrepared() const { return prepared.load (std::memory_order_acquire); }

    LowgrinderModel drive;

    std::atomic<float> uiScale { 1.0f };
    std::atomic<bool> settingsPanelVisible { false };
    std::atomic<bool> modifiedCheckPending { false };
    std::atomic<bool> controlsRefreshPending { false };
    std::atomic<bool> presetDisplayRefreshPending { false };
    const juce::String presetFileExtension { ProcessorConstants::presetExtension };

private:
    std::atomic<int> blockSize { 512 };
    std::atomic<int> maxBlockSize { 0 };
    std::atomic<int> currentProgram { 0 };
    std::atomic<bool> prepared { false };
    std::atomic<bool> modelCommitted { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvaleLowgrinderAudioProcessor)
};
