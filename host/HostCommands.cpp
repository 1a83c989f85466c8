#include "HostCommands.h"

#include "PluginLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
constexpr int hostBlockSize = 1024;
constexpr double describeSampleRate = 48000.0;

int fail (const juce::String& message)
{
    std::cerr << "lowgrinder-host: " << message << "\n";
    return 1;
}

juce::String parameterId (juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;

    return juce::String (parameter.getParameterIndex());
}

juce::String layoutName (const juce::AudioChannelSet& set)
{
    return set.isDisabled() ? juce::String ("disabled") : set.getDescription();
}

std::unique_ptr<juce::AudioPluginInstance> load (PluginLoader& loader, const juce::String& path, double sampleRate,
                                                 juce::PluginDescription& description, juce::String& error)
{
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (path);

    if (! loader.describe (bundle, description, error))
        return nullptr;

    return loader.instantiate (description, sampleRate, hostBlockSize, error);
}

struct Level
{
    float peak = 0.0f;
    double rms = 0.0;
};

Level measure (const juce::AudioBuffer<float>& buffer)
{
    Level level;
    double sum = 0.0;
    const auto count = (double) buffer.getNumChannels() * buffer.getNumSamples();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = buffer.getSample (channel, i);
            level.peak = std::max (level.peak, std::abs (x));
            sum += (double) x * x;
        }

    level.rms = count > 0 ? std::sqrt (sum / count) : 0.0;
    return level;
}

juce::String describeLevel (const Level& level)
{
    auto dB = [] (double x) { return x > 0 ? juce::String (20.0 * std::log10 (x), 2) + " dBFS" : juce::String ("-inf dBFS"); };
    return "peak " + juce::String (level.peak, 6) + " (" + dB (level.peak) + "), RMS " + juce::String (level.rms, 6)
           + " (" + dB (level.rms) + ")";
}
} // namespace

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& nameOrId)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (256).equalsIgnoreCase (nameOrId) || parameterId (*parameter).equalsIgnoreCase (nameOrId))
            return parameter;

    return nullptr;
}

bool applySetting (juce::AudioProcessor& processor, const juce::String& setting, juce::String& error)
{
    const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto valueText = setting.fromFirstOccurrenceOf ("=", false, false).trim();

    if (! setting.contains ("=") || name.isEmpty() || valueText.isEmpty())
    {
        error = "bad --set '" + setting + "': expected NAME=VALUE";
        return false;
    }

    auto* parameter = findParameter (processor, name);
    if (parameter == nullptr)
    {
        error = "bad --set '" + setting + "': the plug-in has no parameter '" + name + "'";
        return false;
    }

    const auto isNumber = valueText.containsOnly ("0123456789.-+eE") && valueText.containsAnyOf ("0123456789");
    const auto value = valueText.getDoubleValue();

    if (! isNumber || ! std::isfinite (value) || value < 0.0 || value > 1.0)
    {
        error = "bad --set '" + setting + "': VALUE must be a normalised number from 0 to 1";
        return false;
    }

    parameter->setValueNotifyingHost ((float) value);
    return true;
}

int runInfo (const juce::String& pluginPath)
{
    PluginLoader loader;
    juce::PluginDescription description;
    juce::String error;
    auto instance = load (loader, pluginPath, describeSampleRate, description, error);

    if (instance == nullptr)
        return fail (error);

    std::cout << "format:       " << description.pluginFormatName << "\n"
              << "name:         " << instance->getName() << "\n"
              << "manufacturer: " << description.manufacturerName << "\n"
              << "version:      " << description.version << "\n"
              << "identifier:   " << description.fileOrIdentifier << "\n"
              << "latency:      " << instance->getLatencySamples() << " samples\n"
              << "tail:         " << instance->getTailLengthSeconds() << " s\n"
              << "programs:     " << instance->getNumPrograms() << "\n";

    std::cout << "bus layouts (input -> output):\n";
    const juce::AudioChannelSet sets[] = { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(),
                                           juce::AudioChannelSet::stereo() };
    for (const auto& in : sets)
        for (const auto& out : sets)
        {
            if (in.isDisabled() && out.isDisabled())
                continue;

            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (in);
            layout.outputBuses.add (out);
            std::cout << "  " << layoutName (in) << " -> " << layoutName (out) << ": "
                      << (instance->checkBusesLayoutSupported (layout) ? "supported" : "refused") << "\n";
        }

    const auto& parameters = instance->getParameters();
    std::cout << "parameters: " << parameters.size() << "\n";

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

    return 0;
}

int runRender (const juce::StringArray& args)
{
    const auto pluginPath = args[0];
    const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (args[2]);

    juce::StringArray settings;
    for (int i = 3; i < args.size(); ++i)
    {
        if (args[i] == "--set" && i + 1 < args.size())
            settings.add (args[++i]);
        else if (args[i].startsWith ("--set="))
            settings.add (args[i].fromFirstOccurrenceOf ("=", false, false));
        else
            return fail ("unexpected argument '" + args[i] + "'");
    }

    juce::AudioFormatManager audioFormats;
    audioFormats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (audioFormats.createReaderFor (inputFile));

    if (reader == nullptr)
        return fail ("cannot read audio from " + inputFile.getFullPathName());

    const auto fileChannels = (int) reader->numChannels;
    const auto numSamples = (int) reader->lengthInSamples;

    if (fileChannels < 1 || fileChannels > 2 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return fail ("the input must be a mono or stereo file of reasonable length");

    PluginLoader loader;
    juce::PluginDescription description;
    juce::String error;
    auto instance = load (loader, pluginPath, reader->sampleRate, description, error);

    if (instance == nullptr)
        return fail (error);

    // Run with the file's own channel count where the plug-in accepts it, else in stereo.
    const auto fileSet = juce::AudioChannelSet::canonicalChannelSet (fileChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (fileSet);
    layout.outputBuses.add (fileSet);

    if (! instance->setBusesLayout (layout))
    {
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();

        if (! instance->setBusesLayout (layout))
            return fail ("the plug-in accepts neither the file's layout nor stereo");
    }

    const auto channels = layout.getMainOutputChannels();

    juce::AudioBuffer<float> audio (channels, numSamples);
    reader->read (&audio, 0, numSamples, 0, true, true);
    if (fileChannels == 1 && channels == 2)
        audio.copyFrom (1, 0, audio, 0, 0, numSamples);

    const auto inputLevel = measure (audio);

    instance->enableAllBuses();
    instance->prepareToPlay (reader->sampleRate, hostBlockSize);

    for (const auto& setting : settings)
        if (! applySetting (*instance, setting, error))
            return fail (error);

    juce::MidiBuffer midi;

    // Pre-roll: a second of silence with the message thread running between blocks, as it runs
    // beside a host's audio thread, so that changes the plug-in finishes on its message thread (a
    // new oversampling factor restarts the circuit there) are done before the file starts.
    {
        juce::AudioBuffer<float> silence (channels, hostBlockSize);
        for (double done = 0.0; done < reader->sampleRate; done += hostBlockSize)
        {
            silence.clear();
            instance->processBlock (silence, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    }

    for (int start = 0; start < numSamples; start += hostBlockSize)
    {
        const auto length = std::min (hostBlockSize, numSamples - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, start, length);
        instance->processBlock (block, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    instance->releaseResources();

    outputFile.deleteFile();
    auto stream = outputFile.createOutputStream();
    if (stream == nullptr)
        return fail ("cannot write " + outputFile.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), reader->sampleRate, (unsigned int) channels, 32, {}, 0));

    if (writer == nullptr)
        return fail ("cannot write " + outputFile.getFullPathName());

    stream.release(); // the writer owns the stream now
    writer->writeFromAudioSampleBuffer (audio, 0, numSamples);
    writer.reset();

    const auto outputLevel = measure (audio);
    std::cout << instance->getName() << " (" << description.pluginFormatName << "), " << reader->sampleRate << " Hz, "
              << channels << " channel(s), " << numSamples << " samples in " << hostBlockSize << "-sample blocks\n"
              << "  input:  " << describeLevel (inputLevel) << "\n"
              << "  output: " << describeLevel (outputLevel) << "\n"
              << "  wrote " << outputFile.getFullPathName() << "\n";
    return 0;
}

int runCompare (const juce::String& first, const juce::String& second)
{
    juce::AudioFormatManager audioFormats;
    audioFormats.registerBasicFormats();
    juce::AudioBuffer<float> buffers[2];
    const juce::String paths[2] = { first, second };

    for (int k = 0; k < 2; ++k)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (paths[k]);
        std::unique_ptr<juce::AudioFormatReader> reader (audioFormats.createReaderFor (file));
        if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
            return fail ("cannot read audio from " + file.getFullPathName());

        buffers[k].setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffers[k], 0, (int) reader->lengthInSamples, 0, true, true);
    }

    if (buffers[0].getNumChannels() != buffers[1].getNumChannels() || buffers[0].getNumSamples() != buffers[1].getNumSamples())
        return fail ("the files differ in channels or length");

    double largest = 0.0;
    int nonFinite = 0;
    for (int c = 0; c < buffers[0].getNumChannels(); ++c)
        for (int i = 0; i < buffers[0].getNumSamples(); ++i)
        {
            const auto a = buffers[0].getSample (c, i), b = buffers[1].getSample (c, i);
            nonFinite += (std::isfinite (a) ? 0 : 1) + (std::isfinite (b) ? 0 : 1);
            if (std::isfinite (a) && std::isfinite (b))
                largest = std::max (largest, (double) std::abs (a - b));
        }

    std::cout << "max difference: " << juce::String (largest, 9) << "\n"
              << "non-finite samples: " << nonFinite << "\n";
    return 0;
}
