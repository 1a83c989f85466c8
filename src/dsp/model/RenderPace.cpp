/*
 * Measures block pace on the audio thread and publishes a verdict through atomics. blockStarts
 * closes each full window and stores its fast flag, its audio length and a new start time.
 * outrunsTheClock reads these from any thread.
 */
#include "model/RenderPace.h"

#include <juce_core/juce_core.h>

double RenderPace::systemClock() noexcept
{
    return juce::Time::getMillisecondCounterHiRes();
}

void RenderPace::blockStarts (int numSamples, double sampleRate) noexcept
{
    const double time = now();

    if (! started)
    {
        started = true;
        windowStart = time;
        runningWindowStart.store (time, std::memory_order_relaxed);
    }

    // The blocks since the window began have been processed by now: their audio took this long.
    if (windowAudio >= windowMilliseconds && blocksInWindow >= windowBlocks)
    {
        // e.g. 256 ms of audio arriving in 100 ms is fast (100 < 128), but arriving in 130 ms it
        // is not.
        const bool fast = time - windowStart < 0.5 * windowAudio;
        lastWindowAudio.store (windowAudio, std::memory_order_relaxed);
        lastWindowFast.store (fast, std::memory_order_relaxed);
        // Stored last and with release, so a reader that acquires this start also sees the verdict
        // and length stored before it.
        runningWindowStart.store (time, std::memory_order_release);
        windowStart = time;
        windowAudio = 0.0;
        blocksInWindow = 0;
    }

    if (numSamples > 0 && sampleRate > 0.0)
    {
        // e.g. 512 samples at 48000 Hz add 10.67 ms.
        windowAudio += 1000.0 * (double) numSamples / sampleRate;
        ++blocksInWindow;
    }
}

bool RenderPace::outrunsTheClock() const noexcept
{
    if (! lastWindowFast.load (std::memory_order_relaxed))
        return false;

    const double since = now() - runningWindowStart.load (std::memory_order_acquire);
    return since < 0.5 * lastWindowAudio.load (std::memory_order_relaxed);
}
