#pragma once

#include "nonlinear/Diode1TableReader.h"
#include "circuit/DrovakLateFixedStages.h"
#include "circuit/DrovakLatePotStages.h"
#include "circuit/DrovakLateToneStageV2.h"
#include "nonlinear/OpampNLBlock.h"
#include "oversampling/OversamplingBase2.h"

#include <atomic>
#include <mutex>

/** The whole amp circuit: ten analogue stages, four op-amp clippers and the diode clipper, run one
    after another on every oversampled sub-sample in double precision, between the up-sampling and
    down-sampling filters of its own oversampler.

    Signal path of one sub-sample: up-sampling filter, first stage, presence, gain, op-amp 1, second
    gain section, op-amp 2, diode, post-gain stages 3, 4, 5, level, op-amp 3, tone stack, op-amp 4,
    last stage, x 0.84, down-sampling filter.

    The stereo path carries both channels side by side in the two lanes of an SSE2 register through
    every element; each channel's arithmetic is exactly the mono path's, so each output channel is bit
    for bit what processMono gives for it. A mono block moves the left channel's memories alone.

    Per host sample at factor F (applied index 0..3 gives F = 1, 2, 4, 8): the sample times F is the
    first sub-sample of its group, F - 1 zero sub-samples follow, and the output is the first
    sub-sample's result rounded to float. An applied index outside 0..3 leaves blocks untouched.

    Lifecycle: setSampleRate (host rate) reaches every member and the oversampler; controls are set
    with set* and take effect with the matching update* (the pot stages then ramp in from the next
    block); setOversamplingIndex stores a request that applyOversampling makes current (working rate
    to the stages, filters loaded, everything cleared and recomputed). The model's restart passes
    the factor it read to resetAndApplyOversamplingAtIndex instead: a request stored on a parameter
    thread meanwhile then waits for the next restart, and never lands half-way through this one.

    The two bases both declare reset, clear and resetCoefficients; the overrides here serve both:
    clear zeroes every member and the oversampler's filter memories, resetCoefficients resets every
    member (the oversampler has nothing to reset), reset is clear then resetCoefficients.

    Threads: processMono, processStereo belong to the audio thread and never block. The control
    setters and update* may run on any other thread while audio runs; update*, update and
    applyOversampling are serialised by a mutex the audio thread never waits for (it updates the
    stages on its own side of their hand-over, and restarts only with tryTakeControls).
    applyOversampling, setSampleRate, clear, resetCoefficients, reset, processSampleStereo and
    setDiodeTable* run only while the owner keeps the audio thread out of the circuit. */
class DrovakLateAllStages : public FxModuleBase,
                            public OversamplingBase2
{
public:
    /** Gain between the last stage and the down-sampling filter. */
    static constexpr double outputGain = 0.84;

    DrovakLateAllStages();
    ~DrovakLateAllStages() override;

    //==============================================================================
    void setSampleRate (float newRate) override;
    void clear() override;
    void resetCoefficients() override;
    void reset() override;
    void update() override;

    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    /** One host-rate frame in place, without starting ramps (for settling the circuit). */
    void processSampleStereo (double* left, double* right);

    /** Clamps the requested factor by host rate, gives the stages the working rate, loads the
        oversampling filters, then clears and recomputes everything. */
    void applyOversampling() override;

    //==============================================================================
    void setGain (float position);
    void setLow (float position);
    void setHigh (float position);
    void setPresence (float position);
    void setVolume (float position);

    void updateGain();
    void updateLow();
    void updateHigh();
    void updatePresence();
    void updateVolume();

    /** The update* calls for the audio thread, for a change that no other thread has published in
        time: the stages compute their sets from the pots and ramp to them from the block about to
        be processed, without any lock. Only before a block, from the thread that processes the
        circuit, while no lifecycle call or restart has it. A set that another thread publishes
        afterwards from an older position is dropped. */
    void updateGainOnAudioThread() noexcept;
    void updateToneOnAudioThread() noexcept;
    void updatePresenceOnAudioThread() noexcept;
    void updateVolumeOnAudioThread() noexcept;

    void setDiodeTableRange (float minInput, float maxInput, int numEntries);
    void setDiodeTable (const float* entries);

    /** beginRamp on the five pot stages (the block calls do this themselves). */
    void beginRamps() noexcept;

    /** resetCoefficients, then applyOversampling. */
    void resetAndApplyOversampling();

    /** resetAndApplyOversampling at the given factor index (clamped by host rate) instead of the
        stored request, which it leaves alone: for a restart while a parameter thread may store a
        new request, which a later restart applies. */
    void resetAndApplyOversamplingAtIndex (int index);

    /** The controls' lock (the one update*, update and applyOversampling take), taken without
        waiting: it does not own the lock when another thread holds it. For the audio thread, whose
        owner keeps lifecycle calls out of the circuit meanwhile: with the controls held, no other
        thread can be inside a stage's update or hand-over, so their own locks are then free. */
    std::unique_lock<std::mutex> tryTakeControls() noexcept;

    /** resetAndApplyOversamplingAtIndex for a caller that holds the controls (tryTakeControls). */
    void resetAndApplyOversamplingWithControlsHeld (int index);

    //==============================================================================
    float getGainPot() const { return gainPot.load (std::memory_order_relaxed); }
    float getLowPot() const { return lowPot.load (std::memory_order_relaxed); }
    float getHighPot() const { return highPot.load (std::memory_order_relaxed); }
    float getPresencePot() const { return presencePot.load (std::memory_order_relaxed); }
    float getVolumePot() const { return volumePot.load (std::memory_order_relaxed); }

    // Read-only views of the members, for tests and diagnostics.
    const DrovakLateFirstStage& getFirstStage() const { return firstStage; }
    const DrovakLatePresenceStage& getPresenceStage() const { return presenceStage; }
    const DrovakLateGainStage& getGainStage() const { return gainStage; }
    const DrovakLatePostGainStage1& getPostGainStage1() const { return postGainStage1; }
    const DrovakLatePostGainStage3& getPostGainStage3() const { return postGainStage3; }
    const DrovakLatePostGainStage4& getPostGainStage4() const { return postGainStage4; }
    const DrovakLatePostGainStage5& getPostGainStage5() const { return postGainStage5; }
    const DrovakLateVolumeStage& getVolumeStage() const { return volumeStage; }
    const DrovakLateToneStageV2& getToneStage() const { return toneStage; }
    const DrovakLateLastStage& getLastStage() const { return lastStage; }
    const OpampNLBlock& getOpampBlock (int number) const;
    const Diode1TableReader& getDiodeReader() const { return diodeReader; }

private:
    template <int SubSamples>
    void processMonoAtFactor (float* samples, int numSamples) noexcept;

    template <int SubSamples>
    void processStereoAtFactor (float* left, float* right, int numSamples) noexcept;

    void processSubSampleMono (double* x) noexcept;
    __m128d processSubSampleStereo (__m128d x) noexcept;

    // The sub-sample path in three consecutive parts (see processMonoAtFactor).
    void segment0Mono (double* x) noexcept;
    void segment1Mono (double* x) noexcept;
    void segment2Mono (double* x) noexcept;
    // The stereo path carries both channels side by side (lane 0 left, lane 1 right).
    __m128d segment0Stereo (__m128d x) noexcept;
    __m128d segment1Stereo (__m128d x) noexcept;
    __m128d segment2Stereo (__m128d x) noexcept;

    void applyOversamplingWithControlsHeld (int index);
    void setSampleRateOfMembers (float newRate);
    void clearMembers();
    void resetCoefficientsOfMembers();
    void updateMembers();

    std::atomic<float> gainPot { 0.0f };
    std::atomic<float> lowPot { 0.0f };
    std::atomic<float> highPot { 0.0f };
    std::atomic<float> presencePot { 0.0f };
    std::atomic<float> volumePot { 0.0f };

    DrovakLateFirstStage firstStage;
    DrovakLatePresenceStage presenceStage;
    DrovakLateGainStage gainStage;
    DrovakLatePostGainStage1 postGainStage1;
    DrovakLatePostGainStage3 postGainStage3;
    DrovakLatePostGainStage4 postGainStage4;
    DrovakLatePostGainStage5 postGainStage5;
    DrovakLateVolumeStage volumeStage;
    DrovakLateToneStageV2 toneStage;
    DrovakLateLastStage lastStage;
    OpampNLBlock opampBlock1;
    OpampNLBlock opampBlock2;
    OpampNLBlock opampBlock3;
    OpampNLBlock opampBlock4;
    Diode1TableReader diodeReader;

    std::mutex controlMutex; // serialises update*, update and applyOversampling; never the audio thread
};
