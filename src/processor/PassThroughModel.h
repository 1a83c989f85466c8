/*
 * Implements every ModuleModel call without changing the audio. The nine parameter values live in
 * atomics, while applyParameter, initialise and setBlockSize leave only counts or a flag behind
 * for the accessors to report. Indices outside 0..8 are dropped on write and read as 0. Every
 * atomic uses relaxed ordering, so the accessors report values and counts but order no other
 * memory.
 */
#pragma once

#include "DspBase.h"

#include <array>
#include <atomic>

/** Stands in for the circuit model until it exists: takes the model's calls, keeps the parameter
    values and leaves the audio untouched. */
class PassThroughModel : public ModuleModel
{
public:
    /* Bounds every index check and sizes both arrays. */
    static constexpr int numModelParameters = 9;

    PassThroughModel() { name = "PassThroughModel"; }

    void setParameter (int index, float value) override
    {
        if (index >= 0 && index < numModelParameters)
            values[(size_t) index].store (value, std::memory_order_relaxed);
    }

    void applyParameter (int index) override
    {
        if (index >= 0 && index < numModelParameters)
            applyCounts[(size_t) index].fetch_add (1, std::memory_order_relaxed);
    }
    /* Every default reads as 0, whatever value was set. */
    float getParameterDefault (int) override { return 0.0f; }

    float getParameter (int index) override
    {
        return index >= 0 && index < numModelParameters ? values[(size_t) index].load (std::memory_order_relaxed) : 0.0f;
    }

    const char* getParameterName (int) override { return ""; }
    int getNumParameters() override { return numModelParameters; }

    void setBlockSize (int numSamples, bool reallocate) override
    {
        blockSize = numSamples;
        /* Only the reallocate flag is kept; allocateBuffers below does nothing with it. */
        lastBlockGrew.store (reallocate, std::memory_order_relaxed);
    }

    void allocateBuffers (int, bool) override {}
    void initialise() override { initialiseCount.fetch_add (1, std::memory_order_relaxed); }

    void processMono (float*, int) override {}
    void processStereo (float*, float*, int) override {}

    /** Whether the last setBlockSize was told that the block grew. */
    bool didLastBlockGrow() const { return lastBlockGrew.load (std::memory_order_relaxed); }
    int getInitialiseCount() const { return initialiseCount.load (std::memory_order_relaxed); }
    /** How often applyParameter (index) was called. */
    int getApplyCount (int index) const
    {
        return index >= 0 && index < numModelParameters ? applyCounts[(size_t) index].load (std::memory_order_relaxed) : 0;
    }

private:
    /* The empty braces zero every slot, so an index that was never set reads as 0. */
    std::array<std::atomic<float>, numModelParameters> values {};
    std::atomic<bool> lastBlockGrew { false };
    std::atomic<int> initialiseCount { 0 };
    std::array<std::atomic<int>, numModelParameters> applyCounts {};
};
