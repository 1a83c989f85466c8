// Program changes and restores a VST3 host makes on its own thread with no audio running, as a
// validator does between its tests: what the plug-in announces must reach the host on that thread
// there and then. An edit announced later, or from another thread, is queued by JUCE's host and
// applied on its 60 Hz timer, after the next restore or program change, over that program's values.

#include "Battery.h"
#include "EditorCommand.h"
#include "HostParameters.h"
#include "HostedState.h"

#include <atomic>
#include <iostream>
#include <random>
#include <thread>

namespace Battery
{
namespace
{

/** Distinct values for each program, on the patch's five-decimal grid (the switch and the factor
    differ between neighbours). */
Values programValues (int program)
{
    return { { "onBypass", program % 2 == 0 ? 1.0f : 0.0f },
             { "inputVol", 0.3f + 0.02f * (float) program },
             { "gain", 0.05f + 0.07f * (float) program },
             { "low", 0.9f - 0.03f * (float) program },
             { "high", 0.2f + 0.05f * (float) program },
             { "presence", 0.61f - 0.04f * (float) program },
             { "level", 0.35f + 0.01f * (float) program },
             { "dryWet", 0.98f - 0.06f * (float) program },
             { "oversampling", (float) (program % 2) / 3.0f } };
}

/** The plug-in's own patch, read from the host's state. */
std::unique_ptr<juce::XmlElement> pluginPatch (juce::AudioProcessor& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return HostedState::readPatch (state);
}

/** Gives every program's page A its programValues, page A active everywhere, program 0 current. */
bool loadProgramTable (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    auto patch = HostedState::readPatch (state);
    if (patch == nullptr)
        return false;

    for (int program = 0; program < instance.getNumPrograms(); ++program)
    {
        if (auto* preset = HostedState::findProgram (*patch, program))
            preset->setAttribute ("activeChannel", 0);
        if (auto* channel = HostedState::findChannel (*patch, program, 0))
            for (const auto& [name, value] : programValues (program))
                HostedState::writeValue (*channel, name, value);
    }

    HostedState::replacePatch (state, *patch);
    instance.setStateInformation (state.getData(), (int) state.getSize());
    return true;
}

/** What went wrong with the plug-in's patch and the host's values against a program's; "" if nothing. */
juce::String compare (juce::AudioPluginInstance& instance, int program)
{
    const auto patch = pluginPatch (instance);
    if (patch == nullptr)
        return "the host's state holds no patch of the plug-in";

    const auto expected = programValues (program);
    const auto current = HostedState::currentProgram (*patch);
    if (current != program)
        return "the plug-in is at program " + juce::String (current) + ", not " + juce::String (program);
    if (const auto d = differences (expected, HostedState::activeValues (*patch)); d.isNotEmpty())
        return "the plug-in holds " + d + " (program's value vs plug-in's)";
    if (const auto d = differences (expected, hostValues (instance)); d.isNotEmpty())
        return "the host shows " + d + " (program's value vs host's)";
    return {};
}

/** Every program's page A still holds its own values in the plug-in's patch; "" if so. */
juce::String everyProgramIntact (juce::AudioPluginInstance& instance)
{
    auto patch = pluginPatch (instance);
    if (patch == nullptr)
        return "the host's state holds no patch of the plug-in";

    juce::StringArray wrong;
    for (int program = 0; program < instance.getNumPrograms(); ++program)
        if (auto* channel = HostedState::findChannel (*patch, program, 0))
            if (const auto d = differences (programValues (program), HostedState::readValues (*channel)); d.isNotEmpty())
                wrong.add ("program " + juce::String (program) + ": " + d);
    return wrong.joinIntoString ("; ");
}

/** Where the plug-in's announcements reach the host: JUCE's host tells a parameter's listeners of
    the plug-in's performEdit on the thread the plug-in called it from. */
class AnnouncementThreads : private juce::AudioProcessorParameter::Listener
{
public:
    explicit AnnouncementThreads (juce::AudioProcessor& instanceToWatch) : instance (instanceToWatch)
    {
        for (const auto& expected : expectedParameters())
            if (auto* parameter = findParameter (instance, expected.name))
                parameter->addListener (this);
    }

    ~AnnouncementThreads() override
    {
        for (const auto& expected : expectedParameters())
            if (auto* parameter = findParameter (instance, expected.name))
                parameter->removeListener (this);
    }

    std::atomic<int> onHostThread { 0 }, elsewhere { 0 };

private:
    void parameterValueChanged (int, float) override
    {
        ++(juce::MessageManager::getInstance()->isThisTheMessageThread() ? onHostThread : elsewhere);
    }

    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessor& instance;
};

/** Rounds of a scenario that went wrong: how many, and what the first one found. */
struct WrongRounds
{
    void add (int round, const juce::String& what)
    {
        if (count++ == 0)
            first = "round " + juce::String (round + 1) + ": " + what;
    }

    juce::String describe (int rounds) const
    {
        return juce::String (count) + " of " + juce::String (rounds) + " rounds wrong; the first, " + first;
    }

    int count = 0;
    juce::String first;
};

/** Sets the host's Program parameter from a thread of the host's other than its message thread, as
    a validator's test thread or the host's automation does. JUCE's host queues the value for its
    message thread: its next timer tick, or a restore or save before that, hands it to the plug-in. */
void setProgramFromAnotherThread (juce::AudioPluginInstance& instance, int program)
{
    auto* parameter = findParameter (instance, "Program");
    const auto value = (float) program / (float) juce::jmax (1, instance.getNumPrograms() - 1);
    std::thread ([parameter, value] { parameter->setValueNotifyingHost (value); }).join();
}

void runEditScenarios (juce::AudioPluginInstance& instance, const juce::String& editor, Tally& tally)
{
    constexpr int restoreRounds = 16, pairRounds = 40;
    const auto numPrograms = instance.getNumPrograms();

    if (! loadProgramTable (instance))
    {
        tally.check ("program changes and restores on the host's thread " + editor, false, "no patch in the host's state");
        return;
    }

    // A state to restore, saved at a program other than every one the rounds change to first.
    const auto restoredProgram = numPrograms - 1;
    instance.setCurrentProgram (restoredProgram);
    pumpMessages (200);
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);

    std::mt19937 random (29);
    std::uniform_int_distribution<int> otherProgram (0, numPrograms - 2);

    // The host changes the program through the wrapper's Program parameter, then restores; then
    // nothing happens for 200 ms, no audio either, while the host's message loop runs. Every other
    // round the parameter is set from another of the host's threads, and the restore on the message
    // thread hands the program change to the plug-in right before it restores: the values a plug-in
    // announced late for that program then reached the host after the restore.
    AnnouncementThreads announcements (instance);
    WrongRounds restoreWrong;
    for (int round = 0; round < restoreRounds; ++round)
    {
        const auto program = otherProgram (random);
        const auto fromAnotherThread = round % 2 == 0;
        if (fromAnotherThread)
            setProgramFromAnotherThread (instance, program);
        else
            instance.setCurrentProgram (program);
        instance.setStateInformation (saved.getData(), (int) saved.getSize());
        pumpMessagesAndHostTimers (200);

        if (const auto wrong = compare (instance, restoredProgram); wrong.isNotEmpty())
            restoreWrong.add (round, "program " + juce::String (program) + " set "
                                         + (fromAnotherThread ? "from another thread" : "on the message thread")
                                         + " before the restore: " + wrong);
    }
    tally.check ("program change, restore, 200 ms without audio " + editor + ": the plug-in's patch and the "
                     "host's values are what was restored, in each of " + juce::String (restoreRounds) + " rounds",
                 restoreWrong.count == 0, restoreWrong.describe (restoreRounds));

    // Two program changes 0 to 30 ms apart on the host's thread, then the host's message loop runs
    // for a few of its timer's periods. A round that went wrong starts the next from a fresh table.
    instance.setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (200);
    std::uniform_int_distribution<int> anyProgram (0, numPrograms - 1), gap (0, 30);
    WrongRounds pairWrong;
    for (int round = 0; round < pairRounds; ++round)
    {
        const auto first = anyProgram (random), second = anyProgram (random);
        instance.setCurrentProgram (first);
        pumpMessages (gap (random));
        instance.setCurrentProgram (second);
        pumpMessagesAndHostTimers (50);

        auto wrong = everyProgramIntact (instance);
        if (wrong.isEmpty())
            wrong = compare (instance, second);
        if (wrong.isNotEmpty())
        {
            pairWrong.add (round, "programs " + juce::String (first) + " then " + juce::String (second) + ": " + wrong);
            loadProgramTable (instance);
            pumpMessages (200);
        }
    }
    tally.check ("two program changes 0-30 ms apart " + editor + ": every program keeps its values and the host "
                     "shows the second one's, in each of " + juce::String (pairRounds) + " rounds",
                 pairWrong.count == 0, pairWrong.describe (pairRounds));

    const auto onHostThread = announcements.onHostThread.load(), elsewhere = announcements.elsewhere.load();
    tally.check ("the plug-in announced the programs' values " + editor + ", all on the host's thread",
                 onHostThread > 0 && elsewhere == 0,
                 juce::String (onHostThread) + " on the host's thread, " + juce::String (elsewhere) + " on another");
}
} // namespace

void checkHostEditsWithoutAudio (Bench& bench, Tally& tally)
{
    // JUCE 7.0.5's LV2 has no program parameter (its programs are LV2 presets); the LV2's values
    // reach a host by patch:Set, which the lilv host's tests check.
    if (bench.isLv2)
    {
        std::cout << "  skipped: VST3 only" << std::endl;
        return;
    }

    {
        auto instance = bench.create (48000.0, 512);
        if (instance == nullptr || instance->getNumPrograms() < 3 || findParameter (*instance, "Program") == nullptr)
        {
            tally.check ("program changes and restores on the host's thread", false,
                         instance == nullptr ? bench.error : "the host sees fewer than 3 programs, or no Program parameter");
            return;
        }
        runEditScenarios (*instance, "with the editor closed", tally);
    }

    if (! prepareXDisplay())
    {
        std::cout << "  with the editor open: skipped, no X display (run under xvfb-run -a)" << std::endl;
        return;
    }

    auto instance = bench.create (48000.0, 512);
    if (instance == nullptr)
    {
        tally.check ("program changes and restores on the host's thread with the editor open", false, bench.error);
        return;
    }
    HostedEditorWindow window (*instance);
    pumpMessages (200);
    runEditScenarios (*instance, "with the editor open", tally);
}
} // namespace Battery
