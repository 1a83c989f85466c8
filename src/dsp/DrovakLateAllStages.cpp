/*
 * Runs a fixed chain of fifteen members at an oversampled rate. Each host sample is scaled by the
 * factor and sent through the up-sampling filter, the gain, op-amp, diode, volume and tone stages,
 * the output gain and the down-sampling filter, then followed by factor − 1 zero sub-samples. A
 * knob setter stores its position in an atomic and passes it to one stage, and the matching update
 * call recomputes that stage under controlMutex. applyOversampling also holds the lock: it takes
 * the new factor, moves every stage except the diode reader to the working rate, clears all
 * memories and recomputes every member; the process calls take no lock.
 */
#include "DrovakLateAllStages.h"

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
    FxModuleBase::setSampleRate (newRate);
    // Members run at the host rate until applyOversampling moves all of them except the diode
    // reader to the working rate.
    setSampleRateOfMembers (newRate);
    setHostSampleRate (newRate);
}

void DrovakLateAllStages::clear()
{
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
    // Holding controlMutex keeps a full recompute from overlapping applyOversampling or a
    // single-knob update on another thread.
    const std::lock_guard<std::mutex> lock (controlMutex);
    updateMembers();
}

void DrovakLateAllStages::applyOversampling()
{
    const std::lock_guard<std::mutex> lock (controlMutex);

    updateRate();

    // The stored knob positions are passed to the stages again, so the stages hold the current
    // knob values whatever resetCoefficients did to them before.
    presenceStage.setPresence (getPresencePot());
    gainStage.setGain (getGainPot());
    postGainStage1.setGain (getGainPot());
    toneStage.setLow (getLowPot());
    toneStage.setHigh (getHighPot());
    volumeStage.setVolume (getVolumePot());

    // Every stage and op-amp block runs at the working rate; the diode reader is told the factor.
    const float workingRate = getWorkingSampleRate();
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
    diodeReader.setOversamplingIndex (getRequestedIndex());

    OversamplingBase2::applyOversampling();

    // Memories are cleared only after the base class has applied the new index, because filter and
    // stage histories built at the old rate do not fit the new one.
    clear();
    // This calls updateMembers, not update(): controlMutex is already held here and std::mutex is
    // not recursive, so update() would deadlock.
    updateMembers();
}

void DrovakLateAllStages::resetAndApplyOversampling()
{
    // Coefficients are reset first and the knobs are re-applied inside applyOversampling, so the
    // final settings come from the stored positions.
    resetCoefficients();
    applyOversampling();
}

//==============================================================================
void DrovakLateAllStages::setGain (float position)
{
    // The atomic copy is what applyOversampling re-applies later; neither stage recomputes until
    // updateGain runs.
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

// Both stages that take the gain position are recomputed, the same pair that setGain feeds.
void DrovakLateAllStages::updateGain()
{
    const std::lock_guard<std::mutex> lock (controlMutex);
    gainStage.update();
    postGainStage1.update();
}

void DrovakLateAllStages::updateLow()
{
    // Low and high both live in toneStage, so updateLow and updateHigh each recompute the whole
    // tone stage.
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
    // Numbers 2 to 4 select that block; any other number, 0 and 5 included, gives block 1.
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
    // Only the five stages that take a knob ramp, and this runs once per block, before the
    // sub-sample loop.
    presenceStage.beginRamp();
    gainStage.beginRamp();
    postGainStage1.beginRamp();
    volumeStage.beginRamp();
    toneStage.beginRamp();
}

void DrovakLateAllStages::processSubSampleMono (double* x) noexcept
{
    // In signal order the diode reader sits after postGainStage1 and opampBlock2, later than in
    // the lifecycle lists above.
    upsampleFilterMono (x);
    firstStage.processMono (x);
    presenceStage.processMono (x);
    gainStage.processMono (x);
    opampBlock1.processSampleMono (x);
    postGainStage1.processMono (x);
    opampBlock2.processSampleMono (x);
    diodeReader.processMono (x);
    postGainStage3.processMono (x);
    postGainStage4.processMono (x);
    postGainStage5.processMono (x);
    volumeStage.processMono (x);
    opampBlock3.processSampleMono (x);
    toneStage.processMono (x);
    opampBlock4.processSampleMono (x);
    lastStage.processMono (x);
    *x *= outputGain;
    downsampleFilterMono (x);
}

void DrovakLateAllStages::processSubSampleStereo (double* left, double* right) noexcept
{
    upsampleFilterStereo (left, right);
    firstStage.processStereo (left, right);
    presenceStage.processStereo (left, right);
    gainStage.processStereo (left, right);
    opampBlock1.processSampleStereo (left, right);
    postGainStage1.processStereo (left, right);
    opampBlock2.processSampleStereo (left, right);
    diodeReader.processStereo (left, right);
    postGainStage3.processStereo (left, right);
    postGainStage4.processStereo (left, right);
    postGainStage5.processStereo (left, right);
    volumeStage.processStereo (left, right);
    opampBlock3.processSampleStereo (left, right);
    toneStage.processStereo (left, right);
    opampBlock4.processSampleStereo (left, right);
    lastStage.processStereo (left, right);
    *left *= outputGain;
    *right *= outputGain;
    downsampleFilterStereo (left, right);
}

template <int SubSamples>
void DrovakLateAllStages::processMonoAtFactor (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Zero-stuffing: the real sample is scaled by the factor and followed by SubSamples − 1
        // zeros, so the stuffed stream keeps its mean. At x4 a steady 0.5 enters as 2.0, 0, 0, 0,
        // which averages 0.5, the level the unity-DC filter settles to.
        double v = (double) samples[i] * (double) SubSamples;
        processSubSampleMono (&v);
        // Only the first sub-sample's output is kept, so decimation picks one of every SubSamples
        // values after the anti-alias filter.
        samples[i] = (float) v;

        for (int k = 1; k < SubSamples; ++k)
        {
            double zero = 0.0;
            // Zero sub-samples still run the whole chain, so every filter and stage advances at
            // the working rate; their outputs are dropped.
            processSubSampleMono (&zero);
        }
    }
}

template <int SubSamples>
void DrovakLateAllStages::processStereoAtFactor (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Same scheme as the mono path, with both channels going through one sub-sample call.
        double l = (double) left[i] * (double) SubSamples;
        double r = (double) right[i] * (double) SubSamples;
        processSubSampleStereo (&l, &r);
        left[i] = (float) l;
        right[i] = (float) r;

        for (int k = 1; k < SubSamples; ++k)
        {
            double zeroLeft = 0.0, zeroRight = 0.0;
            processSubSampleStereo (&zeroLeft, &zeroRight);
        }
    }
}

void DrovakLateAllStages::processMono (float* samples, int numSamples)
{
    beginRamps();

    // Applied index 0..3 selects factor 1, 2, 4 or 8. Any other index leaves the block unchanged,
    // although the ramps have already begun.
    switch (getAppliedIndex())
    {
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
    // This single-frame path does not call beginRamps. A count of 0 (an index outside 0..3) leaves
    // both samples unchanged.
    const int subSamples = getAppliedSubSamples();

    if (subSamples == 0)
        return;

    *left *= (double) subSamples;
    *right *= (double) subSamples;
    processSubSampleStereo (left, right);

    for (int k = 1; k < subSamples; ++k)
    {
        double zeroLeft = 0.0, zeroRight = 0.0;
        processSubSampleStereo (&zeroLeft, &zeroRight);
    }
}
