#pragma once

#include "base/WriterLock.h"
#include "filters/ModSZFilters.h"

#include <atomic>
#include <cstdint>
#include <mutex>

/** The circuit stages that follow a front-panel pot: the two sections of the gain pot, presence and
    level. Each stores its position (0..1, used as given, never clamped) and, in update, computes its
    analogue transfer function from the position and the fixed parts, then hands it to the
    block-ramped filter: the first set after a reset applies at once, later ones ramp in from the
    next beginRamp. A setter alone changes nothing audible.

    Threads: setters and update may run on any non-audio thread, several at once; the position is an
    atomic and update holds a per-stage mutex (never taken by the audio thread) from reading the
    position to publishing the set, so the last update always publishes the newest position. Every
    setting change is counted, and each set goes out with the count it was computed after; the
    audio thread may compute and take a set itself (updateOnAudioThread, never waiting) when an
    update is late, and a late update's older set is then dropped rather than applied after it. */
namespace DrovakLatePots
{
    /** Resistance of every pot's track, ohms. */
    constexpr double trackResistance = 100000.0;

    /** The two legs of a 100 k pot at position x, in ohms: x * 100 k and (1 - x) * 100 k (double). */
    struct Legs
    {
        double a;
        double b;
    };

    inline Legs legsOf (float position)
    {
        const double x = (double) position;
        return { x * trackResistance, (1.0 - x) * trackResistance };
    }

    /** A coefficient that is a polynomial in the legs: constant + perA a + perB b + perAB a b. */
    struct LegPolynomial
    {
        double constant;
        double perA;
        double perB;
        double perAB;

        double operator() (const Legs& legs) const
        {
            return constant + perA * legs.a + perB * legs.b + perAB * (legs.a * legs.b);
        }
    };

    /** The gain pot's log taper in single precision: w = 1 - (r^(1 - g) - 1) / q with r = 121/81 and
        q = 40/81 as floats and powf. w(0) = 1.1920929e-07, w(0.5) = 0.55, w(1) = 1. */
    float gainTaper (float position);
} // namespace DrovakLatePots

/** The part every single-pot stage shares: the pot position (an atomic, used as given), the count
    of setting changes (position and rate), and an update that, under the stage's own mutex, reads
    the count and the position, computes Stage::computeSPolynomials of it (N + 1 entries each) and
    publishes the set to the block-ramped filter with that count. */
template <int N, class Stage>
class DrovakLateSinglePotStage : public BlockRampedSZFilter<N>
{
public:
    void setSampleRate (float newRate) override
    {
        BlockRampedSZFilter<N>::setSampleRate (newRate);
        settingChanges.fetch_add (1, std::memory_order_release);
    }

    void update() override
    {
        const auto lock = takeWriterLock (updateMutex);
        const auto generation = settingChanges.load (std::memory_order_acquire);
        double den[(size_t) N + 1], num[(size_t) N + 1];
        Stage::computeSPolynomials (getPosition(), den, num);
        this->setSCoefficients (den, num, generation);
    }

    /** update on the audio thread before a block, for a change no other thread has published in
        time: the set ramps in from this block on. Takes no lock. */
    void updateOnAudioThread() noexcept
    {
        const auto generation = settingChanges.load (std::memory_order_acquire);
        double den[(size_t) N + 1], num[(size_t) N + 1];
        Stage::computeSPolynomials (getPosition(), den, num);
        this->rampToOwnCoefficients (den, num, generation);
    }

protected:
    void setPosition (float newPosition)
    {
        potPosition.store (newPosition, std::memory_order_relaxed);
        settingChanges.fetch_add (1, std::memory_order_release); // a reader of the count sees the position
    }

    float getPosition() const { return potPosition.load (std::memory_order_relaxed); }

private:
    std::atomic<float> potPosition { 0.0f };
    std::atomic<std::uint64_t> settingChanges { 0 };
    std::mutex updateMutex;
};

/** First section of the gain pot, before the first op-amp block: an inverting high-pass at 7.23 Hz,
    H(s) = -(0.0484 + 0.22 w) s / (1 + 0.022 s); high-frequency gain -2.2 (g = 0) to -12.2 (g = 1). */
class DrovakLateGainStage : public DrovakLateSinglePotStage<1, DrovakLateGainStage>
{
public:
    DrovakLateGainStage();
    ~DrovakLateGainStage() override;

    void setGain (float position) { setPosition (position); }
    float getGain() const { return getPosition(); }

    /** den and num for a gain position (two entries each, ascending powers of s). */
    static void computeSPolynomials (float position, double* den, double* num);
};

/** Second section of the gain pot, after the first op-amp block: an inverting high-pass,
    H(s) = -0.484 s / (1 + (0.022 + 0.22 (1 - w)) s); high-frequency gain -2 (g = 0) to -22 (g = 1),
    corner 0.66 Hz to 7.23 Hz. */
class DrovakLatePostGainStage1 : public DrovakLateSinglePotStage<1, DrovakLatePostGainStage1>
{
public:
    DrovakLatePostGainStage1();
    ~DrovakLatePostGainStage1() override;

    void setGain (float position) { setPosition (position); }
    float getGain() const { return getPosition(); }

    static void computeSPolynomials (float position, double* den, double* num);
};

/** The presence network (third order): flat towards 1 at high frequencies at p = 0, lifting 10 kHz
    by about 27.6 dB at p = 1. */
class DrovakLatePresenceStage : public DrovakLateSinglePotStage<3, DrovakLatePresenceStage>
{
public:
    DrovakLatePresenceStage();
    ~DrovakLatePresenceStage() override;

    void setPresence (float position) { setPosition (position); }
    float getPresence() const { return getPosition(); }

    static void computeSPolynomials (float position, double* den, double* num);
};

/** The level network (third order, inverting, denominator left unnormalised): about -2.2 at the top
    with the pot fully up, -0.022 fully down. */
class DrovakLateVolumeStage : public DrovakLateSinglePotStage<3, DrovakLateVolumeStage>
{
public:
    DrovakLateVolumeStage();
    ~DrovakLateVolumeStage() override;

    void setVolume (float position) { setPosition (position); }
    float getVolume() const { return getPosition(); }

    static void computeSPolynomials (float position, double* den, double* num);
};
