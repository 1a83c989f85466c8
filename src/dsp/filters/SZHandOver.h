#pragma once

#include "base/WriterLock.h"
#include "filters/SZBase.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

/** A fixed-size array of doubles that one writer at a time publishes and the processing thread
    reads without ever waiting: a sequence lock over atomic slots.

    The writer makes the sequence odd, stores the values, and makes it even again (release). A
    reader takes the sequence (acquire), loads the values (acquire) and checks that the sequence
    has not moved; if it has, or was odd, the read failed and the caller decides what to do (the
    filters keep what they have and try again later). A successful read is one complete set as a
    writer stored it, never a mix of two.

    Writers must be serialised among themselves (the filters hold a mutex for that, which the
    processing thread never takes).
*/
template <size_t Size>
class SeqLockedValues
{
public:
    SeqLockedValues() noexcept
    {
        for (auto& slot : slots)
            slot.store (0.0, std::memory_order_relaxed);
    }

    /** Writer side; callers serialise their writes. */
    void write (const double* values) noexcept
    {
        const auto start = sequence.load (std::memory_order_relaxed);
        sequence.store (start + 1, std::memory_order_relaxed);

        // each release store keeps the odd sequence ordered before the value it publishes
        for (size_t i = 0; i < Size; ++i)
            slots[i].store (values[i], std::memory_order_release);

        sequence.store (start + 2, std::memory_order_release);
    }

    /** Reader side, wait-free: true when `out` holds one complete published set. */
    bool tryRead (double* out) const noexcept
    {
        const auto start = sequence.load (std::memory_order_acquire);

        if ((start & 1u) != 0)
            return false;

        for (size_t i = 0; i < Size; ++i)
            out[i] = slots[i].load (std::memory_order_acquire);

        return sequence.load (std::memory_order_relaxed) == start;
    }

    /** A copy for callers that know no write is under way (tests, the writer itself). */
    std::array<double, Size> read() const noexcept
    {
        std::array<double, Size> values {};

        for (size_t i = 0; i < Size; ++i)
            values[i] = slots[i].load (std::memory_order_relaxed);

        return values;
    }

private:
    std::atomic<uint32_t> sequence { 0 };
    std::array<std::atomic<double>, Size> slots;
};

/** The road of a coefficient set from the threads that call setSCoefficients to the processing
    thread of a modulated filter (block-ramped and sample-ramped families).

    - Writers (parameter threads, the restart) are serialised by a mutex that the processing thread
      never takes; each publishes the whole set through a sequence lock, then raises the pending
      flag (release).
    - The first set after a reset is also left in a slot of its own, so that the processing thread
      applies exactly that set at once even when a later set follows before it runs.
    - The processing thread takes the flag (acquire) and a tear-free copy of the newest set; a copy
      that fails because a write is under way leaves the flag raised for the next try.
    - A set may carry a generation: how many changes of its control had been counted when it was
      computed. The processing thread may also compute a set itself and take it at once (when the
      writer that should have published it is late); a set published whose generation is not newer
      than one already taken is stale: it neither holds up a running ramp nor is ramped to, so a
      late writer never takes a control back to an older position. Sets without a generation are
      always taken.

    Only the processing thread touches the coefficients in use and the ramp state; reset must not
    overlap processing (the circuit is restarted with the processing thread kept away).
*/
template <int N>
class SZTargetHandOver
{
public:
    static constexpr int numRamped = 2 * N + 1;

    /** The generation of a set published without one. */
    static constexpr double untagged = -1.0;

    /** What the processing thread found pending. */
    enum class Take
    {
        none,  // nothing pending (or a write under way)
        taken, // a target, now the ramp's end
        stale  // a target older than one already taken: dropped
    };

    /** a1 .. aN, then b0 .. bN: the coefficients a ramp moves. */
    using RampedCoefficients = std::array<double, (size_t) numRamped>;

    static RampedCoefficients rampedPart (const double* set) noexcept
    {
        RampedCoefficients ramped;

        for (size_t i = 0; i < ramped.size(); ++i)
            ramped[i] = set[i + 1];

        return ramped;
    }

    /** Back to the unit set, no pending target, and the next set applied at once. */
    void reset()
    {
        const auto lock = takeWriterLock (writerMutex);
        const auto unit = SZCoefficientSet<N>::unitSet();
        target.write (flatten (unit, untagged).data());
        takenGeneration = untagged;
        firstUpdate = true;
        initialSet = {};
        initialSetPending.store (false, std::memory_order_release);
        targetPending.store (false, std::memory_order_release);
    }

    /** Writer side: publishes a new target; the first one after a reset is applied at once. */
    void publish (const SZCoefficientSet<N>& set, double generation = untagged)
    {
        const auto values = flatten (set, generation);
        const auto lock = takeWriterLock (writerMutex);

        if (firstUpdate)
        {
            initialSet = rampedPart (values.data());
            initialSetPending.store (true, std::memory_order_release);
            firstUpdate = false;
        }

        target.write (values.data());
        pendingGeneration.store (generation, std::memory_order_relaxed);
        targetPending.store (true, std::memory_order_release);
    }

    /** Processing side: a target waits for the next ramp start. */
    bool isPending() const noexcept { return targetPending.load (std::memory_order_acquire); }

    /** Processing side: a target waits that the next ramp start will take (not a stale one). */
    bool isNewerTargetPending() const noexcept
    {
        if (! targetPending.load (std::memory_order_acquire))
            return false;

        const double generation = pendingGeneration.load (std::memory_order_relaxed);
        return generation == untagged || generation > takenGeneration;
    }

    /** Processing side: when the first set after a reset waits, copies it into `current`. */
    void takeInitialSet (RampedCoefficients& current) noexcept
    {
        if (initialSetPending.load (std::memory_order_relaxed)
            && initialSetPending.exchange (false, std::memory_order_acquire))
            current = initialSet;
    }

    /** Processing side, at a ramp start: none when no target waits or a write is under way (the
        flag then stays raised). Otherwise takes the flag and applies a waiting first set to
        `current`; then either copies the newest target's ramped part into `end` (taken) or drops it
        for being older than a target already taken (stale). */
    Take takePendingTarget (RampedCoefficients& current, RampedCoefficients& end) noexcept
    {
        if (! targetPending.exchange (false, std::memory_order_acquire))
            return Take::none;

        takeInitialSet (current);

        Values newest;

        if (! target.tryRead (newest.data()))
        {
            targetPending.store (true, std::memory_order_relaxed);
            return Take::none;
        }

        const double generation = newest[generationSlot];

        if (generation != untagged)
        {
            if (generation <= takenGeneration)
                return Take::stale;

            takenGeneration = generation;
        }

        end = rampedPart (newest.data());
        return Take::taken;
    }

    /** Processing side: a set the processing thread computed itself, from the control's setting of
        this generation, taken as the ramp's end at once (a waiting first set is applied to `current`
        first). Targets published later with this generation or an older one are dropped. */
    void takeOwnTarget (RampedCoefficients& current, const SZCoefficientSet<N>& set, double generation,
                        RampedCoefficients& end) noexcept
    {
        takeInitialSet (current);
        end = rampedPart (flatten (set, generation).data());

        takenGeneration = std::max (takenGeneration, generation);
    }

    /** Processing side: the newest target's ramped part, if it can be read whole right now. */
    bool readNewestTarget (RampedCoefficients& out) const noexcept
    {
        Values newest;

        if (! target.tryRead (newest.data()))
            return false;

        out = rampedPart (newest.data());
        return true;
    }

    /** The last published set (a0 raw first); for tests and the writer's own thread. */
    SZCoefficientSet<N> getTarget() const noexcept
    {
        const auto values = target.read();
        SZCoefficientSet<N> set;

        for (size_t i = 0; i <= (size_t) N; ++i)
        {
            set.a[i] = values[i];
            set.b[i] = values[i + (size_t) N + 1];
        }

        return set;
    }

private:
    /** a0 .. aN, b0 .. bN, then the generation. */
    static constexpr size_t generationSlot = (size_t) N * 2 + 2;
    using Values = std::array<double, generationSlot + 1>;

    static Values flatten (const SZCoefficientSet<N>& set, double generation) noexcept
    {
        Values values {};

        for (size_t i = 0; i <= (size_t) N; ++i)
        {
            values[i] = set.a[i];
            values[i + (size_t) N + 1] = set.b[i];
        }

        values[generationSlot] = generation;
        return values;
    }

    SeqLockedValues<generationSlot + 1> target;      // a0 .. aN, b0 .. bN, generation
    double takenGeneration = untagged;               // processing side (and reset)
    std::atomic<double> pendingGeneration { untagged }; // of the newest set published, stored before the flag
    std::atomic<bool> targetPending { false };
    bool firstUpdate = true;                         // writer side, under the mutex
    RampedCoefficients initialSet {};                // published by initialSetPending (release)
    std::atomic<bool> initialSetPending { false };
    std::mutex writerMutex;
};

/** What the two modulated families (block-ramped and sample-ramped) share: the hand-over of every
    new set from the writer threads, the coefficients in use, and a ramp toward the newest target
    started by beginRamp with one step per coefficient, (target - in use) * rampStepFactor. How the
    ramp advances, the ramp lengths per rate band and the histories are each family's own.

    Threads: setSCoefficients on any non-processing thread; the ramp state and the coefficients in
    use belong to the processing thread; reset and resetCoefficients are lifecycle calls. */
template <int N>
class ModulatedSZFilter : public SZBase
{
public:
    static constexpr int order = N;
    using RampedCoefficients = typename SZTargetHandOver<N>::RampedCoefficients;

    void reset() override
    {
        resetCoefficients();
        clear();
    }

    void restartTransition() override {}

    /** den and num: N+1 doubles each, ascending powers of s. Any non-processing thread; the first
        set after a reset applies at the next processed sample. */
    void setSCoefficients (const double* den, const double* num) override
    {
        SZCoefficientSet<N> set;
        transform<N> (den, num, set);
        handOver.publish (set);
    }

    /** setSCoefficients for a control whose changes are counted: the set was computed after
        `generation` changes, and is dropped if the processing thread has already taken one of that
        generation or a newer one (see SZTargetHandOver). */
    void setSCoefficients (const double* den, const double* num, std::uint64_t generation)
    {
        SZCoefficientSet<N> set;
        transform<N> (den, num, set);
        handOver.publish (set, (double) generation);
    }

    // Read-only views for tests and diagnostics; the ramp state belongs to the processing thread.
    const RampedCoefficients& getCurrentCoefficients() const noexcept { return current; }
    const RampedCoefficients& getRampStep() const noexcept { return rampStep; }
    SZCoefficientSet<N> getTargetCoefficients() const noexcept { return handOver.getTarget(); }
    bool isTargetPending() const noexcept { return handOver.isPending(); }
    int getRampCounter() const noexcept { return rampCounter; }
    int getRampLength() const noexcept { return rampLength; }
    double getRampStepFactor() const noexcept { return rampStepFactor; }

protected:
    /** Stores the rate and takes the ramp length of its band from the family's table. */
    void setRampLengthForRate (const int (&lengthPerBand)[4], float newRate)
    {
        SZBase::setSampleRate (newRate);
        rampLength = lengthForRate (lengthPerBand, newRate);
        rampStepFactor = 1.0 / rampLength;
    }

    /** Silent (everything in use 0), no ramp, no target, and the next set applies at once. */
    void resetRampState()
    {
        handOver.reset();
        current = {};
        rampStep = {};
        rampEnd = {};
        rampCounter = 0;
    }

    using Take = typename SZTargetHandOver<N>::Take;

    /** Processing thread: takes the newest pending target as the ramp's end and computes the steps
        from the coefficients in use; none (nothing changed) when no target is pending, stale when
        the pending one was older than a target already taken (dropped; the ramp is as it was). */
    Take startRampToPendingTarget() noexcept
    {
        RampedCoefficients newTarget;
        const auto take = handOver.takePendingTarget (current, newTarget);

        if (take == Take::taken)
            startRampTo (newTarget);

        return take;
    }

    /** Processing thread: a ramp from the coefficients in use to `end`. */
    void startRampTo (const RampedCoefficients& end) noexcept
    {
        rampEnd = end;
        rampCounter = 0;

        for (size_t i = 0; i < rampStep.size(); ++i)
            rampStep[i] = (rampEnd[i] - current[i]) * rampStepFactor;
    }

    SZTargetHandOver<N> handOver;     // the target, its pending flag and the first-update rule
    RampedCoefficients current {};    // a1 .. aN, b0 .. bN in use
    RampedCoefficients rampStep {};
    int32_t rampCounter = 0;          // equal to rampLength when no ramp runs
    int32_t rampLength = 2048;
    double rampStepFactor = 1.0 / 2048;
    RampedCoefficients rampEnd {};    // the target the running ramp was started toward
};
