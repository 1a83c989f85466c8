#pragma once

#include "base/DspBase.h"

#include <atomic>
#include <cstdint>

/** Ramp length in samples for a rate band (single-precision compares): below 34050 Hz 1024,
    below 68000 Hz 2048, below 136000 Hz 4096, otherwise 8192. */
int smoothVolumeRampLength (float sampleRate);

/** The linear gain glide both volume smoothers run, in float or double: from the gain reached so far
    to a target in a fixed step per sample over `getRampLength()` samples, ending exactly on the gain
    the owner names at the last step. The first start after construction or `reset` jumps to its
    target. Single-threaded: it belongs to its owner's processing thread. */
template <typename T>
class LinearGainRamp
{
public:
    /** "First update" state, gain 0, no ramp. */
    void reset()
    {
        firstUpdate = true;
        rampCounter = 0;
        currentGain = T (0);
        gainStep = T (0);
    }

    /** A new length; a ramp already past it ends on endGain at once. */
    void setLength (int newLength, T endGain)
    {
        rampLength = newLength;

        // A ramp that is already past the new length would never reach its end.
        if (rampCounter > rampLength)
        {
            rampCounter = (std::int16_t) rampLength;
            currentGain = endGain;
            gainStep = T (0);
        }
    }

    /** Starts a ramp from the gain reached to target (a jump in the "first update" state). */
    void start (T target)
    {
        if (firstUpdate)
        {
            currentGain = target;
            firstUpdate = false;
        }

        gainStep = (T (1) / (T) rampLength) * (target - currentGain);
        rampCounter = 0;
    }

    /** Gain on target at once, no ramp running, and the next start glides. */
    void snap (T target)
    {
        rampCounter = (std::int16_t) rampLength;
        currentGain = target;
        gainStep = T (0);
        firstUpdate = false;
    }

    /** One step: the gain for this sample; the ramp's last step lands on endGain. */
    T advance (T endGain)
    {
        if (rampCounter < rampLength)
        {
            ++rampCounter;
            currentGain += gainStep;

            if (rampCounter == rampLength)
                currentGain = endGain;
        }

        return currentGain;
    }

    T getCurrentGain() const { return currentGain; }
    T getGainStep() const { return gainStep; }
    int getRampCounter() const { return rampCounter; }
    int getRampLength() const { return rampLength; }
    bool isFirstUpdatePending() const { return firstUpdate; }

private:
    T currentGain = T (0);
    T gainStep = T (0);
    std::int16_t rampCounter = 0;
    bool firstUpdate = true;
    int rampLength = 2048;
};

/** The input-volume control: multiplies float blocks by a gain that glides linearly to each new
    target over a ramp of `getRampLength()` samples.

    A new target (`setGain`, any thread) is picked up at the start of the next block: the ramp starts
    from the gain reached so far and ends exactly on the target. The first target after construction
    or `resetCoefficients` is taken at once. `snapToTarget` puts the gain on the target and leaves
    the "first update" state, so the next move after a snap glides (a restart snaps; a full push of
    the owner therefore never turns the next volume move into a jump).

    Threads: only the target crosses threads (an atomic, read once per block). The ramp state belongs
    to the audio thread and to whoever holds the owner's restart guard (`snapToTarget`,
    `resetCoefficients`, `setSampleRate`). */
class SmoothVolumeFx : public FxModuleBase
{
public:
    SmoothVolumeFx() = default;

    /** Stores the rate and picks the ramp length of its band. A ramp left longer than the new length
        ends on its target at once. */
    void setSampleRate (float newRate) override;

    /** Same as `resetCoefficients` (there is no signal state). */
    void reset() override { resetCoefficients(); }

    void clear() override {}

    /** Back to the "first update" state with gain 0 and no ramp; the target is kept. */
    void resetCoefficients() override;

    /** Starts a ramp from the current gain to the target (a jump in the "first update" state). */
    void update() override { startRamp (targetGain.load (std::memory_order_relaxed)); }

    void processStereo (float* left, float* right, int numSamples) override;
    void processMono (float* samples, int numSamples) override;

    /** New target gain. A non-finite value is ignored (it would poison the ramp for good). */
    void setGain (float newGain);
    float getGain() const { return targetGain.load (std::memory_order_relaxed); }

    /** Gain on target at once, no ramp pending, and the next `update` glides. */
    void snapToTarget();

    float getCurrentGain() const { return ramp.getCurrentGain(); }
    float getGainStep() const { return ramp.getGainStep(); }
    int getRampCounter() const { return ramp.getRampCounter(); }
    int getRampLength() const { return ramp.getRampLength(); }
    bool isFirstUpdatePending() const { return ramp.isFirstUpdatePending(); }

private:
    void startRamp (float target);

    /** Reads the target once per block and starts a ramp when it moved. */
    void beginBlock();

    float advance() { return ramp.advance (rampTarget); }

    LinearGainRamp<float> ramp;
    std::atomic<float> targetGain { 0.0f };
    float lastTargetGain = -1.0f;
    float rampTarget = 0.0f; // the target the running ramp ends on
};

/** Minimal base of the per-sample, double-precision helpers. */
class CommonBase
{
public:
    virtual ~CommonBase() = default;
    virtual void setSampleRate (float newRate) { sampleRate = newRate; }
    virtual void reset() {}
    virtual void processStereo (double* left, double* right) = 0;
    virtual void processMono (double* sample) = 0;

    float getSampleRate() const { return sampleRate; }

protected:
    float sampleRate = 44100.0f;
};

/** Per-sample, double-precision twin of SmoothVolumeFx. It has no change test of its own: a ramp
    starts only when its owner calls `update`. Single-threaded: its owner drives everything. */
class SmoothVolume : public CommonBase
{
public:
    void setSampleRate (float newRate) override;

    /** "First update" state, gain 0, no ramp. */
    void reset() override;

    void processStereo (double* left, double* right) override;
    void processMono (double* sample) override;

    /** A non-finite value is ignored. */
    void setGain (float newGain);
    void update();
    void snapToTarget();
    void clear() {}
    void resetCoefficients() { reset(); }

    double getCurrentGain() const { return ramp.getCurrentGain(); }
    int getRampLength() const { return ramp.getRampLength(); }

private:
    /** The ramp's last step lands on the target as it stands then. */
    double advance() { return ramp.advance (targetGain); }

    LinearGainRamp<double> ramp;
    double targetGain = 0.0;
};
