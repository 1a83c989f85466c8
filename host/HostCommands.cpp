/*
 * Implements the host's command-line commands: info, render, compare, steps, heard and pace, plus
 * the argument parsing they share. Each run function hands its raw arguments to parseCommand,
 * which splits them into positional arguments and ordered options; numberOption then checks
 * numeric options, and every failure goes through reportError, which prints to stderr and returns
 * an exit code. render validates its command line, reads the input, loads the plug-in and picks a
 * layout, applies settings, and renders a silent pre-roll and then the file in fixed-size blocks
 * while recording block times. compare, steps and heard scan a window of samples in WAV files, and
 * pace reads back the block-times file that render writes.
 */
#include "HostCommands.h"

#include "AudioFiles.h"
#include "BlockRenderer.h"
#include "PluginLoader.h"

#include <cmath>
#include <iostream>

namespace
{
// The block size is used for instantiate, prepareToPlay and every renderBlocks call, and to count
// blocks when reserving room for block times.
constexpr int hostBlockSize = 1024;
// info has no audio file to take a rate from, so it loads the plug-in at this fixed rate.
constexpr double describeSampleRate = 48000.0;
// The length of the silent pre-roll before a render, which is doubled when the render is not
// declared offline.
constexpr double preRollSeconds = 1.0;

// Relative paths resolve against the current working directory, so arguments behave as a shell
// user expects.
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// A disabled set prints as "disabled" rather than through getDescription.
juce::String layoutName (const juce::AudioChannelSet& set)
{
    return set.isDisabled() ? juce::String ("disabled") : set.getDescription();
}

// Returns null without instantiating when describe fails, with the loader's reason in error;
// otherwise it returns instantiate's result, and callers treat a null result as failure and report
// error.
std::unique_ptr<juce::AudioPluginInstance> load (PluginLoader& loader, const juce::String& path, double sampleRate,
                                                 juce::PluginDescription& description, juce::String& error)
{
    if (! loader.describe (fileArgument (path), description, error))
        return nullptr;

    return loader.instantiate (description, sampleRate, hostBlockSize, error);
}

// The largest absolute sample and the root mean square, both taken over every sample of every
// channel.
struct Level
{
    float peak = 0.0f;
    double rms = 0.0;
};

// For one channel holding {1, -1, 0, 0}: peak is 1, sum is 2, count is 4, and rms is sqrt(0.5),
// about 0.7071.
Level measure (const juce::AudioBuffer<float>& buffer)
{
    Level level;
    double sum = 0.0;
    // The count is formed in double, so channels times samples cannot overflow int on long files.
    const auto count = (double) buffer.getNumChannels() * buffer.getNumSamples();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (channel, i);
            level.peak = std::max (level.peak, std::abs (x));
            // Squares are summed in double, which keeps precision over millions of float samples.
            sum += (double) x * x;
        }

    // An empty buffer gives an rms of 0 rather than the NaN of 0/0.
    level.rms = count > 0 ? std::sqrt (sum / count) : 0.0;
    return level;
}

juce::String describeLevel (const Level& level)
{
    // A level of 0.5 prints as -6.02 dBFS (20·log10 0.5). Zero has no logarithm, so it prints as
    // "-inf dBFS".
    auto dB = [] (double x) { return x > 0 ? juce::String (20.0 * std::log10 (x), 2) + " dBFS" : juce::String ("-inf dBFS"); };
    return "peak " + juce::String (level.peak, 6) + " (" + dB (level.peak) + "), RMS " + juce::String (level.rms, 6)
           + " (" + dB (level.rms) + ")";
}

// The one-line shape that compare prints for each file.
juce::String describeShape (const AudioFileContents& file)
{
    return juce::String (file.audio.getNumChannels()) + " channel(s), " + juce::String (file.audio.getNumSamples())
           + " samples, " + juce::String (file.sampleRate) + " Hz";
}

/** Whether two samples match: within the tolerance, or the same non-finite value. */
bool samplesMatch (float a, float b, double tolerance)
{
    // Finite pairs are compared in double. With a tolerance of 0, only exactly equal values match.
    if (std::isfinite (a) && std::isfinite (b))
        return std::abs ((double) a - (double) b) <= tolerance;

    // NaN never equals itself, so two NaNs are matched explicitly. a == b covers equal infinities,
    // while +inf against -inf, or NaN against a number, does not match.
    return (std::isnan (a) && std::isnan (b)) || a == b;
}
} // namespace

//==============================================================================
const juce::StringArray* CommandArguments::last (const juce::String& name) const
{
    // Searches from the back so that a repeated option's last occurrence wins: "--tolerance 1
    // --tolerance 2" gives {"2"}.
    for (auto option = options.rbegin(); option != options.rend(); ++option)
        if (option->name == name)
            return &option->values;

    return nullptr;
}

std::optional<CommandArguments> parseCommand (const juce::String& command, const juce::String& synopsis,
                                              const juce::StringArray& args, const std::map<juce::String, int>& arities,
                                              int positionals)
{
    CommandArguments parsed;
    // Reports a usage error and yields nullopt, so each call site can return its result directly.
    auto wrong = [&] (const juce::String& message)
    {
        reportError (command + ": " + message, ExitCode::usage);
        return std::nullopt;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Anything not starting with "--" counts as positional, including "-x". Values already
        // consumed by an option are skipped by the index and never reach this test.
        if (! arg.startsWith ("--"))
        {
            parsed.positional.add (arg);
            continue;
        }

        // The name is the text before the first '=', or the whole argument when there is none.
        const auto name = arg.upToFirstOccurrenceOf ("=", false, false);
        const auto known = arities.find (name);

        // One unknown option rejects the whole command line.
        if (known == arities.end())
            return wrong ("unknown option '" + name + "'");

        CommandArguments::Option option { name, {} };

        // "--set=A=B" gives the value "A=B", since only the first '=' splits. Options taking zero
        // or two values refuse the '=' form.
        if (arg.contains ("="))
        {
            if (known->second != 1)
                return wrong (name + " takes " + juce::String (known->second) + " values, not one after '='");
            option.values.add (arg.fromFirstOccurrenceOf ("=", false, false));
        }
        else
        {
            // At least arity arguments must follow. For {"--at", "1"}: i=0 and arity 2 give 2 >=
            // 2, so it is refused. The values are taken verbatim, even when they start with "--".
            if (i + known->second >= args.size())
                return wrong (name + " needs " + juce::String (known->second) + " value(s)");
            for (int k = 0; k < known->second; ++k)
                option.values.add (args[++i]);
        }

        // Options stay in the order given, duplicates included; runRender relies on this order to
        // pair each --at with its change.
        parsed.options.push_back (option);
    }

    // The positional count must match exactly; on a mismatch the synopsis is printed as the usage
    // message.
    if (parsed.positional.size() != positionals)
    {
        reportError (command + " takes " + synopsis, ExitCode::usage);
        return std::nullopt;
    }

    return parsed;
}

std::optional<double> numberOption (const juce::String& command, const CommandArguments& parsed, const juce::String& name,
                                    const juce::String& placeholder, double minimum, double maximum, bool whole,
                                    double fallback)
{
    // Only the last occurrence of the option counts, and only its first value is read.
    const auto* values = parsed.last (name);
    if (values == nullptr)
        return fallback;

    const auto number = parseNumber ((*values)[0]);
    // The value must parse and lie inside [minimum, maximum]. When whole is set, it must also have
    // no fraction, so 2.5 is refused. A NaN fails every comparison and is refused too.
    if (number && *number >= minimum && *number <= maximum && (! whole || *number == std::floor (*number)))
        return number;

    // Whole bounds print without a fraction, and an infinite maximum reads "up", for example
    // "compare: --tolerance -1: T must be a number from 0 up".
    auto bound = [] (double x) { return x == std::floor (x) ? juce::String ((juce::int64) x) : juce::String (x); };
    reportError (command + ": " + name + " " + (*values)[0] + ": " + placeholder + " must be a " + (whole ? "whole " : "")
                     + "number from " + bound (minimum) + (std::isinf (maximum) ? juce::String (" up") : " to " + bound (maximum)),
                 ExitCode::usage);
    return std::nullopt;
}

int reportError (const juce::String& message, int exitCode)
{
    // Every message carries the program's prefix on stderr, which keeps stdout for results.
    std::cerr << "lowgrinder-host: " << message << "\n";
    return exitCode;
}

//==============================================================================
int runInfo (const juce::StringArray& args)
{
    // info takes no options and exactly one positional argument, the plug-in.
    const auto parsed = parseCommand ("info", Synopsis::info, args, {}, 1);
    if (! parsed)
        return ExitCode::usage;

    PluginLoader loader;
    juce::PluginDescription description;
    juce::String error;
    auto instance = load (loader, parsed->positional[0], describeSampleRate, description, error);

    if (instance == nullptr)
        return reportError (error);

    std::cout << "format:       " << description.pluginFormatName << "\n"
              << "name:         " << instance->getName() << "\n"
              << "manufacturer: " << description.manufacturerName << "\n"
              << "version:      " << description.version << "\n"
              << "identifier:   " << description.fileOrIdentifier << "\n"
              << "latency:      " << instance->getLatencySamples() << " samples\n"
              << "tail:         " << instance->getTailLengthSeconds() << " s\n"
              << "programs:     " << instance->getNumPrograms() << "\n";

    std::cout << "bus layouts (input -> output):\n";
    // All pairings of disabled, mono and stereo are tried except disabled to disabled, which makes
    // eight layouts. checkBusesLayoutSupported only asks the plug-in and does not change its
    // layout.
    const juce::AudioChannelSet sets[] = { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(),
                                           juce::AudioChannelSet::stereo() };
    for (const auto& in : sets)
        for (const auto& out : sets)
        {
            if (in.isDisabled() && out.isDisabled())
                continue;

            // Each layout asked about has one input bus and one output bus.
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (in);
            layout.outputBuses.add (out);
            std::cout << "  " << layoutName (in) << " -> " << layoutName (out) << ": "
                      << (instance->checkBusesLayoutSupported (layout) ? "supported" : "refused") << "\n";
        }

    const auto& parameters = instance->getParameters();
    std::cout << "parameters: " << parameters.size() << "\n";

    // Parameter values are normalised 0..1, so the range prints as the plug-in's own text at 0 and
    // at 1, and the default as both a number and text.
    for (auto* parameter : parameters)
    {
        const auto defaultValue = parameter->getDefaultValue();
        const auto steps = parameter->getNumSteps();

        std::cout << "  [" << parameter->getParameterIndex() << "] id=" << parameterId (*parameter)
                  << " name=\"" << parameter->getName (256) << "\""
                  << " default=" << defaultValue << " (\"" << parameter->getText (defaultValue, 256) << "\")"
                  << " range=\"" << parameter->getText (0.0f, 256) << "\"..\"" << parameter->getText (1.0f, 256) << "\""
                  << " steps=" << (steps == juce::AudioProcessor::getDefaultNumParameterSteps() ? juce::String ("continuous") : juce::String (steps))
                  << " now=\"" << parameter->getCurrentValueAsText() << "\"\n";
    }

    return ExitCode::ok;
}

//==============================================================================
int runRender (const juce::StringArray& args)
{
    // The three positional arguments are the plug-in, the input file and the output file. --at
    // takes two values (SECONDS and NAME=VALUE) and --not-offline takes none.
    const auto arguments = parseCommand ("render", Synopsis::render, args, { { "--set", 1 }, { "--at", 2 }, { "--not-offline", 0 }, { "--block-times", 1 }, { "--pace-limit", 1 } }, 3);
    if (! arguments)
        return ExitCode::usage;

    const auto& parsed = *arguments;
    juce::String error;

    const auto inputFile = fileArgument (parsed.positional[1]);
    const auto outputFile = fileArgument (parsed.positional[2]);

    // Without the declaration the render runs just as fast, as a host that never tells the plug-in
    // does: what the plug-in leaves to its timers and worker must still land in time.
    const bool declaredOffline = parsed.last ("--not-offline") == nullptr;

    // The command line is checked as far as it can be before the plug-in is loaded.
    for (const auto& option : parsed.options)
    {
        // These options carry no NAME=VALUE setting to check.
        if (option.name == "--not-offline" || option.name == "--block-times" || option.name == "--pace-limit")
            continue;

        juce::String name, value;
        // The setting is the option's last value: the only value for --set, the second for --at.
        const auto& setting = option.values.getReference (option.values.size() - 1);
        if (! splitSetting (setting, name, value))
            return reportError ("render: " + option.name + " '" + setting + "' is not NAME=VALUE", ExitCode::usage);

        // The negated form also refuses text that does not parse (value_or gives -1) and NaN, so
        // "--at -0.5 X=1" and "--at abc X=1" both fail.
        if (option.name == "--at" && ! (parseNumber (option.values[0]).value_or (-1.0) >= 0.0))
            return reportError ("render: --at " + option.values[0] + ": SECONDS must be a number from 0 up", ExitCode::usage);
    }

    // The output is checked before the input is read and the plug-in loaded, so a bad output path
    // fails without a render.
    if (! checkOutputFile (outputFile, error))
        return reportError (error);

    // The default of 0 applies when --pace-limit is absent; no upper bound is set.
    const auto paceLimit = numberOption ("render", parsed, "--pace-limit", "X", 0.0, HUGE_VAL, false, 0.0);
    if (! paceLimit)
        return ExitCode::usage;

    const auto* blockTimesOption = parsed.last ("--block-times");
    // An absent option leaves a default File, which is never written because every later use tests
    // blockTimesOption first.
    const auto blockTimesFile = blockTimesOption != nullptr ? fileArgument ((*blockTimesOption)[0]) : juce::File();
    if (blockTimesOption != nullptr && blockTimesFile.isDirectory())
        return reportError ("render: --block-times " + (*blockTimesOption)[0] + " is a folder", ExitCode::usage);

    AudioFileContents input;
    if (! readAudioFile (inputFile, input, error))
        return reportError (error);

    const auto fileChannels = input.audio.getNumChannels();
    const auto numSamples = input.audio.getNumSamples();
    const auto sampleRate = input.sampleRate;

    // Only mono or stereo input is taken; other counts stop here, before the plug-in loads.
    if (fileChannels < 1 || fileChannels > 2)
        return reportError (inputFile.getFullPathName() + " has " + juce::String (fileChannels)
                            + " channels; the input must be mono or stereo");

    std::vector<TimedChange> changes;
    for (const auto& option : parsed.options)
        if (option.name == "--at")
        {
            // This --at value already passed the first options pass, so parseNumber yields a
            // value. At 48000 Hz, 96000 samples make "--at 2" past the end.
            const auto seconds = *parseNumber (option.values[0]);
            if (seconds * sampleRate >= numSamples)
                return reportError ("render: --at " + option.values[0] + " is past the end of the input ("
                                        + juce::String (numSamples / sampleRate, 3) + " s)",
                                    ExitCode::usage);
            // Seconds become the nearest sample: 0.5 s at 48000 Hz is sample 24000. The setting
            // stays empty until the plug-in is loaded and can resolve it.
            changes.push_back ({ (juce::int64) std::llround (seconds * sampleRate), {} });
        }

    PluginLoader loader;
    juce::PluginDescription description;
    auto instance = load (loader, parsed.positional[0], sampleRate, description, error);

    if (instance == nullptr)
        return reportError (error);

    // Run with the file's own channel count where the plug-in accepts it, else in stereo.
    const auto fileSet = juce::AudioChannelSet::canonicalChannelSet (fileChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (fileSet);
    layout.outputBuses.add (fileSet);

    // When the file's layout is refused, stereo is tried before giving up.
    if (! instance->setBusesLayout (layout))
    {
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();

        if (! instance->setBusesLayout (layout))
            return reportError ("the plug-in accepts neither the file's layout nor stereo");
    }

    // The buffer takes the accepted layout's channel count, which can exceed the file's.
    const auto channels = layout.getMainOutputChannels();
    juce::AudioBuffer<float> audio (channels, numSamples);
    // std::min repeats the last file channel: a mono file in a stereo layout copies channel 0 into
    // both channels.
    for (int channel = 0; channel < channels; ++channel)
        audio.copyFrom (channel, 0, input.audio, std::min (channel, fileChannels - 1), 0, numSamples);

    // The input level is taken now because renderBlocks later overwrites audio in place with the
    // output.
    const auto inputLevel = measure (audio);

    // A file render is offline: the plug-in may take the time it needs and must give the same result
    // on every run. Undeclared, the plug-in believes it runs in real time.
    instance->setNonRealtime (declaredOffline);
    instance->enableAllBuses();
    // Prepared at the file's rate and the host block size, the same values used to instantiate it.
    instance->prepareToPlay (sampleRate, hostBlockSize);

    std::vector<ParameterSetting> settings;
    // Both passes walk options in the same order, so the n-th --at option fills the n-th change
    // pushed earlier.
    size_t changeIndex = 0;
    for (const auto& option : parsed.options)
    {
        if (option.name == "--not-offline" || option.name == "--block-times" || option.name == "--pace-limit")
            continue;

        // Parameters resolve against the loaded instance; a bad name or value is a usage error.
        const auto resolved = parseSetting (*instance, option.values[option.values.size() - 1], error);
        if (! resolved)
            return reportError ("render: " + option.name + " " + error, ExitCode::usage);

        if (option.name == "--set")
            settings.push_back (*resolved);
        else
            changes[changeIndex++].setting = *resolved;
    }

    // stable_sort keeps command-line order among changes at the same sample, so for two changes at
    // one time the later one on the command line applies last.
    std::stable_sort (changes.begin(), changes.end(), [] (const TimedChange& a, const TimedChange& b) { return a.sample < b.sample; });

    for (const auto& setting : settings)
    {
        // Fixed settings are applied before the pre-roll so that it can absorb what they start.
        setting.parameter->setValueNotifyingHost (setting.value);
        std::cout << "set " << setting.describe() << "\n";
    }

    // A second of silence first, so that what the settings start (a new oversampling factor fades
    // out, restarts and fades back in) is over before the file begins; two when the render is not
    // declared, where the restart may wait half a second of audio for the plug-in's timer.
    juce::AudioBuffer<float> preRoll (channels, (int) ((declaredOffline ? 1.0 : 2.0) * preRollSeconds * sampleRate));
    preRoll.clear();

    // The block times from the pre-roll's first block on, counted from the file's first sample: the
    // plug-in's pace windows run on from there, and what its timer took on while the pre-roll was
    // slow may still hold the circuit in the file.
    const auto blocksIn = [] (int samples) { return (size_t) ((samples + hostBlockSize - 1) / hostBlockSize); };
    BlockPace pace;
    // Room for each block of both renders, plus one entry per timed change and two more.
    pace.reserve (blocksIn (preRoll.getNumSamples()) + blocksIn (numSamples) + changes.size() + 2);
    pace.setLimit (*paceLimit, sampleRate);
    // The pre-roll's frames are counted from its negative length, so a 48000-sample pre-roll
    // starts at -48000 and the file begins at 0.
    pace.countFrom (-(int64_t) preRoll.getNumSamples());
    // The pre-roll has no changes and no callback, and its output buffer is not used afterwards.
    renderBlocks (*instance, preRoll, hostBlockSize, {}, {}, &pace);

    // The same pace keeps recording into the file's render, now counted from the file's sample 0.
    pace.countFrom (0);
    renderBlocks (
        *instance, audio, hostBlockSize, changes,
        [&] (const TimedChange& change)
        {
            // Each timed change is printed as it is applied, with its time and sample.
            std::cout << "at " << juce::String ((double) change.sample / sampleRate, 6) << " s (sample " << change.sample
                      << "): " << change.setting.describe() << "\n";
        },
        &pace);

    // Resources are released only after both renders are done.
    instance->releaseResources();

    if (blockTimesOption != nullptr)
    {
        juce::String text;
        // runPace reads the rate from this first line through the number that follows "# ".
        text << "# " << juce::String (sampleRate, 0) << " Hz: the sample each block started at, counted from the file's first "
             << "(the pre-roll's below 0), and the clock then, in ms; the last line the file's end\n";
        // Each line is a frame and its clock in ms, the format runPace expects.
        for (size_t i = 0; i < pace.getFrames().size(); ++i)
            text << juce::String (pace.getFrames()[i]) << " " << juce::String (pace.getTimes()[i], 3) << "\n";

        if (! blockTimesFile.replaceWithText (text))
            return reportError ("render: could not write " + blockTimesFile.getFullPathName());
    }

    // audio now holds the plug-in's output, which is written at the input's rate.
    if (! writeWavFile (outputFile, audio, sampleRate, error))
        return reportError (error);

    std::cout << instance->getName() << " (" << description.pluginFormatName << (declaredOffline ? ", offline), " : ", not declared offline), ") << sampleRate << " Hz, "
              << channels << " channel(s), " << numSamples << " samples in " << hostBlockSize << "-sample blocks\n"
              << "  input:  " << describeLevel (inputLevel) << "\n"
              << "  output: " << describeLevel (measure (audio)) << "\n"
              << "  wrote " << outputFile.getFullPathName() << "\n";
    return ExitCode::ok;
}

//==============================================================================
int runCompare (const juce::StringArray& args)
{
    const auto arguments = parseCommand ("compare", Synopsis::compare, args, { { "--tolerance", 1 }, { "--from", 1 }, { "--to", 1 } }, 2);
    // Each option is parsed only when everything before it succeeded, so a nullopt carries through
    // to "to" and at most one usage error is printed.
    const auto toleranceOption = arguments ? numberOption ("compare", *arguments, "--tolerance", "T", 0.0, HUGE_VAL, false, 0.0)
                                           : std::nullopt;
    const auto from = toleranceOption ? numberOption ("compare", *arguments, "--from", "SECONDS", 0.0, HUGE_VAL, false, 0.0)
                                      : std::nullopt;
    const auto to = from ? numberOption ("compare", *arguments, "--to", "SECONDS", 0.0, HUGE_VAL, false, HUGE_VAL) : std::nullopt;
    if (! to)
        return ExitCode::usage;

    // to holds a value only when arguments and every earlier option did.
    const auto& parsed = *arguments;
    const auto tolerance = *toleranceOption;
    juce::String error;

    AudioFileContents files[2];
    for (int k = 0; k < 2; ++k)
        if (! readAudioFile (fileArgument (parsed.positional[k]), files[k], error))
            return reportError (error);

    std::cout << "A: " << describeShape (files[0]) << "\n"
              << "B: " << describeShape (files[1]) << "\n";

    const auto& a = files[0].audio;
    const auto& b = files[1].audio;
    juce::StringArray shapeDifferences;

    // All shape differences are reported together, and they end with the failed exit code rather
    // than a usage error.
    if (a.getNumChannels() != b.getNumChannels())
        shapeDifferences.add ("channels differ: " + juce::String (a.getNumChannels()) + " vs " + juce::String (b.getNumChannels()));
    if (a.getNumSamples() != b.getNumSamples())
        shapeDifferences.add ("length differs: " + juce::String (a.getNumSamples()) + " vs " + juce::String (b.getNumSamples())
                              + " samples");
    if (files[0].sampleRate != files[1].sampleRate)
        shapeDifferences.add ("sample rate differs: " + juce::String (files[0].sampleRate) + " vs "
                              + juce::String (files[1].sampleRate) + " Hz");

    if (! shapeDifferences.isEmpty())
    {
        std::cout << shapeDifferences.joinIntoString ("\n") << "\n"
                  << "the files differ\n";
        return ExitCode::failed;
    }

    // The samples of the window, the same in both files.
    const auto first = (int) std::min ((double) a.getNumSamples(), std::ceil (*from * files[0].sampleRate));
    const auto last = (int) std::min ((double) a.getNumSamples(), std::ceil (*to * files[0].sampleRate));

    // A window that starts at or after its end, or past the file's end, is a usage error.
    if (first >= last)
        return reportError ("compare: the window holds no sample of " + parsed.positional[0], ExitCode::usage);

    double largest = 0.0;
    int worstChannel = 0, worstSample = first, mismatches = 0, nonFiniteA = 0, nonFiniteB = 0;
    // last stands for "no mismatch yet", since every real mismatch has a smaller index.
    int firstMismatch = last;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = first; i < last; ++i)
        {
            const auto x = a.getSample (c, i), y = b.getSample (c, i);
            // Non-finite samples are counted throughout the window, whether or not they match.
            nonFiniteA += std::isfinite (x) ? 0 : 1;
            nonFiniteB += std::isfinite (y) ? 0 : 1;

            if (samplesMatch (x, y, tolerance))
                continue;

            ++mismatches;
            firstMismatch = std::min (firstMismatch, i);
            // A mismatch involving a non-finite value counts as an infinite difference, so it
            // becomes the worst.
            const auto difference = std::isfinite (x) && std::isfinite (y) ? std::abs ((double) x - (double) y)
                                                                              : std::numeric_limits<double>::infinity();
            // The first mismatch always becomes the worst, and later ones replace it only when
            // strictly larger, so ties keep the earliest in scan order (channel first, then
            // sample).
            if (difference > largest || mismatches == 1)
            {
                largest = difference;
                worstChannel = c;
                worstSample = i;
            }
        }

    // Below the tolerance the largest difference is still worth seeing.
    if (mismatches == 0)
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = first; i < last; ++i)
                if (std::isfinite (a.getSample (c, i)) && std::isfinite (b.getSample (c, i)))
                    largest = std::max (largest, std::abs ((double) a.getSample (c, i) - (double) b.getSample (c, i)));

    // Nine decimals keep differences near float resolution visible.
    std::cout << "max difference: " << juce::String (largest, 9);
    if (mismatches > 0)
        std::cout << " (channel " << worstChannel << ", sample " << worstSample << ", "
                  << juce::String (worstSample / files[0].sampleRate, 6) << " s)";
    std::cout << "\n"
              << "non-finite samples: " << nonFiniteA << " in A, " << nonFiniteB << " in B\n";

    if (mismatches > 0)
    {
        // firstMismatch is the smallest mismatching index over all channels.
        std::cout << "first difference: sample " << firstMismatch << " (" << juce::String (firstMismatch / files[0].sampleRate, 6)
                  << " s)\n"
                  << "the files differ: " << mismatches << " sample(s) beyond the tolerance " << tolerance << "\n";
        return ExitCode::failed;
    }

    std::cout << "the files match (tolerance " << tolerance << ")\n";
    return ExitCode::ok;
}

//==============================================================================
/** A command that reads a window of audio files: its arguments, and the window in seconds (--from,
    0 when not given, to --to, the end when not given). Empty, with the fault reported, on misuse. */
struct WindowCommand
{
    CommandArguments arguments;
    // HUGE_VAL stands for the end of the file; callers clamp it to the sample count.
    double from = 0.0, to = HUGE_VAL;
};

// Chains the options as compare does: --to is parsed only when --from succeeded, so one usage
// error at most.
static std::optional<WindowCommand> parseWindowCommand (const juce::String& command, const juce::String& synopsis,
                                                        const juce::StringArray& args, int positionals)
{
    const auto arguments = parseCommand (command, synopsis, args, { { "--from", 1 }, { "--to", 1 } }, positionals);
    const auto from = arguments ? numberOption (command, *arguments, "--from", "SECONDS", 0.0, HUGE_VAL, false, 0.0) : std::nullopt;
    const auto to = from ? numberOption (command, *arguments, "--to", "SECONDS", 0.0, HUGE_VAL, false, HUGE_VAL) : std::nullopt;
    if (! to)
        return std::nullopt;

    // The arguments are copied into the result together with both bounds.
    return WindowCommand { *arguments, *from, *to };
}

//==============================================================================
int runSteps (const juce::StringArray& args)
{
    const auto window = parseWindowCommand ("steps", Synopsis::steps, args, 1);
    if (! window)
        return ExitCode::usage;

    const auto& parsed = window->arguments;
    const double bounds[2] = { window->from, window->to };
    juce::String error;

    AudioFileContents file;
    if (! readAudioFile (fileArgument (parsed.positional[0]), file, error))
        return reportError (error);

    const auto& audio = file.audio;
    // first is at least 1 because each step reads sample i-1, so --from 0 starts at sample 1.
    const auto first = std::max (1, (int) std::ceil (bounds[0] * file.sampleRate));
    // The end is clamped to the file's length, so the default HUGE_VAL means the last sample.
    const auto last = (int) std::min ((double) audio.getNumSamples(), std::ceil (bounds[1] * file.sampleRate));

    // A file of one sample, or a window past the end, has no step to measure.
    if (first >= last)
        return reportError ("steps: the window holds no step of " + parsed.positional[0], ExitCode::usage);

    double largest = 0.0;
    int worstChannel = 0, worstSample = first;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = first; i < last; ++i)
        {
            // The difference is taken in double, so huge opposite values do not overflow float.
            const auto step = std::abs ((double) audio.getSample (c, i) - (double) audio.getSample (c, i - 1));
            if (! (step <= largest)) // a non-finite step is the largest of all
            {
                largest = step;
                worstChannel = c;
                worstSample = i;
            }
        }

    // The time is the sample index divided by the rate: sample 24000 at 48000 Hz prints 0.500000
    // s.
    std::cout << "largest step: " << juce::String (largest, 9) << " at " << juce::String (worstSample / file.sampleRate, 6)
              << " s (sample " << worstSample << ", channel " << worstChannel << ")\n";
    return ExitCode::ok;
}

//==============================================================================
int runHeard (const juce::StringArray& args)
{
    // The first positional is the input and the second its render.
    const auto window = parseWindowCommand ("heard", Synopsis::heard, args, 2);
    if (! window)
        return ExitCode::usage;

    const auto& parsed = window->arguments;
    juce::String error;

    AudioFileContents files[2];
    for (int k = 0; k < 2; ++k)
        if (! readAudioFile (fileArgument (parsed.positional[k]), files[k], error))
            return reportError (error);

    const auto& input = files[0].audio;
    const auto& output = files[1].audio;

    // The render must have the input's exact shape, since samples are compared index by index.
    if (input.getNumChannels() != output.getNumChannels() || input.getNumSamples() != output.getNumSamples()
        || files[0].sampleRate != files[1].sampleRate)
        return reportError ("heard: " + parsed.positional[1] + " is not a render of " + parsed.positional[0]
                            + ": their channels, lengths or sample rates differ");

    const auto rate = files[0].sampleRate;
    const auto first = (int) std::min ((double) input.getNumSamples(), std::ceil (window->from * rate));
    const auto last = (int) std::min ((double) input.getNumSamples(), std::ceil (window->to * rate));

    if (first >= last)
        return reportError ("heard: the window holds no sample of " + parsed.positional[1], ExitCode::usage);

    // A stretch this long of the input unchanged, or of exact zeros, is the effect not heard.
    constexpr int shortestStretch = 32;
    // heard advances past every sample that ends a long enough unchanged or silent stretch.
    int heard = first, passedThrough = 0, silent = 0;

    for (int i = first; i < last; ++i)
    {
        // A sample counts as passed through only when every channel equals the input exactly, and
        // as silent only when every channel is exactly 0.
        bool same = true, zero = true;

        for (int c = 0; c < input.getNumChannels(); ++c)
        {
            const auto y = output.getSample (c, i);
            same = same && y == input.getSample (c, i);
            zero = zero && y == 0.0f;
        }

        // Any differing sample resets the corresponding run to 0.
        passedThrough = same ? passedThrough + 1 : 0;
        silent = zero ? silent + 1 : 0;

        // Once a run reaches 32 samples, heard moves one past the current sample. If samples 0..99
        // equal the input and 100 differs, heard reaches 32 at i=31 and 100 at i=99.
        if (passedThrough >= shortestStretch || silent >= shortestStretch)
            heard = i + 1;
    }

    std::cout << "heard from: sample " << heard << " (" << juce::String (heard / rate, 6) << " s), " << heard - first
              << " samples after the window's start";

    // heard equals last when the window's final sample still ends a long stretch.
    if (heard == last)
        std::cout << "; not heard in the window";

    std::cout << "\n";
    return ExitCode::ok;
}

//==============================================================================
int runPace (const juce::StringArray& args)
{
    const auto window = parseWindowCommand ("pace", Synopsis::pace, args, 1);
    if (! window)
        return ExitCode::usage;

    const auto file = fileArgument (window->arguments.positional[0]);
    // The size cap stops an arbitrary large file from being loaded whole into memory.
    if (! file.existsAsFile() || file.getSize() > 64 * 1024 * 1024)
        return reportError ("pace: " + file.getFullPathName() + " is not a block-times file render wrote");

    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    // Blank lines, including a trailing one, are dropped before parsing.
    lines.removeEmptyStrings();

    // "# 48000 Hz: ...", then "frame wall_ms" lines.
    const auto rate = lines.isEmpty() ? 0.0 : lines[0].fromFirstOccurrenceOf ("# ", false, false).getDoubleValue();
    BlockPace pace;
    pace.reserve ((size_t) lines.size());

    for (int i = 1; i < lines.size(); ++i)
    {
        // Each line must split on whitespace into exactly two fields, a frame and a time.
        const auto fields = juce::StringArray::fromTokens (lines[i], false);
        if (fields.size() != 2)
            return reportError ("pace: line " + juce::String (i + 1) + " of " + file.getFullPathName() + " is not \"frame wall_ms\"");
        pace.record (fields[0].getLargeIntValue(), fields[1].getDoubleValue());
    }

    // !(rate > 0) also refuses NaN. At least two frames are needed for a time span.
    if (! (rate > 0.0) || pace.getFrames().size() < 2)
        return reportError ("pace: " + file.getFullPathName() + " is not a block-times file render wrote");

    // Without --from, from the render's first block: the pre-roll's, before the file's sample 0.
    const auto fromStart = std::none_of (window->arguments.options.begin(), window->arguments.options.end(),
                                         [] (const auto& option) { return option.name == "--from"; });
    // The last recorded frame is the file's end, as the header says.
    const auto end = pace.getFrames().back();
    // --from 1.5 at 48000 Hz gives frame 72000, clamped to the end.
    const auto first = fromStart ? pace.getFrames().front() : std::min<int64_t> (end, std::llround (window->from * rate));
    // --to is capped at 1e9 seconds before scaling, so the default HUGE_VAL never reaches llround,
    // and is then clamped to the end.
    const auto last = std::min<int64_t> (end, std::llround (std::min (window->to, 1.0e9) * rate));
    // std::max ensures slowestPace never gets an end before its start.
    const auto slowest = pace.slowestPace (first, std::max (first, last), rate);

    // The verdict is "judged" only when the slowest pace reaches BlockPace::clearlyFast.
    std::cout << "pace: " << juce::String (slowest, 1) << "x real time at the slowest from "
              << (fromStart ? "the render's start at " : "the window before ") << juce::String ((double) first / rate, 3)
              << " s to " << juce::String ((double) last / rate, 3) << " s; "
              << (slowest >= BlockPace::clearlyFast ? "judged" : "not judged") << " (an audio-clock bound is judged from "
              << juce::String (BlockPace::clearlyFast, 0) << "x)\n";
    return ExitCode::ok;
}
