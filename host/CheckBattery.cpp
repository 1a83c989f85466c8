/*
 * Runs a battery of checks against one loaded plug-in and reports a pass/fail count. runCheck
 * reads --repeat, --seed and --only, keeps the chosen entries of batterySections, loads a Bench
 * from the first positional argument and runs each kept section once per pass. When a seed is in
 * effect, it shuffles the order before each pass. Every section takes the same Bench, creates and
 * drives its own instances (rendering, parameter moves, state saves, extra threads) and adds its
 * results to one shared Tally. The Tally's failure count decides the exit code.
 */
#include "CheckBattery.h"

#include "EditorChecks.h"
#include "HostCommands.h"
#include "HostParameters.h"
#include "Battery.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <cmath>
#include <functional>
#include <iostream>
#include <random>
#include <thread>

namespace Battery
{
void checkDescription (Bench& bench, Tally& tally)
{
    auto instance = bench.create();
    // Every later check needs an instance, so a failed creation counts as one failure, with
    // bench.error as its detail, and the section ends.
    if (instance == nullptr)
    {
        tally.check ("an instance can be created", false, bench.error);
        return;
    }

    tally.check ("name is \"Tonvale Lowgrinder\"", instance->getName() == "Tonvale Lowgrinder", instance->getName());
    tally.check ("manufacturer is \"Morvex\"", bench.description.manufacturerName == "Morvex", bench.description.manufacturerName);
    tally.check ("version is 1.0.1", bench.description.version == "1.0.1", bench.description.version);
    tally.check ("latency is 0", instance->getLatencySamples() == 0, juce::String (instance->getLatencySamples()));
    tally.check ("12 programs", instance->getNumPrograms() == 12, juce::String (instance->getNumPrograms()));
    tally.check ("the wrapper offers a bypass parameter", instance->getBypassParameter() != nullptr);

    // Each expected parameter is looked up by name. A missing one counts a single failure, and its
    // ID, default and text checks are skipped.
    for (const auto& expected : expectedParameters())
    {
        auto* parameter = findParameter (*instance, expected.name);
        const juce::String label = juce::String ("parameter ") + expected.name;

        if (parameter == nullptr)
        {
            tally.check (label + " exists", false);
            continue;
        }

        tally.check (label + " has ID " + expected.id, parameterMatches (*parameter, expected.id), parameterId (*parameter));
        // Defaults are normalised floats, so they are compared within 1e-6 rather than exactly;
        // the detail prints the actual value to 7 significant digits.
        tally.check (label + " defaults to " + juce::String (expected.defaultValue),
                     std::abs (parameter->getDefaultValue() - expected.defaultValue) < 1e-6f,
                     juce::String (parameter->getDefaultValue(), 7));
        // LV2 carries no value texts from the plug-in: the host formats numbers itself.
        if (! bench.isLv2)
            tally.check (label + " shows its default as \"" + expected.defaultText + "\"",
                         parameter->getText (parameter->getDefaultValue(), 64) == expected.defaultText,
                         parameter->getText (parameter->getDefaultValue(), 64));
    }

    // Layouts are asked of a fresh instance, before it is prepared, as a host does when it scans.
    // JUCE's LV2 wrapper has fixed stereo ports: mono in and out exists only in the VST3. A disabled
    // bus is the format's own business (a host deactivates it), so it is not asked about here.
    auto unprepared = bench.loader.instantiate (bench.description, 48000.0, hostBlockSize, bench.error);
    // Matching mono or stereo in and out should be accepted (mono only outside LV2); any mix of
    // mono and stereo should be refused.
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    struct LayoutCase { juce::AudioChannelSet in, out; bool expected; };
    const LayoutCase layouts[] = {
        { mono, mono, ! bench.isLv2 }, { stereo, stereo, true }, { mono, stereo, false }, { stereo, mono, false },
    };

    for (const auto& c : layouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // If the unprepared instance could not be created, supported is false: the layouts
        // expected to be accepted fail and the refused ones pass.
        const auto supported = unprepared != nullptr && unprepared->checkBusesLayoutSupported (layout);
        tally.check ("layout " + c.in.getDescription() + " -> " + c.out.getDescription() + (c.expected ? " accepted" : " refused"),
                     supported == c.expected);
    }
}

void checkProcessing (Bench& bench, Tally& tally)
{
    const double rates[] = { 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };
    // A fixed seed makes the random block sizes and the noise repeat from run to run. The one
    // generator runs on across all rates, so what a rate gets depends on the rates before it.
    std::mt19937 random (7);

    for (const auto rate : rates)
    {
        // next yields each block's size and maxBlock is the largest it can yield; preparedBlock is
        // what the instance is prepared with, so the last case hands it blocks eight times the
        // prepared size.
        struct BlockCase { const char* name; std::function<int()> next; int maxBlock; int preparedBlock; };
        std::uniform_int_distribution<int> randomSize (1, 1024);
        const BlockCase blockCases[] = {
            { "1", [] { return 1; }, 1, 1024 },
            { "64", [] { return 64; }, 64, 1024 },
            { "250", [] { return 250; }, 250, 1024 },
            { "512", [] { return 512; }, 512, 1024 },
            { "1024", [] { return 1024; }, 1024, 1024 },
            { "random", [&] { return randomSize (random); }, 1024, 1024 },
            { "larger than prepared", [] { return 2048; }, 2048, 256 },
        };

        // A case whose instance cannot be created clears created and is skipped, so the finite and
        // subnormal results cover only the cases that were created.
        bool allFinite = true, noSubnormal = true, created = true;
        juce::String where;

        for (const auto& blockCase : blockCases)
        {
            auto instance = bench.create (rate, blockCase.preparedBlock);
            if (instance == nullptr)
            {
                created = false;
                continue;
            }

            for (const auto signal : { Signal::noise, Signal::silence, Signal::dc, Signal::square, Signal::nanBurst })
            {
                // One-sample blocks render a fifth as much audio: at 48000 Hz, 1200 samples
                // instead of 6000.
                const auto length = blockCase.maxBlock == 1 ? (int) (rate / 40) : (int) (rate / 8);
                const auto scanned = run (*instance, signal, length, rate, blockCase.next, random, blockCase.maxBlock,
                                          blockCase.preparedBlock);
                // where lists each failing case as its name and the signal's enum number, e.g.
                // "random/4 ", shared by both failure details below.
                if (! scanned.finite || scanned.subnormal)
                    where << blockCase.name << "/" << (int) signal << " ";
                allFinite = allFinite && scanned.finite;
                noSubnormal = noSubnormal && ! scanned.subnormal;
            }
        }

        const auto at = " at " + juce::String (rate) + " Hz";
        tally.check ("instances prepare" + at, created, bench.error);
        tally.check ("output finite for noise, silence, DC, square, NaN burst, all block sizes" + at, allFinite, where);
        tally.check ("output never subnormal" + at, noSubnormal, where);

        // After noise, silence must decay to exact zeros (and stay there).
        if (auto instance = bench.create (rate, hostBlockSize))
        {
            auto block = [] { return hostBlockSize; };
            run (*instance, Signal::noise, (int) rate / 4, rate, block, random, hostBlockSize);

            juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), hostBlockSize);
            juce::MidiBuffer midi;
            // limit is 30 seconds of blocks and oneSecond one more than the blocks in a second.
            // For example, with 512-sample blocks at 48000 Hz, limit is 2812 and oneSecond 94.
            const auto limit = (int) (30.0 * rate / hostBlockSize);
            int blocks = 0, silentRun = 0;
            float lastMagnitude = 0.0f;
            const auto oneSecond = (int) (rate / hostBlockSize) + 1;

            // The loop ends once oneSecond blocks in a row are exactly zero, or at the limit; any
            // block with a nonzero sample resets the run to 0.
            for (; blocks < limit && silentRun < oneSecond; ++blocks)
            {
                buffer.clear();
                instance->processBlock (buffer, midi);
                lastMagnitude = buffer.getMagnitude (0, hostBlockSize);
                silentRun = lastMagnitude == 0.0f ? silentRun + 1 : 0;
            }

            // The time reported is when the final silent run began: with blocks 150 and silentRun
            // 94, it is 56 blocks in.
            const auto seconds = (double) (blocks - silentRun) * hostBlockSize / rate;
            tally.check ("silence decays to exact zeros" + at + " (after " + juce::String (seconds, 2) + " s)",
                         silentRun >= oneSecond, "still " + juce::String (lastMagnitude) + " after 30 s");
        }
    }
}

/** At high rates the factor is lowered: asking for x8 must sound exactly like the factor it is capped to.
    The instances render offline, so the factor change finishes within the audio calls at the same
    samples on both; a real-time instance would leave it to a timer and the wall clock. */
void checkOversamplingCap (Bench& bench, Tally& tally)
{
    // Both renders change the factor away from the default "1 x", so both run the same fade; at
    // 384 kHz everything is capped to "1 x", and "2 x" stands for it.
    struct Case { double rate; float cappedChoice; const char* cap; };
    // cappedChoice is the normalised oversampling value of the choice each rate caps "8 x" to,
    // while 1.0f asks for "8 x" itself.
    const Case cases[] = { { 96000, 2.0f / 3.0f, "4 x" }, { 192000, 1.0f / 3.0f, "2 x" }, { 384000, 1.0f / 3.0f, "2 x (capped to 1 x)" } };

    for (const auto& c : cases)
    {
        auto renderWith = [&] (float choice)
        {
            // Both renders build their instance with identical arguments, so the oversampling
            // choice is the only difference between them.
            auto instance = bench.create (c.rate, hostBlockSize, 2, true);
            if (instance == nullptr)
                return juce::AudioBuffer<float>();
            if (auto* oversampling = findParameter (*instance, "oversampling"))
                oversampling->setValueNotifyingHost (choice);
            // Fade out, restart and fade in take half a second of audio.
            processSilence (*instance, (int) c.rate);
            return render (*instance, (int) c.rate / 4, 11);
        };

        const auto asked = renderWith (1.0f);
        const auto capped = renderWith (c.cappedChoice);
        // hasSound is required as well, so two silent outputs cannot pass as identical.
        tally.check ("\"8 x\" at " + juce::String (c.rate) + " Hz sounds exactly like \"" + c.cap + "\", and not silent",
                     hasSound (asked) && identical (asked, capped), hasSound (asked) ? "the outputs differ" : "silent");
    }
}

void checkBypass (Bench& bench, Tally& tally)
{
    auto instance = bench.create();
    if (instance == nullptr || instance->getBypassParameter() == nullptr)
    {
        tally.check ("host bypass", false, "no instance or no bypass parameter");
        return;
    }

    auto* bypass = instance->getBypassParameter();
    // A first render runs the effect before bypass is engaged, so the bypassed blocks follow real
    // processing.
    render (*instance, 8192, 1);

    bypass->setValueNotifyingHost (1.0f);
    std::mt19937 random (3);
    juce::AudioBuffer<float> input (2, 4096);
    fill (input, Signal::noise, random, 0, 48000.0);
    auto output = input;
    juce::MidiBuffer midi;
    // The copy is processed in place in four 1024-sample blocks, and must come out equal to the
    // untouched input.
    for (int start = 0; start < 4096; start += 1024)
    {
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, 1024);
        instance->processBlock (block, midi);
    }
    tally.check ("host bypass passes the input through bit for bit", identical (input, output));

    bypass->setValueNotifyingHost (0.0f);
    const auto after = render (*instance, 8192, 5);
    std::mt19937 again (5);
    // dry is noise from a generator seeded 5, the seed handed to render below; the check requires
    // the rendered output to differ from it and be finite.
    juce::AudioBuffer<float> dry (2, 8192);
    fill (dry, Signal::noise, again, 0, 48000.0);
    Scan scanned;
    scan (after, after.getNumSamples(), scanned);
    tally.check ("after host bypass the effect is active again", ! identical (after, dry) && scanned.finite);
}

void checkAutomation (Bench& bench, Tally& tally)
{
    auto instance = bench.create();
    if (instance == nullptr)
    {
        tally.check ("automation", false, bench.error);
        return;
    }

    std::mt19937 random (17);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto& parameters = instance->getParameters();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    Scan onAudioThread;

    // First phase: before each of 400 blocks, each parameter other than bypass moves to a random
    // value with a chance of 0.3, on the same thread that processes.
    for (int block = 0; block < 400; ++block)
    {
        for (auto* parameter : parameters)
            if (parameter != instance->getBypassParameter() && unit (random) < 0.3f)
                parameter->setValueNotifyingHost (unit (random));

        fill (buffer, Signal::noise, random, block * 512, 48000.0);
        instance->processBlock (buffer, midi);
        scan (buffer, 512, onAudioThread);
    }
    tally.check ("every parameter moved at random between blocks: output finite", onAudioThread.finite);

    std::atomic<bool> stop { false };
    std::thread automation ([&]
    {
        // The second thread has its own generator, seeded 23, apart from the one the processing
        // loop fills its noise from.
        std::mt19937 r (23);
        while (! stop.load())
            for (auto* parameter : parameters)
                if (parameter != instance->getBypassParameter())
                    parameter->setValueNotifyingHost (unit (r));
    });

    Scan fromSecondThread;
    // Second phase: the thread above keeps moving every parameter except bypass while this thread
    // processes 400 blocks; stop is set only after they are all done.
    for (int block = 0; block < 400; ++block)
    {
        fill (buffer, Signal::noise, random, block * 512, 48000.0);
        instance->processBlock (buffer, midi);
        scan (buffer, 512, fromSecondThread);
    }
    stop = true;
    automation.join();
    tally.check ("every parameter moved from a second thread while processing: output finite", fromSecondThread.finite);
}

void checkState (Bench& bench, Tally& tally)
{
    auto first = bench.create();
    if (first == nullptr)
    {
        tally.check ("state", false, bench.error);
        return;
    }

    // settings holds one value per expected parameter in order, so expectedParameters() may have
    // no more than nine entries.
    const float settings[] = { 1.0f, 0.31f, 0.9f, 0.2f, 0.65f, 0.45f, 0.55f, 0.8f, 1.0f / 3.0f };
    for (size_t i = 0; i < expectedParameters().size(); ++i)
        if (auto* parameter = findParameter (*first, expectedParameters()[i].name))
            parameter->setValueNotifyingHost (settings[i]);
    if (first->getNumPrograms() > 3)
        first->setCurrentProgram (first->getCurrentProgram());

    juce::MemoryBlock saved;
    first->getStateInformation (saved);
    tally.check ("the state is not empty", saved.getSize() > 0);

    auto second = bench.create();
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock savedAgain;
    second->getStateInformation (savedAgain);
    tally.check ("save, restore into a fresh instance, save again: the same bytes", saved == savedAgain);

    // JUCE's LV2 host does not refresh its copy of the parameter values after a state restore
    // (the plug-in has them: the same bytes above show it), so this is asked of the VST3 only.
    bool sameValues = true;
    juce::String differing;
    for (const auto& expected : expectedParameters())
    {
        auto* a = findParameter (*first, expected.name);
        auto* b = findParameter (*second, expected.name);
        // The patch stores five decimals, so a value the host set between them comes back rounded.
        const auto same = a != nullptr && b != nullptr && std::abs (a->getValue() - b->getValue()) <= 0.5e-5f;
        if (! same && a != nullptr && b != nullptr)
            differing << expected.name << " " << a->getValue() << " vs " << b->getValue() << "; ";
        sameValues = sameValues && same;
    }
    if (! bench.isLv2)
        tally.check ("restored parameters equal the saved ones (to the patch's five decimals)", sameValues, differing);

    // Same output on the same input. A restore is heard at once (it ends with a full push into the
    // model); offline, whatever else the restore starts must also finish at the same samples on both.
    auto reference = bench.create (48000.0, hostBlockSize, 2, true);
    reference->setStateInformation (saved.getData(), (int) saved.getSize());
    auto restored = bench.create (48000.0, hostBlockSize, 2, true);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    // Both instances restore the same bytes and render 16384 samples with seed 9; the outputs must
    // match bit for bit.
    tally.check ("two instances restored from one state give the same output", identical (render (*reference, 16384, 9), render (*restored, 16384, 9)));

    // A state saved at one rate restores at another.
    auto at44 = bench.create (44100.0);
    for (size_t i = 0; i < expectedParameters().size(); ++i)
        if (auto* parameter = findParameter (*at44, expectedParameters()[i].name))
            parameter->setValueNotifyingHost (settings[std::size (settings) - 1 - i]);
    juce::MemoryBlock saved44;
    at44->getStateInformation (saved44);
    auto at96 = bench.create (96000.0);
    at96->setStateInformation (saved44.getData(), (int) saved44.getSize());
    juce::MemoryBlock saved96;
    at96->getStateInformation (saved96);
    Scan scanned;
    const auto output = render (*at96, 16384, 4);
    scan (output, output.getNumSamples(), scanned);
    // Restoring at another rate must leave the saved bytes unchanged, and the output rendered
    // afterwards must stay finite.
    tally.check ("a state saved at 44100 Hz restores at 96000 Hz with the same bytes and finite output",
                 saved44 == saved96 && scanned.finite);
}

void checkPrograms (Bench& bench, Tally& tally)
{
    auto instance = bench.create();
    if (instance == nullptr)
    {
        tally.check ("programs", false, bench.error);
        return;
    }

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    // The audio thread processes noise blocks until stop is set; any non-finite block clears the
    // shared atomic flag.
    std::thread audio ([&]
    {
        std::mt19937 random (31);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            fill (buffer, Signal::noise, random, 0, 48000.0);
            instance->processBlock (buffer, midi);
            Scan scanned;
            scan (buffer, 512, scanned);
            if (! scanned.finite)
                finite = false;
        }
    });

    // Three rounds over all programs, 5 ms apart, so program changes overlap the blocks the audio
    // thread is processing.
    bool allSelected = true;
    for (int round = 0; round < 3; ++round)
        for (int program = 0; program < instance->getNumPrograms(); ++program)
        {
            instance->setCurrentProgram (program);
            allSelected = allSelected && instance->getCurrentProgram() == program;
            juce::Thread::sleep (5);
        }

    stop = true;
    audio.join();
    // The program count is also checked here: with no programs the loop selects nothing and
    // allSelected would stay true.
    tally.check ("every program selected while another thread processes", allSelected && instance->getNumPrograms() == 12);
    tally.check ("output finite while programs change", finite.load());
}

void checkManyInstances (Bench& bench, Tally& tally)
{
    bool ok = true;
    for (int i = 0; i < 24 && ok; ++i)
    {
        // Block sizes cycle 256, 512, 1024. Even i gets 44100 Hz with one channel and odd i 48000
        // Hz with two; for LV2 a failed mono instance is retried in stereo.
        const auto blockSize = 256 << (i % 3);
        auto instance = bench.create (i % 2 == 0 ? 44100.0 : 48000.0, blockSize, 1 + i % 2);
        if (instance == nullptr && bench.isLv2 && i % 2 == 0)
            instance = bench.create (44100.0, blockSize, 2);
        if (instance == nullptr)
        {
            ok = false;
            break;
        }
        Scan scanned;
        // Each instance renders with its own seed, its index, in its own block size; the loop
        // stops at the first failure.
        const auto output = render (*instance, 4096, (unsigned int) i, blockSize);
        scan (output, output.getNumSamples(), scanned);
        ok = scanned.finite;
    }
    tally.check ("24 instances created, processed and destroyed", ok, bench.error);
}

/** The editor opened and closed through the wrapper while another thread processes. */
void checkEditor (Bench& bench, Tally& tally)
{
    // The shared editor check gets a factory for fresh instances and a callback that passes its
    // results into this tally.
    checkEditorInHost ([&bench] { return bench.create(); },
                       [&tally] (const juce::String& name, bool passed, const juce::String& detail) { tally.check (name, passed, detail); });
}

} // namespace Battery

namespace
{
using namespace Battery;

/** One group of checks; the battery runs them in turn (shuffled when repeated). */
struct BatterySection
{
    const char* name;
    void (*run) (Bench&, Tally&);
};

// A single pass without a seed runs the sections in this order.
const BatterySection batterySections[] = {
    { "description", checkDescription },
    { "processing", checkProcessing },
    { "oversampling cap", checkOversamplingCap },
    { "host bypass", checkBypass },
    { "automation", checkAutomation },
    { "state", checkState },
    { "programs", checkPrograms },
    { "instances", checkManyInstances },
    { "lifecycle off the message thread", checkLifecycleOffMessageThread },
    { "program changes, then state", checkProgramStateRoundTrip },
    { "host's edits without audio", checkHostEditsWithoutAudio },
    { "LV2 metadata", checkLv2Metadata },
    { "editor", checkEditor },
};
} // namespace

int runCheck (const juce::StringArray& args)
{
    // Each option is read only if the step before it succeeded, so any parse error leaves
    // seedOption empty. --repeat accepts 1 to 1000 (default 1), and --seed accepts 0 to
    // 4294967295, with -1 meaning none was given.
    const auto parsed = parseCommand ("check", Synopsis::check, args, { { "--repeat", 1 }, { "--seed", 1 }, { "--only", 1 } }, 1);
    const auto repeatOption = parsed ? numberOption ("check", *parsed, "--repeat", "N", 1, 1000, true, 1) : std::nullopt;
    const auto seedOption = repeatOption ? numberOption ("check", *parsed, "--seed", "S", 0, 4294967295.0, true, -1) : std::nullopt;
    if (! seedOption)
        return ExitCode::usage;

    // --only keeps the sections whose names contain its text (any case), for working on one of them.
    std::vector<BatterySection> order;
    // Only the last --only counts; it matches by substring, so "state" keeps both "state" and
    // "program changes, then state".
    const auto* only = parsed->last ("--only");
    for (const auto& section : batterySections)
        if (only == nullptr || juce::String (section.name).containsIgnoreCase ((*only)[0]))
            order.push_back (section);

    // An empty order can only come from --only, since the table is not empty.
    if (order.empty())
    {
        juce::StringArray names;
        for (const auto& section : batterySections)
            names.add (section.name);
        return reportError ("check: --only " + (*only)[0] + ": no section of that name; the sections are: "
                                + names.joinIntoString (", "),
                            ExitCode::usage);
    }

    // Without a seed a repeated battery takes one at random; it is printed, so a failing order can be
    // run again. A single pass without a seed keeps the written order.
    const auto repeat = (int) *repeatOption;
    std::optional<std::uint32_t> seed;
    // A given seed always applies; otherwise only a repeated battery draws one at random, and a
    // single pass stays unshuffled.
    if (*seedOption >= 0)
        seed = (std::uint32_t) *seedOption;
    else if (repeat > 1)
        seed = std::random_device{}();

    Bench bench (parsed->positional[0]);
    if (! bench.loaded)
        return reportError (bench.error);

    std::cout << "checking " << bench.description.name << " (" << bench.description.pluginFormatName << ")";
    if (seed)
        std::cout << ", " << repeat << " pass(es) in random order, seed " << *seed;
    std::cout << std::endl;

    // Without a seed the shuffler is never used, so its fallback seed of 0 has no effect.
    std::mt19937 shuffler (seed.value_or (0));
    Tally tally;

    for (int pass = 1; pass <= repeat; ++pass)
    {
        if (seed)
        {
            // Each pass shuffles the previous pass's order, so one seed reproduces the whole
            // sequence of orders.
            std::shuffle (order.begin(), order.end(), shuffler);
            std::cout << "pass " << pass << " of " << repeat << ":\n";
        }

        for (const auto& section : order)
        {
            std::cout << section.name << ":" << std::endl;
            // The bench is shared by every section and pass, and the tally keeps accumulating
            // across them.
            section.run (bench, tally);
        }
    }

    std::cout << tally.numPassed << " passed, " << tally.numFailed << " failed" << std::endl;
    // The run exits with ok only if no check failed in any pass.
    return tally.numFailed == 0 ? ExitCode::ok : ExitCode::failed;
}
