#pragma once

#include "base/WriterLock.h"
#include "filters/ModSZFilters.h"

#include <atomic>
#include <cstdint>
#include <mutex>

/** The tone stack: one fifth-order analogue transfer function whose coefficients depend on the Low
    and High pots together. It inverts with gain exactly -1 at DC for every setting; Low lifts the
    bass (100 Hz from 0.17 to 3.5 with High at 0), High the treble (10 kHz from 0.23 to 1.53 with Low
    at 0); both at 0.5 is near flat.

    Each coefficient is a sum over the 16 products of one of {1, aL, bL, aL bL} and one of
    {1, aH, bH, aH bH} (aL, bL, aH, bH the legs of the two 100 k pots, ohms) with fixed constants.

    Threads: as the other pot stages. Low and High may arrive on two threads at once; update holds a
    per-stage mutex from reading both positions to publishing the set, which carries the count of
    setting changes it was computed after; updateOnAudioThread computes and takes a set without a
    lock (see DrovakLateSinglePotStage). */
class DrovakLateToneStageV2 : public ModSZBase5y
{
public:
    static constexpr int numTerms = 16;

    DrovakLateToneStageV2();
    ~DrovakLateToneStageV2() override;

    void setLow (float position)
    {
        low.store (position, std::memory_order_relaxed);
        settingChanges.fetch_add (1, std::memory_order_release);
    }

    void setHigh (float position)
    {
        high.store (position, std::memory_order_relaxed);
        settingChanges.fetch_add (1, std::memory_order_release);
    }

    float getLow() const { return low.load (std::memory_order_relaxed); }
    float getHigh() const { return high.load (std::memory_order_relaxed); }

    void setSampleRate (float newRate) override;
    void update() override;
    /** update on the audio thread before a block, for a change no other thread has published in
        time. Takes no lock. */
    void updateOnAudioThread() noexcept;

    /** den and num (six entries each, ascending powers of s) for a Low and a High position. */
    static void computeSPolynomials (float lowPosition, float highPosition, double* den, double* num);

private:
    std::atomic<float> low { 0.0f };
    std::atomic<float> high { 0.0f };
    std::atomic<std::uint64_t> settingChanges { 0 };
    std::mutex updateMutex;
};
