/*
 * Shared machinery for the host battery. It holds the table of the nine expected parameters and
 * functions that read and compare normalised values by name. A Bench describes one plug-in once
 * and then creates prepared instances with a fixed bus layout, and a Tally prints one line per
 * check. fill generates test audio, run, render and processSilence drive it through instances, and
 * scan, identical and hasSound check the results. The message-pump helpers let work queued to the
 * message thread run between steps.
 */
#include "Battery.h"

#include "HostParameters.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <iostream>

namespace Battery
{
const std::vector<ExpectedParameter>& expectedParameters()
{
    // Constructed on the first call; every later call returns the same vector.
    static const std::vector<ExpectedParameter> parameters {
        { "Xolv_000000", "onBypass", 1.0f, "On", { "Off", "On" } },
        { "Xolv_000010", "inputVol", 0.5f, "0.50000", {} },
        { "Xolv_000100", "gain", 0.672f, "0.67200", {} },
        { "Xolv_000200", "low", 0.389f, "0.38900", {} },
        { "Xolv_000300", "high", 0.917f, "0.91700", {} },
        { "Xolv_000400", "presence", 0.07f, "0.07000", {} },
        { "Xolv_000500", "level", 0.487f, "0.48700", {} },
        { "Xolv_000600", "dryWet", 1.0f, "1.00000", {} },
        { "Xolv_000610", "oversampling", 0.0f, "1 x", { "1 x", "2 x", "4 x", "8 x" } },
    };
    return parameters;
}

Values hostValues (juce::AudioProcessor& instance)
{
    Values values;
    for (const auto& expected : expectedParameters())
        if (auto* parameter = findParameter (instance, expected.name))
            values[expected.name] = parameter->getValue();
    return values;
}

juce::String differences (const Values& expected, const Values& actual)
{
    constexpr float tolerance = 1.0e-5f;
    juce::StringArray found;
    // Only the expected names are checked, and extra names in actual are ignored; gain 0.672
    // passes against 0.672004 but gives "gain 0.67200 vs 0.67203" against 0.67203.
    for (const auto& [name, value] : expected)
    {
        const auto other = actual.find (name);
        if (other == actual.end())
            found.add (name + " missing");
        else if (std::abs (other->second - value) > tolerance)
            found.add (name + " " + juce::String (value, 5) + " vs " + juce::String (other->second, 5));
    }
    // Empty when nothing differed.
    return found.joinIntoString (", ");
}

// A relative plug-in path is taken from the current working directory.
Bench::Bench (const juce::String& pluginPath)
    : bundle (juce::File::getCurrentWorkingDirectory().getChildFile (pluginPath))
{
    // Describing happens once here; create reuses the description, and loaded records whether it
    // succeeded.
    loaded = loader.describe (bundle, description, error);
    // Set from the format name the loader reported, so it is false when describing failed.
    isLv2 = description.pluginFormatName == "LV2";
}

Instance Bench::create (double sampleRate, int blockSize, int channels, bool offline)
{
    auto instance = loader.instantiate (description, sampleRate, blockSize, error);
    if (instance == nullptr)
        return nullptr;

    // canonicalChannelSet gives mono for 1 and stereo for 2; the same set is requested on the
    // input and the output.
    const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (! instance->setBusesLayout (layout))
    {
        error = "the plug-in refuses " + set.getDescription();
        return nullptr;
    }

    // Set before prepareToPlay, so the instance prepares already knowing whether it runs offline.
    instance->setNonRealtime (offline);
    instance->enableAllBuses();
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

void Tally::check (const juce::String& name, bool passed, const juce::String& detail)
{
    (passed ? numPassed : numFailed)++;
    std::cout << (passed ? "  ok    " : "  FAIL  ") << name;
    if (! passed && detail.isNotEmpty())
        std::cout << ": " << detail;
    std::cout << std::endl;
}

void fill (juce::AudioBuffer<float>& buffer, Signal signal, std::mt19937& random, int startSample, double sampleRate)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    // Samples per period of the 110 Hz square: 48000 / 110 = 436.4, truncated to 436, and never
    // below 2.
    const auto period = std::max (2, (int) (sampleRate / 110.0));

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // n counts from the start of the whole run, so a square wave or the NaN burst carries
            // on across block boundaries.
            const auto n = startSample + i;
            float x = 0.0f;
            switch (signal)
            {
                case Signal::noise: x = 0.5f * noise (random); break;
                case Signal::silence: x = 0.0f; break;
                case Signal::dc: x = 0.5f; break;
                case Signal::square: x = (n % period) < period / 2 ? 1.0f : -1.0f; break;
                case Signal::nanBurst:
                    // Positions 100 to 163 cycle NaN, +inf and -inf by n % 3, and everything else
                    // is quieter noise; each channel draws its own noise, so only the burst is
                    // shared.
                    x = (n >= 100 && n < 164) ? (n % 3 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                             : (n % 3 == 1 ? std::numeric_limits<float>::infinity()
                                                                           : -std::numeric_limits<float>::infinity()))
                                              : 0.25f * noise (random);
                    break;
            }
            buffer.setSample (c, i, x);
        }
}

void scan (const juce::AudioBuffer<float>& buffer, int numSamples, Scan& result)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = buffer.getSample (c, i);
            // Accumulates across calls: finite turns false at the first NaN or infinity, subnormal
            // turns true at the first subnormal, and neither changes back.
            result.finite = result.finite && std::isfinite (x);
            result.subnormal = result.subnormal || std::fpclassify (x) == FP_SUBNORMAL;
        }
}

Scan run (juce::AudioPluginInstance& instance, Signal signal, int numSamples, double sampleRate,
          const std::function<int()>& nextBlock, std::mt19937& random, int maxBlock, int preparedBlock)
{
    Scan result;
    const auto channels = instance.getTotalNumOutputChannels();
    juce::AudioBuffer<float> buffer (channels, maxBlock);
    juce::MidiBuffer midi;

    for (int done = 0; done < numSamples;)
    {
        // The last block is cut to what remains; every length nextBlock returns must fit in
        // maxBlock, because the block is a view on the buffer.
        const auto length = std::min (nextBlock(), numSamples - done);
        if (length > preparedBlock)
        {
            // The instance is prepared again only when a block exceeds the largest size so far,
            // and that size is remembered for later blocks.
            instance.prepareToPlay (sampleRate, length);
            preparedBlock = length;
        }
        // A view onto the first length samples of the shared buffer, so no samples are copied.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, 0, length);
        fill (block, signal, random, done, sampleRate);
        instance.processBlock (block, midi);
        scan (block, length, result);
        done += length;
    }

    return result;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& instance, int numSamples, unsigned int seed, int blockSize)
{
    std::mt19937 random (seed);
    const auto channels = instance.getTotalNumOutputChannels();
    juce::AudioBuffer<float> audio (channels, numSamples);
    // For noise the rate is not used, so only the seed decides the input, and equal seeds give
    // equal inputs.
    fill (audio, Signal::noise, random, 0, 48000.0);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // Processed in place, one view after another; 2500 samples at 1024 give views of 1024,
        // 1024 and 452.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start, std::min (blockSize, numSamples - start));
        instance.processBlock (block, midi);
    }

    return audio;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

void pumpMessagesAndHostTimers (int milliseconds)
{
    struct Ticks : juce::Timer
    {
        std::atomic<int> count { 0 };
        void timerCallback() override { ++count; }
    } ticks;

    // The timer is created and started on this thread, so the message loop pumped below runs it
    // alongside the host's timers.
    ticks.startTimerHz (60);
    pumpMessages (milliseconds);
    // After the minimum time, keeps pumping in 2 ms steps until two ticks have been counted.
    while (ticks.count.load() < 2)
        pumpMessages (2);
}

void processSilence (juce::AudioPluginInstance& instance, int numSamples, int blockSize)
{
    juce::AudioBuffer<float> buffer (instance.getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;

    for (int done = 0; done < numSamples; done += blockSize)
    {
        // Cleared on every block because processBlock writes into the same buffer in place.
        buffer.clear();
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0,
                                        std::min (blockSize, numSamples - done));
        instance.processBlock (block, midi);
    }
}

bool hasSound (const juce::AudioBuffer<float>& buffer)
{
    // An all-zero channel gives the range 0 to 0, which equals a default Range, and -0.0 counts as
    // zero; anything else counts as sound.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        if (buffer.findMinMax (c, 0, buffer.getNumSamples()) != juce::Range<float>())
            return true;

    return false;
}
} // namespace Battery
