// lowgrinder-lilv-host: loads an LV2 plug-in by URI through lilv, as Ardour, jalv and most LV2 hosts
// do, and drives it the way they do: audio and atom ports connected, parameters set by patch:Set
// messages on the control port, `run` called block after block on an audio thread of its own, the
// instance created and freed on the main thread. It renders a test signal while the oversampling
// factor changes and reports, after each change, whether and when the sound comes back. Where the
// restart is the timer's (real-time pacing), the render follows the sound rather than the clock: a
// factor change goes out once the sound after the one before is back, however long that took.

#include "AudioBoundChecks.h"
#include "LilvSession.h"
#include "TestSignal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace lilvhost;

namespace
{
constexpr const char* defaultUri = "https://morvex.example/plugins/tonvale-lowgrinder";

const char* const usage =
    "usage: lowgrinder-lilv-host [options]\n"
    "  --uri URI               plug-in to load from LV2_PATH (default: the Lowgrinder)\n"
    "  --list                  print the parameters a host can set and exit\n"
    "  --rate HZ               sample rate (48000)\n"
    "  --block N               frames per run call (512)\n"
    "  --pacing realtime|fast  wait for the wall clock after each block, or not (fast)\n"
    "  --offline               while rendering fast, say so on the free-wheeling port\n"
    "  --twice                 render again in a new instance and compare the two, bit for bit\n"
    "  --factor 1|2|3          oversampling scenario: to that factor mid-block, back to \"1 x\" and\n"
    "                          to it again at block boundaries, with other parameters set between\n"
    "  --segment S             seconds between the scenario's factor changes (1.0); unless the\n"
    "                          render is free-wheeling, a change also waits until the sound after\n"
    "                          the one before has come back (60 s on the clock or 300 s of\n"
    "                          audio at the most)\n"
    "  --at SECONDS NAME=VALUE a patch:Set at that time (VALUE in the parameter's own range)\n"
    "  --seconds S             length of the render (default: the end of the scenario)\n"
    "  --out FILE.wav          write the output (32-bit float)\n"
    "  --audio-bounds RUNS     instead: render fast without free-wheeling and check, RUNS times, that\n"
    "                          every switch-on is heard within 0.6 s of audio and every pot change in\n"
    "                          the block that carries it or the next, where the render ran at least\n"
    "                          3x real time around the event (elsewhere: not judged, said so, and\n"
    "                          what holds at any pace is checked)\n"
    "  --switch-on-bound S     with --audio-bounds: the switch-on bound in seconds of audio (0.6)\n"
    "  --pot-blocks N          with --audio-bounds: blocks from the carrying one a pot change must\n"
    "                          be heard in (2)\n"
    "  --pace-limit X          with --audio-bounds: blocks no faster than X times real time\n"
    "Exit status: 0 when the sound comes back after every factor change (and, with --twice, the two\n"
    "renders are the same; with --audio-bounds, every check holds), 1 when not, 2 for a usage error,\n"
    "3 when the plug-in does not load.\n";

struct Event
{
    int64_t frame;
    std::string name;
    float value;
    bool judged = true; // whether the sound after it is checked
};

struct Options
{
    std::string uri = defaultUri;
    bool list = false;
    double rate = 48000.0;
    uint32_t block = 512;
    bool realtime = false;
    bool offline = false;
    bool twice = false;
    int factor = 0;
    double segment = 1.0;
    double seconds = 0.0;
    std::string out;
    std::vector<std::pair<double, std::string>> at;
    int audioBoundRuns = 0;
    lilvhost::AudioBoundOptions audioBounds;
};

bool parseOptions (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const auto next = [&]() -> const char*
        {
            if (i + 1 >= argc)
                return nullptr;

            return argv[++i];
        };

        const char* value = nullptr;

        if (arg == "--list")
            o.list = true;
        else if (arg == "--offline")
            o.offline = true;
        else if (arg == "--twice")
            o.twice = true;
        else if (arg == "--uri" && (value = next()))
            o.uri = value;
        else if (arg == "--rate" && (value = next()))
            o.rate = std::atof (value);
        else if (arg == "--block" && (value = next()))
            o.block = (uint32_t) std::atoi (value);
        else if (arg == "--pacing" && (value = next()))
        {
            if (std::string (value) != "realtime" && std::string (value) != "fast")
                return false;

            o.realtime = std::string (value) == "realtime";
        }
        else if (arg == "--factor" && (value = next()))
            o.factor = std::atoi (value);
        else if (arg == "--segment" && (value = next()))
            o.segment = std::atof (value);
        else if (arg == "--seconds" && (value = next()))
            o.seconds = std::atof (value);
        else if (arg == "--out" && (value = next()))
            o.out = value;
        else if (arg == "--audio-bounds" && (value = next()))
        {
            o.audioBoundRuns = std::atoi (value);

            if (o.audioBoundRuns < 1)
                return false;
        }
        else if (arg == "--switch-on-bound" && (value = next()))
            o.audioBounds.switchOnBound = std::atof (value);
        else if (arg == "--pot-blocks" && (value = next()))
            o.audioBounds.potBlocks = std::atoi (value);
        else if (arg == "--pace-limit" && (value = next()))
            o.audioBounds.paceLimit = std::atof (value);
        else if (arg == "--at" && i + 2 < argc)
        {
            o.at.emplace_back (std::atof (argv[i + 1]), argv[i + 2]);
            i += 2;
        }
        else
            return false;
    }

    return o.rate >= 8000.0 && o.audioBounds.switchOnBound > 0.0 && o.audioBounds.potBlocks >= 1
           && o.audioBounds.paceLimit >= 0.0 && o.block >= 1 && o.block <= 8192 && o.factor >= 0 && o.factor <= 3 && o.segment > 0.0;
}

/** The scenario's parameter changes: to the factor in the middle of a block, gain and tone at block
    boundaries between, back to "1 x" and to the factor again at block boundaries; a last change just
    before the end leaves the plug-in's transition busy while the instance is freed. */
std::vector<Event> factorScenario (const Options& o, int64_t& end)
{
    const auto frames = [&] (double seconds) { return (int64_t) std::llround (seconds * o.rate); };
    const auto boundary = [&] (double seconds) { return frames (seconds) / o.block * o.block; };
    const auto start = boundary (0.3) + o.block / 3; // mid-block
    const auto segment = boundary (o.segment);
    const auto f = (float) o.factor;

    end = start + 3 * segment + frames (0.3);
    return {
        { boundary (0.1), "gain", 0.8f },
        { start, "oversampling", f },
        { start + segment / 2 / o.block * o.block, "low", 0.6f },
        { start - start % o.block + segment, "oversampling", 0.0f },
        { start - start % o.block + 2 * segment, "oversampling", f },
        { start - start % o.block + 2 * segment + o.block, "high", 0.4f },
        { start + 3 * segment, "oversampling", 0.0f, false },
    };
}

void writeWav (const std::string& path, const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    std::ofstream file (path, std::ios::binary);
    const auto frames = (uint32_t) left.size();
    const uint32_t dataBytes = frames * 2 * 4;

    const auto u32 = [&] (uint32_t v) { file.write (reinterpret_cast<const char*> (&v), 4); };
    const auto u16 = [&] (uint16_t v) { file.write (reinterpret_cast<const char*> (&v), 2); };

    file.write ("RIFF", 4);
    u32 (36 + dataBytes);
    file.write ("WAVEfmt ", 8);
    u32 (16);
    u16 (3); // IEEE float
    u16 (2);
    u32 ((uint32_t) rate);
    u32 ((uint32_t) rate * 8);
    u16 (8);
    u16 (32);
    file.write ("data", 4);
    u32 (dataBytes);

    for (uint32_t i = 0; i < frames; ++i)
    {
        file.write (reinterpret_cast<const char*> (&left[i]), 4);
        file.write (reinterpret_cast<const char*> (&right[i]), 4);
    }
}

/** What happened between one factor change and the next (or the end). */
struct ChangeReport
{
    int64_t from, to;
    float factor;
    int64_t longestSilence = 0; // frames of exact zeros on both channels
    int64_t silenceStart = -1;
    int64_t soundBack = -1;     // first sounding frame after the longest silence
    bool endsSounding = false;  // the segment's last 50 ms carry sound
    bool finite = true;
};

ChangeReport analyse (const std::vector<float>& left, const std::vector<float>& right, int64_t from, int64_t to,
                      float factor, double rate)
{
    ChangeReport r { from, to, factor };
    int64_t run = 0;

    for (int64_t n = from; n < to; ++n)
    {
        r.finite = r.finite && std::isfinite (left[(size_t) n]) && std::isfinite (right[(size_t) n]);

        if (left[(size_t) n] == 0.0f && right[(size_t) n] == 0.0f)
        {
            if (++run > r.longestSilence)
            {
                r.longestSilence = run;
                r.silenceStart = n - run + 1;
                r.soundBack = -1;
            }
        }
        else
        {
            if (run > 0 && run == r.longestSilence && r.soundBack < 0)
                r.soundBack = n;

            run = 0;
        }
    }

    float tailPeak = 0.0f;

    for (int64_t n = std::max (from, to - (int64_t) (0.05 * rate)); n < to; ++n)
        tailPeak = std::max ({ tailPeak, std::abs (left[(size_t) n]), std::abs (right[(size_t) n]) });

    r.endsSounding = tailPeak > 1.0e-3f;
    return r;
}

/** One render of the test signal with the events, in a session of its own that is freed on this
    thread at the end (while the plug-in's own threads may still be busy with the last change). */
struct Render
{
    std::vector<float> left, right;
    std::vector<Event> sent; // the events at the frames they were sent at
    double seconds = 0.0;    // wall clock
    int notifications = 0;
    int64_t framesWaited = 0; // later factor changes held back until the sound came back
    bool gaveUp = false;      // a factor change went out without the sound back from the one before
};

/** Where the sound is after a factor change, followed block by block: the change fades the sound
    out to exact zeros, and the restart (the timer's work at real-time pace) brings it back. */
class SoundWatch
{
public:
    void changeSentAt (int64_t frame)
    {
        changeFrame = frame;
        silenceSeen = false;
        backAt = -1;
    }

    /** The output of frames [from, to). */
    void scan (const std::vector<float>& left, const std::vector<float>& right, int64_t from, int64_t to)
    {
        for (int64_t n = std::max (from, changeFrame); n < to && changeFrame >= 0 && backAt < 0; ++n)
        {
            const bool zero = left[(size_t) n] == 0.0f && right[(size_t) n] == 0.0f;

            if (zero)
                silenceSeen = true;
            else if (silenceSeen)
                backAt = n;
        }
    }

    /** No change sent yet, or the sound came back after the last one and has played for `frames`
        by `position`. */
    bool settled (int64_t position, int64_t frames) const { return changeFrame < 0 || (backAt >= 0 && position >= backAt + frames); }

private:
    int64_t changeFrame = -1, backAt = -1;
    bool silenceSeen = false;
};

Render render (const Options& o, const std::vector<Event>& events, int64_t end)
{
    Render r;
    r.sent = events;

    auto session = std::make_unique<LilvSession> (o.uri, o.rate, o.block);
    const auto startTime = std::chrono::steady_clock::now();

    // Rendered faster than real time and declared so, the plug-in restarts inside its audio calls at
    // fixed places: the scenario keeps its frames, and the sound must be back within each segment.
    // Otherwise a restart may be the timer's, which a busy machine runs when it can: a factor change
    // waits until the sound after the one before has come back (and played through its fade-in), so
    // that every change is judged on its own, however long the timer was kept waiting.
    const bool changesWaitForSound = ! (o.offline && ! o.realtime);
    const auto fadeIn = (int64_t) std::llround (0.3 * o.rate);
    const auto oversampling = session->findParameter ("oversampling");

    // The audio thread: runs every block, sending the events that fall inside it.
    std::thread audio ([&]
    {
        session->setFreeWheeling (o.offline && ! o.realtime);
        size_t nextEvent = 0;
        int64_t delay = 0, length = end;
        SoundWatch watch;
        auto waitingSince = std::chrono::steady_clock::now();
        int64_t waitingFrom = 0;
        bool waiting = false;

        for (int64_t position = 0; position < length; position += o.block)
        {
            const auto frames = (uint32_t) std::min<int64_t> (o.block, length - position);
            std::vector<PatchSet> sets;

            for (; nextEvent < r.sent.size() && r.sent[nextEvent].frame + delay < position + frames; ++nextEvent)
            {
                auto& e = r.sent[nextEvent];
                const auto* parameter = session->findParameter (e.name);
                const bool factorChange = parameter == oversampling;

                if (factorChange && changesWaitForSound && ! watch.settled (position, fadeIn))
                {
                    if (! waiting)
                    {
                        waiting = true;
                        waitingSince = std::chrono::steady_clock::now();
                        waitingFrom = position;
                    }

                    // Deadlines for reporting a sound that never comes back, not bounds: on the
                    // clock, and in audio, so that a fast render keeps what it holds in memory
                    // bounded (a restart is the audio thread's own while the blocks outrun the clock).
                    if (std::chrono::steady_clock::now() - waitingSince < std::chrono::seconds (60)
                        && position - waitingFrom < (int64_t) (300.0 * o.rate))
                    {
                        // To the next block, and everything after it with it.
                        const auto held = position + frames - (e.frame + delay);
                        delay += held;
                        length += held;
                        r.framesWaited += held;
                        break;
                    }

                    r.gaveUp = true;
                }

                waiting = false;
                e.frame += delay;
                sets.push_back ({ (uint32_t) std::max<int64_t> (0, e.frame - position), parameter->urid, e.value });

                if (factorChange)
                    watch.changeSentAt (e.frame);
            }

            if ((int64_t) r.left.size() < position + frames)
            {
                r.left.resize ((size_t) (position + frames));
                r.right.resize ((size_t) (position + frames));
            }

            for (int64_t n = position; n < position + frames; ++n)
                testSignal (o.rate, n, r.left[(size_t) n], r.right[(size_t) n]);

            session->run (r.left.data() + position, r.right.data() + position, frames, sets);
            watch.scan (r.left, r.right, position, position + frames);

            if (o.realtime)
                std::this_thread::sleep_until (startTime + std::chrono::duration<double> ((double) (position + frames) / o.rate));
        }
    });

    audio.join();
    r.seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - startTime).count();
    r.notifications = session->getNotificationCount();
    session.reset();
    return r;
}

/** Checks the sound after every judged factor change; returns the number of failures. */
int reportFactorChanges (const Options& o, const LilvSession& session, const std::vector<Event>& events, int64_t end,
                         const Render& r)
{
    std::vector<size_t> changes;

    for (size_t i = 0; i < events.size(); ++i)
        if (session.findParameter (events[i].name) == session.findParameter ("oversampling"))
            changes.push_back (i);

    int failures = 0, judged = 0;

    for (size_t c = 0; c < changes.size(); ++c)
    {
        const auto& e = events[changes[c]];

        if (! e.judged)
        {
            std::printf ("     factor change at %.3f s to index %g: left in progress for the teardown\n",
                         (double) e.frame / o.rate, (double) e.value);
            continue;
        }

        ++judged;
        const auto to = c + 1 < changes.size() ? events[changes[c + 1]].frame : end;
        const auto a = analyse (r.left, r.right, std::min (e.frame, end), std::min (to, end), e.value, o.rate);
        const bool ok = a.finite && a.endsSounding;
        failures += ok ? 0 : 1;

        std::printf ("%s factor change at %.3f s to index %g (frame %lld, %s): ", ok ? "ok  " : "FAIL", (double) e.frame / o.rate,
                     (double) e.value, (long long) e.frame, e.frame % o.block == 0 ? "block boundary" : "mid-block");

        if (! a.finite)
            std::printf ("non-finite output\n");
        else if (a.longestSilence == 0)
            std::printf ("no exact silence, sounding to %.3f s\n", (double) a.to / o.rate);
        else if (a.soundBack >= 0 && a.endsSounding)
            std::printf ("silent %.3f s from %.3f s, sound back at %.3f s\n", (double) a.longestSilence / o.rate,
                         (double) a.silenceStart / o.rate, (double) a.soundBack / o.rate);
        else
            std::printf ("exact zeros from %.3f s to %.3f s: the sound never came back\n", (double) a.silenceStart / o.rate,
                         (double) a.to / o.rate);
    }

    std::printf ("%d factor changes judged, %d without sound after them\n", judged, failures);
    return failures;
}
} // namespace

int main (int argc, char** argv)
{
    Options o;

    if (! parseOptions (argc, argv, o))
    {
        std::fputs (usage, stderr);
        return 2;
    }

    // This session only describes the plug-in; every render has a session of its own.
    const LilvSession session (o.uri, o.rate, o.block);

    if (! session.getError().empty())
    {
        std::fprintf (stderr, "lowgrinder-lilv-host: %s (LV2_PATH=%s)\n", session.getError().c_str(),
                      std::getenv ("LV2_PATH") != nullptr ? std::getenv ("LV2_PATH") : "");
        return 3;
    }

    if (o.list)
    {
        for (const auto& p : session.getParameters())
            std::printf ("%-14s %s  [%g .. %g], default %g\n", p.label.c_str(), p.uri.c_str(), (double) p.minimum,
                         (double) p.maximum, (double) p.defaultValue);

        return 0;
    }

    if (o.audioBoundRuns > 0)
        return runAudioBoundChecks (o.uri, o.rate, o.block, o.audioBoundRuns, o.audioBounds) == 0 ? 0 : 1;

    int64_t end = 0;
    std::vector<Event> events;

    if (o.factor > 0)
        events = factorScenario (o, end);

    for (const auto& [seconds, assignment] : o.at)
    {
        const auto equals = assignment.find ('=');

        if (equals == std::string::npos)
        {
            std::fputs (usage, stderr);
            return 2;
        }

        events.push_back ({ (int64_t) std::llround (seconds * o.rate), assignment.substr (0, equals),
                            (float) std::atof (assignment.c_str() + equals + 1) });
    }

    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.frame < b.frame; });

    for (const auto& e : events)
    {
        if (session.findParameter (e.name) == nullptr)
        {
            std::fprintf (stderr, "lowgrinder-lilv-host: the plug-in has no parameter '%s'; it has:", e.name.c_str());

            for (const auto& p : session.getParameters())
                std::fprintf (stderr, " %s", p.label.c_str());

            std::fputs ("\n", stderr);
            return 2;
        }

        end = std::max (end, e.frame + (int64_t) o.rate);
    }

    if (o.seconds > 0.0)
        end = (int64_t) std::llround (o.seconds * o.rate);

    if (end <= 0)
        end = (int64_t) o.rate;

    const auto first = render (o, events, end);
    const auto rendered = (int64_t) first.left.size();

    std::printf ("rendered %.2f s of audio in %.2f s (%s%s), %u-frame blocks at %g Hz; %d notifications; instance freed\n",
                 (double) rendered / o.rate, first.seconds, o.realtime ? "real-time pacing" : "as fast as possible",
                 o.offline && ! o.realtime ? ", free-wheeling" : "", o.block, o.rate, first.notifications);

    if (first.framesWaited > 0)
        std::printf ("     factor changes held back %.3f s of audio in all, until the sound after the one before was back\n",
                     (double) first.framesWaited / o.rate);

    if (! o.out.empty())
        writeWav (o.out, first.left, first.right, o.rate);

    int failures = reportFactorChanges (o, session, first.sent, rendered, first);

    if (first.gaveUp)
    {
        std::printf ("FAIL a factor change went out after 60 s on the clock or 300 s of audio without the sound back from the one before\n");
        ++failures;
    }

    if (o.twice)
    {
        // An offline render is repeatable: a second instance given the same input and messages
        // renders the same samples, bit for bit.
        const auto second = render (o, events, end);
        int64_t firstDifference = (int64_t) second.left.size() == rendered ? -1 : std::min (rendered, (int64_t) second.left.size());

        for (int64_t n = 0; n < rendered && n < (int64_t) second.left.size() && firstDifference < 0; ++n)
            if (std::memcmp (&first.left[(size_t) n], &second.left[(size_t) n], sizeof (float)) != 0
                || std::memcmp (&first.right[(size_t) n], &second.right[(size_t) n], sizeof (float)) != 0)
                firstDifference = n;

        if (firstDifference < 0)
            std::printf ("ok   a second render is the same, bit for bit\n");
        else
            std::printf ("FAIL a second render differs from %.3f s (frame %lld) on\n", (double) firstDifference / o.rate,
                         (long long) firstDifference);

        failures += firstDifference < 0 ? 0 : 1;
    }

    return failures == 0 ? 0 : 1;
}
