#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

/** In-memory audio devices for the device panel's tests: no sound hardware, no audio thread.
    A device delivers audio only when a test calls render(). */
namespace FakeAudio
{
/** One device as the fake type lists it. */
struct DeviceSpec
{
    juce::String name;
    juce::StringArray inputChannels;
    juce::StringArray outputChannels;
    bool controlPanel = false;
    juce::String openError; ///< when not empty, opening the device fails with this text
    juce::Array<double> sampleRates{44100.0, 48000.0, 96000.0};
    juce::Array<int> bufferSizes{64, 128, 256, 512};
};

/** What the tests read back from the devices a type has made. */
struct Log
{
    int devicesCreated = 0;
    int controlPanelsShown = 0;
    juce::BigInteger lastInputChannels, lastOutputChannels;
    double lastSampleRate = 0.0;
    int lastBufferSize = 0;
};

class Device final : public juce::AudioIODevice
{
public:
    Device (const juce::String& deviceTypeName, const DeviceSpec* input, const DeviceSpec* output, Log& log);
    ~Device() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSize) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    bool hasControlPanel() const override;
    bool showControlPanel() override;

    /** Runs one callback with every active input channel held at inputValue. */
    void render (float inputValue, int numSamples);

    const juce::String inputName, outputName;

private:
    const DeviceSpec* inputSpec;
    const DeviceSpec* outputSpec;
    Log& log;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
    juce::String lastError;
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 0.0;
    int bufferSize = 0;
};

/** A device type listing the given devices. With separate inputs and outputs, inputs and outputs
    are two lists; otherwise every device is both and the lists are the same. */
class DeviceType final : public juce::AudioIODeviceType
{
public:
    DeviceType (const juce::String& name, bool separateInputsAndOutputs, std::vector<DeviceSpec> inputs,
                std::vector<DeviceSpec> outputs);

    void scanForDevices() override { scanned = true; }
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return separate; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    Log log;
    bool scanned = false;

private:
    const std::vector<DeviceSpec>& list (bool inputs) const { return inputs && separate ? inputDevices : outputDevices; }
    const DeviceSpec* find (const juce::String& name, bool inputs) const;

    const bool separate;
    const std::vector<DeviceSpec> inputDevices, outputDevices;
};

// Ready-made types for the tests.

/** "Fake Split": inputs "Mic In" (2 ch) and "Line In" (4 ch); outputs "Speakers" (2 ch) and
    "Headphones" (2 ch, with a control panel). */
std::unique_ptr<DeviceType> makeSplitType();

/** "Fake Shared": "Interface" with 2 inputs and 4 outputs, and "Output Only" with none in, 2 out. */
std::unique_ptr<DeviceType> makeSharedType();

/** "Fake Panel": one shared device "Console" (2 in, 2 out) with a control panel of its own. */
std::unique_ptr<DeviceType> makePanelType();
} // namespace FakeAudio
