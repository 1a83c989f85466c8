#include "PluginProcessor.h"

namespace
{
constexpr int numPrograms = 12;
}

TonvaleLowgrinderAudioProcessor::TonvaleLowgrinderAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

TonvaleLowgrinderAudioProcessor::~TonvaleLowgrinderAudioProcessor() = default;

const juce::String TonvaleLowgrinderAudioProcessor::getName() const
{
    return "Tonvale Lowgrinder";
}

void TonvaleLowgrinderAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    blockSize.store (samplesPerBlock, std::memory_order_relaxed);

    const bool grown = samplesPerBlock > maxBlockSize.load (std::memory_order_relaxed);
    if (grown)
        maxBlockSize.store (samplesPerBlock, std::memory_order_relaxed);

    drive.setSampleRate ((float) sampleRate);
    drive.setBlockSize (samplesPerBlock, grown);
    pushAllParametersToModel();
    prepared.store (true, std::memory_order_release);
}

void TonvaleLowgrinderAudioProcessor::releaseResources()
{
}

void TonvaleLowgrinderAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numInputs = getTotalNumInputChannels();
    const auto numOutputs = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (! prepared.load (std::memory_order_acquire))
        return;

    if (isSuspended())
    {
        for (auto channel = 0; channel < numOutputs; ++channel)
            buffer.clear (channel, 0, numSamples);
        return;
    }

    if (numInputs <= 1)
    {
        drive.processMono (buffer.getWritePointer (0), numSamples);

        if (numOutputs >= 2)
            buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
    }
    else
    {
        drive.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
    }
}

double TonvaleLowgrinderAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool TonvaleLowgrinderAudioProcessor::acceptsMidi() const { return false; }
bool TonvaleLowgrinderAudioProcessor::producesMidi() const { return false; }
bool TonvaleLowgrinderAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* TonvaleLowgrinderAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool TonvaleLowgrinderAudioProcessor::hasEditor() const { return true; }

int TonvaleLowgrinderAudioProcessor::getNumPrograms() { return numPrograms; }

int TonvaleLowgrinderAudioProcessor::getCurrentProgram()
{
    return currentProgram.load (std::memory_order_relaxed);
}

void TonvaleLowgrinderAudioProcessor::setCurrentProgram (int index)
{
    if (index >= 0 && index < numPrograms)
        currentProgram.store (index, std::memory_order_relaxed);
}

const juce::String TonvaleLowgrinderAudioProcessor::getProgramName (int)
{
    return {};
}

void TonvaleLowgrinderAudioProcessor::changeProgramName (int, const juce::String&)
{
}

void TonvaleLowgrinderAudioProcessor::getStateInformation (juce::MemoryBlock&)
{
}

void TonvaleLowgrinderAudioProcessor::setStateInformation (const void*, int)
{
}

bool TonvaleLowgrinderAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void TonvaleLowgrinderAudioProcessor::parameterValueChanged (int, float)
{
}

void TonvaleLowgrinderAudioProcessor::parameterGestureChanged (int, bool)
{
}

void TonvaleLowgrinderAudioProcessor::pushAllParametersToModel()
{
    drive.reset();

    for (int index = 0; index < drive.getNumParameters(); ++index)
        drive.setParameter (index, drive.getParameter (index));

    drive.initialise();
    modelCommitted.store (true, std::memory_order_release);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonvaleLowgrinderAudioProcessor();
}
