#pragma once

#include "circuit/DrovakLateAllStages.h"
#include "base/DspBase.h"
#include "model/OversamplingAlignment.h"
#include "model/RenderPace.h"
#include "model/SmoothVolumeFx.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

/** The complete effect: nine normalised parameters mapped onto the amp-stage chain and the input
    volume, a wet path (input volume, input peak meter, circuit, dry/wet mix with a delay-matched
    dry copy) and a transition machine that never switches the sound abruptly:
    - on/bypass cross-fades between the raw input and the wet path over 4.5 ms; after a fade to
      bypass the circuit is cleared and the 10 Hz timer runs silence through it (a settle);
    - an oversampling change fades the wet path out over 250 ms, the timer rebuilds the circuit at the
      new factor (restart: new rates and filters, 0.35 s of silence through it), then the wet path
      fades back in over 250 ms.

    Calling order: setSampleRate and setBlockSize when prepared; a full push (`reset`, `setParameter`
    for 0..8, `initialise`) before the first processing call and after every program change; then
    `setParameter` + `applyParameter` for each single change.

    Threads
    -------
    - Audio thread: processMono / processStereo. They never wait. A block takes the circuit for its
      whole length and first applies the switch and factor requests raised since the last block.
    - Parameter threads: setParameter stores atomics. applyParameter raises a request (atomics) and
      may start the timer, so it runs off the audio thread, or on it while the host renders offline.
      The transition state is changed only by whoever holds the circuit.
    - Message thread: timerCallback. It takes the circuit only while the wet path is silent or
      bypassed (never waiting for it), and then restarts or settles; a block meanwhile passes its
      input through (bypassed) or writes zeros (silent), which is what it would do anyway. An
      audible block is therefore always processed.
    - Lifecycle calls (setSampleRate, reset, clear, initialise, update, flush) wait for the circuit;
      they run while the host has processing suspended or stopped.
    - Offline (setNonRealtime (true)): the work the timer does in real time runs inside the
      processing calls, at the start of the block after it becomes due, so renders are repeatable.
    - Nothing audible waits on the wall clock. A host may render much faster than real time
      without saying so (see RenderPace). While its blocks outrun the clock, the timer leaves its
      work to them: a restart or settle that has been due for 0.5 s of audio is run by the block
      that finds it so (a factor change is silent 0.5 s, a switch-on waiting for a restart is heard
      0.5 s after the restart became due at the latest). A pot change raised on the audio thread
      and left to a worker is applied by the block after the one that carried it, if no worker has
      applied it by then. A whole program loaded meanwhile is put in place by the next block
      (requestResetAndInitialise). At real-time pace nothing changes: the timer, the worker and
      the loading thread do the work.
    - The periodic work is owned by an object that the destructor detaches under a lock its callback
      holds: the model may be destroyed on any thread while the message thread runs timers.
    - Non-finite input samples are replaced by 0 before anything else sees them. */
class DrovakLateLowgrind : public ModuleModel
{
public:
    enum TransitionState
    {
        Bypassed = 0,
        FadeInFromBypass = 1,
        Active = 2,
        FadeOutToBypass = 3,
        FadeInFromSilence = 4,
        FadeOutToSilence = 5,
        Silent = 6
    };

    enum ParameterIndex
    {
        onBypassIndex = 0,
        inputVolumeIndex,
        gainIndex,
        lowIndex,
        highIndex,
        presenceIndex,
        volumeIndex,
        dryWetIndex,
        oversamplingIndex,
        parameterCount
    };

    DrovakLateLowgrind();
    ~DrovakLateLowgrind() override;

    DrovakLateLowgrind (const DrovakLateLowgrind&) = delete;
    DrovakLateLowgrind& operator= (const DrovakLateLowgrind&) = delete;

    //==============================================================================
    void setSampleRate (float newRate) override;
    void clear() override;

    /** Clears the signal state and asks the timer for a settle (once processing has started). */
    void flush() override;
    void resetCoefficients() override;

    /** Bypass state, the smoother's ramp, then a restart. */
    void update() override;

    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    void setParameter (int index, float value) override;
    void applyParameter (int index) override;
    /** The part of applyParameter that never waits: the switch (0) and the factor (8) raise their
        requests for the next block; a pot (2 to 6) is counted as changed, and unless applyParameter
        has applied it by the start of the block after the next one (the next one carries it), that
        block applies it itself; other indices do nothing. applyParameter does this too; on the
        audio thread call this alone and leave applyParameter to another thread. */
    void raiseTransitionRequest (int index) noexcept;

    float getParameterDefault (int index) override;
    const char* getParameterName (int index) override;

    /** Stores the block size and makes the work buffers hold at least that many samples. */
    void setBlockSize (int numSamples, bool reallocate) override;

    /** Grows the four work buffers when they hold fewer than numSamples (or when asked to
        reallocate and they are too small), then zeroes numSamples of each. */
    void allocateBuffers (int numSamples, bool reallocate) override;

    /** Re-applies the stored values, restarts the circuit and starts in Active (on) or Bypassed
        (off) with no fade. Cancels a pending settle or restart and stops the timer. */
    void initialise() override;

    /** The end of a full push (reset, then initialise) left to the next block, which does it
        before it processes: for a whole program loaded while the blocks outrun the clock, where a
        push on the loading thread would keep the audio silent or untouched for as long as it runs
        on the clock (seconds of audio). Store the nine values first; never waits. */
    void requestResetAndInitialise() noexcept;
    /** A requested reset and initialise that no block has done yet. */
    bool isResetAndInitialiseRequested() const noexcept;

    /** Off the audio thread, after requestResetAndInitialise (and with processing no longer
        suspended): waits until a block has done it, so that a whole load ends with its program in
        place, as a push made on the loading thread would. Returns at once on the thread that runs
        the blocks, as soon as the blocks no longer outrun the clock (the host stopped them or
        suspended processing), and after a second on the clock at the most: the next block then
        does it. */
    void waitForRequestedInitialise() const noexcept;

    /** The clock a wait for fast blocks gives up by (waitForRequestedInitialise, and the processor's
        wait for a block to take a program): the system's. Not the pace's clock: a test that paces
        its blocks with a clock of its own that stands still must still see a wait end once the
        blocks stop. Tests that hold the block thread back for as long as the machine does replace
        it, so that the wait ends for the block they wait for and never for the clock. */
    void setWaitClock (RenderPace::Clock clock) noexcept { waitClock.store (clock != nullptr ? clock : RenderPace::systemClock); }
    double waitClockNow() const noexcept { return waitClock.load (std::memory_order_relaxed)(); }
    /** How long a wait for fast blocks lasts on the wait clock at the most. */
    static constexpr double maxWaitForBlocksMilliseconds = 1000.0;

    /** Whether the calling thread is the one that ran the last block. */
    bool runsBlocksOnThisThread() const noexcept;

    /** One tick of the periodic work: applies waiting requests and runs a due restart or settle
        while the wet path is silent or bypassed, then stops the timer when nothing needs it. */
    void timerCallback();
    /** What the timer runs on the message thread at 10 Hz while a transition needs it:
        timerCallback, or, while the blocks outrun the clock, only the test whether the timer is
        still needed (the blocks then do the work themselves). A restart or settle it runs stops
        and stays due when the blocks come to outrun the clock meanwhile (see settle). */
    void scheduledTick();
    bool isTimerRunning() const noexcept;
    void stopTimer();

    /** Whether the host's blocks come at more than twice real time (see RenderPace). */
    bool blocksOutrunTheClock() const noexcept { return pace.outrunsTheClock(); }
    /** The clock the pace is measured against (tests pace their blocks with one of their own). */
    void setClock (RenderPace::Clock clock) noexcept { pace.setClock (clock); }

    /** Offline rendering: restarts and settles then run inside the processing calls instead of on
        the timer, at the same sample positions every time. */
    void setNonRealtime (bool shouldRenderOffline) noexcept { offline.store (shouldRenderOffline); }
    bool isNonRealtime() const noexcept { return offline.load(); }

    //==============================================================================
    // Setters that repeat one parameter row each (no doubling of the input gain here).
    void setOnBypass (bool shouldBeOn);
    void setInputVolume (float gain);
    void setDryWet (float mix);
    void setOversampling (int index);

    /** Oversampling factor index of a normalised value: v * 3 in single precision, to the nearest
        integer with halves to even, limited to 0..3. */
    static int oversamplingIndexOf (float value) noexcept;

    /** Bypass fade length in samples at a rate: fs * 0.0045 in single precision, truncated (at least 1). */
    static int bypassFadeLengthOf (float rate) noexcept;

    /** Oversampling fade length in samples: fs * 0.25 in double precision, truncated (at least 1). */
    static int oversamplingFadeLengthOf (float rate) noexcept;

    /** Frames of silence a settle runs: fs * 0.35 in single precision, truncated. */
    static int settleFrameCountOf (float rate) noexcept;

    //==============================================================================
    /** The input peak meter, 0..1, for the editor. */
    float getInputPeakLevel() const noexcept { return inputPeakLevel.load (std::memory_order_relaxed); }

    // Read-only state for tests and diagnostics.
    int getTransitionState() const noexcept { return transitionState.load (std::memory_order_acquire); }
    float getWetGain() const noexcept { return wetGain.load (std::memory_order_relaxed); }
    float getDryGain() const noexcept { return dryGain.load (std::memory_order_relaxed); }
    float getFadeStep() const noexcept { return fadeStep.load (std::memory_order_relaxed); }
    int getFadeLength() const noexcept { return fadeLength.load (std::memory_order_relaxed); }
    float getMeterDecay() const noexcept { return meterDecay.load (std::memory_order_relaxed); }
    float getInputGain() const noexcept { return inputGain.load (std::memory_order_relaxed); }
    float getDryWetMix() const noexcept { return dryWetMix.load (std::memory_order_relaxed); }
    bool getIsOn() const noexcept { return isOn.load (std::memory_order_relaxed); }
    bool getAppliedOn() const noexcept { return appliedOn.load (std::memory_order_relaxed); }
    int getRequestedOversampling() const noexcept { return requestedOversampling.load (std::memory_order_relaxed); }
    int getAppliedOversampling() const noexcept { return appliedOversampling.load (std::memory_order_relaxed); }
    bool isRestartPending() const noexcept { return restartPending.load(); }
    /** A switch or factor change is waiting for the next block (or tick) to apply it. */
    bool hasPendingRequest() const noexcept { return bypassChangeRequested.load() || oversamplingChangeRequested.load(); }
    /** A pot change raised by raiseTransitionRequest has not been applied yet. */
    bool hasPendingPotChange() const noexcept;
    bool isSettlePending() const noexcept { return settlePending.load(); }
    bool isSettled() const noexcept { return settled.load (std::memory_order_acquire); }
    bool hasProcessingStarted() const noexcept { return processingStarted.load (std::memory_order_relaxed); }
    int getBufferCapacity() const noexcept { return bufferCapacity; }
    /** How many times the model was (re)initialised: each full push ends with one. */
    int getInitialiseCount() const noexcept { return initialiseCount.load (std::memory_order_relaxed); }
    const float* getDiodeTable() const noexcept { return diodeTable.get(); }
    const DrovakLateAllStages& getCircuit() const noexcept { return circuit; }
    const SmoothVolumeFx& getInputVolume() const noexcept { return inputVolume; }
    const OversamplingAlignment& getDryAligner() const noexcept { return dryAligner; }

private:
    class Ticker;
    class LifecycleHold;
    class BlockHold;

    /** Who holds the circuit (chain, smoother, aligner, transition state) and what a block does
        meanwhile. Free values say what the last holder left behind; only a silent or bypassed
        circuit may be taken by a thread other than the audio thread without waiting. */
    enum CircuitOwner
    {
        freeAudible = 0,
        freeBypassed,
        freeSilent,
        audioThreadHolds,
        otherHoldsPassingInput,
        otherHoldsSilent
    };

    /** The pots one update covers: gain (both of its stages), tone (low and high), presence, level. */
    enum PotGroup
    {
        gainPots = 0,
        tonePots,
        presencePots,
        levelPots,
        potGroupCount
    };

    static int potGroupOf (int index) noexcept;

    void processBlock (float* left, float* right, int numSamples);
    void processWetMono (float* samples, int numSamples);
    void processWetStereo (float* left, float* right, int numSamples);

    /** Audio thread: takes a free circuit; otherwise returns what a block does meanwhile. */
    int acquireForBlock() noexcept;
    /** Timer: takes the circuit only when it was left silent or bypassed. */
    bool tryAcquireWhileQuiet() noexcept;
    /** Lifecycle calls: waits until the circuit is free. */
    void acquireForLifecycle() noexcept;
    /** Frees the circuit, saying whether the state left behind is silent, bypassed or audible. */
    void releaseCircuit() noexcept;

    // Everything below runs with the circuit held.
    void applyPendingRequests();
    /** False when the change has to wait for the running fade to end. */
    bool updateBypassState();
    bool requestOversamplingChange();
    /** Restart or settle when one is due and the wet path is silent or bypassed; true if one ran.
        With mayWait false (the audio thread) a restart that would wait for the controls is left
        for the next call; with givesWayToFastBlocks (the timer) one that finds the blocks outrunning
        the clock while it runs stops and stays due (see settle). */
    bool runDueWork (bool mayWait = true, bool givesWayToFastBlocks = false);
    /** The tick; with leaveWorkToBlocks it only keeps or stops the timer; givesWayToFastBlocks
        as for runDueWork. */
    void tick (bool leaveWorkToBlocks, bool givesWayToFastBlocks);
    /** Audio thread, at the start of every block: whether a restart or settle has been due for
        0.5 s of audio while the blocks outrun the clock (or since the timer gave it way to them), so
        that the block must run it itself. */
    bool timerWorkIsOverdue (int numSamples) noexcept;
    /** Audio thread, at the start of every block: applies the pot changes raised before the
        previous block began that no other thread has applied yet, when it holds the circuit. */
    void applyOverduePotChanges (bool holdsCircuit) noexcept;
    /** Records that an update made after raised requests had been counted covers them. */
    void notePotsApplied (int group, std::uint32_t raisedBefore) noexcept;
    /** Counts of raised pot changes, per group, for notePotsApplied after an update of all. */
    std::array<std::uint32_t, potGroupCount> countRaisedPotChanges() const noexcept;
    /** How a restart gets the chain's controls: waiting for them (off the audio thread), trying
        (the audio thread: it gives up, changing nothing, while another thread updates a control),
        or held already by the caller. */
    enum class Controls
    {
        wait,
        tryTake,
        held
    };

    /** Rebuilds the circuit and the dry aligner at the requested factor, read once, and settles
        the circuit; that factor is then the applied one (unless a reset left none applied). False
        when it gave up: changing nothing when it could not have the controls, or, giving way to
        fast blocks, with the circuit rebuilt but not settled; the restart stays due either way. */
    bool restart (Controls controls = Controls::wait, bool givesWayToFastBlocks = false);
    /** initialise with the circuit held. */
    void initialiseHeld (Controls controls);
    /** Audio thread: reset and initialise for a request; false, changing nothing, while another
        thread holds the chain's controls. */
    bool resetAndInitialiseOnAudioThread();
    /** Runs the circuit on silence until it has settled. With givesWayToFastBlocks (off the audio
        thread) it stops, false and unsettled, once the blocks outrun the clock: they wait for the
        circuit meanwhile, and a settle that runs on the clock would keep them waiting for seconds
        of audio; they do the work themselves once it is overdue. */
    bool settle (bool givesWayToFastBlocks = false);
    void flushSignalState();
    void clearMembers();
    void resetMemberCoefficients();
    void startFade (int length) noexcept;

    void startTimerHz (int rate);

    /** Whether a running or coming transition still needs a timer tick; without countRequests,
        requests that no block or tick has taken yet are left out. */
    bool needsTimer (bool countRequests = true) const noexcept;

    /** needsTimer read between two holds of the circuit: true whenever a holder may be half-way
        through a change (a request taken but its fade not yet begun, say), so that the timer is
        never stopped on a passing state. */
    bool needsTimerBetweenHolds (bool countRequests = true) const noexcept;

    void storeParameterValue (int index, float value) noexcept;
    float loadParameterValue (int index) const noexcept;

    //==============================================================================
    bool diodeTablePresent = false;
    DrovakLateAllStages circuit;
    std::atomic<bool> isOn { true };
    std::atomic<bool> appliedOn { false };
    std::unique_ptr<float[]> bypassDryLeft, bypassDryRight;
    std::atomic<int> transitionState { Bypassed };
    std::atomic<float> inputGain { 1.0f };
    SmoothVolumeFx inputVolume;
    std::atomic<int> fadeLength { 1 };
    std::atomic<float> fadeStep { 1.0f };
    std::atomic<float> wetGain { 0.0f };
    std::atomic<float> dryGain { 1.0f };
    /** Step of the gain that fades out: fadeStep, or less when it starts below its usual level
        (the input fading in while a fading or silent wet path fades out). */
    std::atomic<float> trailingStep { 1.0f };
    std::atomic<float> meterDecay { 0.0f };
    std::atomic<float> inputPeakLevel { 0.0f };
    OversamplingAlignment dryAligner;
    std::unique_ptr<float[]> mixDryLeft, mixDryRight;
    std::atomic<float> dryWetMix { 1.0f };
    std::atomic<int> requestedOversampling { 0 };
    std::atomic<int> appliedOversampling { -1 };
    std::atomic<bool> restartPending { false };
    std::atomic<bool> processingStarted { false };
    std::atomic<bool> settlePending { false };
    std::atomic<bool> settled { false };
    /** The timer's restart or settle gave way to fast blocks: the work is theirs until it is done,
        at any pace, so that a render that hovers around twice real time is not left waiting
        between a timer that gives way and blocks that leave it to the timer. */
    std::atomic<bool> timerGaveWay { false };
    float diodeTableMin = -4.5f;
    float diodeTableMax = 4.5f;
    int diodeTableSize = 8193;
    std::unique_ptr<float[]> diodeTable;

    std::unique_ptr<float[]> parameterStorage;
    int bufferCapacity = 0;

    std::atomic<int> circuitOwner { freeBypassed };
    /** Counts every hold of the circuit, by any thread. */
    std::atomic<std::uint32_t> circuitHolds { 0 };
    std::atomic<int> initialiseCount { 0 };
    std::atomic<bool> offline { false };

    /** The blocks' pace against the wall clock. */
    RenderPace pace;
    std::atomic<RenderPace::Clock> waitClock { RenderPace::systemClock };
    /** The thread that ran the last block. */
    std::atomic<void*> blockThread { nullptr };

    // The audio thread's count of the audio since a restart or settle became due.
    bool timerWorkDue = false;
    std::int64_t framesSinceTimerWorkDue = 0;

    // Pot changes per group: raised (a change left to a worker), applied (the newest raised count an
    // update covers), and, on the audio thread, what had been raised when the last block began.
    std::array<std::atomic<std::uint32_t>, potGroupCount> potChangesRaised {};
    std::array<std::atomic<std::uint32_t>, potGroupCount> potChangesApplied {};
    std::array<std::uint32_t, potGroupCount> potChangesBeforeLastBlock {};

    /** Full pushes' resets and initialises left to the blocks: requests made, and the count of
        requests the last one done (by a block, or superseded by initialise) took in. */
    std::atomic<std::uint32_t> resetAndInitialiseRequests { 0 };
    std::atomic<std::uint32_t> resetAndInitialiseDone { 0 };

    /** Requests raised by applyParameter for the transition machine. */
    std::atomic<bool> bypassChangeRequested { false };
    std::atomic<bool> oversamplingChangeRequested { false };

    /** The periodic work's timer; the destructor detaches it before anything else goes. */
    std::unique_ptr<Ticker> ticker;
};
