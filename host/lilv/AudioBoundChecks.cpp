#include "AudioBoundChecks.h"

#include "LilvSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace lilvhost
{
namespace
{
constexpr double pi = 3.14159265358979323846;

/** How long after a switch-on the effect must be heard again, in seconds of audio. */
constexpr double switchOnBound = 0.6;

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

/** A bass pair and a tone above it, a little different on the right. */
Audio testSignal (int64_t frames, double rate)
{
    Audio a;
    a.left.resize ((size_t) frames);
    a.right.resize ((size_t) frames);

    for (int64_t n = 0; n < frames; ++n)
    {
        const double t = (double) n / rate;
        a.left[(size_t) n] = (float) (0.25 * std::sin (2 * pi * 110 * t) + 0.2 * std::sin (2 * pi * 165 * t)
                                      + 0.1 * std::sin (2 * pi * 1234 * t));
        a.right[(size_t) n] = (float) (0.25 * std::sin (2 * pi * 110 * t + 0.3) + 0.2 * std::sin (2 * pi * 165 * t)
                                       + 0.1 * std::sin (2 * pi * 1234 * t + 1.0));
    }

    return a;
}

int64_t frameOf (double seconds, double rate)
{
    return (int64_t) std::llround (seconds * rate);
}

/** One render in a session of its own: created and freed on this thread, run on an audio thread of
    its own as fast as it goes, each change sent as a patch:Set at its frame. */
bool render (const std::string& uri, double rate, uint32_t block, const Audio& input, const std::vector<Change>& changes,
             bool freeWheeling, Audio& output, std::string& error)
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

    std::thread audio ([&]
    {
        session.setFreeWheeling (freeWheeling);
        size_t next = 0;

        for (int64_t position = 0; position < end; position += block)
        {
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
    });

    audio.join();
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
};

void printResult (const std::string& name, const Worst& worst, int runs)
{
    std::printf ("%s %s: %s (worst of %d runs)\n", worst.failed ? "FAIL" : "ok  ", name.c_str(), worst.detail.c_str(), runs);
}
} // namespace

int runAudioBoundChecks (const std::string& uri, double rate, uint32_t block, int runs)
{
    int failures = 0;
    std::string error;

    // Switch-ons, at the host's block size and in 64-frame blocks (the long chain at the host's
    // block size only).
    for (const auto& scenario : switchScenarios())
    {
        for (const uint32_t blockSize : { block, 64u })
        {
            if (blockSize != block && (blockSize > block || scenario.seconds > 4.0))
                continue;

            const auto frames = frameOf (scenario.seconds, rate);
            const auto input = testSignal (frames, rate);
            Worst worst;

            for (int run = 0; run < runs; ++run)
            {
                Audio output;

                if (! render (uri, rate, blockSize, input, scenario.changes, false, output, error))
                {
                    std::fprintf (stderr, "lowgrinder-lilv-host: %s\n", error.c_str());
                    return failures + 1;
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
                    const auto to = c + 1 < scenario.changes.size()
                                        ? frameOf (scenario.changes[c + 1].seconds, rate) / blockSize * blockSize
                                        : frames;

                    if (to - on < frameOf (switchOnBound + 0.1, rate))
                        continue;

                    const auto heard = heardFrom (input, output, on, to);
                    const double after = (double) (heard - on) / rate;
                    const bool late = heard - on > frameOf (switchOnBound, rate) || heard >= to;

                    if (after > worst.value || (late && ! worst.failed))
                    {
                        char text[160];
                        std::snprintf (text, sizeof (text), "heard %.3f s after the switch-on at %.3f s (bound %.1f s)",
                                       after, change.seconds, switchOnBound);
                        worst.value = after;
                        worst.detail = text;
                    }

                    worst.failed = worst.failed || late;
                }
            }

            printResult (scenario.name + ", " + std::to_string (blockSize) + "-frame blocks", worst, runs);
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
    const auto input = testSignal (frames, rate);
    Audio reference;

    if (! render (uri, rate, block, input, {}, true, reference, error))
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

                if (! render (uri, rate, block, input, { { (double) frame / rate, pot.name, pot.value } }, false, output, error))
                {
                    std::fprintf (stderr, "lowgrinder-lilv-host: %s\n", error.c_str());
                    return failures + 1;
                }

                const auto onset = firstDifference (reference, output);
                const bool inBound = onset >= carrier && onset < carrier + 2 * (int64_t) block;
                const double blocksLate = onset < 0 ? 1.0e9 : (double) (onset - carrier) / block;

                if (blocksLate > worst.value || (! inBound && ! worst.failed))
                {
                    char text[160];

                    if (onset < 0)
                        std::snprintf (text, sizeof (text), "never heard");
                    else
                        std::snprintf (text, sizeof (text), "heard from frame %lld, %lld frames into %s block (bound: the next)",
                                       (long long) onset, (long long) ((onset - carrier) % block),
                                       onset < carrier ? "an earlier" : onset < carrier + block ? "the carrying" : onset < carrier + 2 * (int64_t) block ? "the next" : "a later");

                    worst.value = blocksLate;
                    worst.detail = text;
                }

                worst.failed = worst.failed || ! inBound;
            }

            printResult (std::string (pot.name) + " to " + std::to_string (pot.value).substr (0, 3) + (midBlock ? " mid-block" : " at a block boundary"),
                         worst, runs);
            failures += worst.failed ? 1 : 0;
        }
    }

    std::printf ("%d check(s) failed\n", failures);
    return failures;
}
} // namespace lilvhost
