#pragma once

#include "filters/SZBase.h"
#include "filters/SZHandOver.h"

#include <cstdint>

/** An s-to-z filter for stages whose components move with a control (pots).

    A new coefficient set never jumps in. setSCoefficients only leaves it as a pending target; the
    amp-stage chain calls beginRamp once at the start of every audio block, which starts a linear
    interpolation of every coefficient (a1 .. aN, b0 .. bN) from where it stands to the target over
    rampLength samples (1024, 2048, 4096 or 8192 by rate band). The interpolation is computed from the
    ramp's start and the sample count, and ends exactly on the target. Every output sample is rounded
    to single precision (the history keeps double precision).

    Threads:
    - setSCoefficients may be called from any non-processing thread, from several at once, while the
      processing thread is inside a block. It never blocks that thread: writers take a mutex among
      themselves, the target crosses through a sequence lock, and a pending flag tells the processing
      thread. A pending target freezes a running ramp at the next processed sample; the target is taken
      at the next beginRamp, so a change reaches the audio at the start of the block after it was made.
      A stale target (see SZTargetHandOver) does neither.
    - beginRamp, processMono and processStereo belong to the processing thread (one thread at a time).
    - setSampleRate, clear, reset and resetCoefficients are lifecycle calls: the caller keeps the
      processing thread away while they run. The first setSCoefficients after a reset is applied at
      the next processed sample (no ramp up from silence).

    Single-threaded, the behaviour is that of setSCoefficients freezing the ramp where it stands,
    storing the target and raising the flag, and, right after a reset, making the set current at once.
*/
template <int N>
class BlockRampedSZFilter : public ModulatedSZFilter<N>
{
    using Base = ModulatedSZFilter<N>;

public:
    using typename Base::RampedCoefficients;

    BlockRampedSZFilter()
    {
        BlockRampedSZFilter::resetCoefficients();
        BlockRampedSZFilter::clear();
    }

    /** Stores the rate and sets the ramp length by band: 1024, 2048, 4096, 8192. Takes effect at the
        next beginRamp that starts a ramp; coefficients are not recomputed (call update). */
    void setSampleRate (float newRate) override { this->setRampLengthForRate (rampLengths, newRate); }

    /** Zeroes both channels' histories; coefficients and ramp stay. */
    void clear() override { history = {}; }

    /** Silent (all coefficients in use 0) until the next setSCoefficients, which applies at once. */
    void resetCoefficients() override
    {
        this->resetRampState();
        rampStart = {};
    }

    /** Processing thread, once per block before its first sample: starts a ramp from the
        coefficients in use to the newest pending target; nothing when no target is pending, or
        when it is stale (a ramp in progress then runs on). */
    void beginRamp() noexcept
    {
        if (this->startRampToPendingTarget() == Base::Take::taken)
            rampStart = current;
    }

    /** Processing thread, before a block's first sample, in place of a writer that has not
        published a change in time: ramps from the coefficients in use to the set of these
        s-polynomials (computed from the control's setting of `generation`), as a target taken now.
        Never waits. */
    void rampToOwnCoefficients (const double* den, const double* num, std::uint64_t generation) noexcept
    {
        SZCoefficientSet<N> set;
        this->template transform<N> (den, num, set);
        RampedCoefficients end;
        handOver.takeOwnTarget (current, set, (double) generation, end);
        this->startRampTo (end);
        rampStart = current;
    }

    void processMono (double* sample) override
    {
        advanceRamp();
        *sample = (double) (float) filter<LeftLaneOps> (*sample);
    }

    /** Advances the ramp once for the pair. */
    void processStereo (double* left, double* right) override
    {
        const __m128d y = processLanes (_mm_set_pd (*right, *left));
        _mm_storel_pd (left, y);
        _mm_storeh_pd (right, y);
    }

    /** processStereo on both channels at once: lane 0 left, lane 1 right. */
    __m128d processLanes (__m128d x) noexcept
    {
        advanceRamp();
        return roundLanesToFloat (filter<BothLanesOps> (x));
    }

    // Read-only views for tests and diagnostics (more in ModulatedSZFilter).
    const RampedCoefficients& getRampStart() const noexcept { return rampStart; }
    FilterHistory<N> getHistory (int channel) const noexcept { return history.channel (channel); }

protected:
    using Base::current;
    using Base::handOver;
    using Base::rampCounter;
    using Base::rampEnd;
    using Base::rampLength;
    using Base::rampStep;

    /** The coefficient step that opens every process call. */
    void advanceRamp() noexcept
    {
        if (handOver.isNewerTargetPending())
            holdForPendingTarget();

        if (rampCounter < rampLength)
        {
            ++rampCounter;
            const double k = (double) rampCounter;

            for (size_t i = 0; i < current.size(); ++i)
                current[i] = k * rampStep[i] + rampStart[i];

            if (rampCounter == rampLength)
                current = rampEnd;
        }
    }

    template <class Ops>
    typename Ops::Value filter (typename Ops::Value x) noexcept
    {
        return SZStep<N>::template directFormILanes<Ops> (current.data(), current.data() + N, history, x);
    }

    static constexpr int rampLengths[4] = { 1024, 2048, 4096, 8192 };

    RampedCoefficients rampStart {};
    StereoFilterHistory<N> history;   // both channels side by side

private:
    void holdForPendingTarget() noexcept
    {
        rampCounter = rampLength;
        handOver.takeInitialSet (current);
    }
};

/** The block-ramped coefficients run through a transposed direct-form-II structure, with neither the
    denormal guard nor the single-precision rounding of the output. Each channel's state s1 .. sN
    lives in the x slots of its history. Threads and ramps as in BlockRampedSZFilter. */
template <int N>
class TransposedBlockRampedSZFilter : public BlockRampedSZFilter<N>
{
public:
    TransposedBlockRampedSZFilter()
    {
        TransposedBlockRampedSZFilter::resetCoefficients();
        TransposedBlockRampedSZFilter::clear();
    }

    void processMono (double* sample) override
    {
        this->advanceRamp();
        *sample = transposed<LeftLaneOps> (*sample);
    }

    void processStereo (double* left, double* right) override
    {
        const __m128d y = processLanes (_mm_set_pd (*right, *left));
        _mm_storel_pd (left, y);
        _mm_storeh_pd (right, y);
    }

    /** processStereo on both channels at once: lane 0 left, lane 1 right. */
    __m128d processLanes (__m128d x) noexcept
    {
        this->advanceRamp();
        return transposed<BothLanesOps> (x);
    }

private:
    template <class Ops>
    typename Ops::Value transposed (typename Ops::Value x) noexcept
    {
        const double* c = this->current.data();
        return SZStep<N>::template transposedDirectFormIILanes<Ops> (c, c + N, this->history, x);
    }
};

extern template class BlockRampedSZFilter<1>;
extern template class BlockRampedSZFilter<3>;
extern template class BlockRampedSZFilter<5>;
extern template class TransposedBlockRampedSZFilter<1>;
extern template class TransposedBlockRampedSZFilter<3>;
extern template class TransposedBlockRampedSZFilter<5>;

/** Block-ramped filters by order: 1 (the gain stage and the first post-gain stage), 3 (presence and
    volume), 5 (the tone stage). */
using ModSZBase1y = BlockRampedSZFilter<1>;
using ModSZBase3y = BlockRampedSZFilter<3>;
using ModSZBase5y = BlockRampedSZFilter<5>;

using ModSZBase1yTII = TransposedBlockRampedSZFilter<1>;
using ModSZBase3yTII = TransposedBlockRampedSZFilter<3>;
using ModSZBase5yTII = TransposedBlockRampedSZFilter<5>;
