#pragma once

#include "base/DspBase.h"
#include "oversampling/OversamplingFilterTable.h"

#include <atomic>

/** The dry side of the dry/wet mix: runs the unprocessed input through the same up- and
    down-sampling filters, at the same factor and with the same zero-stuffing as the circuit, but
    without any stage and without the circuit's output gain, so that dry and wet line up in time
    and band when they are mixed. At x1 (and at an index outside 0..3) it leaves the block untouched.

    Its sample rate is the host rate. `setOversamplingIndex` stores a request; `update` (after a
    `clear`) clamps it by host rate into the applied index, which the processing calls read.
    The request itself is not overwritten by the clamp.

    Threads: the indices are atomics (the request comes from a parameter thread). `clear`, `update`
    and `resetCoefficients` must run while the owner keeps the audio thread out (the model's restart
    guard). */
class OversamplingAlignment : public FxModuleBase
{
public:
    OversamplingAlignment();

    /** Zeroes the eight filter memories. */
    void clear() override { filters.clearMemories(); }

    /** Zeroes the coefficients. */
    void resetCoefficients() override { filters.clearCoefficients(); }

    /** Calls `updateFilters`. */
    void update() override { updateFilters(); }

    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    void setOversamplingIndex (int index) { requestedIndex.store (index, std::memory_order_relaxed); }

    /** Applied index = the request clamped by host rate; loads its coefficients (zeros for 0 or an
        index outside 1..3). Leaves the memories alone. */
    void updateFilters();

    /** updateFilters for the given index instead of the request, which it leaves alone (the
        model's restart gives the aligner the factor it gives the circuit). */
    void updateFiltersForIndex (int index);

    void upsampleFilterMono (double* x) { filters.upsampleMono (x); }
    void upsampleFilterStereo (double* left, double* right) { filters.upsampleStereo (left, right); }
    void downsampleFilterMono (double* x) { filters.downsampleMono (x); }
    void downsampleFilterStereo (double* left, double* right) { filters.downsampleStereo (left, right); }

    int getRequestedIndex() const { return requestedIndex.load (std::memory_order_relaxed); }
    int getAppliedIndex() const { return appliedIndex.load (std::memory_order_relaxed); }
    const OversamplingFilterBank& getFilterBank() const { return filters; }

private:
    std::atomic<int> requestedIndex { 0 };
    std::atomic<int> appliedIndex { 0 };
    OversamplingFilterBank filters;
};
