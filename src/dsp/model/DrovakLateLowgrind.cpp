#include "model/DrovakLateLowgrind.h"

#include "nonlinear/DiodeTransferTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
constexpr const char* parameterNames[DrovakLateLowgrind::parameterCount] = {
    "OnBypass", "InputVolume", "Gain", "Low", "High", "Presence", "Volume", "DryWet", "Oversampling"
};

constexpr float parameterDefaults[DrovakLateLowgrind::parameterCount] = {
    1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f
};

constexpr int timerRateHz = 10;

/** NaN and infinite samples become 0 before they can reach a filter history. */
void replaceNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}

void zero (float* samples, int numSamples) noexcept
{
    std::fill (samples, samples + numSamples, 0.0f);
}

/** Per-sample peak hold with exponential decay: a louder sample replaces the level, any other
    sample lets it decay one step, and tiny levels become exact zeros. */
inline float meterStep (float level, float sampleLevel, float decay) noexcept
{
    if (sampleLevel > level)
        return sampleLevel;

    level *= decay;
    return level < 2.0e-8f ? 0.0f : level;
}
} // namespace

//==============================================================================
/** The model's timer. Its callback runs under a lock that the model's destructor takes to detach
    it, so a tick that is running on the message thread finishes before the model goes, and a tick
    that comes later finds no model. The object itself is deleted on the message thread (or at once
    when the model goes on that thread), where no callback of it can be in flight. */
class DrovakLateLowgrind::Ticker : public juce::Timer
{
public:
    explicit Ticker (DrovakLateLowgrind& modelToTick) : model (&modelToTick) {}

    void timerCallback() override
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (model != nullptr)
            model->scheduledTick();
    }

    void detach()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        model = nullptr;
    }

    /** Stops a detached ticker and deletes it where no callback of it can still be running. */
    static void dispose (std::unique_ptr<Ticker> ticker)
    {
        ticker->stopTimer();

        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager == nullptr || messageManager->isThisTheMessageThread())
            return;

        // On another thread the message thread may be just about to call it: let it go there.
        std::shared_ptr<Ticker> shared (std::move (ticker));
        juce::MessageManager::callAsync ([shared] {});
    }

private:
    std::mutex mutex;
    DrovakLateLowgrind* model;
};

/** A lifecycle call's hold on the circuit (waits for it). */
class DrovakLateLowgrind::LifecycleHold
{
public:
    explicit LifecycleHold (DrovakLateLowgrind& ownerToUse) : owner (ownerToUse) { owner.acquireForLifecycle(); }
    ~LifecycleHold() { owner.releaseCircuit(); }

    LifecycleHold (const LifecycleHold&) = delete;
    LifecycleHold& operator= (const LifecycleHold&) = delete;

private:
    DrovakLateLowgrind& owner;
};

//==============================================================================
DrovakLateLowgrind::DrovakLateLowgrind()
    : ticker (std::make_unique<Ticker> (*this))
{
    parameterStorage.reset (new float[parameterCount]);
    parameterValues = parameterStorage.get();
    name = "DrovakLateLowgrind";
    numParameters = parameterCount;

    for (int i = 0; i < parameterCount; ++i)
        setParameter (i, getParameterDefault (i));

    processingStarted = false;
    settlePending = false;

    // The diode clipper reads this copy of the table; the circuit only borrows it.
    diodeTablePresent = true;
    diodeTableMin = DiodeTransferTable::minInput;
    diodeTableMax = DiodeTransferTable::maxInput;
    diodeTableSize = DiodeTransferTable::numEntries;
    diodeTable.reset (new float[(size_t) diodeTableSize]);
    std::memcpy (diodeTable.get(), DiodeTransferTable::entries, sizeof (float) * (size_t) diodeTableSize);
    circuit.setDiodeTableRange (diodeTableMin, diodeTableMax, diodeTableSize);
    circuit.setDiodeTable (diodeTable.get());

    // Until initialise: bypassed with the dry side at full level, and a meter that decays at the
    // default rate.
    transitionState = Bypassed;
    dryGain = 1.0f;
    wetGain = 0.0f;
    meterDecay = std::exp (-1000.0f / (sampleRate * 200.0f));

    settled = false;
    clear();
    resetCoefficients();
}

DrovakLateLowgrind::~DrovakLateLowgrind()
{
    // A tick running on the message thread ends (it may still use the ticker) before anything of
    // the model goes.
    ticker->detach();
    Ticker::dispose (std::move (ticker));
}

void DrovakLateLowgrind::startTimerHz (int rate)
{
    ticker->startTimerHz (rate);
}

void DrovakLateLowgrind::stopTimer()
{
    ticker->stopTimer();
}

bool DrovakLateLowgrind::isTimerRunning() const noexcept
{
    return ticker->isTimerRunning();
}

//==============================================================================
int DrovakLateLowgrind::acquireForBlock() noexcept
{
    int owner = circuitOwner.load (std::memory_order_relaxed);

    while (owner == freeAudible || owner == freeBypassed || owner == freeSilent)
    {
        if (circuitOwner.compare_exchange_weak (owner, audioThreadHolds, std::memory_order_acquire))
        {
            circuitHolds.fetch_add (1);
            return audioThreadHolds;
        }
    }

    return owner;
}

bool DrovakLateLowgrind::tryAcquireWhileQuiet() noexcept
{
    int owner = circuitOwner.load (std::memory_order_relaxed);

    // The value says which: a state left silent can only be left silent by the next holder, so a
    // block that finds the circuit taken writes what it would have written itself.
    const int held = owner == freeBypassed ? otherHoldsPassingInput : otherHoldsSilent;

    if ((owner == freeBypassed || owner == freeSilent)
        && circuitOwner.compare_exchange_strong (owner, held, std::memory_order_acquire))
    {
        circuitHolds.fetch_add (1);
        return true;
    }

    return false;
}

void DrovakLateLowgrind::acquireForLifecycle() noexcept
{
    for (;;)
    {
        int owner = circuitOwner.load (std::memory_order_relaxed);

        if (owner == freeAudible || owner == freeBypassed || owner == freeSilent)
        {
            const int held = owner == freeSilent ? otherHoldsSilent : otherHoldsPassingInput;

            if (circuitOwner.compare_exchange_weak (owner, held, std::memory_order_acquire))
            {
                circuitHolds.fetch_add (1);
                return;
            }
        }
        else
        {
            std::this_thread::yield();
        }
    }
}

void DrovakLateLowgrind::releaseCircuit() noexcept
{
    const int state = transitionState.load (std::memory_order_relaxed);
    const int left = state == Bypassed ? freeBypassed : (state == Silent ? freeSilent : freeAudible);
    circuitOwner.store (left, std::memory_order_release);
}

/** A block's hold on the circuit, taken without waiting. */
class DrovakLateLowgrind::BlockHold
{
public:
    explicit BlockHold (DrovakLateLowgrind& ownerToUse) : owner (ownerToUse), result (owner.acquireForBlock()) {}

    ~BlockHold()
    {
        if (holds())
            owner.releaseCircuit();
    }

    bool holds() const noexcept { return result == audioThreadHolds; }
    bool othersKeepItSilent() const noexcept { return result == otherHoldsSilent; }

    BlockHold (const BlockHold&) = delete;
    BlockHold& operator= (const BlockHold&) = delete;

private:
    DrovakLateLowgrind& owner;
    const int result;
};

//==============================================================================
void DrovakLateLowgrind::setSampleRate (float newRate)
{
    LifecycleHold hold (*this);
    ModuleModel::setSampleRate (newRate);
    inputVolume.setSampleRate (newRate);
    circuit.setSampleRate (newRate);
    dryAligner.setSampleRate (newRate);
}

void DrovakLateLowgrind::clear()
{
    LifecycleHold hold (*this);
    clearMembers();
}

void DrovakLateLowgrind::flush()
{
    {
        LifecycleHold hold (*this);
        flushSignalState();
    }

    if (settlePending)
        startTimerHz (timerRateHz);
}

void DrovakLateLowgrind::resetCoefficients()
{
    LifecycleHold hold (*this);
    appliedOversampling = -1;
    resetMemberCoefficients();
}

void DrovakLateLowgrind::update()
{
    LifecycleHold hold (*this);
    updateBypassState();
    inputVolume.update();
    restart();
}

void DrovakLateLowgrind::clearMembers()
{
    inputVolume.clear();
    circuit.clear();
    dryAligner.clear();
}

void DrovakLateLowgrind::resetMemberCoefficients()
{
    inputVolume.resetCoefficients();
    circuit.resetCoefficients();
    dryAligner.resetCoefficients();
}

void DrovakLateLowgrind::flushSignalState()
{
    clearMembers();

    if (processingStarted)
        settlePending = true;
}

//==============================================================================
void DrovakLateLowgrind::setParameter (int index, float value)
{
    // A non-finite value would poison the mix or the circuit's coefficients for good.
    if (index < 0 || index >= parameterCount || ! std::isfinite (value))
        return;

    storeParameterValue (index, value);

    switch (index)
    {
        case onBypassIndex:     setOnBypass (value > 0.5f); break;
        case inputVolumeIndex:  setInputVolume (2.0f * value); break;
        case gainIndex:         circuit.setGain (value); break;
        case lowIndex:          circuit.setLow (value); break;
        case highIndex:         circuit.setHigh (value); break;
        case presenceIndex:     circuit.setPresence (value); break;
        case volumeIndex:       circuit.setVolume (value); break;
        case dryWetIndex:       setDryWet (value); break;
        case oversamplingIndex: setOversampling (oversamplingIndexOf (value)); break;
        default: break;
    }
}

void DrovakLateLowgrind::raiseTransitionRequest (int index) noexcept
{
    if (index == onBypassIndex)
        bypassChangeRequested = true;
    else if (index == oversamplingIndex)
        oversamplingChangeRequested = true;
    else if (const int group = potGroupOf (index); group >= 0)
        potChangesRaised[(size_t) group].fetch_add (1, std::memory_order_release); // after the position
}

int DrovakLateLowgrind::potGroupOf (int index) noexcept
{
    switch (index)
    {
        case gainIndex:     return gainPots;
        case lowIndex:
        case highIndex:     return tonePots;
        case presenceIndex: return presencePots;
        case volumeIndex:   return levelPots;
        default:            return -1;
    }
}

bool DrovakLateLowgrind::hasPendingPotChange() const noexcept
{
    for (size_t group = 0; group < potGroupCount; ++group)
        if (potChangesApplied[group].load() != potChangesRaised[group].load())
            return true;

    return false;
}

void DrovakLateLowgrind::notePotsApplied (int group, std::uint32_t raisedBefore) noexcept
{
    // The counts only grow (modulo 2^32): keep the newer of the two.
    auto& applied = potChangesApplied[(size_t) group];
    auto current = applied.load (std::memory_order_relaxed);

    while ((std::int32_t) (raisedBefore - current) > 0
           && ! applied.compare_exchange_weak (current, raisedBefore, std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

std::array<std::uint32_t, DrovakLateLowgrind::potGroupCount> DrovakLateLowgrind::countRaisedPotChanges() const noexcept
{
    std::array<std::uint32_t, potGroupCount> counts {};

    for (size_t group = 0; group < potGroupCount; ++group)
        counts[group] = potChangesRaised[group].load (std::memory_order_acquire);

    return counts;
}

void DrovakLateLowgrind::applyOverduePotChanges (bool holdsCircuit) noexcept
{
    for (size_t group = 0; group < potGroupCount; ++group)
    {
        // Read before the update, which then reads every position stored before these changes.
        const auto raised = potChangesRaised[group].load (std::memory_order_acquire);
        const auto dueBy = potChangesBeforeLastBlock[group];
        potChangesBeforeLastBlock[group] = raised;

        // The changes carried by the last block (or earlier) that no other thread has applied: this
        // block applies them, if it runs the circuit (otherwise they are not heard yet anyway).
        if (! holdsCircuit || (std::int32_t) (dueBy - potChangesApplied[group].load (std::memory_order_acquire)) <= 0)
            continue;

        switch (group)
        {
            case gainPots:     circuit.updateGainOnAudioThread(); break;
            case tonePots:     circuit.updateToneOnAudioThread(); break;
            case presencePots: circuit.updatePresenceOnAudioThread(); break;
            case levelPots:    circuit.updateVolumeOnAudioThread(); break;
            default: break;
        }

        notePotsApplied ((int) group, raised);
    }
}

void DrovakLateLowgrind::applyParameter (int index)
{
    switch (index)
    {
        case onBypassIndex:
            // Applied by the next block; the timer settles after a switch-off, or applies the
            // change itself while the circuit is bypassed and no block comes.
            raiseTransitionRequest (index);

            // The next block may take the request before this thread looks (a host that delivers
            // the change on the audio thread): what it started still needs the timer then.
            if (isOn != appliedOn || needsTimerBetweenHolds (false))
                startTimerHz (timerRateHz);

            break;

        case oversamplingIndex:
            raiseTransitionRequest (index);

            if (requestedOversampling != appliedOversampling || needsTimerBetweenHolds (false))
                startTimerHz (timerRateHz);

            break;

        case gainIndex:
        case lowIndex:
        case highIndex:
        case presenceIndex:
        case volumeIndex:
        {
            // Counted first: the update reads the positions stored before every change counted.
            const int group = potGroupOf (index);
            const auto raised = potChangesRaised[(size_t) group].load (std::memory_order_acquire);

            switch (index)
            {
                case gainIndex:     circuit.updateGain(); break;
                case lowIndex:      circuit.updateLow(); break;
                case highIndex:     circuit.updateHigh(); break;
                case presenceIndex: circuit.updatePresence(); break;
                default:            circuit.updateVolume(); break;
            }

            notePotsApplied (group, raised);
            break;
        }

        default: break;
    }
}

float DrovakLateLowgrind::getParameterDefault (int index)
{
    return index >= 0 && index < parameterCount ? parameterDefaults[index] : 0.0f;
}

const char* DrovakLateLowgrind::getParameterName (int index)
{
    return index >= 0 && index < parameterCount ? parameterNames[index] : "";
}

void DrovakLateLowgrind::setOnBypass (bool shouldBeOn)
{
    isOn = shouldBeOn;
}

void DrovakLateLowgrind::setInputVolume (float gain)
{
    inputGain = gain;
    inputVolume.setGain (gain);
}

void DrovakLateLowgrind::setDryWet (float mix)
{
    if (std::isfinite (mix))
        dryWetMix = mix;
}

void DrovakLateLowgrind::setOversampling (int index)
{
    index = juce::jlimit (0, 3, index);
    requestedOversampling = index;
    circuit.setOversamplingIndex (index);
    dryAligner.setOversamplingIndex (index);
}

int DrovakLateLowgrind::oversamplingIndexOf (float value) noexcept
{
    const float product = value * 3.0f;

    if (! (product > 0.0f))
        return 0;

    if (product >= 3.0f)
        return 3;

    // nearbyint rounds in the default mode: to nearest, halves to even.
    return (int) std::nearbyint (product);
}

int DrovakLateLowgrind::bypassFadeLengthOf (float rate) noexcept
{
    return std::max (1, (int) (rate * 0.0045f));
}

int DrovakLateLowgrind::oversamplingFadeLengthOf (float rate) noexcept
{
    return std::max (1, (int) ((double) rate * 0.25));
}

int DrovakLateLowgrind::settleFrameCountOf (float rate) noexcept
{
    return (int) (rate * 0.35f);
}

void DrovakLateLowgrind::storeParameterValue (int index, float value) noexcept
{
    __atomic_store (parameterValues + index, &value, __ATOMIC_RELAXED);
}

float DrovakLateLowgrind::loadParameterValue (int index) const noexcept
{
    float value;
    __atomic_load (parameterValues + index, &value, __ATOMIC_RELAXED);
    return value;
}

//==============================================================================
void DrovakLateLowgrind::setBlockSize (int numSamples, bool reallocate)
{
    blockSize = numSamples;
    allocateBuffers (numSamples, reallocate);
}

void DrovakLateLowgrind::allocateBuffers (int numSamples, bool reallocate)
{
    juce::ignoreUnused (reallocate);
    numSamples = std::max (0, numSamples);

    // Buffers only ever grow, so a shorter request never writes past what they hold.
    if (numSamples > bufferCapacity)
    {
        const auto size = (size_t) numSamples;
        bypassDryLeft.reset (new float[size]);
        bypassDryRight.reset (new float[size]);
        mixDryLeft.reset (new float[size]);
        mixDryRight.reset (new float[size]);
        bufferCapacity = numSamples;
    }

    if (numSamples > 0)
    {
        zero (bypassDryLeft.get(), numSamples);
        zero (bypassDryRight.get(), numSamples);
        zero (mixDryLeft.get(), numSamples);
        zero (mixDryRight.get(), numSamples);
    }
}

//==============================================================================
void DrovakLateLowgrind::initialise()
{
    if (! diodeTablePresent)
        return;

    stopTimer();

    {
        LifecycleHold hold (*this);
        const auto requested = resetAndInitialiseRequests.load (std::memory_order_acquire);
        initialiseHeld (Controls::wait);
        resetAndInitialiseDone.store (requested, std::memory_order_release); // superseded
    }
}

void DrovakLateLowgrind::requestResetAndInitialise() noexcept
{
    if (diodeTablePresent)
        resetAndInitialiseRequests.fetch_add (1, std::memory_order_release);
}

bool DrovakLateLowgrind::isResetAndInitialiseRequested() const noexcept
{
    return resetAndInitialiseRequests.load (std::memory_order_acquire) != resetAndInitialiseDone.load (std::memory_order_acquire);
}

void DrovakLateLowgrind::waitForRequestedInitialise() const noexcept
{
    if (runsBlocksOnThisThread())
        return;

    // Every request made so far, done to its end (the counts only grow, modulo 2^32). Blocks that
    // outrun the clock come within a fraction of a millisecond; when they stop, the pace says so
    // within half a pace window (an eighth of a second with usual blocks, more with huge ones,
    // hence the limit on the wait clock, which a test's pace clock does not replace).
    const auto requested = resetAndInitialiseRequests.load (std::memory_order_acquire);
    const auto giveUpAt = waitClockNow() + maxWaitForBlocksMilliseconds;

    while ((std::int32_t) (requested - resetAndInitialiseDone.load (std::memory_order_acquire)) > 0 && pace.outrunsTheClock()
           && waitClockNow() < giveUpAt)
        std::this_thread::yield();
}

bool DrovakLateLowgrind::runsBlocksOnThisThread() const noexcept
{
    return blockThread.load (std::memory_order_relaxed) == juce::Thread::getCurrentThreadId();
}

bool DrovakLateLowgrind::resetAndInitialiseOnAudioThread()
{
    // All or nothing: with the controls taken no other thread is inside a stage's update, and the
    // circuit is this block's.
    const auto controls = circuit.tryTakeControls();

    if (! controls.owns_lock())
        return false;

    // Requests made while this runs read the values after they were stored: they are in too.
    const auto requested = resetAndInitialiseRequests.load (std::memory_order_acquire);
    clearMembers();
    appliedOversampling = -1;
    resetMemberCoefficients();
    initialiseHeld (Controls::held);
    resetAndInitialiseDone.store (requested, std::memory_order_release);
    return true;
}

void DrovakLateLowgrind::initialiseHeld (Controls controls)
{
    // Whatever was pending is superseded by the values re-applied here.
    settlePending = false;
    bypassChangeRequested = false;
    oversamplingChangeRequested = false;

    for (int i = 0; i < parameterCount; ++i)
        setParameter (i, loadParameterValue (i));

    restart (controls);

    inputPeakLevel = 0.0f;
    meterDecay = std::exp (-1000.0f / (sampleRate * 200.0f));

    const bool on = isOn;
    appliedOn = on;
    wetGain = on ? 1.0f : 0.0f;
    dryGain = on ? 0.0f : 1.0f;
    transitionState.store (on ? Active : Bypassed, std::memory_order_release);
    restartPending = false;
    initialiseCount.fetch_add (1, std::memory_order_relaxed);
}

void DrovakLateLowgrind::timerCallback()
{
    tick (false, false);
}

void DrovakLateLowgrind::scheduledTick()
{
    // Blocks that outrun the clock must not find the circuit taken for the length of a restart or
    // settle on the clock (seconds of audio); they run the work themselves when it is overdue.
    // The pace can change while the work runs (a busy machine slows a render down, then lets it
    // go): the work gives way to the blocks then.
    tick (pace.outrunsTheClock() || timerGaveWay.load (std::memory_order_acquire), true);
}

void DrovakLateLowgrind::tick (bool leaveWorkToBlocks, bool givesWayToFastBlocks)
{
    bool ranWork = false;

    // Offline, the processing calls do this work themselves, at fixed sample positions.
    if (! offline && ! leaveWorkToBlocks && tryAcquireWhileQuiet())
    {
        applyPendingRequests();
        ranWork = runDueWork (true, givesWayToFastBlocks);
        releaseCircuit();
    }

    if (ranWork || ! needsTimerBetweenHolds())
    {
        stopTimer();

        // A transition requested while this tick ran may still need the timer.
        if (needsTimerBetweenHolds())
            startTimerHz (timerRateHz);
    }
}

bool DrovakLateLowgrind::needsTimerBetweenHolds (bool countRequests) const noexcept
{
    const auto holds = circuitHolds.load();
    const int owner = circuitOwner.load();

    if (owner != freeAudible && owner != freeBypassed && owner != freeSilent)
        return true;

    // A hold that began after the first reads may have changed what needsTimer saw.
    return needsTimer (countRequests) || circuitHolds.load() != holds;
}

bool DrovakLateLowgrind::needsTimer (bool countRequests) const noexcept
{
    if (restartPending || settlePending)
        return true;

    if (countRequests && (bypassChangeRequested || oversamplingChangeRequested))
        return true;

    const int state = transitionState.load (std::memory_order_acquire);
    return state == FadeOutToBypass || state == FadeOutToSilence || state == Silent;
}

bool DrovakLateLowgrind::timerWorkIsOverdue (int numSamples) noexcept
{
    if (! (restartPending.load() || settlePending.load()))
    {
        timerWorkDue = false;
        timerGaveWay.store (false, std::memory_order_release);
        return false;
    }

    if (! timerWorkDue)
    {
        timerWorkDue = true;
        framesSinceTimerWorkDue = 0;
    }

    // The audio of the blocks before this one: the timer had all of it to come.
    const bool overdue = (double) framesSinceTimerWorkDue >= 0.5 * (double) sampleRate
                         && (pace.outrunsTheClock() || timerGaveWay.load (std::memory_order_acquire));
    framesSinceTimerWorkDue += numSamples;
    return overdue;
}

bool DrovakLateLowgrind::runDueWork (bool mayWait, bool givesWayToFastBlocks)
{
    const int state = transitionState.load (std::memory_order_relaxed);

    if (restartPending && (state == Silent || state == Bypassed))
    {
        // The restart settles the circuit too, so a pending settle is done with it.
        if (! restart (mayWait ? Controls::wait : Controls::tryTake, givesWayToFastBlocks))
            return false;

        settlePending = false;
        return true;
    }

    if (settlePending && state == Bypassed)
    {
        if (! settle (givesWayToFastBlocks))
            return false;

        settlePending = false;
        return true;
    }

    return false;
}

//==============================================================================
void DrovakLateLowgrind::applyPendingRequests()
{
    // The factor first: with the switch turned on at the same time, the restart then fades in from
    // the input instead of fading the old factor in and out again.
    if (oversamplingChangeRequested.exchange (false) && ! requestOversamplingChange())
        oversamplingChangeRequested = true;

    if (bypassChangeRequested.exchange (false) && ! updateBypassState())
        bypassChangeRequested = true;
}

void DrovakLateLowgrind::startFade (int length) noexcept
{
    const float step = 1.0f / (float) length;
    fadeLength = length;
    fadeStep = step;
    trailingStep = step;
}

bool DrovakLateLowgrind::updateBypassState()
{
    const bool on = isOn;

    if (on == appliedOn)
        return true;

    const int state = transitionState.load (std::memory_order_relaxed);

    if (on)
    {
        if (restartPending && state == Bypassed)
        {
            // A factor change made while off is about to restart the circuit; the restart fades in
            // from the input once it is done, instead of fading in a circuit that is being rebuilt.
            appliedOn = true;
            return true;
        }

        // While the input fades in over a silent or fading wet path, or on the way to a restart,
        // the switch-on waits for the bypass: the gains there do not add up to a cross-fade that
        // could simply turn round.
        if (state == FadeOutToBypass && (restartPending || trailingStep != fadeStep))
            return false;

        // The fade-in starts from the cleared circuit; a settle now would interrupt it.
        settlePending = false;
        startFade (bypassFadeLengthOf (sampleRate));
    }
    else
    {
        // Switched on and off again while a restart waited: nothing audible has changed.
        if (state == Bypassed)
        {
            appliedOn = false;
            return true;
        }

        startFade (bypassFadeLengthOf (sampleRate));

        if (state == FadeOutToSilence || state == Silent || state == FadeInFromSilence)
        {
            // The raw input is not part of these fades: it fades in from nothing while the wet path
            // fades out from where it is, both reaching their ends together.
            const float wet = state == Silent ? 0.0f : wetGain.load (std::memory_order_relaxed);
            dryGain = 0.0f;
            wetGain = wet;
            trailingStep = wet * fadeStep;

            // Switched off on the way to a factor change: the change still has to happen.
            if (state != FadeInFromSilence)
                restartPending = true;
        }
    }

    // Otherwise the gains stay where they are: a reversal continues from the level reached.
    transitionState.store (on ? FadeInFromBypass : FadeOutToBypass, std::memory_order_release);
    appliedOn = on;
    return true;
}

bool DrovakLateLowgrind::requestOversamplingChange()
{
    const int requested = requestedOversampling;

    if (requested == appliedOversampling)
        return true;

    const int state = transitionState.load (std::memory_order_relaxed);

    // The input is part of a switch-on fade and cannot fade to silence with the wet path: the change
    // waits until the switch-on is done.
    if (state == FadeInFromBypass)
        return false;

    appliedOversampling = requested;

    if (appliedOn && state != Bypassed)
    {
        if (state == Silent)
        {
            restartPending = true; // already silent: restart at the new factor
            return true;
        }

        // Fade out from the level reached: a change during a fade-in or fade-out never jumps.
        if (state == Active)
        {
            wetGain = 1.0f;
            dryGain = 0.0f;
        }

        startFade (oversamplingFadeLengthOf (sampleRate));
        restartPending = false;
        transitionState.store (FadeOutToSilence, std::memory_order_release);
    }
    else
    {
        restartPending = true;
    }

    return true;
}

bool DrovakLateLowgrind::restart (Controls controls, bool givesWayToFastBlocks)
{
    // Every stage is computed anew from the pots' positions: the pot changes raised so far are in.
    const auto raisedPotChanges = countRaisedPotChanges();

    // One reading of the requested factor, for the circuit and the aligner alike. A parameter thread
    // may store the next factor while this runs (its request follows the store): the circuit's and
    // the aligner's own requests then hold that one, and the next restart applies it.
    const int index = requestedOversampling;

    // The ramped stages must not carry coefficients made for the old working rate into the settle
    // and the fade-in: they start on the new rate's set.
    if (controls == Controls::wait)
    {
        circuit.resetAndApplyOversamplingAtIndex (index);
    }
    else if (controls == Controls::held)
    {
        circuit.resetAndApplyOversamplingWithControlsHeld (index);
    }
    else
    {
        const auto taken = circuit.tryTakeControls();

        if (! taken.owns_lock())
            return false;

        circuit.resetAndApplyOversamplingWithControlsHeld (index);
    }

    for (int group = 0; group < potGroupCount; ++group)
        notePotsApplied (group, raisedPotChanges[(size_t) group]);

    // The factor now running is the applied one. It may be newer than the one the last request was
    // taken for (stored before this restart, its request still to come): a request compares with
    // what the circuit has, so that a return to the older factor restarts again instead of leaving
    // the circuit on the newer one. After a reset no factor counts as applied (-1), and the next
    // request restarts whatever it asks for.
    if (appliedOversampling.load() >= 0)
        appliedOversampling = index;

    inputVolume.snapToTarget();
    dryAligner.clear();
    dryAligner.updateFiltersForIndex (index);

    // Given way to fast blocks: the state stays silent or bypassed and the restart due, and the
    // restart that comes next rebuilds the circuit again.
    if (! settle (givesWayToFastBlocks))
        return false;

    const int previous = transitionState.load (std::memory_order_relaxed);
    const bool on = isOn;
    const bool fromInput = on && (previous == Bypassed || previous == FadeOutToBypass);

    startFade (fromInput ? bypassFadeLengthOf (sampleRate) : oversamplingFadeLengthOf (sampleRate));
    appliedOn = on;
    wetGain = 0.0f;
    dryGain = 1.0f;
    transitionState.store (on ? (fromInput ? FadeInFromBypass : FadeInFromSilence) : Bypassed,
                           std::memory_order_release);
    restartPending = false;
    return true;
}

bool DrovakLateLowgrind::settle (bool givesWayToFastBlocks)
{
    settled.store (false, std::memory_order_release);

    const int count = settleFrameCountOf (sampleRate);
    constexpr int framesBetweenPaceReadings = 256;

    for (int i = 0; i < count; ++i)
    {
        if (givesWayToFastBlocks && i % framesBetweenPaceReadings == 0 && pace.outrunsTheClock())
        {
            timerGaveWay.store (true, std::memory_order_release);
            return false;
        }

        double left = 0.0, right = 0.0;
        circuit.processSampleStereo (&left, &right);
    }

    settled.store (true, std::memory_order_release);
    return true;
}

//==============================================================================
void DrovakLateLowgrind::processMono (float* samples, int numSamples)
{
    processBlock (samples, nullptr, numSamples);
}

void DrovakLateLowgrind::processStereo (float* left, float* right, int numSamples)
{
    processBlock (left, right, numSamples);
}

void DrovakLateLowgrind::processBlock (float* left, float* right, int numSamples)
{
    if (left == nullptr || numSamples <= 0)
        return;

    processingStarted.store (true, std::memory_order_relaxed);

    replaceNonFinite (left, numSamples);

    if (right != nullptr)
        replaceNonFinite (right, numSamples);

    blockThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
    pace.blockStarts (numSamples, (double) sampleRate);
    const bool overdue = timerWorkIsOverdue (numSamples);
    const bool initialiseDue = isResetAndInitialiseRequested();

    auto writeSilence = [&]
    {
        zero (left, numSamples);

        if (right != nullptr)
            zero (right, numSamples);
    };

    // Silent or bypassed with nothing asked of it, a block does not need the circuit. Leaving it
    // alone lets a restart or settle that is due on the timer take it, even when blocks follow one
    // another without a pause (a host rendering faster than real time, not declared offline).
    const int owner = circuitOwner.load (std::memory_order_acquire);

    if ((owner == freeSilent || owner == freeBypassed) && ! offline && ! hasPendingRequest() && ! overdue && ! initialiseDue)
    {
        applyOverduePotChanges (false);

        if (owner == freeSilent)
            writeSilence();

        return;
    }

    // A restart or settle holds the circuit, which it only takes while the wet path is silent or
    // bypassed: the block is what it would have been anyway.
    const BlockHold hold (*this);

    // A whole program loaded while the blocks outrun the clock: this block puts it in place (see
    // requestResetAndInitialise); until it can, the program is not heard and the block is silent.
    if (hold.holds() && initialiseDue && ! resetAndInitialiseOnAudioThread())
    {
        writeSilence();
        return;
    }

    applyOverduePotChanges (hold.holds());

    if (! hold.holds())
    {
        if (hold.othersKeepItSilent() || initialiseDue)
            writeSilence();

        return;
    }

    applyPendingRequests();

    // What the timer would do at its next tick happens here: offline at a fixed sample position
    // (waiting for the controls if it must), and in a render that outruns the clock once it is
    // overdue, because the timer cannot come in time (never waiting: the next block tries again).
    if (offline)
        runDueWork (true);
    else if (overdue)
        runDueWork (false);

    const int state = transitionState.load (std::memory_order_acquire);

    if (! settled.load (std::memory_order_acquire) && state != Silent)
        return;

    if (state == Silent)
    {
        restartPending = true;
        writeSilence();
        return;
    }

    if (numSamples > blockSize)
        setBlockSize (numSamples, true);

    auto runWetPath = [&]
    {
        if (right != nullptr)
            processWetStereo (left, right, numSamples);
        else
            processWetMono (left, numSamples);
    };

    switch (state)
    {
        case Active:
            runWetPath();
            break;

        case FadeOutToBypass:
        case FadeOutToSilence:
        case FadeInFromBypass:
        case FadeInFromSilence:
        {
            const bool fromInput = state == FadeOutToBypass || state == FadeInFromBypass;
            const bool fadingOut = state == FadeOutToBypass || state == FadeOutToSilence;
            float* const dryLeft = bypassDryLeft.get();
            float* const dryRight = bypassDryRight.get();

            if (fromInput)
            {
                std::copy (left, left + numSamples, dryLeft);

                if (right != nullptr)
                    std::copy (right, right + numSamples, dryRight);
            }
            else
            {
                zero (dryLeft, numSamples);

                if (right != nullptr)
                    zero (dryRight, numSamples);
            }

            runWetPath();

            float dry = dryGain.load (std::memory_order_relaxed);
            float wet = wetGain.load (std::memory_order_relaxed);
            const float step = fadeStep.load (std::memory_order_relaxed);
            const float trailing = trailingStep.load (std::memory_order_relaxed);
            int endState = state;

            for (int i = 0; i < numSamples; ++i)
            {
                left[i] = dry * dryLeft[i] + wet * left[i];

                if (right != nullptr)
                    right[i] = dry * dryRight[i] + wet * right[i];

                // Tested after the frame is written: the frame that carries a gain at or just past
                // its end is still written with it.
                if (fadingOut)
                {
                    if (dry < 1.0f)
                    {
                        dry += step;
                        wet -= trailing;
                    }
                    else
                    {
                        dry = 1.0f;
                        wet = 0.0f;
                        endState = state == FadeOutToBypass ? Bypassed : Silent;
                    }
                }
                else
                {
                    if (wet < 1.0f)
                    {
                        wet += step;
                        dry -= trailing;
                    }
                    else
                    {
                        dry = 0.0f;
                        wet = 1.0f;
                        endState = Active;
                    }
                }
            }

            dryGain.store (dry, std::memory_order_relaxed);
            wetGain.store (wet, std::memory_order_relaxed);

            // Silent now: the restart is due from here on.
            if (endState == Silent)
                restartPending = true;

            if (endState != state)
                transitionState.store (endState, std::memory_order_release);

            if (endState == Bypassed)
                flushSignalState();

            break;
        }

        case Bypassed:
        default:
            break;
    }
}

namespace
{
/** The filters' denormal guard rounds their sums to multiples of about 1.5e-36, and a recursive
    filter can keep circulating a residue of a few such steps for ever; the circuit's gain lifts it
    to about 1e-29 at the output. Anything below this floor (-400 dBFS) is such a residue and
    becomes an exact zero, so silence in gives silence out. */
constexpr float residueFloor = 1.0e-20f;

void flushResidues (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (std::abs (samples[i]) < residueFloor)
            samples[i] = 0.0f;
}
} // namespace

void DrovakLateLowgrind::processWetMono (float* samples, int numSamples)
{
    if (! diodeTablePresent)
        return;

    float* const dry = mixDryLeft.get();
    std::copy (samples, samples + numSamples, dry);
    dryAligner.processMono (dry, numSamples);
    if (dryAligner.getAppliedIndex() > 0)
        flushResidues (dry, numSamples);

    inputVolume.processMono (samples, numSamples);

    float level = inputPeakLevel.load (std::memory_order_relaxed);
    const float decay = meterDecay.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
        level = meterStep (level, std::min (1.0f, std::abs (samples[i])), decay);

    inputPeakLevel.store (level, std::memory_order_relaxed);

    circuit.processMono (samples, numSamples);
    flushResidues (samples, numSamples);

    const float mix = dryWetMix.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
        samples[i] = (1.0f - mix) * dry[i] + mix * samples[i];
}

void DrovakLateLowgrind::processWetStereo (float* left, float* right, int numSamples)
{
    if (! diodeTablePresent)
        return;

    float* const dryLeft = mixDryLeft.get();
    float* const dryRight = mixDryRight.get();
    std::copy (left, left + numSamples, dryLeft);
    std::copy (right, right + numSamples, dryRight);
    dryAligner.processStereo (dryLeft, dryRight, numSamples);
    if (dryAligner.getAppliedIndex() > 0)
    {
        flushResidues (dryLeft, numSamples);
        flushResidues (dryRight, numSamples);
    }

    inputVolume.processStereo (left, right, numSamples);

    float level = inputPeakLevel.load (std::memory_order_relaxed);
    const float decay = meterDecay.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
        level = meterStep (level, std::min (1.0f, std::max (std::abs (left[i]), std::abs (right[i]))), decay);

    inputPeakLevel.store (level, std::memory_order_relaxed);

    circuit.processStereo (left, right, numSamples);
    flushResidues (left, numSamples);
    flushResidues (right, numSamples);

    const float mix = dryWetMix.load (std::memory_order_relaxed);

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = (1.0f - mix) * dryLeft[i] + mix * left[i];
        right[i] = (1.0f - mix) * dryRight[i] + mix * right[i];
    }
}
