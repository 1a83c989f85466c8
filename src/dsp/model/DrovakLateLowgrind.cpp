#include "model/DrovakLateLowgrind.h"

#include "nonlinear/DiodeTransferTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
class DrovakLateLowgrind::GuardHolder
{
public:
    explicit GuardHolder (DrovakLateLowgrind& ownerToUse) : owner (ownerToUse) { owner.circuitGuard.enter(); }
    ~GuardHolder() { owner.releaseGuard(); }

    GuardHolder (const GuardHolder&) = delete;
    GuardHolder& operator= (const GuardHolder&) = delete;

private:
    DrovakLateLowgrind& owner;
};

//==============================================================================
DrovakLateLowgrind::DrovakLateLowgrind()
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
    // A tick must not run on a half-destroyed model.
    stopTimer();
}

//==============================================================================
void DrovakLateLowgrind::setSampleRate (float newRate)
{
    GuardHolder guard (*this);
    ModuleModel::setSampleRate (newRate);
    inputVolume.setSampleRate (newRate);
    circuit.setSampleRate (newRate);
    dryAligner.setSampleRate (newRate);
}

void DrovakLateLowgrind::clear()
{
    GuardHolder guard (*this);
    clearMembers();
}

void DrovakLateLowgrind::flush()
{
    {
        GuardHolder guard (*this);
        flushSignalState();
    }

    if (settlePending)
        startTimerHz (timerRateHz);
}

void DrovakLateLowgrind::resetCoefficients()
{
    GuardHolder guard (*this);
    appliedOversampling = -1;
    resetMemberCoefficients();
}

void DrovakLateLowgrind::update()
{
    GuardHolder guard (*this);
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

void DrovakLateLowgrind::applyParameter (int index)
{
    switch (index)
    {
        case onBypassIndex:
        {
            const bool on = isOn;
            const bool changes = on != appliedOn;
            bypassChangeRequested = true;
            tryApplyRequests();

            // The settle after the fade to bypass needs a tick.
            if (changes && ! on && processingStarted)
                startTimerHz (timerRateHz);

            break;
        }

        case oversamplingIndex:
        {
            const bool changes = requestedOversampling != appliedOversampling;
            oversamplingChangeRequested = true;
            tryApplyRequests();

            if (changes)
                startTimerHz (timerRateHz);

            break;
        }

        case gainIndex:     circuit.updateGain(); break;
        case lowIndex:      circuit.updateLow(); break;
        case highIndex:     circuit.updateHigh(); break;
        case presenceIndex: circuit.updatePresence(); break;
        case volumeIndex:   circuit.updateVolume(); break;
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
        GuardHolder guard (*this);

        // Whatever was pending is superseded by the values re-applied here.
        settlePending = false;
        bypassChangeRequested = false;
        oversamplingChangeRequested = false;

        for (int i = 0; i < parameterCount; ++i)
            setParameter (i, loadParameterValue (i));

        restart();

        inputPeakLevel = 0.0f;
        meterDecay = std::exp (-1000.0f / (sampleRate * 200.0f));

        const bool on = isOn;
        appliedOn = on;
        wetGain = on ? 1.0f : 0.0f;
        dryGain = on ? 0.0f : 1.0f;
        transitionState.store (on ? Active : Bypassed, std::memory_order_release);
        restartPending = false;
    }

    initialiseCount.fetch_add (1, std::memory_order_relaxed);
}

void DrovakLateLowgrind::timerCallback()
{
    bool ranWork = false;

    {
        GuardHolder guard (*this);
        applyPendingRequests();

        const int state = transitionState.load (std::memory_order_acquire);

        if (restartPending)
        {
            if (state == Silent || state == Bypassed)
            {
                // The restart settles the circuit too, so a pending settle is done with it.
                settlePending = false;
                restart();
                ranWork = true;
            }
            else if (state == Active || state == FadeInFromBypass || state == FadeInFromSilence)
            {
                // The wet path is audible: fade it out first; the silence asks again.
                restartPending = false;
                const int length = oversamplingFadeLengthOf (sampleRate);
                fadeLength = length;
                fadeStep = 1.0f / (float) length;
                transitionState.store (FadeOutToSilence, std::memory_order_release);
            }
            // During a fade-out the restart waits for its end.
        }
        else if (settlePending)
        {
            if (state == Bypassed)
            {
                settlePending = false;
                settle();
                ranWork = true;
            }
            else if (state != FadeOutToBypass)
            {
                // Switched on again before the settle: the fade-in starts from the cleared circuit.
                settlePending = false;
            }
        }
    }

    if (ranWork || ! needsTimer())
    {
        stopTimer();

        // A transition requested while this tick ran may still need the timer.
        if (needsTimer())
            startTimerHz (timerRateHz);
    }
}

bool DrovakLateLowgrind::needsTimer() const noexcept
{
    if (restartPending || settlePending || bypassChangeRequested || oversamplingChangeRequested)
        return true;

    const int state = transitionState.load (std::memory_order_acquire);
    return state == FadeOutToBypass || state == FadeOutToSilence || state == Silent;
}

//==============================================================================
void DrovakLateLowgrind::releaseGuard()
{
    circuitGuard.exit();

    // A request raised while the guard was held found it busy; take it over now.
    while ((bypassChangeRequested || oversamplingChangeRequested) && circuitGuard.tryEnter())
    {
        applyPendingRequests();
        circuitGuard.exit();
    }
}

void DrovakLateLowgrind::tryApplyRequests()
{
    while ((bypassChangeRequested || oversamplingChangeRequested) && circuitGuard.tryEnter())
    {
        applyPendingRequests();
        circuitGuard.exit();
    }
}

void DrovakLateLowgrind::applyPendingRequests()
{
    if (bypassChangeRequested.exchange (false))
        updateBypassState();

    if (oversamplingChangeRequested.exchange (false))
        requestOversamplingChange();
}

void DrovakLateLowgrind::updateBypassState()
{
    const bool on = isOn;

    if (on == appliedOn)
        return;

    const int state = transitionState.load (std::memory_order_relaxed);

    if (on && restartPending && state == Bypassed)
    {
        // A factor change made while off is about to restart the circuit; the restart fades in
        // from the input once it is done, instead of fading in a circuit that is being rebuilt.
        appliedOn = true;
        return;
    }

    const int length = bypassFadeLengthOf (sampleRate);
    fadeLength = length;
    fadeStep = 1.0f / (float) length;

    if (on)
    {
        // The fade-in starts from the cleared circuit; a settle now would interrupt it.
        settlePending = false;
    }
    else if (state == FadeOutToSilence || state == Silent)
    {
        // Switched off on the way to a factor change: the change still has to happen.
        restartPending = true;
    }

    // The gains stay where they are: a reversal continues from the level reached.
    transitionState.store (on ? FadeInFromBypass : FadeOutToBypass, std::memory_order_release);
    appliedOn = on;
}

void DrovakLateLowgrind::requestOversamplingChange()
{
    const int requested = requestedOversampling;

    if (requested == appliedOversampling)
        return;

    const int length = oversamplingFadeLengthOf (sampleRate);
    fadeLength = length;
    fadeStep = 1.0f / (float) length;
    appliedOversampling = requested;

    const int state = transitionState.load (std::memory_order_relaxed);

    if (appliedOn && state != Bypassed)
    {
        if (state == Silent)
            return; // already silent: the next block asks for the restart

        // Fade out from the level reached: a change during a fade-in or fade-out never jumps.
        if (state == Active)
        {
            wetGain = 1.0f;
            dryGain = 0.0f;
        }

        restartPending = false;
        transitionState.store (FadeOutToSilence, std::memory_order_release);
    }
    else
    {
        restartPending = true;
    }
}

void DrovakLateLowgrind::restart()
{
    inputVolume.snapToTarget();

    const int index = requestedOversampling;
    circuit.setOversamplingIndex (index);
    dryAligner.setOversamplingIndex (index);
    circuit.applyOversampling();
    dryAligner.clear();
    dryAligner.update();

    settle();

    const int previous = transitionState.load (std::memory_order_relaxed);
    const bool on = isOn;
    const bool fromInput = on && (previous == Bypassed || previous == FadeOutToBypass);
    const int length = fromInput ? bypassFadeLengthOf (sampleRate) : oversamplingFadeLengthOf (sampleRate);

    fadeLength = length;
    fadeStep = 1.0f / (float) length;
    appliedOn = on;
    wetGain = 0.0f;
    dryGain = 1.0f;
    transitionState.store (on ? (fromInput ? FadeInFromBypass : FadeInFromSilence) : Bypassed,
                           std::memory_order_release);
    restartPending = false;
}

void DrovakLateLowgrind::settle()
{
    settled.store (false, std::memory_order_release);

    const int count = settleFrameCountOf (sampleRate);

    for (int i = 0; i < count; ++i)
    {
        double left = 0.0, right = 0.0;
        circuit.processSampleStereo (&left, &right);
    }

    settled.store (true, std::memory_order_release);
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

    auto writeSilence = [&]
    {
        zero (left, numSamples);

        if (right != nullptr)
            zero (right, numSamples);
    };

    // A restart or settle holds the circuit: treat the block as during a settle.
    if (! circuitGuard.tryEnter())
    {
        if (transitionState.load (std::memory_order_acquire) == Silent)
            writeSilence();

        return;
    }

    struct GuardRelease
    {
        juce::SpinLock& lock;
        ~GuardRelease() { lock.exit(); }
    } const release { circuitGuard };

    applyPendingRequests();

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
                        wet -= step;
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
                        dry -= step;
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
