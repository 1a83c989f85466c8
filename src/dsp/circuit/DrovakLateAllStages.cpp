/*
 * Runs the amp's fifteen circuit elements between its own oversampler's filters and manages their
 * lifecycle. Lifecycle calls fan out to every member, then to the oversampler side. A control
 * setter stores the pot position in an atomic and hands it to its stage; update* then recomputes
 * under controlMutex. A factor change goes through applyOversamplingWithControlsHeld in a fixed
 * order: push the pots again, set the working rate, load the filters, clear, recompute. Blocks
 * pick a compiled factor from the applied index and run each sub-sample through a three-tick
 * software pipeline, mono on lane 0 and stereo on both lanes.
 */
#include "circuit/DrovakLateAllStages.h"

// The qualified calls pick this class's clear and resetCoefficients, which serve both bases, so
// construction starts with zeroed memories in the members and the oversampler's filters alike.
DrovakLateAllStages::DrovakLateAllStages()
{
    DrovakLateAllStages::clear();
    DrovakLateAllStages::resetCoefficients();
}

DrovakLateAllStages::~DrovakLateAllStages() = default;

//==============================================================================
// Lifecycle: members are visited in signal order, the diode reader after the first op-amp block.

void DrovakLateAllStages::setSampleRateOfMembers (float newRate)
{
    firstStage.setSampleRate (newRate);
    presenceStage.setSampleRate (newRate);
    gainStage.setSampleRate (newRate);
    postGainStage1.setSampleRate (newRate);
    postGainStage3.setSampleRate (newRate);
    postGainStage4.setSampleRate (newRate);
    postGainStage5.setSampleRate (newRate);
    volumeStage.setSampleRate (newRate);
    opampBlock1.setSampleRate (newRate);
    // Here the diode reader gets a rate like every other member; after a factor change it gets
    // only the factor index.
    diodeReader.setSampleRate (newRate);
    opampBlock2.setSampleRate (newRate);
    opampBlock3.setSampleRate (newRate);
    opampBlock4.setSampleRate (newRate);
    toneStage.setSampleRate (newRate);
    lastStage.setSampleRate (newRate);
}

void DrovakLateAllStages::clearMembers()
{
    firstStage.clear();
    presenceStage.clear();
    gainStage.clear();
    postGainStage1.clear();
    postGainStage3.clear();
    postGainStage4.clear();
    postGainStage5.clear();
    volumeStage.clear();
    opampBlock1.clear();
    diodeReader.clear();
    opampBlock2.clear();
    opampBlock3.clear();
    opampBlock4.clear();
    toneStage.clear();
    lastStage.clear();
}

void DrovakLateAllStages::resetCoefficientsOfMembers()
{
    firstStage.resetCoefficients();
    presenceStage.resetCoefficients();
    gainStage.resetCoefficients();
    postGainStage1.resetCoefficients();
    postGainStage3.resetCoefficients();
    postGainStage4.resetCoefficients();
    postGainStage5.resetCoefficients();
    volumeStage.resetCoefficients();
    opampBlock1.resetCoefficients();
    diodeReader.resetCoefficients();
    opampBlock2.resetCoefficients();
    opampBlock3.resetCoefficients();
    opampBlock4.resetCoefficients();
    toneStage.resetCoefficients();
    lastStage.resetCoefficients();
}

// Recomputes each member at the rate it last stored, so the rates must already be in place. It is
// called from update under the lock, and at the end of applyOversamplingWithControlsHeld.
void DrovakLateAllStages::updateMembers()
{
    firstStage.update();
    presenceStage.update();
    gainStage.update();
    postGainStage1.update();
    postGainStage3.update();
    postGainStage4.update();
    postGainStage5.update();
    volumeStage.update();
    opampBlock1.update();
    diodeReader.update();
    opampBlock2.update();
    opampBlock3.update();
    opampBlock4.update();
    toneStage.update();
    lastStage.update();
}

void DrovakLateAllStages::setSampleRate (float newRate)
{
    // Members get the host rate here; applyOversamplingWithControlsHeld later replaces it with the
    // working rate.
    FxModuleBase::setSampleRate (newRate);
    setSampleRateOfMembers (newRate);
    setHostSampleRate (newRate);
}

void DrovakLateAllStages::clear()
{
    // Only memories are zeroed, members first and then the oversampler's filters; no coefficient
    // changes.
    clearMembers();
    clearOversamplingFilters();
}

void DrovakLateAllStages::resetCoefficients()
{
    resetCoefficientsOfMembers();
    resetOversamplingCoefficients();
}

void DrovakLateAllStages::reset()
{
    clear();
    resetCoefficients();
}

void DrovakLateAllStages::update()
{
    // Held so that a full recompute cannot interleave with an update* or a factor change on
    // another thread.
    const std::lock_guard<std::mutex> lock (controlMutex);
    updateMembers();
}

void DrovakLateAllStages::applyOversampling()
{
    const std::lock_guard<std::mutex> lock (controlMutex);
    // The stored request is read once, after updateRate, and that single value is passed on.
    updateRate();
    applyOversamplingWithControlsHeld (getRequestedIndex());
}

// The caller must already hold controlMutex. applyOversampling and
// resetAndApplyOversamplingAtIndex take it themselves; resetAndApplyOversamplingWithControlsHeld
// relies on tryTakeControls.
void DrovakLateAllStages::applyOversamplingWithControlsHeld (int index)
{
    // The request may change meanwhile on a parameter thread: the rates, the diode reader and the
    // filters all take this one index.
    const int clamped = updateRateForIndex (index);

    // The pot stages get their positions again from the atomics, so the updateMembers call at the
    // end computes from the positions stored now. The gain pot feeds both gainStage and
    // postGainStage1.
    presenceStage.setPresence (getPresencePot());
    gainStage.setGain (getGainPot());
    postGainStage1.setGain (getGainPot());
    toneStage.setLow (getLowPot());
    toneStage.setHigh (getHighPot());
    volumeStage.setVolume (getVolumePot());

    // Every stage and op-amp block runs at the working rate; the diode reader is told the factor.
    const float workingRate = getWorkingSampleRate();
    // These rates must be set before updateMembers below, because a stage's update transforms at
    // its stored rate.
    firstStage.setSampleRate (workingRate);
    presenceStage.setSampleRate (workingRate);
    gainStage.setSampleRate (workingRate);
    postGainStage1.setSampleRate (workingRate);
    postGainStage3.setSampleRate (workingRate);
    postGainStage4.setSampleRate (workingRate);
    postGainStage5.setSampleRate (workingRate);
    volumeStage.setSampleRate (workingRate);
    opampBlock1.setSampleRate (workingRate);
    opampBlock2.setSampleRate (workingRate);
    opampBlock3.setSampleRate (workingRate);
    opampBlock4.setSampleRate (workingRate);
    toneStage.setSampleRate (workingRate);
    lastStage.setSampleRate (workingRate);
    // The diode reader takes the clamped index rather than a rate, so it agrees with the filters
    // loaded next.
    diodeReader.setOversamplingIndex (clamped);

    // The up- and down-sampling filters are loaded for the same clamped index.
    applyOversamplingAtIndex (clamped);

    // Memories filled at the old rate are zeroed, then every member is recomputed at its new rate,
    // so the next block starts from silence with matching coefficients.
    clear();
    updateMembers();
}

void DrovakLateAllStages::resetAndApplyOversampling()
{
    resetCoefficients();
    applyOversampling();
}

void DrovakLateAllStages::resetAndApplyOversamplingAtIndex (int index)
{
    // Both steps run under one hold of the lock, so no update* can slip in between the reset and
    // the recompute.
    const std::lock_guard<std::mutex> lock (controlMutex);
    resetAndApplyOversamplingWithControlsHeld (index);
}

std::unique_lock<std::mutex> DrovakLateAllStages::tryTakeControls() noexcept
{
    // With std::try_to_lock the returned lock may own nothing, so the caller must check
    // owns_lock(). The mutex is released when the returned lock is destroyed.
    return std::unique_lock<std::mutex> (controlMutex, std::try_to_lock);
}

void DrovakLateAllStages::resetAndApplyOversamplingWithControlsHeld (int index)
{
    resetCoefficients();
    applyOversamplingWithControlsHeld (index);
}

//==============================================================================
void DrovakLateAllStages::setGain (float position)
{
    // The atomic keeps the position for the next factor change. The stages hear nothing new until
    // updateGain or updateGainOnAudioThread; both of those refresh gainStage and postGainStage1,
    // the two stages this pot drives.
    gainPot.store (position, std::memory_order_relaxed);
    gainStage.setGain (position);
    postGainStage1.setGain (position);
}

void DrovakLateAllStages::setLow (float position)
{
    lowPot.store (position, std::memory_order_relaxed);
    toneStage.setLow (position);
}

void DrovakLateAllStages::setHigh (float position)
{
    highPot.store (position, std::memory_order_relaxed);
    toneStage.setHigh (position);
}

void DrovakLateAllStages::setPresence (float position)
{
    presencePot.store (position, std::memory_order_relaxed);
    presenceStage.setPresence (position);
}

void DrovakLateAllStages::setVolume (float position)
{
    volumePot.store (position, std::memory_order_relaxed);
    volumeStage.setVolume (position);
}

void DrovakLateAllStages::updateGain()
{
    const std::lock_guard<std::mutex> lock (controlMutex);
    gainStage.update();
    postGainStage1.update();
}

void DrovakLateAllStages::updateLow()
{
    // This is the same call as updateHigh, because both tone controls feed the one tone stage.
    const std::lock_guard<std::mutex> lock (controlMutex);
    toneStage.update();
}

void DrovakLateAllStages::updateHigh()
{
    const std::lock_guard<std::mutex> lock (controlMutex);
    toneStage.update();
}

void DrovakLateAllStages::updatePresence()
{
    const std::lock_guard<std::mutex> lock (controlMutex);
    presenceStage.update();
}

void DrovakLateAllStages::updateVolume()
{
    const std::lock_guard<std::mutex> lock (controlMutex);
    volumeStage.update();
}

void DrovakLateAllStages::updateGainOnAudioThread() noexcept
{
    // These are the same two stages that updateGain refreshes, but here without controlMutex.
    gainStage.updateOnAudioThread();
    postGainStage1.updateOnAudioThread();
}

void DrovakLateAllStages::updateToneOnAudioThread() noexcept
{
    toneStage.updateOnAudioThread();
}

void DrovakLateAllStages::updatePresenceOnAudioThread() noexcept
{
    presenceStage.updateOnAudioThread();
}

void DrovakLateAllStages::updateVolumeOnAudioThread() noexcept
{
    volumeStage.updateOnAudioThread();
}

void DrovakLateAllStages::setDiodeTableRange (float minInput, float maxInput, int numEntries)
{
    diodeReader.setTableRange (minInput, maxInput, numEntries);
}

void DrovakLateAllStages::setDiodeTable (const float* entries)
{
    diodeReader.setTable (entries);
}

const OpampNLBlock& DrovakLateAllStages::getOpampBlock (int number) const
{
    // Numbers 2, 3 and 4 select those blocks; every other number, including 0, 5 and negatives,
    // yields opampBlock1.
    switch (number)
    {
        case 2: return opampBlock2;
        case 3: return opampBlock3;
        case 4: return opampBlock4;
        default: return opampBlock1;
    }
}

//==============================================================================
void DrovakLateAllStages::beginRamps() noexcept
{
    // Only the five pot stages ramp. The fixed stages, the op-amp blocks and the diode reader get
    // no beginRamp call here.
    presenceStage.beginRamp();
    gainStage.beginRamp();
    postGainStage1.beginRamp();
    volumeStage.beginRamp();
    toneStage.beginRamp();
}

// The sub-sample path in three segments. Each element keeps its own state, so a segment may run on
// one sub-sample while an earlier segment runs on the next: the block loops below overlap the three
// segments of consecutive sub-samples (a software pipeline). Every element still sees exactly the
// same inputs in the same order, so the result is bit-identical to running them one after another;
// the overlap only gives the processor independent work to do side by side.

inline void DrovakLateAllStages::segment0Mono (double* x) noexcept
{
    // The segment boundaries are only where the pipeline hands a value on. An element may move
    // between segments without changing the result, as long as the overall order is kept.
    upsampleFilterMono (x);
    firstStage.processMono (x);
    presenceStage.processMono (x);
    gainStage.processMono (x);
}

inline void DrovakLateAllStages::segment1Mono (double* x) noexcept
{
    opampBlock1.processSampleMono (x);
    postGainStage1.processMono (x);
    opampBlock2.processSampleMono (x);
    diodeReader.processMono (x);
    postGainStage3.processMono (x);
    postGainStage4.processMono (x);
    postGainStage5.processMono (x);
}

inline void DrovakLateAllStages::segment2Mono (double* x) noexcept
{
    volumeStage.processMono (x);
    opampBlock3.processSampleMono (x);
    toneStage.processMono (x);
    opampBlock4.processSampleMono (x);
    lastStage.processMono (x);
    *x *= outputGain;
    // Every sub-sample, zero-stuffed or not, passes through the down-sampling filter, even though
    // the block loops keep only one result in F.
    downsampleFilterMono (x);
}

inline __m128d DrovakLateAllStages::segment0Stereo (__m128d x) noexcept
{
    // These are the same elements in the same order as segment0Mono, but each call returns the new
    // pair of lanes instead of writing through a pointer.
    x = upsampleFilterLanes (x);
    x = firstStage.processLanes (x);
    x = presenceStage.processLanes (x);
    return gainStage.processLanes (x);
}

inline __m128d DrovakLateAllStages::segment1Stereo (__m128d x) noexcept
{
    x = opampBlock1.processSampleLanes (x);
    x = postGainStage1.processLanes (x);
    x = opampBlock2.processSampleLanes (x);
    x = diodeReader.processLanes (x);
    x = postGainStage3.processLanes (x);
    x = postGainStage4.processLanes (x);
    return postGainStage5.processLanes (x);
}

inline __m128d DrovakLateAllStages::segment2Stereo (__m128d x) noexcept
{
    x = volumeStage.processLanes (x);
    x = opampBlock3.processSampleLanes (x);
    x = toneStage.processLanes (x);
    x = opampBlock4.processSampleLanes (x);
    x = lastStage.processLanes (x);
    // The constant is splatted to both lanes, so each channel gets the same double multiply as the
    // mono path.
    x = _mm_mul_pd (x, _mm_set1_pd (outputGain));
    return downsampleFilterLanes (x);
}

void DrovakLateAllStages::processSubSampleMono (double* sample) noexcept
{
    // A local the caller's pointer cannot alias, so the value stays in a register between elements.
    double value = *sample;
    segment0Mono (&value);
    segment1Mono (&value);
    segment2Mono (&value);
    *sample = value;
}

__m128d DrovakLateAllStages::processSubSampleStereo (__m128d x) noexcept
{
    // This runs the three segments back to back for one sub-sample, with no overlap;
    // processSampleStereo uses it.
    return segment2Stereo (segment1Stereo (segment0Stereo (x)));
}

// Sub-sample m of a block is the host sample m / F times F when m is a multiple of F, else 0; the
// host sample's output is the result of sub-sample m = F x index. At tick t the last segment works on
// sub-sample t - 2, the middle one on t - 1 and the first on t. The output of host sample i is written
// at tick F i + 2, after its input was read at tick F i, so the block can be processed in place.
template <int SubSamples>
void DrovakLateAllStages::processMonoAtFactor (float* samples, int numSamples) noexcept
{
    const int total = numSamples * SubSamples;
    // v0, v1 and v2 hold the sub-sample that last left segment 0, 1 and 2. Their starting zeros
    // never reach a segment, because the t >= 1 and t >= 2 guards hold segments 1 and 2 back until
    // real values arrive.
    double v0 = 0.0, v1 = 0.0, v2 = 0.0;

    // There are total sub-samples, plus two extra ticks that drain the ones still waiting for the
    // middle and last segments.
    for (int t = 0; t < total + 2; ++t)
    {
        // Within a tick the segments run last to first, so each reads what its predecessor
        // produced one tick earlier, before that value is overwritten. Run in forward order, the
        // values would no longer match the indices m = t - 2 and t - 1.
        if (t >= 2)
        {
            // Example with F = 2 and numSamples = 3: total = 6 and the ticks run 0..7. Tick 0
            // feeds 2 x samples[0] and tick 1 a zero. Ticks 2, 4 and 6 write samples[0],
            // samples[1] and samples[2]. Tick 7 only drains sub-sample 5.
            const int m = t - 2;
            v2 = v1;
            segment2Mono (&v2);

            // Only sub-samples 0, F, 2F and so on are kept; the rest advance the elements' state
            // and are discarded.
            if (m % SubSamples == 0)
                samples[m / SubSamples] = (float) v2;
        }

        // The bound t <= total lets the last sub-sample, total - 1, enter segment 1 at tick total,
        // after segment 0 has stopped.
        if (t >= 1 && t <= total)
        {
            v1 = v0;
            segment1Mono (&v1);
        }

        if (t < total)
        {
            // Scaling by F makes up for the F - 1 zero sub-samples that follow in the group. At F
            // = 1 every sub-sample is simply the host sample.
            v0 = (t % SubSamples == 0) ? (double) samples[t / SubSamples] * (double) SubSamples : 0.0;
            segment0Mono (&v0);
        }
    }
}

template <int SubSamples>
void DrovakLateAllStages::processStereoAtFactor (float* left, float* right, int numSamples) noexcept
{
    const int total = numSamples * SubSamples;
    // Built once per block; multiplying by it gives each lane the same (double) sample x F as the
    // mono path.
    const __m128d gain = _mm_set1_pd ((double) SubSamples);
    __m128d v0 = _mm_setzero_pd(), v1 = _mm_setzero_pd(), v2 = _mm_setzero_pd();

    for (int t = 0; t < total + 2; ++t)
    {
        if (t >= 2)
        {
            const int m = t - 2;
            // segment2Stereo returns its result, so v1 is read before segment1Stereo below
            // replaces it, as in the mono loop.
            v2 = segment2Stereo (v1);

            if (m % SubSamples == 0)
            {
                // both lanes to float at once: (float) of each lane
                const __m128 out = _mm_cvtpd_ps (v2);
                // _mm_cvtpd_ps leaves left in float lane 0 and right in lane 1. store_ss writes
                // lane 0, and the shuffle with selector 1 moves lane 1 down for the right channel.
                _mm_store_ss (left + m / SubSamples, out);
                _mm_store_ss (right + m / SubSamples, _mm_shuffle_ps (out, out, 1));
            }
        }

        if (t >= 1 && t <= total)
            v1 = segment1Stereo (v0);

        if (t < total)
        {
            if (t % SubSamples == 0)
            {
                const int i = t / SubSamples;
                // _mm_set_pd takes the high lane first, so right lands in lane 1 and left in lane
                // 0, the layout every element expects.
                v0 = _mm_mul_pd (_mm_set_pd ((double) right[i], (double) left[i]), gain);
            }
            else
            {
                // Zero lanes fill the F - 1 stuffed sub-samples of each group, as in the mono
                // loop.
                v0 = _mm_setzero_pd();
            }

            v0 = segment0Stereo (v0);
        }
    }
}

void DrovakLateAllStages::processMono (float* samples, int numSamples)
{
    // The ramps begin before the factor is checked, so they start even when the applied index is
    // outside 0..3 and the block is left as it is.
    beginRamps();

    switch (getAppliedIndex())
    {
        // Each index maps to its own instantiation, so F is a compile-time constant in the loop's
        // divisions and remainders.
        case 0: processMonoAtFactor<1> (samples, numSamples); break;
        case 1: processMonoAtFactor<2> (samples, numSamples); break;
        case 2: processMonoAtFactor<4> (samples, numSamples); break;
        case 3: processMonoAtFactor<8> (samples, numSamples); break;
        default: break;
    }
}

void DrovakLateAllStages::processStereo (float* left, float* right, int numSamples)
{
    beginRamps();

    switch (getAppliedIndex())
    {
        case 0: processStereoAtFactor<1> (left, right, numSamples); break;
        case 1: processStereoAtFactor<2> (left, right, numSamples); break;
        case 2: processStereoAtFactor<4> (left, right, numSamples); break;
        case 3: processStereoAtFactor<8> (left, right, numSamples); break;
        default: break;
    }
}

void DrovakLateAllStages::processSampleStereo (double* left, double* right)
{
    // A count of 0 returns with both values unchanged.
    const int subSamples = getAppliedSubSamples();

    if (subSamples == 0)
        return;

    *left *= (double) subSamples;
    *right *= (double) subSamples;
    // The first sub-sample carries the scaled frame, and its result is the output, kept in double
    // without the float rounding of the block paths. storel writes lane 0 to left and storeh
    // writes lane 1 to right.
    const __m128d y = processSubSampleStereo (_mm_set_pd (*right, *left));
    _mm_storel_pd (left, y);
    _mm_storeh_pd (right, y);

    // The F - 1 zero sub-samples then advance every element's state, and their results are
    // dropped, just as the block loops drop them.
    for (int k = 1; k < subSamples; ++k)
        processSubSampleStereo (_mm_setzero_pd());
}
