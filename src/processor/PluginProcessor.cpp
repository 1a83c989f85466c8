#include "PluginProcessor.h"

#include "PatchXmlGuard.h"
#include "PluginEditor.h"
#include "ScopedSuspend.h"

#include <cmath>
#include <thread>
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

    // A program this block is to put in place (see setCurrentProgram).
    selectProgramsForBlock();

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

    if (announcingThread.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId())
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

    // Inside a block (a program the host automates in its audio stream) nothing may wait: see
    // selectProgramAskedForOnAudioThread. Anywhere else it runs here and now, so that a save or
    // restore the host makes next sees it done, and the host hears of the new values on its own
    // thread.
    if (AudioThreadHandOff::isInsideBlock())
    {
        handOff.cancelProgram();
        audioThreadProgram.store (index, std::memory_order_release);
        selectProgramAskedForOnAudioThread();
        return;
    }

    const std::lock_guard<std::recursive_mutex> load (programLoadMutex);

    // A host that sends a program change in its audio stream may also set it on its own thread, in
    // its own time (JUCE's host does, on a timer): the program its audio stream selected meanwhile is
    // the one it asks for, and loading it again would only put it in place a second time, later.
    // The host hears of its values here all the same, as after any load it makes on its thread.
    if (index == currentProgram.load (std::memory_order_relaxed) && programFromAudioStream.load (std::memory_order_acquire))
    {
        announceParameterValues();
        return;
    }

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
    programFromAudioStream.store (false, std::memory_order_release);

    if (handCurrentProgramToBlocks())
        return;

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

bool TonvaleLowgrinderAudioProcessor::handCurrentProgramToBlocks()
{
    // While the blocks outrun the clock (a render faster than real time, declared offline or not),
    // suspending them for the length of a load on the clock would leave seconds of audio silent,
    // and the change would land wherever the clock put it. The next block puts the whole program in
    // place instead, from the table, without waiting for anything: the blocks before it play the
    // program they have, the ones after it the new one. The load waits for that block, holding the
    // load lock for it, and then tells the host the values here and now.
    if (! prepared.load (std::memory_order_acquire) || ! drive.blocksOutrunTheClock() || drive.runsBlocksOnThisThread())
        return false;

    const auto index = currentProgram.load (std::memory_order_relaxed);
    delegatedProgram.store (index, std::memory_order_release);

    const auto giveUpAt = drive.waitClockNow() + DrovakLateLowgrind::maxWaitForBlocksMilliseconds;

    while (delegatedProgram.load (std::memory_order_acquire) == index && drive.blocksOutrunTheClock()
           && drive.waitClockNow() < giveUpAt)
        std::this_thread::yield();

    // No block came for it (the host stopped or suspended them): it is loaded here after all.
    if (delegatedProgram.exchange (-1, std::memory_order_acq_rel) == index)
        return false;

    drive.waitForRequestedInitialise();
    announceParameterValues();
    return true;
}

void TonvaleLowgrinderAudioProcessor::selectProgramAskedForOnAudioThread() noexcept
{
    if (audioThreadProgram.load (std::memory_order_acquire) < 0)
        return;

    // At real-time pace the worker loads it as any other thread would: suspended, the blocks
    // silent for the moment the load takes, the model pushed on the worker. Offline, or while the
    // blocks outrun the clock, a load on the worker would leave them silent for as long as it runs
    // on the clock (seconds of audio) and land at a different place in every render: the program
    // is selected here and put in place by the block that follows, at the same place every time.
    if (! prepared.load (std::memory_order_acquire) || ! (drive.isNonRealtime() || drive.blocksOutrunTheClock()))
    {
        const auto index = audioThreadProgram.exchange (-1, std::memory_order_acq_rel);
        if (index >= 0)
            handOff.deferProgram (index);
        return;
    }

    // A whole load on another thread holds the lock for its length: a later block tries again.
    const std::unique_lock<std::recursive_mutex> load (programLoadMutex, std::try_to_lock);
    if (! load.owns_lock())
        return;

    // Taken under the lock: a state restore forgets a program asked for before it.
    const auto index = audioThreadProgram.exchange (-1, std::memory_order_acq_rel);
    if (! ProgramTable::isValidProgram (index))
        return;

    putProgramInPlaceOnAudioThread (index);
    programFromAudioStream.store (true, std::memory_order_release);
    handOff.deferAnnouncement();
}

void TonvaleLowgrinderAudioProcessor::selectProgramsForBlock() noexcept
{
    // Handed over by a load that holds the load lock and waits for this block.
    if (auto index = delegatedProgram.load (std::memory_order_acquire); index >= 0)
    {
        putProgramInPlaceOnAudioThread (index);

        // The same program asked for in this call's audio stream is this one.
        auto asked = index;
        audioThreadProgram.compare_exchange_strong (asked, -1, std::memory_order_acq_rel);
        delegatedProgram.compare_exchange_strong (index, -1, std::memory_order_acq_rel);
    }

    // Asked for in an earlier call while a whole load held the lock.
    selectProgramAskedForOnAudioThread();
}

void TonvaleLowgrinderAudioProcessor::putProgramInPlaceOnAudioThread (int index) noexcept
{
    currentProgram.store (index, std::memory_order_relaxed);

    // The parameters take the values without telling anyone (that locks; the host hears of them
    // afterwards), the model takes them all at once, and this block (or the next, if it cannot have
    // the circuit's controls) resets and initialises it as a push would.
    for (int k = 0; k < numParameters; ++k)
    {
        parameterObjects[(size_t) k]->setValue (programs.getActiveValue (index, k));
        drive.setParameter (k, getModelValue (k));
    }

    drive.requestResetAndInitialise();

    controlsRefreshPending.store (true, std::memory_order_relaxed);
    presetDisplayRefreshPending.store (true, std::memory_order_relaxed);
    modifiedCheckPending.store (true, std::memory_order_relaxed);
}

void TonvaleLowgrinderAudioProcessor::announceParameterValues()
{
    // One announcer at a time (the worker's and a host thread's). Not under the load lock: a block
    // tries that one to put a program in place, and must not find it held for an announcement. A
    // value that changes meanwhile goes out again with that change.
    const std::lock_guard<std::mutex> announcing (announceMutex);
    announcingThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);

    for (auto* parameter : parameterObjects)
        parameter->sendValueChangedMessageToListeners (parameter->getValue());

    announcingThread.store (nullptr, std::memory_order_relaxed);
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
    {
        handOff.cancelProgram();
        audioThreadProgram.store (-1, std::memory_order_release);
    }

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
