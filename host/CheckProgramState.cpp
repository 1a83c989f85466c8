// Program changes through the wrapper, then save -> move -> restore: a state saved at any moment must
// restore exactly what the host saw at that moment, for every program and both pages.
//
// VST3: JUCE's wrapper offers the programs as a "Program" parameter; JUCE's host sets it from the
// message thread (the wrapper's controller) and hands it to the processor with the next block (the
// audio thread). LV2: JUCE 7.0.5 has no program parameter; its wrapper publishes each program as an
// LV2 preset, and JUCE's host selects a program by restoring that preset.

#include "Battery.h"
#include "HostParameters.h"
#include "HostedState.h"

#include <atomic>
#include <set>
#include <thread>

namespace Battery
{
namespace
{
constexpr int blockSize = 512;
constexpr int rounds = 2;

/** The host's audio thread: processes noise through the instance under its callback lock, block
    after block, and counts the blocks. */
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& instanceToUse)
        : instance (instanceToUse), thread ([this] { run(); })
    {
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    /** Waits, with the message loop running, until n more blocks are done; false when the audio
        thread made no progress for 20 s (it is stuck). */
    bool waitBlocks (int n)
    {
        const auto target = blocks.load() + n;
        auto last = blocks.load();
        auto lastProgress = juce::Time::getMillisecondCounter();

        while (blocks.load() < target)
        {
            pumpMessages (1);
            if (blocks.load() != last)
            {
                last = blocks.load();
                lastProgress = juce::Time::getMillisecondCounter();
            }
            else if (juce::Time::getMillisecondCounter() - lastProgress > 20000)
            {
                return false;
            }
        }

        return true;
    }

    bool outputFinite() const { return finite.load(); }

private:
    void run()
    {
        std::mt19937 random (41);
        juce::AudioBuffer<float> buffer (instance.getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;

        while (! stop.load())
        {
            fill (buffer, Signal::noise, random, 0, 48000.0);
            {
                const juce::ScopedLock lock (instance.getCallbackLock());
                instance.processBlock (buffer, midi);
            }
            Scan scanned;
            scan (buffer, blockSize, scanned);
            if (! scanned.finite)
                finite = false;
            ++blocks;
        }
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};


/** Distinct values for each program and page, on the patch's five-decimal grid; the switch is off in
    some programs, and the factor alternates between "1 x" and "2 x". */
Values valuesFor (int program, int page)
{
    return { { "onBypass", (program + page) % 3 != 0 ? 1.0f : 0.0f },
             { "inputVol", 0.4f + 0.01f * (float) program },
             { "gain", 0.1f + 0.05f * (float) program + 0.02f * (float) page },
             { "low", 0.2f + 0.03f * (float) page },
             { "high", 0.9f - 0.04f * (float) program },
             { "presence", 0.3f },
             { "level", 0.45f + 0.01f * (float) page },
             { "dryWet", 1.0f - 0.02f * (float) program },
             { "oversampling", (float) ((program + page) % 2) / 3.0f } };
}

Values pluginValues (juce::AudioProcessor& instance, int& program)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    auto patch = HostedState::readPatch (state);
    program = patch != nullptr ? HostedState::currentProgram (*patch) : -1;
    return patch != nullptr ? HostedState::activeValues (*patch) : Values {};
}

/** Waits, with blocks running, until the host shows the values; false when it still does not after
    thirty seconds (it has not been told; a loaded machine may take a while). */
bool waitForHostToShow (AudioThread& audio, juce::AudioProcessor& instance, const Values& values)
{
    const auto start = juce::Time::getMillisecondCounter();

    while (differences (values, hostValues (instance)).isNotEmpty())
        if (! audio.waitBlocks (1) || juce::Time::getMillisecondCounter() - start > 30000)
            return false;

    return true;
}

/** Runs the message loop until a 60 Hz timer of the host's own has ticked twice. JUCE's timers share
    one thread, which calls every timer that is due on each pass, so by then each other 60 Hz timer
    of the host's has run too, however loaded the machine: JUCE's VST3 host hands the values it
    queued for a plug-in's controller over from one. */
void letHostTimersRun()
{
    struct Ticks : juce::Timer
    {
        std::atomic<int> count { 0 };
        void timerCallback() override { ++count; }
    } ticks;

    ticks.startTimerHz (60);
    while (ticks.count.load() < 2)
        pumpMessages (2);
}

/** Values a host might set: on the patch's grid, the switch either way, the factor up to "4 x". */
Values randomValues (std::mt19937& random)
{
    std::uniform_int_distribution<int> grid (0, 100000), factor (0, 2), coin (0, 1);
    Values values;
    for (const auto& expected : expectedParameters())
        values[expected.name] = (float) grid (random) / 100000.0f;
    values["onBypass"] = (float) coin (random);
    values["oversampling"] = (float) factor (random) / 3.0f;
    return values;
}

/** A state with every program's pages set to valuesFor and the given page active in all of them. */
bool restoreProgramTable (juce::AudioPluginInstance& instance, int activePage, juce::String& error)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    auto patch = HostedState::readPatch (state);
    if (patch == nullptr)
    {
        error = "the host's state holds no patch of the plug-in";
        return false;
    }

    for (int program = 0; program < instance.getNumPrograms(); ++program)
    {
        if (auto* preset = HostedState::findProgram (*patch, program))
            preset->setAttribute ("activeChannel", activePage);

        for (int page = 0; page < 2; ++page)
            if (auto* channel = HostedState::findChannel (*patch, program, page))
                for (const auto& [name, value] : valuesFor (program, page))
                    HostedState::writeValue (*channel, name, value);
    }

    HostedState::replacePatch (state, *patch);
    instance.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}
} // namespace

void checkProgramStateRoundTrip (Bench& bench, Tally& tally)
{
    auto instance = bench.create (48000.0, blockSize);
    if (instance == nullptr || instance->getNumPrograms() < 2)
    {
        tally.check ("program changes, then save, move and restore", false,
                     instance == nullptr ? bench.error : "the host sees no programs");
        return;
    }

    AudioThread audio (*instance);
    auto* gain = findParameter (*instance, "gain");
    auto* onBypass = findParameter (*instance, "onBypass");
    auto* dryWet = findParameter (*instance, "dryWet");

    for (int page = 0; page < 2; ++page)
    {
        const auto pageName = juce::String (page == 0 ? "A" : "B");
        juce::String error, changeWrong, restoreWrong;
        auto ready = restoreProgramTable (*instance, page, error) && audio.waitBlocks (2);

        std::set<int> reached;
        std::mt19937 random ((unsigned int) (71 + page));

        // What each program's page holds: its own values, until the host sets others in it.
        std::vector<Values> table;
        for (int program = 0; program < instance->getNumPrograms(); ++program)
            table.push_back (valuesFor (program, page));

        for (int round = 0; round < rounds && ready; ++round)
            for (int hostProgram = 0; hostProgram < instance->getNumPrograms() && ready; ++hostProgram)
            {
                const auto where = "host's program " + juce::String (hostProgram) + ", round " + juce::String (round + 1) + ": ";

                // The program change: the host must come to show the program's values, and a state saved
                // then must hold them.
                instance->setCurrentProgram (hostProgram);
                ready = audio.waitBlocks (2);

                int program = -1;
                pluginValues (*instance, program);
                reached.insert (program);
                const auto programValues = juce::isPositiveAndBelow (program, (int) table.size()) ? table[(size_t) program] : Values {};
                // Once this has failed, the battery does not wait for it again.
                const auto shown = ready && changeWrong.isEmpty() && waitForHostToShow (audio, *instance, programValues);

                if (changeWrong.isEmpty())
                {
                    int savedProgram = -1;
                    const auto saved = pluginValues (*instance, savedProgram);

                    if (! juce::isPositiveAndBelow (program, instance->getNumPrograms()) || (! bench.isLv2 && program != hostProgram))
                        changeWrong = where + "the plug-in is at program " + juce::String (program);
                    else if (! shown)
                        changeWrong = where + "the host shows " + differences (programValues, hostValues (*instance))
                                      + " (program's value vs host's)";
                    else if (const auto d = differences (programValues, saved); d.isNotEmpty())
                        changeWrong = where + "the state holds " + d + " (program's value vs state's)";
                }

                // Then another program; once the host shows it, the host sets every parameter: save,
                // move, restore must give back what it set, on its side and in the plug-in.
                //
                // Not at once, before any block: JUCE 7.0.5's hosts keep one value per parameter for
                // both directions, and a report of the plug-in's made before the host's own value
                // reached it overwrites that value after it. LV2: the patch:Set the plug-in sends
                // after a block replaces a value the host set during that block and has not sent yet.
                // VST3: the values the plug-in reports from its message thread (performEdit) are
                // queued by the host and handed back to the plug-in's controller from a 60 Hz timer,
                // which puts them over values the host set in between (the host goes on showing its
                // own); so the host's timers run once before it sets. The plug-in reports a program's
                // values on its message thread, read when they are sent; that a host setting values
                // before any block then keeps them is checked in-process
                // (HostView.ValuesTheHostSetsRightAfterALoadOnItsThreadStand).
                instance->setCurrentProgram ((hostProgram + 5) % instance->getNumPrograms());
                ready = ready && audio.waitBlocks (2);
                pluginValues (*instance, program);
                const auto programShown = ready && juce::isPositiveAndBelow (program, (int) table.size())
                                          && waitForHostToShow (audio, *instance, table[(size_t) program]);
                letHostTimersRun();

                const auto set = randomValues (random);
                for (const auto& [name, value] : set)
                    findParameter (*instance, name)->setValueNotifyingHost (value);
                ready = ready && audio.waitBlocks (2);
                if (juce::isPositiveAndBelow (program, (int) table.size()))
                    table[(size_t) program] = set;

                juce::MemoryBlock saved;
                instance->getStateInformation (saved);

                gain->setValueNotifyingHost (0.98765f);
                onBypass->setValueNotifyingHost (set.at ("onBypass") > 0.5f ? 0.0f : 1.0f);
                dryWet->setValueNotifyingHost (0.12345f);
                ready = ready && audio.waitBlocks (2);

                instance->setStateInformation (saved.getData(), (int) saved.getSize());
                ready = ready && audio.waitBlocks (2);
                if (restoreWrong.isEmpty())
                    waitForHostToShow (audio, *instance, set);

                int restoredProgram = -1;
                const auto restored = pluginValues (*instance, restoredProgram);

                if (restoreWrong.isEmpty())
                {
                    if (! programShown)
                        restoreWrong = where + "the host never showed the values of program " + juce::String (program)
                                       + " before it set its own";
                    else if (restoredProgram != program)
                        restoreWrong = where + "the plug-in is at program " + juce::String (restoredProgram) + ", not "
                                       + juce::String (program);
                    else if (const auto d = differences (set, hostValues (*instance)); d.isNotEmpty())
                        restoreWrong = where + "the host shows " + d + " (set before the save vs now)";
                    else if (const auto d2 = differences (set, restored); d2.isNotEmpty())
                        restoreWrong = where + "the plug-in holds " + d2 + " (set before the save vs now)";
                }
            }

        // JUCE's LV2 host lists the presets that stand for the programs in an order of its own.
        if (ready && (int) reached.size() != instance->getNumPrograms())
            changeWrong << (changeWrong.isEmpty() ? "" : "; ") << "the host's programs reach " << (int) reached.size() << " of the plug-in's "
                       << instance->getNumPrograms();

        if (! ready && error.isEmpty())
            error = "the audio thread stalled";

        const auto what = "page " + pageName + ", every program selected through the wrapper, " + juce::String (rounds) + " rounds: ";
        tally.check (what + "the host shows the program's values and a state saved then holds them",
                     error.isEmpty() && changeWrong.isEmpty(), error.isNotEmpty() ? error : changeWrong);
        tally.check (what + "after another, the host sets every parameter, saves, moves three, restores: back to what it set",
                     error.isEmpty() && restoreWrong.isEmpty(), error.isNotEmpty() ? error : restoreWrong);
    }

    tally.check ("output finite while programs change and states restore", audio.outputFinite());
}
} // namespace Battery
