#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

/** The wall-clock times at which a render started its blocks, and the pace read from them in the
    windows the plug-in measures its own pace in (at least a quarter second of audio and four blocks,
    counted as the plug-in counts them from the first block it was given). Record every block the
    plug-in is given, the pre-roll's too, so that these windows fall where the plug-in's fall.

    A plug-in takes on audio-clock deadlines only while its blocks outrun the clock; at real-time
    pace (or when a busy machine slows a render down) that work is its timer's, in the timer's time.
    A check of an audio-clock bound on a render not declared offline therefore holds the bound only
    where the render was clearly fast over the whole stretch the bound depends on.

    reserve before the render; record (audio thread, at the start of every block, and once more at
    the end with the render's length) neither allocates nor locks within the reserved count. */
class BlockPace
{
public:
    /** The pace from which a render counts as clearly outrunning the clock: the plug-in's own verdict
        is "more than twice real time", so a window near that line never counts. */
    static constexpr double clearlyFast = 3.0;

    static constexpr double windowMilliseconds = 250.0;
    static constexpr int windowBlocks = 4;

    void reserve (size_t blocks)
    {
        frames.clear();
        times.clear();
        origin = 0;
        frames.reserve (blocks + 1);
        times.reserve (blocks + 1);
    }

    static double nowMilliseconds() noexcept
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    /** The frames given to record and holdTo from now on count from this one (a render's pre-roll
        counted back from the file's first frame, then the file from 0). */
    void countFrom (int64_t firstFrame) noexcept { origin = firstFrame; }

    /** A block starts at this frame now; the last call gives the frame where the render ended. A
        block that starts at the frame recorded last (the file's first block after the pre-roll's end)
        replaces its time: the plug-in's clock reads when the block starts. */
    void record (int64_t frame, double milliseconds) noexcept
    {
        frame += origin;

        if (! frames.empty() && frames.back() == frame)
            times.back() = milliseconds;
        else if (frames.size() < frames.capacity())
        {
            frames.push_back (frame);
            times.push_back (milliseconds);
        }
    }

    void record (int64_t frame) noexcept { record (frame, nowMilliseconds()); }

    /** Above 0: the render goes no faster than this many times real time (to try the checks at a
        pace of one's choosing). */
    void setLimit (double timesRealTime, double sampleRateOfFrames) noexcept
    {
        limit = timesRealTime;
        rate = sampleRateOfFrames;
    }

    /** Before recording a block: waits until the audio before it may have played at the limit. */
    void holdTo (int64_t frame) const
    {
        if (limit > 0.0 && rate > 0.0 && ! times.empty())
            std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (
                times.front() + (double) (origin + frame - frames.front()) * 1000.0 / rate / limit - nowMilliseconds()));
    }

    const std::vector<int64_t>& getFrames() const { return frames; }
    const std::vector<double>& getTimes() const { return times; }

    /** The slowest pace, in multiples of real time, of the windows that overlap [fromFrame, toFrame]
        and of the window before the first of them: from the pace the plug-in saw as the stretch
        began to its end. 0 when the render holds no window there.

        A window closes as the plug-in's does: at the start of the first block after it holds a
        quarter second of audio, summed block by block in the same arithmetic, and four blocks. */
    double slowestPace (int64_t fromFrame, int64_t toFrame, double sampleRate) const
    {
        double slowest = -1.0, previous = -1.0, audioMs = 0.0;
        size_t start = 0;
        int blocks = 0;

        for (size_t i = 1; i < frames.size(); ++i)
        {
            audioMs += 1000.0 * (double) (frames[i] - frames[i - 1]) / sampleRate;
            ++blocks;
            const bool last = i + 1 == frames.size();

            if (! last && ! (audioMs >= windowMilliseconds && blocks >= windowBlocks))
                continue;

            const auto wallMs = std::max (times[i] - times[start], 1.0e-3);
            const auto pace = audioMs / wallMs;

            if (frames[i] > fromFrame && frames[start] <= toFrame)
            {
                if (slowest < 0.0)
                    slowest = previous >= 0.0 ? std::min (previous, pace) : pace;
                else
                    slowest = std::min (slowest, pace);
            }

            previous = pace;
            start = i;
            audioMs = 0.0;
            blocks = 0;
        }

        return std::max (slowest, 0.0);
    }

private:
    std::vector<int64_t> frames;
    std::vector<double> times;
    int64_t origin = 0;
    double limit = 0.0, rate = 0.0;
};
