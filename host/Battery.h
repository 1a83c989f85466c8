#pragma once

// What the sections of the host battery share: the bench that loads instances, the tally of checks,
// test signals and the expected parameters.

#include "PluginLoader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace Battery
{
constexpr int hostBlockSize = 1024;

/** What the host must see of the plug-in's parameters. */
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float defaultValue;
    const char* defaultText;
    /** The plug-in's own texts of a switch or choice, in step order; empty for a continuous one. */
    juce::StringArray choices;
};

/** The nine parameters, in the plug-in's index order. */
const std::vector<ExpectedParameter>& expectedParameters();

/** Normalised values by parameter name. */
using Values = std::map<juce::String, float>;

/** What the host's parameters show, by the plug-in's parameter names. */
Values hostValues (juce::AudioProcessor& instance);

/** "" when every expected value is found within 1e-5 (the patch's five decimals); else the
    differences, as "gain 0.30000 vs 0.98765". */
juce::String differences (const Values& expected, const Values& actual);

using Instance = std::unique_ptr<juce::AudioPluginInstance>;

/** Loads instances of one plug-in, prepared for stereo (or mono) at a rate and block size. */
class Bench
{
public:
    explicit Bench (const juce::String& pluginPath);

    /** A prepared instance, or null with the error set. An offline instance is told so before it is
        prepared, as a host does for an export: it must then give the same result on every run. */
    Instance create (double sampleRate = 48000.0, int blockSize = hostBlockSize, int channels = 2, bool offline = false);

    PluginLoader loader;
    juce::File bundle;
    juce::PluginDescription description;
    juce::String error;
    bool loaded = false;
    bool isLv2 = false;
};

/** Counts checks and prints one line for each. */
class Tally
{
public:
    void check (const juce::String& name, bool passed, const juce::String& detail = {});

    int numPassed = 0, numFailed = 0;
};

enum class Signal
{
    noise,
    silence,
    dc,
    square,
    nanBurst
};

void fill (juce::AudioBuffer<float>& buffer, Signal signal, std::mt19937& random, int startSample, double sampleRate);

struct Scan
{
    bool finite = true;
    bool subnormal = false;
};

void scan (const juce::AudioBuffer<float>& buffer, int numSamples, Scan& result);

/** Processes numSamples of a signal in blocks whose sizes come from nextBlock. A block larger than
    the instance was prepared for is preceded by a new prepare on the same thread, as a host that
    meets a longer block than announced does (no plug-in format allows a longer block unannounced). */
Scan run (juce::AudioPluginInstance& instance, Signal signal, int numSamples, double sampleRate,
          const std::function<int()>& nextBlock, std::mt19937& random, int maxBlock, int preparedBlock = hostBlockSize);

/** Renders a fixed noise input through an instance and returns the output. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, int numSamples, unsigned int seed,
                                 int blockSize = hostBlockSize);

/** Processes silence through an instance, as a host's pre-roll. */
void processSilence (juce::AudioPluginInstance& instance, int numSamples, int blockSize = hostBlockSize);

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/** Whether any sample is not zero. */
bool hasSound (const juce::AudioBuffer<float>& buffer);

/** Lets the host's message-thread work run for a while. */
void pumpMessages (int milliseconds);

/** Lets the host's message-thread work run for at least the given time, and on until a 60 Hz timer
    of the host's own has ticked twice: JUCE calls every timer that is due in the order they fall
    due, so each 60 Hz timer of the host's (JUCE's VST3 host hands edits it queued over from one) has
    run too by then, however loaded the machine. */
void pumpMessagesAndHostTimers (int milliseconds);

//==============================================================================
// The sections; each runs on the message thread and may be run in any order, any number of times.
void checkDescription (Bench&, Tally&);
void checkProcessing (Bench&, Tally&);
void checkOversamplingCap (Bench&, Tally&);
void checkBypass (Bench&, Tally&);
void checkAutomation (Bench&, Tally&);
void checkState (Bench&, Tally&);
void checkPrograms (Bench&, Tally&);
void checkManyInstances (Bench&, Tally&);
void checkLifecycleOffMessageThread (Bench&, Tally&);
void checkProgramStateRoundTrip (Bench&, Tally&);
void checkHostEditsWithoutAudio (Bench&, Tally&);
void checkLv2Metadata (Bench&, Tally&);
} // namespace Battery
