#pragma once

#include "base/DspBase.h"
#include "oversampling/OversamplingFilterTable.h"

/** An abstract block processor that carries the oversampling filters; a subclass supplies the
    processing calls and drives the filters around its own per-sample work. `update` clamps the
    factor index by the object's sample rate (overwriting it) and loads its filters.
    Single-threaded: the owner drives everything from one thread. */
class OversamplingFxBase : public FxModuleBase
{
public:
    OversamplingFxBase();

    /** Zeroes the filter memories. */
    void clear() override { filters.bank.clearMemories(); }

    /** Index 0, filters inactive, coefficients zero. */
    void resetCoefficients() override;

    /** Clamps the index by sample rate. Index 0: filters inactive, coefficients kept. Any other:
        filters active and that index's coefficients loaded (zeros outside 1..3). */
    void update() override;

    virtual void setOversamplingIndex (int index) { oversamplingIndex = index; }
    int getOversamplingIndex() const { return oversamplingIndex; }
    bool areFiltersActive() const { return filters.isActive(); }
    const OversamplingFilterBank& getFilterBank() const { return filters.bank; }

    void upsampleFilterMono (double* x) { filters.upsampleMono (x); }
    void upsampleFilterStereo (double* left, double* right) { filters.upsampleStereo (left, right); }
    void downsampleFilterMono (double* x) { filters.downsampleMono (x); }
    void downsampleFilterStereo (double* left, double* right) { filters.downsampleStereo (left, right); }

private:
    int oversamplingIndex = 0;
    SwitchedOversamplingFilters<bool> filters;
};
