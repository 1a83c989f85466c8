#pragma once

#include <atomic>
#include <cstdint>

/** How fast the host's blocks come compared with the wall clock.

    A host may render far faster than real time without saying so (an LV2 host that leaves the
    free-wheeling port unconnected, a VST3 host without kOffline). Work that real time leaves to a
    timer on the message thread then never comes in time, counted in audio: 100 ms on the clock can
    be minutes of audio. The audio thread measures its own pace here; while it outruns the clock,
    that work is its own (see DrovakLateLowgrind), and the timer keeps out of the way.

    The audio thread calls blockStarts at the start of every block. The blocks are measured in
    windows of at least a quarter second of audio and four blocks; a window whose audio came in less
    than half its length on the clock is fast. Jitter of a real-time host (blocks early after a late
    one) averages out over such a window, so a host that keeps real time is never taken for a fast one.

    outrunsTheClock (any thread): the last window was fast, and the window now running can still be:
    less than half the last window's audio length has passed on the clock since it began. When the
    host stops sending blocks, or slows to real time, the answer turns false within that time.

    The clock is replaceable, for tests that pace blocks exactly. */
class RenderPace
{
public:
    /** Milliseconds on a monotonic clock. */
    using Clock = double (*)() noexcept;

    static double systemClock() noexcept;

    /** Any thread, before blocks come (tests). */
    void setClock (Clock clockToUse) noexcept { clock.store (clockToUse != nullptr ? clockToUse : systemClock); }
    double now() const noexcept { return clock.load (std::memory_order_relaxed)(); }

    /** Audio thread, at the start of every block. */
    void blockStarts (int numSamples, double sampleRate) noexcept;

    /** Any thread: whether the blocks come at more than twice real time, now. */
    bool outrunsTheClock() const noexcept;

    static constexpr double windowMilliseconds = 250.0;
    static constexpr int windowBlocks = 4;

private:
    std::atomic<Clock> clock { systemClock };

    // The audio thread's window: when it began, and the audio and blocks in it so far.
    double windowStart = 0.0;
    double windowAudio = 0.0;
    int blocksInWindow = 0;
    bool started = false;

    // What other threads read: the last window's verdict and audio length, and when the running
    // window began.
    std::atomic<bool> lastWindowFast { false };
    std::atomic<double> lastWindowAudio { windowMilliseconds };
    std::atomic<double> runningWindowStart { 0.0 };
};
