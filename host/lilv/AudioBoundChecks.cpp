#include "AudioBoundChecks.h"

#include "LilvSession.h"
#include "TestSignal.h"

#include "../BlockPace.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace lilvhost
{
namespace
{

/** How long the sound may take to come back after the scenario's end, where the render was not
    clearly fast, in seconds on the clock: the plug-in's timer runs late on a busy machine. */
constexpr double tailDeadlineSeconds = 60.0;

/** The shortest stretch of output taken as the input passed through or as silence. */
constexpr int64_t shortestStretch = 32;

struct Change
{
    double seconds;
    std::string name;
    float value;
};

struct Audio
{
    std::vector<float> left, right;
};

Audio testInput (int64_t frames, double rate)
{
    Audio a;
    a.left.resize ((size_t) frames);
    a.right.resize ((size_t) frames);

    for (int64_t n = 0; n < frames; ++n)
        testSignal (rate, n, a.left[(size_t) n], a.right[(size_t) n]);

    return a;
}

/** How a render ran: its blocks' pace, and, when asked to go on until the sound came back, the
    frames it took past the input's end (-1: not back by the deadline). */
struct RenderLog
{
    BlockPace pace;
    int64_t tailFrames = 0;
    bool finite = true;
};

int64_t frameOf (double seconds, double rate)
{
    return (int64_t) std::llround (seconds * rate);
}

/** One render in a session of its own: created and freed on this thread, run on an audio thread of
    its own as fast as it goes (or no faster than paceLimit times real time, when above 0), each
    change sent as a patch:Set at its frame. The audio thread notes when each block starts.
    With untilHeard, the render goes on past the input's end, the test signal continuing, until a
    quarter second of it holds no stretch passed through or silent (or tailDeadlineSeconds pass). */
bool render (const std::string& uri, double rate, uint32_t block, const Audio& input, const std::vector<Change>& changes,
             bool freeWheeling, double paceLimit, bool untilHeard, Audio& output, RenderLog& log, std::string& error)
{
    LilvSession session (uri, rate, block);

    if (! session.getError().empty())
    {
        error = session.getError();
        return false;
    }

    struct Timed
    {
        int64_t frame;
        PatchSet set;
    };

    std::vector<Timed> timed;

    for (const auto& c : changes)
    {
        const auto* parameter = session.findParameter (c.name);

        if (parameter == nullptr)
        {
            error = "the plug-in has no parameter " + c.name;
            return false;
        }

        timed.push_back ({ frameOf (c.seconds, rate), { 0, parameter->urid, c.value } });
    }

    std::stable_sort (timed.begin(), timed.end(), [] (const Timed& a, const Timed& b) { return a.frame < b.frame; });
    output = input;
    const auto end = (int64_t) input.left.size();

    log.pace.reserve ((size_t) (end / block + 2));
    log.pace.setLimit (paceLimit, rate);
    log.tailFrames = 0;
    std::vector<float> tailLeft (block), tailRight (block), tailInLeft (block), tailInRight (block);

    std::thread audio ([&]
    {
        session.setFreeWheeling (freeWheeling);
        size_t next = 0;

        const auto holdPace = [&] (int64_t frame) { log.pace.holdTo (frame); };

        for (int64_t position = 0; position < end; position += block)
        {
            holdPace (position);
            log.pace.record (position);

            const auto frames = (uint32_t) std::min<int64_t> (block, end - position);
            std::vector<PatchSet> sets;

            for (; next < timed.size() && timed[next].frame < position + frames; ++next)
            {
                auto set = timed[next].set;
                set.frame = (uint32_t) std::max<int64_t> (0, timed[next].frame - position);
                sets.push_back (set);
            }

            session.run (output.left.data() + position, output.right.data() + position, frames, sets);
        }

        log.pace.record (end);

        if (! untilHeard)
            return;

        // The tail's own time: however long the scenario took, the timer gets the whole deadline
        // after it, and at least one tail block is heard.
        const auto deadline = BlockPace::nowMilliseconds() + tailDeadlineSeconds * 1000.0;
        int64_t heardRun = 0, rawRun = 0, silentRun = 0, position = end;
        const std::vector<PatchSet> none;

        while (heardRun < frameOf (0.25, rate))
        {
            if (position > end && BlockPace::nowMilliseconds() > deadline)
            {
                log.tailFrames = -1;
                return;
            }

            // The tail is not recorded: hold it to the limit from where the input ended.
            if (paceLimit > 0.0)
                std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (
                    log.pace.getTimes().back() + (double) (position - end) * 1000.0 / rate / paceLimit - BlockPace::nowMilliseconds()));

            for (uint32_t n = 0; n < block; ++n)
            {
                testSignal (rate, position + n, tailLeft[n], tailRight[n]);
                tailInLeft[n] = tailLeft[n];
                tailInRight[n] = tailRight[n];
            }

            session.run (tailLeft.data(), tailRight.data(), block, none);

            for (uint32_t n = 0; n < block; ++n)
            {
                const bool raw = tailLeft[n] == tailInLeft[n] && tailRight[n] == tailInRight[n];
                const bool silent = tailLeft[n] == 0.0f && tailRight[n] == 0.0f;
                rawRun = raw ? rawRun + 1 : 0;
                silentRun = silent ? silentRun + 1 : 0;
                heardRun = rawRun >= shortestStretch || silentRun >= shortestStretch ? 0 : heardRun + 1;
                log.finite = log.finite && std::isfinite (tailLeft[n]) && std::isfinite (tailRight[n]);
            }

            position += block;
            log.tailFrames = position - end;
        }
    });

    audio.join();

    for (size_t n = 0; n < output.left.size(); ++n)
        log.finite = log.finite && std::isfinite (output.left[n]) && std::isfinite (output.right[n]);

    return true;
}

/** The first frame from which, up to `to`, the output holds no stretch of the input passed through
    unchanged and none of exact silence: where the effect is heard again. */
int64_t heardFrom (const Audio& input, const Audio& output, int64_t from, int64_t to)
{
    int64_t heard = from, rawRun = 0, silentRun = 0;

    for (int64_t n = from; n < to; ++n)
    {
        const auto i = (size_t) n;
        const bool raw = output.left[i] == input.left[i] && output.right[i] == input.right[i];
        const bool silent = output.left[i] == 0.0f && output.right[i] == 0.0f;
        rawRun = raw ? rawRun + 1 : 0;
        silentRun = silent ? silentRun + 1 : 0;

        if (rawRun >= shortestStretch || silentRun >= shortestStretch)
            heard = n + 1;
    }

    return heard;
}

/** The first frame at which two renders differ, or -1. */
int64_t firstDifference (const Audio& a, const Audio& b)
{
    for (size_t n = 0; n < a.left.size(); ++n)
        if (a.left[n] != b.left[n] || a.right[n] != b.right[n])
            return (int64_t) n;

    return -1;
}

struct SwitchScenario
{
    std::string name;
    std::vector<Change> changes;
    double seconds;
};

/** Every ordered pair of factors, each with the switch off around the change: off, the factor, on
    after a delay that varies (so the switch-on meets the restart still to come, or done). */
SwitchScenario everyFactorPair()
{
    // An Euler circuit through the 12 ordered pairs of the four factors.
    const int factors[] = { 0, 1, 2, 3, 0, 2, 1, 3, 2, 0, 3, 1, 0 };
    const double onDelays[] = { 0.3, 0.02, 0.45 };
    constexpr double step = 1.4;

    SwitchScenario s { "every factor to every other with the switch off around it", {}, 0.0 };

    for (int i = 1; i < (int) std::size (factors); ++i)
    {
        const double t = 0.2 + step * (i - 1);
        s.changes.push_back ({ t, "onBypass", 0.0f });
        s.changes.push_back ({ t + 0.1, "oversampling", (float) factors[i] });
        s.changes.push_back ({ t + 0.1 + onDelays[i % 3], "onBypass", 1.0f });
    }

    s.seconds = 0.2 + step * (double) (std::size (factors) - 1);
    return s;
}

std::vector<SwitchScenario> switchScenarios()
{
    return {
        { "off, \"2 x\" -> \"8 x\" while off, on", { { 0.2, "oversampling", 1.0f }, { 1.5, "onBypass", 0.0f },
                                                        { 1.8, "oversampling", 3.0f }, { 2.1, "onBypass", 1.0f } }, 3.1 },
        { "\"1 x\" -> \"8 x\", off 0.1 s later, on 0.3 s later", { { 0.3, "oversampling", 3.0f }, { 0.4, "onBypass", 0.0f },
                                                                   { 0.7, "onBypass", 1.0f } }, 1.7 },
        { "off while silent for the restart, on", { { 0.3, "oversampling", 2.0f }, { 0.65, "onBypass", 0.0f },
                                                    { 0.8, "onBypass", 1.0f } }, 1.8 },
        { "on, off, on during a factor change's fade-out", { { 0.3, "oversampling", 1.0f }, { 0.35, "onBypass", 0.0f },
                                                             { 0.36, "onBypass", 1.0f }, { 0.37, "onBypass", 0.0f },
                                                             { 0.45, "onBypass", 1.0f } }, 1.45 },
        { "off and on during the fade-in after a restart", { { 0.3, "oversampling", 2.0f }, { 1.15, "onBypass", 0.0f },
                                                             { 1.2, "onBypass", 1.0f } }, 2.2 },
        { "off and on within the bypass fade", { { 0.3, "onBypass", 0.0f }, { 0.302, "onBypass", 1.0f } }, 1.3 },
        { "off, on, off within the fade-in from bypass, on", { { 0.3, "onBypass", 0.0f }, { 0.4, "onBypass", 1.0f },
                                                               { 0.402, "onBypass", 0.0f }, { 0.5, "onBypass", 1.0f } }, 1.5 },
        everyFactorPair(),
    };
}

struct Worst
{
    double value = -1.0;
    bool failed = false;
    std::string detail;
    int judged = 0, notJudged = 0;
    double slowestNotJudged = -1.0;
    double slowestAt = 0.0;

    /** An event whose bound was not judged: the render was not clearly fast around it. */
    void notJudgedAt (double pace, double seconds)
    {
        ++notJudged;

        if (slowestNotJudged < 0.0 || pace < slowestNotJudged)
        {
            slowestNotJudged = pace;
            slowestAt = seconds;
        }
    }
};

struct Tally
{
    int judged = 0, notJudged = 0;
};

void printResult (const std::string& name, const Worst& worst, int runs, Tally& tally)
{
    std::printf ("%s %s: %s (worst of %d runs)\n", worst.failed ? "FAIL" : "ok  ", name.c_str(),
                 worst.judged > 0 ? worst.detail.c_str() : "no event judged", runs);

    if (worst.notJudged > 0)
        std::printf ("     not judged: %d of %d events, the render %.1fx real time around %.3f s at the slowest (bound judged from %.0fx)\n",
                     worst.notJudged, worst.notJudged + worst.judged, worst.slowestNotJudged, worst.slowestAt, BlockPace::clearlyFast);

    tally.judged += worst.judged;
    tally.notJudged += worst.notJudged;
}
} // namespace

int runAudioBoundChecks (const std::string& uri, double rate, uint32_t block, int runs, const AudioBoundOptions& options)
{
    int failures = 0;
    std::string error;
    Tally tally;
    const double switchOnBound = options.switchOnBound;

    // Switch-ons, at the host's block size and in 64-frame blocks (the long chain at the host's
    // block size only).
    for (const auto& scenario : switchScenarios())
    {
        for (const uint32_t blockSize : { block, 64u })
        {
            if (blockSize != block && (blockSize > block || scenario.seconds > 4.0))
                continue;

            const auto frames = frameOf (scenario.seconds, rate);
            const auto input = testInput (frames, rate);
            Worst worst;

            for (int run = 0; run < runs; ++run)
            {
                Audio output;
                RenderLog log;

                if (! render (uri, rate, blockSize, input, scenario.changes, false, options.paceLimit, true, output, log, error))
                {
                    std::fprintf (stderr, "lowgrinder-lilv-host: %s\n", error.c_str());
                    return failures + 1;
                }

                if (! log.finite)
                {
                    worst.failed = true;
                    worst.detail = "output not finite";
                    ++worst.judged;
                }

                for (size_t c = 0; c < scenario.changes.size(); ++c)
                {
                    const auto& change = scenario.changes[c];

                    if (change.name != "onBypass" || change.value < 0.5f)
                        continue;

                    // Up to the block that carries the next change, which takes effect from its
                    // start. A switch-on that a change follows within the bound is a step of the
                    // sequence, not its end: it is not judged.
                    const auto on = frameOf (change.seconds, rate);
                    const bool lastChange = c + 1 == scenario.changes.size();
                    const auto to = ! lastChange ? frameOf (scenario.changes[c + 1].seconds, rate) / blockSize * blockSize
                                                 : frames;

                    if (to - on < frameOf (switchOnBound + 0.1, rate))
                        continue;

                    // The bound holds only while the blocks clearly outrun the clock: otherwise the
                    // plug-in leaves the work to its timer, in the timer's time. Then the sound must
                    // still come back: after the last change, in the render's tail however long the
                    // timer takes; before it, nothing is due in audio. The pace counts from the
                    // render's start: a restart or settle the timer took on while the render was
                    // slower may still hold the circuit once the blocks outrun the clock again, for
                    // as long as the machine keeps the timer's thread off the processor.
                    const auto pace = log.pace.slowestPace (0, on + frameOf (switchOnBound, rate), rate);

                    if (pace < BlockPace::clearlyFast)
                    {
                        worst.notJudgedAt (pace, change.seconds);

                        if (lastChange && log.tailFrames < 0)
                        {
                            char text[200];
                            std::snprintf (text, sizeof (text), "not heard again after the switch-on at %.3f s within %.0f s on the clock",
                                           change.seconds, tailDeadlineSeconds);
                            worst.detail = text;
                            worst.failed = true;
                            ++worst.judged;
                        }

                        continue;
                    }

                    ++worst.judged;
                    const auto heard = heardFrom (input, output, on, to);
                    const double after = (double) (heard - on) / rate;
                    const bool late = heard - on > frameOf (switchOnBound, rate) || heard >= to;

                    if (after > worst.value || (late && ! worst.failed))
                    {
                        char text[200];
                        std::snprintf (text, sizeof (text), "heard %.3f s after the switch-on at %.3f s (bound %.2f s; %.1fx real time)",
                                       after, change.seconds, switchOnBound, pace);
                        worst.value = after;
                        worst.detail = text;
                    }

                    worst.failed = worst.failed || late;
                }
            }

            printResult (scenario.name + ", " + std::to_string (blockSize) + "-frame blocks", worst, runs, tally);
            failures += worst.failed ? 1 : 0;
        }
    }

    // Pots and level: one change a render, against a free-wheeling render without it.
    struct PotChange
    {
        const char* name;
        float value;
    };

    const PotChange pots[] = { { "gain", 0.1f }, { "low", 0.9f }, { "high", 0.2f }, { "presence", 0.8f }, { "level", 0.2f } };
    const auto frames = (int64_t) (40 + 16) * block;
    const auto input = testInput (frames, rate);
    Audio reference;
    RenderLog referenceLog;

    if (! render (uri, rate, block, input, {}, true, 0.0, false, reference, referenceLog, error))
    {
        std::fprintf (stderr, "lowgrinder-lilv-host: %s\n", error.c_str());
        return failures + 1;
    }

    for (const auto& pot : pots)
    {
        for (const bool midBlock : { false, true })
        {
            const auto frame = (int64_t) 40 * block + (midBlock ? block / 3 : 0);
            const auto carrier = frame / block * block;
            Worst worst;

            for (int run = 0; run < runs; ++run)
            {
                Audio output;
                RenderLog log;

                if (! render (uri, rate, block, input, { { (double) frame / rate, pot.name, pot.value } }, false, options.paceLimit,
                              false, output, log, error))
                {
                    std::fprintf (stderr, "lowgrinder-lilv-host: %s\n", error.c_str());
                    return failures + 1;
                }

                // At any pace the output is finite and the change is not heard before its block
                // (whether a change the worker applies is heard before the render's end depends on
                // how long the machine keeps the worker waiting); it is heard in the block that
                // carries it or the next where the render clearly outran the clock from a window
                // before it to the end of the next block.
                const auto bound = carrier + (int64_t) options.potBlocks * block;
                const auto pace = log.pace.slowestPace (carrier, bound, rate);
                const bool judged = pace >= BlockPace::clearlyFast;
                const auto onset = firstDifference (reference, output);
                const bool inBound = log.finite && (judged ? onset >= carrier && onset < bound : onset < 0 || onset >= carrier);
                const double blocksLate = onset < 0 ? 1.0e9 : (double) (onset - carrier) / block;

                if (judged)
                    ++worst.judged;
                else
                    worst.notJudgedAt (pace, (double) frame / rate);

                if (((judged || ! inBound) && blocksLate > worst.value) || (! inBound && ! worst.failed))
                {
                    char text[200];

                    if (! log.finite)
                        std::snprintf (text, sizeof (text), "output not finite");
                    else if (onset < 0)
                        std::snprintf (text, sizeof (text), "never heard");
                    else
                        std::snprintf (text, sizeof (text), "heard from frame %lld, %lld frames into %s block (bound: %s; %.1fx real time)",
                                       (long long) onset, (long long) ((onset - carrier) % block),
                                       onset < carrier ? "an earlier" : onset < carrier + block ? "the carrying" : onset < carrier + 2 * (int64_t) block ? "the next" : "a later",
                                       judged ? (options.potBlocks == 1 ? "the carrying" : "the next") : "the render's end", pace);

                    worst.value = blocksLate;
                    worst.detail = text;

                    if (! inBound && ! judged)
                        ++worst.judged; // a failure at any pace counts as judged
                }

                worst.failed = worst.failed || ! inBound;
            }

            printResult (std::string (pot.name) + " to " + std::to_string (pot.value).substr (0, 3) + (midBlock ? " mid-block" : " at a block boundary"),
                         worst, runs, tally);
            failures += worst.failed ? 1 : 0;
        }
    }

    if (tally.judged == 0)
        std::printf ("NO BOUND JUDGED: the render never clearly outran the clock (%.0fx real time) around an event; the machine "
                     "was too busy to judge the audio-clock bounds\n",
                     BlockPace::clearlyFast);
    else
        std::printf ("%d event(s) judged, %d not judged (the render below %.0fx real time around them)\n", tally.judged,
                     tally.notJudged, BlockPace::clearlyFast);

    std::printf ("%d check(s) failed\n", failures);
    return failures;
}
} // namespace lilvhost
