/*
 * Fake JUCE audio device types and devices that live only in memory, so tests can drive device
 * selection without sound hardware. A DeviceType holds fixed lists of DeviceSpec entries;
 * createDevice looks specs up by name and builds a Device that points at them and at the type's
 * own Log, so a Device must not outlive its type. A Device records in that Log what open() was
 * asked for, holds at most one callback between start() and stop(), and produces audio only when a
 * test calls render(). The make functions build three ready-made types.
 */
#include "FakeAudioDevices.h"

namespace FakeAudio
{
// The device is named after its output spec when it has one, else after its input spec; each
// construction bumps the shared count in the type's Log.
Device::Device (const juce::String& deviceTypeName, const DeviceSpec* input, const DeviceSpec* output, Log& logToUse)
    : juce::AudioIODevice (output != nullptr ? output->name : input->name, deviceTypeName)
    , inputName (input != nullptr ? input->name : juce::String())
    , outputName (output != nullptr ? output->name : juce::String())
    , inputSpec (input)
    , outputSpec (output)
    , log (logToUse)
{
    ++log.devicesCreated;
}

Device::~Device()
{
    // Closing stops any running callback, so a callback still attached gets audioDeviceStopped
    // before the device goes away.
    close();
}

juce::StringArray Device::getOutputChannelNames()
{
    return outputSpec != nullptr ? outputSpec->outputChannels : juce::StringArray();
}

juce::StringArray Device::getInputChannelNames()
{
    return inputSpec != nullptr ? inputSpec->inputChannels : juce::StringArray();
}

juce::Array<double> Device::getAvailableSampleRates()
{
    // A device with an output takes its rates and buffer sizes from the output spec; an input-only
    // device uses its input spec.
    return (outputSpec != nullptr ? outputSpec : inputSpec)->sampleRates;
}

juce::Array<int> Device::getAvailableBufferSizes()
{
    return (outputSpec != nullptr ? outputSpec : inputSpec)->bufferSizes;
}

int Device::getDefaultBufferSize()
{
    // The third listed size is the default: with the standard list 64, 128, 256, 512 this gives
    // 256.
    return getAvailableBufferSizes()[2];
}

juce::String Device::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double newSampleRate,
                           int newBufferSize)
{
    // A non-empty openError on either side makes open fail with that text before any state
    // changes, so the device stays closed and the Log is untouched.
    for (auto* spec : {inputSpec, outputSpec})
    {
        if (spec != nullptr && spec->openError.isNotEmpty())
        {
            lastError = spec->openError;
            return lastError;
        }
    }

    activeInputs = inputChannels;
    // Requested bits past the device's channel count are cleared: asking for 0b1111 on a
    // two-channel input keeps 0b11.
    activeInputs.setRange (getInputChannelNames().size(), 256, false);
    activeOutputs = outputChannels;
    activeOutputs.setRange (getOutputChannelNames().size(), 256, false);
    // Zero or negative requests fall back to the first listed rate (44100 by default) and the
    // default buffer size (256).
    sampleRate = newSampleRate > 0.0 ? newSampleRate : getAvailableSampleRates()[0];
    bufferSize = newBufferSize > 0 ? newBufferSize : getDefaultBufferSize();
    opened = true;
    lastError = {};

    // Tests read these back to see what the device panel asked for.
    log.lastInputChannels = activeInputs;
    log.lastOutputChannels = activeOutputs;
    log.lastSampleRate = sampleRate;
    log.lastBufferSize = bufferSize;
    return {};
}

void Device::close()
{
    stop();
    opened = false;
}

void Device::start (juce::AudioIODeviceCallback* newCallback)
{
    // Only a first callback is accepted, and only on an open device; audioDeviceAboutToStart runs
    // before it is stored, so isPlaying is still false during that call.
    if (opened && newCallback != nullptr && callback == nullptr)
    {
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }
}

void Device::stop()
{
    // The callback is cleared before audioDeviceStopped is called, so a second stop, as close and
    // the destructor make, notifies nobody.
    if (auto* old = std::exchange (callback, nullptr))
        old->audioDeviceStopped();
}

bool Device::hasControlPanel() const
{
    return (inputSpec != nullptr && inputSpec->controlPanel) || (outputSpec != nullptr && outputSpec->controlPanel);
}

bool Device::showControlPanel()
{
    // Showing a panel only counts the request in the Log and reports success.
    ++log.controlPanelsShown;
    return true;
}

void Device::render (float inputValue, int numSamples)
{
    if (callback == nullptr)
        return;

    const auto numIns = activeInputs.countNumberOfSetBits();
    const auto numOuts = activeOutputs.countNumberOfSetBits();
    // Each buffer has at least one channel even when none is active, while the callback gets the
    // real counts, possibly zero; outputs start silent.
    juce::AudioBuffer<float> ins (juce::jmax (1, numIns), numSamples), outs (juce::jmax (1, numOuts), numSamples);
    for (int c = 0; c < numIns; ++c)
        juce::FloatVectorOperations::fill (ins.getWritePointer (c), inputValue, numSamples);
    outs.clear();

    callback->audioDeviceIOCallbackWithContext (ins.getArrayOfReadPointers(), numIns, outs.getArrayOfWritePointers(), numOuts,
                                                numSamples, {});
}

DeviceType::DeviceType (const juce::String& name, bool separateInputsAndOutputs, std::vector<DeviceSpec> inputs,
                        std::vector<DeviceSpec> outputs)
    : juce::AudioIODeviceType (name)
    , separate (separateInputsAndOutputs)
    , inputDevices (std::move (inputs))
    , outputDevices (std::move (outputs))
{
}

juce::StringArray DeviceType::getDeviceNames (bool wantInputNames) const
{
    juce::StringArray names;
    for (auto& spec : list (wantInputNames))
        names.add (spec.name);
    return names;
}

int DeviceType::getDefaultDeviceIndex (bool forInput) const
{
    // The first listed device is the default; an empty list gives -1.
    return list (forInput).empty() ? -1 : 0;
}

int DeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // A shared type looks inputs up in its output list, so it matches by outputName; a split type
    // matches inputs by inputName. Devices of any other class give -1.
    if (auto* fake = dynamic_cast<Device*> (device))
        return getDeviceNames (asInput).indexOf (asInput && separate ? fake->inputName : fake->outputName);
    return -1;
}

const DeviceSpec* DeviceType::find (const juce::String& name, bool inputs) const
{
    for (auto& spec : list (inputs))
        if (spec.name == name)
            return &spec;
    return nullptr;
}

juce::AudioIODevice* DeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    if (!separate)
    {
        // A shared type uses one spec for both sides, chosen by the output name or, when that is
        // empty, the input name.
        auto* spec = find (outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName, false);
        return spec != nullptr ? new Device (getTypeName(), spec, spec, log) : nullptr;
    }

    // A split type finds each side in its own list; either may be missing, and null comes back
    // only when neither name matches.
    auto* in = find (inputDeviceName, true);
    auto* out = find (outputDeviceName, false);
    return in != nullptr || out != nullptr ? new Device (getTypeName(), in, out, log) : nullptr;
}

namespace
{
// Numbers channel names from 1: channels ("Mic", 2) gives "Mic 1" and "Mic 2"; a count of zero
// gives none.
juce::StringArray channels (const juce::String& stem, int count)
{
    juce::StringArray names;
    for (int i = 1; i <= count; ++i)
        names.add (stem + " " + juce::String (i));
    return names;
}
} // namespace

std::unique_ptr<DeviceType> makeSplitType()
{
    // Headphones is built first so its control panel flag is set before it is copied into the
    // output list.
    DeviceSpec headphones{"Headphones", {}, channels ("Phones", 2)};
    headphones.controlPanel = true;
    return std::make_unique<DeviceType> (
        "Fake Split", true, std::vector<DeviceSpec>{{"Mic In", channels ("Mic", 2), {}}, {"Line In", channels ("Line", 4), {}}},
        std::vector<DeviceSpec>{{"Speakers", {}, channels ("Output", 2)}, headphones});
}

std::unique_ptr<DeviceType> makeSharedType()
{
    std::vector<DeviceSpec> devices{{"Interface", channels ("Input", 2), channels ("Output", 4)},
                                    {"Output Only", {}, channels ("Output", 2)}};
    // The same vector is passed for both sides, so each device is both an input and an output.
    return std::make_unique<DeviceType> ("Fake Shared", false, devices, devices);
}

std::unique_ptr<DeviceType> makePanelType()
{
    DeviceSpec console{"Console", channels ("In", 2), channels ("Out", 2)};
    console.controlPanel = true;
    return std::make_unique<DeviceType> ("Fake Panel", false, std::vector<DeviceSpec>{console}, std::vector<DeviceSpec>{console});
}
} // namespace FakeAudio
