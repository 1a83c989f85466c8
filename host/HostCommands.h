#pragma once

#include "HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <optional>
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

/** What each command takes, for the usage and for the messages of a wrong command line. */
namespace Synopsis
{
constexpr const char* info = "PLUGIN";
constexpr const char* check = "PLUGIN [--repeat N] [--seed S] [--only NAME]";
constexpr const char* render = "PLUGIN IN.wav OUT.wav [--set NAME=VALUE]... [--at SECONDS NAME=VALUE]... [--not-offline] [--block-times FILE] [--pace-limit X]";
constexpr const char* compare = "A.wav B.wav [--tolerance T] [--from SECONDS] [--to SECONDS]";
constexpr const char* steps = "FILE.wav [--from SECONDS] [--to SECONDS]";
constexpr const char* heard = "IN.wav OUT.wav [--from SECONDS] [--to SECONDS]";
constexpr const char* pace = "TIMES [--from SECONDS] [--to SECONDS]";
constexpr const char* editor = "PLUGIN OUT.png [--set NAME=VALUE]... [--scale S] [--settings] [--page A|B] [--about] [--hover KNOB] [--menu ITEM] [--drag DX DY]";
constexpr const char* menu = "X Y ITEM";
} // namespace Synopsis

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

/** Splits a command's arguments; arities maps each option it knows ("--set") to the number of values
    it takes ("--name=value" is accepted for one value). On a wrong command line (an unknown option, a
    missing value, other than `positionals` positional arguments) prints what is wrong and returns
    nothing; the exit code is then ExitCode::usage. */
std::optional<CommandArguments> parseCommand (const juce::String& command, const juce::String& synopsis,
                                              const juce::StringArray& args, const std::map<juce::String, int>& arities,
                                              int positionals);

/** A numeric option's value, or the fallback when it was not given. Nothing (the error printed, for
    ExitCode::usage) when it is not a number from minimum to maximum, or not whole when asked;
    placeholder names the value in the message ("T"). */
std::optional<double> numberOption (const juce::String& command, const CommandArguments& parsed, const juce::String& name,
                                    const juce::String& placeholder, double minimum, double maximum, bool whole,
                                    double fallback);

/** Prints "lowgrinder-host: message" to stderr and returns the exit code. */
int reportError (const juce::String& message, int exitCode = ExitCode::failed);

/** info: the plug-in's identity, bus layouts and parameters. */
int runInfo (const juce::StringArray& args);

/** render: the file through the plug-in, offline (or, with --not-offline, as fast without saying so),
    with settings and timed changes. */
int runRender (const juce::StringArray& args);

/** compare: whether two files have the same shape and samples within a tolerance. */
int runCompare (const juce::StringArray& args);

/** steps: the largest sample-to-sample step in a time window, the size of a click. */
int runSteps (const juce::StringArray& args);

/** heard: from which sample of a window a render holds neither stretches of its input passed
    through unchanged nor stretches of silence: where the effect is heard. */
int runHeard (const juce::StringArray& args);

/** pace: from the block times a render wrote, how fast the render ran around a stretch of its audio,
    and whether that is fast enough to judge an audio-clock bound there. */
int runPace (const juce::StringArray& args);
