#pragma once

#include "HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

/** Exit codes of every command. */
namespace ExitCode
{
/** Done; for compare, the files match. */
constexpr int ok = 0;
/** Could not be done, a check failed, or (compare) the files differ. */
constexpr int failed = 1;
/** The command line is wrong. */
constexpr int usage = 2;
} // namespace ExitCode

/** A command's positional arguments and its "--name value..." options, in the order given. */
struct CommandArguments
{
    struct Option
    {
        juce::String name;
        juce::StringArray values;
    };

    juce::StringArray positional;
    std::vector<Option> options;

    /** The values of the last option of a name, or null when it was not given. */
    const juce::StringArray* last (const juce::String& name) const;
};

/** Splits args into positional arguments and options; arities maps each known option ("--set") to the
    number of values it takes ("--name=value" is accepted for one value). False with the error set
    for an unknown option or a missing value. */
bool parseCommandArguments (const juce::StringArray& args, const std::map<juce::String, int>& arities,
                            CommandArguments& parsed, juce::String& error);

/** Prints "lowgrinder-host: message" to stderr and returns the exit code. */
int reportError (const juce::String& message, int exitCode = ExitCode::failed);

/** info PLUGIN: the plug-in's identity, bus layouts and parameters. */
int runInfo (const juce::StringArray& args);

/** render PLUGIN IN.wav OUT.wav [--set NAME=VALUE]... [--at SECONDS NAME=VALUE]... */
int runRender (const juce::StringArray& args);

/** compare A.wav B.wav [--tolerance T]: whether two files have the same shape and samples within T. */
int runCompare (const juce::StringArray& args);

/** steps FILE.wav [--from SECONDS] [--to SECONDS]: the largest sample-to-sample step, the size of a click. */
int runSteps (const juce::StringArray& args);
