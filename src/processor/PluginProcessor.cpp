#include "PluginProcessor.h"

#include "PatchXmlGuard.h"
#include "PluginEditor.h"
#include "ScopedSuspend.h"

#include <cmath>
#include <utility>

using namespace LowgrinderParameters;

TonvaleLowgrinderAudioProcessor::TonvaleLowgrinderAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    for (int index = 0; index < numParameters; ++index)
    {
        auto parameter = createParameter (definitions[(size_t) index]);
        auto* raw = parameter.get();
        addParameter (parameter.release());
        parameterObjects[(size_t) index] = raw;
        parameterMirrors.add (new ParameterMirror (ParameterMirror::fromParameter (index, *raw)));
        raw->addListener (this);
    }

    onBypass = dynamic_cast<juce::AudioParameterBool*> (parameterObjects[onBypassIndex]);
    inputVol = dynamic_cast<juce::AudioParameterFloat*> (parameterObjects[inputVolIndex]);
    gain = dynamic_cast<juce::AudioParameterFloat*> (parameterObjects[gainIndex]);
    low = dynamic_cast<juce::AudioParameterFloat*> (parameterObjects[lowIndex]);
    high = dynamic_cast<juce::AudioParameterFloat*> (parameterObjects[highIndex]);
    presence = dynamic_cast<juce::AudioParameterFloat*> (parameterObjects[presenceIndex]);
    level = dynamic_cast<juce::AudioParameterFloat*> (parameterObjects[levelIndex]);
    dryWet = dynamic_cast<juce::AudioParameterFloat*> (parameterObjects[dryWetIndex]);
    oversampling = dynamic_cast<juce::AudioParameterChoice*> (parameterObjects[oversamplingIndex]);

    initialisePrograms();
}

TonvaleLowgrinderAudioProcessor::~TonvaleLowgrinderAudioProcessor()
{
    for (auto* parameter : parameterObjects)
        parameter->removeListener (this);
}

bool TonvaleLowgrinderAudioProcessor::waitForHandedOverChanges (int timeoutMilliseconds) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    while (handOff.hasPendingWork())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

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

    handOff.start();
    drive.setNonRealtime (isNonRealtime());
    drive.setSampleRate ((float) sampleRate);
    drive.setBlockSize (samplesPerBlock, grown);
    pushAllParametersToModel();
    prepared.store (true, std::memory_order_release);
}

void TonvaleLowgrinderAudioProcessor::releaseResources()
{
}

void TonvaleLowgrinderAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    drive.setNonRealtime (isNonRealtime);
}

void TonvaleLowgrinderAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const AudioThreadHandOff::BlockScope insideBlock;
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
    return new TonvaleLowgrinderAudioProcessorEditor (*this);
}

bool TonvaleLowgrinderAudioProcessor::hasEditor() const { return true; }

bool TonvaleLowgrinderAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
// The road of a parameter change.

void TonvaleLowgrinderAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    if (parameterIndex < 0 || parameterIndex >= parameterMirrors.size())
        return;

    handleParameterChange (parameterIndex, newValue);
    modifiedCheckPending.store (true, std::memory_order_relaxed);
}

void TonvaleLowgrinderAudioProcessor::parameterGestureChanged (int, bool)
{
}

void TonvaleLowgrinderAudioProcessor::handleParameterChange (int index, float value)
{
    if (index < 0 || index >= parameterMirrors.size())
        return;

    const auto program = currentProgram.load (std::memory_order_relaxed);

    // A non-finite value from a host never reaches the table or the model: the parameter goes back
    // to the value it had (without notifying anyone again).
    if (! std::isfinite (value))
    {
        parameterObjects[(size_t) index]->setValue (programs.getActiveValue (program, index));
        return;
    }

    value = index == onBypassIndex ? snapSwitch (value) : juce::jlimit (0.0f, 1.0f, value);

    programs.setActiveValue (program, index, value);
    controlsRefreshPending.store (true, std::memory_order_relaxed);

    drive.setParameter (index, getModelValue (index));

    // During a whole load the closing push applies everything.
    if (! modelCommitted.load (std::memory_order_acquire))
        return;

    // Applying computes coefficients under the filters' writer locks and may start the model's
    // timer: never on the audio thread, unless the host renders offline, where the change then
    // takes effect at the same place in every render.
    if (AudioThreadHandOff::mayBeAudioThread() && ! drive.isNonRealtime())
    {
        // The switch and the factor take effect at the next block whenever the worker runs.
        drive.raiseTransitionRequest (index);
        handOff.deferParameter (index);
    }
    else
    {
        applyModelParameter (index);
    }
}

void TonvaleLowgrinderAudioProcessor::applyHandedOverParameters()
{
    // Under the load lock, so that marks taken here are applied before a whole load's push, never
    // after it (the push supersedes them, and a late oversampling apply would fade for nothing).
    const std::lock_guard<std::recursive_mutex> load (programLoadMutex);
    auto marks = handOff.takeParameters();

    for (int index = 0; marks != 0; ++index, marks >>= 1)
        if ((marks & 1u) != 0)
            applyModelParameter (index);
}

float TonvaleLowgrinderAudioProcessor::getModelValue (int index) const
{
    const auto value = parameterObjects[(size_t) index]->getValue();

    if (! std::isfinite (value))
        return getProgramValue (index);

    return index == onBypassIndex ? snapSwitch (value) : value;
}

void TonvaleLowgrinderAudioProcessor::pushAllParametersToModel()
{
    const std::lock_guard<std::recursive_mutex> load (programLoadMutex);

    // Changes handed over before the push are part of it.
    handOff.takeParameters();

    // Blocks that outrun the clock (a host rendering fast without saying so) would meet a push
    // made here for as long as it runs on the clock, seconds of audio: silent while processing is
    // suspended, untouched while the model is held. The next block does the reset and initialise
    // itself then; the values go in here.
    const bool leaveToBlocks = prepared.load (std::memory_order_acquire) && ! drive.isNonRealtime()
                               && drive.blocksOutrunTheClock();

    if (! leaveToBlocks)
        drive.reset();

    for (int index = 0; index < numParameters; ++index)
        drive.setParameter (index, getModelValue (index));

    if (leaveToBlocks)
        drive.requestResetAndInitialise();
    else
        drive.initialise();

    modelCommitted.store (true, std::memory_order_release);
}

void TonvaleLowgrinderAudioProcessor::applyModelParameter (int index)
{
    if (modelCommitted.load (std::memory_order_acquire) && index >= 0 && index < numParameters)
        drive.applyParameter (index);
}

juce::RangedAudioParameter* TonvaleLowgrinderAudioProcessor::getParameterByIndex (int index) const
{
    return index >= 0 && index < numParameters ? parameterObjects[(size_t) index] : nullptr;
}

juce::String TonvaleLowgrinderAudioProcessor::getParameterMirrorName (int index) const
{
    if (auto* mirror = parameterMirrors[index])
        return mirror->name;

    return {};
}

float TonvaleLowgrinderAudioProcessor::getInitialNormalisedValue (int index) const
{
    if (auto* mirror = parameterMirrors[index])
        return mirror->getInitialNormalisedValue();

    return 0.0f;
}

//==============================================================================
// Programs.

void TonvaleLowgrinderAudioProcessor::initialisePrograms()
{
    currentProgram.store (0, std::memory_order_relaxed);

    for (int program = 0; program < numPrograms; ++program)
    {
        programs.setActiveChannel (program, 0);

        for (int channel = 0; channel < ProgramTable::numChannels; ++channel)
        {
            programs.setPresetPath (program, channel, ProcessorConstants::defaultPresetPath);

            for (int index = 0; index < numParameters; ++index)
            {
                const auto value = getInitialNormalisedValue (index);
                programs.setValue (program, channel, index, value);
                parameterObjects[(size_t) index]->setValue (value);
            }
        }
    }
}

int TonvaleLowgrinderAudioProcessor::getNumPrograms() { return numPrograms; }

int TonvaleLowgrinderAudioProcessor::getCurrentProgram()
{
    return currentProgram.load (std::memory_order_relaxed);
}

void TonvaleLowgrinderAudioProcessor::setCurrentProgram (int index)
{
    if (! ProgramTable::isValidProgram (index))
        return;

    // A program change suspends processing and takes the load lock: from inside a block the
    // worker does it. Anywhere else it runs here and now, so that a save or restore the host makes
    // next sees it done, and the host hears of the new values on its own thread.
    if (AudioThreadHandOff::isInsideBlock())
    {
        handOff.deferProgram (index);
        return;
    }

    const std::lock_guard<std::recursive_mutex> load (programLoadMutex);
    setCurrentProgramWhileLoading (index);
}

void TonvaleLowgrinderAudioProcessor::setCurrentProgramWhileLoading (int index)
{
    currentProgram.store (index, std::memory_order_relaxed);
    loadActiveChannelIntoParameters();

    controlsRefreshPending.store (true, std::memory_order_relaxed);
    presetDisplayRefreshPending.store (true, std::memory_order_relaxed);
    modifiedCheckPending.store (true, std::memory_order_relaxed);
}

void TonvaleLowgrinderAudioProcessor::loadActiveChannelIntoParameters()
{
    {
        const ScopedSuspend suspend (*this);
        modelCommitted.store (false, std::memory_order_release);

        for (int index = 0; index < numParameters; ++index)
            setParameterNotifyingHost (index, getProgramValue (index));

        refreshModelIfPrepared();
    }

    // Left to the blocks when they outrun the clock: the load ends once they have it in place.
    drive.waitForRequestedInitialise();
}

const juce::String TonvaleLowgrinderAudioProcessor::getProgramName (int index)
{
    return programs.getProgramName (index);
}

void TonvaleLowgrinderAudioProcessor::changeProgramName (int, const juce::String&)
{
}

float TonvaleLowgrinderAudioProcessor::getProgramValue (int index) const
{
    return programs.getActiveValue (currentProgram.load (std::memory_order_relaxed), index);
}

void TonvaleLowgrinderAudioProcessor::setParameterNotifyingHost (int index, float value)
{
    // Announced here and now, on the thread that made the load: a host's own thread when the host
    // asked for it (a VST3 host then hears it there, as its SDK wants, before it sets anything
    // else), the message thread for the editor. A load is never made inside a block.
    if (auto* parameter = getParameterByIndex (index))
        parameter->setValueNotifyingHost (value);
}

void TonvaleLowgrinderAudioProcessor::refreshModelIfPrepared()
{
    if (prepared.load (std::memory_order_acquire))
        pushAllParametersToModel();
}

void TonvaleLowgrinderAudioProcessor::setActiveChannel (int channel)
{
    if (! ProgramTable::isValidChannel (channel))
        return;

    {
        const std::lock_guard<std::recursive_mutex> load (programLoadMutex);
        programs.setActiveChannel (currentProgram.load (std::memory_order_relaxed), channel);
        loadActiveChannelIntoParameters();
    }

    controlsRefreshPending.store (true, std::memory_order_relaxed);
    modifiedCheckPending.store (true, std::memory_order_relaxed);
}

void TonvaleLowgrinderAudioProcessor::copyChannel (int fromChannel, int toChannel)
{
    const std::lock_guard<std::recursive_mutex> load (programLoadMutex);
    programs.copyChannel (currentProgram.load (std::memory_order_relaxed), fromChannel, toChannel);
}

//==============================================================================
// State calls.

void TonvaleLowgrinderAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (*writePatchXml (false), destData);
}

void TonvaleLowgrinderAudioProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destData)
{
    copyXmlToBinary (*writeCurrentProgramXml(), destData);
}

void TonvaleLowgrinderAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = PatchXmlGuard::parseStateBlock (data, sizeInBytes);
    const std::lock_guard<std::recursive_mutex> load (programLoadMutex);
    lastState = std::move (xml);

    // The host restores after it asked for a program change: the restored state wins.
    if (lastState != nullptr)
        handOff.cancelProgram();

    if (lastState != nullptr)
        loadPatchXml (lastState.get(), false);
}

void TonvaleLowgrinderAudioProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    auto xml = PatchXmlGuard::parseStateBlock (data, sizeInBytes);
    const std::lock_guard<std::recursive_mutex> load (programLoadMutex);
    lastState = std::move (xml);
    loadCurrentProgramXml (lastState.get());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TonvaleLowgrinderAudioProcessor();
}
