#pragma once

#include "oversampling/OversamplingFilterTable.h"

#include <atomic>

/** Runs a per-sample circuit at 1, 2, 4 or 8 times the host rate: owns the factor index, lowers it
    at high host rates, computes the working rate for the stages, and provides the up-sampling
    (interpolation) and down-sampling (anti-alias) filters, with separate memories per channel.

    How an owner (the amp-stage chain) drives it
    --------------------------------------------
    - `setHostSampleRate (fs)` whenever the host rate changes: the chain's `setSampleRate` override
      stores fs on its block side (DspBase), passes it to its members, then calls this. The stages
      keep the host rate until the next `applyOversampling` gives them the working rate.
    - `setOversamplingIndex (i)` stores a request; nothing changes until the next restart.
    - Restart: the owner's `applyOversampling` override calls `updateRate()` first (clamps the request
      by host rate, overwriting it, and sets `getWorkingSampleRate()`), gives its stages the working
      rate, then calls `OversamplingBase2::applyOversampling()` (loads the coefficients of the clamped
      request, sets the applied index and the active flag, then `clear()` through the virtual table),
      then clears and updates itself.
    - Processing, per host sample, by `getAppliedIndex()`: factor F = subSamplesOfIndex (index);
      F == 0 (an index outside 0..3): leave the block untouched. Otherwise v = F * x in double; run one
      sub-sample (upsampleFilter*, stages, downsampleFilter*) on v; the output is v rounded to float;
      then run F - 1 more sub-samples fed with 0.0 and discard their results. At index 0 the four
      filter calls are the identity, so the same loop passes samples straight through the stages.
      A single frame on doubles (the settle burst) is the same loop with the results left in double.
    - Index bounds: getAppliedSubSamples() is 0 for any index outside 0..3, and the working rate uses
      factor 1 for such an index; nothing ever shifts by the index or indexes a table with it.

    Name clash with DspBase
    -----------------------
    This class and DspBase both declare virtual `reset`, `clear` and `resetCoefficients`. A class
    deriving from both (the chain: FxModuleBase, then this) must override all three; one override
    then serves both bases. The oversampler's own parts are reachable under distinct names, so the
    override can say which it means:
        void clear() override              { ...members...; clearOversamplingFilters(); }
        void resetCoefficients() override  { ...members...; resetOversamplingCoefficients(); }
        void reset() override              { clear(); resetCoefficients(); }
    `OversamplingBase2::applyOversampling` calls `clear()` virtually, so in the chain it lands in the
    chain's `clear` (members and filters); the chain clears again afterwards, which is harmless.

    Threads: `setOversamplingIndex` may run on a parameter thread; the indices, flag and rates are
    atomics. Coefficients and memories are not: `updateRate`/`applyOversampling`/`clear` run only
    while the owner keeps the audio thread out of the circuit (the model's restart guard). Each of
    `updateRate` and `applyOversampling` reads the request anew, so an owner whose requests may be
    stored during its restart uses `updateRateForIndex` and `applyOversamplingAtIndex` with one
    reading instead. */
class OversamplingBase2
{
public:
    OversamplingBase2();
    virtual ~OversamplingBase2() = default;

    OversamplingBase2 (const OversamplingBase2&) = delete;
    OversamplingBase2& operator= (const OversamplingBase2&) = delete;

    /** `clear`, then `resetCoefficients`. */
    virtual void reset()
    {
        clear();
        resetCoefficients();
    }

    /** Zeroes the eight filter memories. */
    virtual void clear() { clearOversamplingFilters(); }

    /** Nothing to reset: the coefficients change only in `applyOversampling`. */
    virtual void resetCoefficients() { resetOversamplingCoefficients(); }

    virtual void setOversamplingIndex (int index) { requestedIndex.store (index, std::memory_order_relaxed); }

    /** Clamps the requested index by host rate (overwriting the request) and sets the working rate. */
    virtual void updateRate();

    /** Loads the coefficients of the requested index (zeros for 0 or an index outside 1..3), makes it
        the applied index, activates the filters unless it is 0, then calls `clear`. */
    virtual void applyOversampling();

    /** updateRate for the given index instead of the request, which it leaves alone: sets the
        working rate of the index clamped by host rate and returns that clamped index. */
    int updateRateForIndex (int index);

    /** applyOversampling for the given index (clamped already) instead of the request. An owner
        that restarts while a parameter thread may store a new request reads the request once and
        passes it to both calls, so that the rate and the filters always belong to one factor. */
    void applyOversamplingAtIndex (int index);

    void setHostSampleRate (float newRate) { hostSampleRate.store (newRate, std::memory_order_relaxed); }

    void clearOversamplingFilters() { filters.bank.clearMemories(); }
    void resetOversamplingCoefficients() {}

    void upsampleFilterMono (double* x) { filters.upsampleMono (x); }
    void downsampleFilterMono (double* x) { filters.downsampleMono (x); }
    void upsampleFilterStereo (double* left, double* right) { filters.upsampleStereo (left, right); }
    void downsampleFilterStereo (double* left, double* right) { filters.downsampleStereo (left, right); }

    /** The stereo filters on both channels at once (lane 0 left, lane 1 right). */
    __m128d upsampleFilterLanes (__m128d x) { return filters.upsampleLanes (x); }
    __m128d downsampleFilterLanes (__m128d x) { return filters.downsampleLanes (x); }

    int getRequestedIndex() const { return requestedIndex.load (std::memory_order_relaxed); }
    int getAppliedIndex() const { return appliedIndex.load (std::memory_order_relaxed); }
    bool areFiltersActive() const { return filters.isActive(); }
    float getHostSampleRate() const { return hostSampleRate.load (std::memory_order_relaxed); }
    float getWorkingSampleRate() const { return workingSampleRate.load (std::memory_order_relaxed); }

    /** Sub-samples per host sample at the applied index; 0 means "leave the block untouched". */
    int getAppliedSubSamples() const { return OversamplingFilterTable::subSamplesOfIndex (getAppliedIndex()); }

    const OversamplingFilterBank& getFilterBank() const { return filters.bank; }

private:
    std::atomic<int> requestedIndex { 0 };
    std::atomic<int> appliedIndex { 0 };
    std::atomic<float> hostSampleRate { 44100.0f };
    std::atomic<float> workingSampleRate { 44100.0f };
    SwitchedOversamplingFilters<std::atomic<bool>> filters;
};
