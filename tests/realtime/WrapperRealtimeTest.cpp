// The built VST3 and LV2 as a host calls them. The audio call of each format is made here, by a
// host of the test's own, so that the counter is armed around the whole call and nothing of a
// hosting library's: the VST3's IAudioProcessor::process and the LV2's run, the wrapper's handling of
// the host's parameter changes and of its outputs included. From the first block of a new audio
// thread on, neither allocates nor takes a blocking lock, whether the host moves parameters or not.

#include "AllocationCounter.h"
#include "AudioThreads.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <dlfcn.h>

#include <array>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* const parameterNames[] = { "onBypass", "inputVol", "gain", "low", "high", "presence", "level", "dryWet", "oversampling" };
const char* const parameterIds[] = { "Xolv_000000", "Xolv_000010", "Xolv_000100", "Xolv_000200", "Xolv_000300",
                                     "Xolv_000400", "Xolv_000500", "Xolv_000600", "Xolv_000610" };
constexpr int numParameters = 9;
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

struct Hosted
{
    PluginLoader loader;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::Array<juce::AudioProcessorParameter*> parameters; // in the plug-in's index order

    juce::AudioProcessorParameter* operator[] (const char* name) const
    {
        for (int i = 0; i < numParameters; ++i)
            if (juce::String (parameterNames[i]) == name)
                return parameters[i];
        return nullptr;
    }
};

std::unique_ptr<Hosted> load (const char* bundle, juce::String& error)
{
    auto hosted = std::make_unique<Hosted>();
    juce::PluginDescription description;

    if (! hosted->loader.describe (juce::File (bundle), description, error))
        return {};

    hosted->instance = hosted->loader.instantiate (description, sampleRate, blockSize, error);
    if (hosted->instance == nullptr)
        return {};

    for (const auto* name : parameterNames)
        for (auto* parameter : hosted->instance->getParameters())
            if (parameter->getName (64) == name)
                hosted->parameters.add (parameter);

    return hosted;
}

/** A block of a steady stereo tone, the same every time. */
void fillTone (juce::AudioBuffer<float>& buffer, int blockNumber)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            buffer.setSample (c, s, 0.3f * std::sin (0.031f * (float) (blockNumber * buffer.getNumSamples() + s) + (float) c));
}

/** One format's audio call, made by the test: the host's parameter changes for the next call, then
    the call itself, the counter armed around exactly that. */
class AudioCall
{
public:
    virtual ~AudioCall() = default;

    /** A change (normalised 0..1) that the host delivers with the next call. */
    virtual void setParameter (int index, float normalised) = 0;

    /** Processes the stereo buffer in place through the whole call; only the call is counted. */
    virtual void process (juce::AudioBuffer<float>& buffer) = 0;

    /** Whether the plug-in processed the block (its output is not the input). */
    virtual bool lastCallProcessed() const = 0;
};

//==============================================================================
// VST3: JUCE's host loads, sets up and activates the plug-in; the test calls its IAudioProcessor.

// The SDK's interfaces have non-virtual destructors by design: objects are released, not deleted.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/** A parameter's one change in a block, or (as the plug-in's output) the changes it reports. */
class ParameterQueue : public Steinberg::Vst::IParamValueQueue
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return numPoints; }

    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& offset, Steinberg::Vst::ParamValue& result) override
    {
        if (index != 0 || numPoints == 0)
            return Steinberg::kResultFalse;
        offset = 0;
        result = value;
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32, Steinberg::Vst::ParamValue newValue, Steinberg::int32& index) override
    {
        value = newValue;
        numPoints = 1;
        index = 0;
        return Steinberg::kResultTrue;
    }

    Steinberg::Vst::ParamID id = 0;
    Steinberg::Vst::ParamValue value = 0.0;
    Steinberg::int32 numPoints = 0;
};

/** A fixed set of queues: nothing is allocated while the plug-in reads or writes it. */
class ParameterChanges : public Steinberg::Vst::IParameterChanges
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override
    {
        return index >= 0 && index < count ? &queues[(size_t) index] : nullptr;
    }

    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, Steinberg::int32& index) override
    {
        for (index = 0; index < count; ++index)
            if (queues[(size_t) index].id == id)
                return &queues[(size_t) index];

        if (count == (Steinberg::int32) queues.size())
            return nullptr;

        auto& queue = queues[(size_t) count];
        queue.id = id;
        queue.numPoints = 0;
        index = count++;
        return &queue;
    }

    void clear() { count = 0; }

private:
    std::array<ParameterQueue, 32> queues;
    Steinberg::int32 count = 0;
};

class Vst3Call : public AudioCall
{
public:
    explicit Vst3Call (Hosted& hosted)
    {
        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;

        hosted.instance->getExtensions (visitor);
        if (auto* component = visitor.component)
            component->queryInterface (Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));

        for (auto* parameter : hosted.parameters)
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                ids.push_back ((Steinberg::Vst::ParamID) withId->getParameterID().getLargeIntValue());

        for (int c = 0; c < 2; ++c)
        {
            inputs[(size_t) c].assign (blockSize, 0.0f);
            inputPointers[(size_t) c] = inputs[(size_t) c].data();
        }

        inputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputPointers.data();
        outputBus.numChannels = 2;

        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = &inputChanges;
        data.outputParameterChanges = &outputChanges;
    }

    ~Vst3Call() override
    {
        if (processor != nullptr)
            processor->release();
    }

    bool ready() const { return processor != nullptr && ids.size() == (size_t) numParameters; }

    /** A program change (JUCE's wrapper's "Program" parameter, normalised) with the next call. */
    void setProgram (float normalised)
    {
        Steinberg::int32 queueIndex = 0;
        if (auto* queue = inputChanges.addParameterData (programParameterId, queueIndex))
            queue->addPoint (0, normalised, queueIndex);
    }

    void setParameter (int index, float normalised) override
    {
        Steinberg::int32 queueIndex = 0;
        if (auto* queue = inputChanges.addParameterData (ids[(size_t) index], queueIndex))
            queue->addPoint (0, normalised, queueIndex);
    }

    void process (juce::AudioBuffer<float>& buffer) override
    {
        for (int c = 0; c < 2; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples(), inputs[(size_t) c].data());

        for (int c = 0; c < 2; ++c)
            outputPointers[(size_t) c] = buffer.getWritePointer (c);
        outputBus.channelBuffers32 = outputPointers.data();
        data.numSamples = buffer.getNumSamples();
        outputChanges.clear();

        {
            AllocationCounter::Scope armed;
            processor->process (data);
        }

        inputChanges.clear();
        processed = std::memcmp (buffer.getReadPointer (0), inputs[0].data(), sizeof (float) * (size_t) buffer.getNumSamples()) != 0;
    }

    bool lastCallProcessed() const override { return processed; }

private:
    /** JUCE's wrapper gives its program parameter the ID 'prst'. */
    static constexpr Steinberg::Vst::ParamID programParameterId = 0x70727374;

    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    std::vector<Steinberg::Vst::ParamID> ids;
    std::array<std::vector<float>, 2> inputs;
    std::array<float*, 2> inputPointers {}, outputPointers {};
    Steinberg::Vst::AudioBusBuffers inputBus {}, outputBus {};
    ParameterChanges inputChanges, outputChanges;
    Steinberg::Vst::ProcessData data {};
    bool processed = false;
};

//==============================================================================
// LV2: the test loads the library and calls its descriptor as an LV2 host does.

/** urid:map for the plug-in, which maps as it is made (never during run). */
class UridMap
{
public:
    UridMap()
    {
        feature.handle = this;
        feature.map = [] (LV2_URID_Map_Handle handle, const char* uri)
        {
            auto& self = *static_cast<UridMap*> (handle);
            const std::lock_guard<std::mutex> lock (self.mutex);
            return self.ids.emplace (uri, (LV2_URID) self.ids.size() + 1).first->second;
        };
    }

    LV2_URID map (const char* uri) { return feature.map (this, uri); }

    LV2_URID_Map feature {};

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
};

/** JUCE's LV2 wrapper numbers its ports: the audio inputs, the audio outputs, then the control input,
    the control output, latency, free-wheeling and enabled (the bundle's dsp.ttl says the same). */
namespace Lv2Port
{
constexpr uint32_t audioIn = 0, audioOut = 2, controlIn = 4, controlOut = 5, latency = 6, freeWheeling = 7, enabled = 8;
}

class Lv2Call : public AudioCall
{
public:
    explicit Lv2Call (const juce::File& bundle)
    {
        const auto binaries = bundle.findChildFiles (juce::File::findFiles, false, "*.so");
        if (binaries.size() != 1)
            return;

        library = dlopen (binaries[0].getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        using DescriptorFunction = const LV2_Descriptor* (*) (uint32_t);
        const auto descriptorFunction = library != nullptr ? reinterpret_cast<DescriptorFunction> (dlsym (library, "lv2_descriptor")) : nullptr;
        descriptor = descriptorFunction != nullptr ? descriptorFunction (0) : nullptr;
        if (descriptor == nullptr)
            return;

        const auto pluginUri = juce::String (descriptor->URI);
        for (const auto* id : parameterIds)
            properties.push_back (urids.map ((pluginUri + ":" + id).toRawUTF8()));

        atomInt = urids.map (LV2_ATOM__Int);
        atomChunk = urids.map (LV2_ATOM__Chunk);
        maxBlock = blockSize;
        options = { { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        mapFeature = { LV2_URID__map, &urids.feature };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] = { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        // The counter sees into the plug-in: making an instance allocates and locks there.
        {
            AllocationCounter::Scope armed;
            instance = descriptor->instantiate (descriptor, sampleRate, bundle.getFullPathName().toRawUTF8(), features);
            instantiationCounts = { AllocationCounter::allocations(), AllocationCounter::locks() };
        }

        if (instance == nullptr)
            return;

        lv2_atom_forge_init (&forge, &urids.feature);
        patchSet = urids.map (LV2_PATCH__Set);
        patchProperty = urids.map (LV2_PATCH__property);
        patchValue = urids.map (LV2_PATCH__value);

        for (int c = 0; c < 2; ++c)
            inputs[(size_t) c].assign (blockSize, 0.0f);

        controlInput.assign (8192, 0);
        controlOutput.assign (8192, 0);
        descriptor->connect_port (instance, Lv2Port::audioIn, inputs[0].data());
        descriptor->connect_port (instance, Lv2Port::audioIn + 1, inputs[1].data());
        descriptor->connect_port (instance, Lv2Port::controlIn, controlInput.data());
        descriptor->connect_port (instance, Lv2Port::controlOut, controlOutput.data());
        descriptor->connect_port (instance, Lv2Port::latency, &latency);
        descriptor->connect_port (instance, Lv2Port::freeWheeling, &freeWheeling);
        descriptor->connect_port (instance, Lv2Port::enabled, &enabled);
        descriptor->activate (instance);
        startSequence();
    }

    ~Lv2Call() override
    {
        if (instance != nullptr)
        {
            descriptor->deactivate (instance);
            descriptor->cleanup (instance);
        }
        // The library stays loaded: it is linked with -z nodelete.
    }

    bool ready() const { return instance != nullptr && properties.size() == (size_t) numParameters; }

    std::pair<std::size_t, std::size_t> instantiationCounts;

    void setParameter (int index, float normalised) override
    {
        // The host sends the parameter's own units: the switch 0 or 1, the factor's step 0..3.
        const auto value = index == 0 ? std::round (normalised) : index == 8 ? std::round (normalised * 3.0f) : normalised;
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, 0);
        lv2_atom_forge_object (&forge, &object, 0, patchSet);
        lv2_atom_forge_key (&forge, patchProperty);
        lv2_atom_forge_urid (&forge, properties[(size_t) index]);
        lv2_atom_forge_key (&forge, patchValue);
        lv2_atom_forge_float (&forge, value);
        lv2_atom_forge_pop (&forge, &object);
    }

    void process (juce::AudioBuffer<float>& buffer) override
    {
        lv2_atom_forge_pop (&forge, &sequence);

        for (int c = 0; c < 2; ++c)
        {
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples(), inputs[(size_t) c].data());
            descriptor->connect_port (instance, Lv2Port::audioOut + (uint32_t) c, buffer.getWritePointer (c));
        }

        auto* output = reinterpret_cast<LV2_Atom*> (controlOutput.data());
        output->type = atomChunk;
        output->size = (uint32_t) (controlOutput.size() * sizeof (uint64_t) - sizeof (LV2_Atom));

        {
            AllocationCounter::Scope armed;
            descriptor->run (instance, (uint32_t) buffer.getNumSamples());
        }

        startSequence();
        processed = std::memcmp (buffer.getReadPointer (0), inputs[0].data(), sizeof (float) * (size_t) buffer.getNumSamples()) != 0;
    }

    bool lastCallProcessed() const override { return processed; }

private:
    void startSequence()
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (controlInput.data()), controlInput.size() * sizeof (uint64_t));
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
    }

    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle instance = nullptr;
    UridMap urids;
    std::vector<LV2_URID> properties;
    LV2_URID atomInt = 0, atomChunk = 0, patchSet = 0, patchProperty = 0, patchValue = 0;
    int32_t maxBlock = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    std::array<std::vector<float>, 2> inputs;
    std::vector<uint64_t> controlInput, controlOutput; // 64-bit aligned atom sequences
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequence {};
    bool processed = false;
};

struct Counts
{
    std::size_t allocations = 0, locks = 0;
    int processedBlocks = 0;
};

/** On audio threads of a host's own: each block, every parameter moves to a random value (the
    host's automation, which the format hands the plug-in inside the audio call) unless they are to
    stay still, then the whole call, counted. */
Counts processArmed (AudioCall& call, int numBlocks, unsigned seed, bool move = true)
{
    Counts counts;
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);

    runOnTwoAudioThreads (numBlocks, [&] (int block)
    {
        fillTone (buffer, block);

        if (move)
            for (int index = 0; index < numParameters; ++index)
                call.setParameter (index, unit (random));

        call.process (buffer);
        counts.allocations += AllocationCounter::allocations();
        counts.locks += AllocationCounter::locks();
        counts.processedBlocks += call.lastCallProcessed() ? 1 : 0;
    });

    return counts;
}

/** Still and moving runs, each on new audio threads: none allocates or locks anywhere in the call,
    the first call on a new thread included. Counting starts once the plug-in processes (its output
    is not its input), so that the counted calls do its work. */
void expectNoAllocationOrLock (AudioCall& call)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    bool processes = false;
    while (! processes && juce::Time::getMillisecondCounter() < deadline)
        processes = processArmed (call, 8, 1, false).processedBlocks > 0;
    ASSERT_TRUE (processes) << "the plug-in never processed a block within 20 s (its output stayed its input)";

    constexpr int blocks = 16;

    for (unsigned run = 0; run < 4; ++run)
    {
        const auto still = processArmed (call, blocks, 10 + run, false);
        const auto moving = processArmed (call, blocks, 10 + run);
        EXPECT_EQ (still.allocations, 0u) << "run " << run << ", parameters still";
        EXPECT_EQ (still.locks, 0u) << "run " << run << ", parameters still";
        EXPECT_EQ (moving.allocations, 0u) << "run " << run << ", parameters moving";
        EXPECT_EQ (moving.locks, 0u) << "run " << run << ", parameters moving";
    }
}

class WrapperRealtime : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST (WrapperRealtimeCall, Vst3ProcessNeitherAllocatesNorLocks)
{
    juce::String error;
    auto hosted = load (LOWGRINDER_VST3_BUNDLE, error);
    ASSERT_NE (hosted, nullptr) << error.toStdString();
    ASSERT_EQ (hosted->parameters.size(), numParameters);

    // JUCE's host sets up and activates the plug-in; the test makes the audio calls.
    hosted->instance->prepareToPlay (sampleRate, blockSize);
    Vst3Call call (*hosted);
    ASSERT_TRUE (call.ready()) << "no IAudioProcessor, or parameters without IDs";

    // The counter sees into the plug-in: saving its state there allocates and takes locks.
    {
        juce::MemoryBlock state;
        AllocationCounter::Scope armed;
        hosted->instance->getStateInformation (state);
        EXPECT_GT (AllocationCounter::allocations(), 0u);
        EXPECT_GT (AllocationCounter::locks(), 0u);
    }

    expectNoAllocationOrLock (call);
    hosted->instance->releaseResources();
}

/** Program changes the host sends in its audio stream, with every parameter moving, on two audio
    threads that take turns: at real-time pace the worker loads them, and once the calls outrun the
    clock (they come back to back here) the call itself puts the program in place. Neither way does
    the call allocate or lock, and the plug-in goes on processing. */
TEST (WrapperRealtimeCall, Vst3ProgramChangesInTheAudioCallNeitherAllocateNorLock)
{
    juce::String error;
    auto hosted = load (LOWGRINDER_VST3_BUNDLE, error);
    ASSERT_NE (hosted, nullptr) << error.toStdString();

    hosted->instance->prepareToPlay (sampleRate, blockSize);
    Vst3Call call (*hosted);
    ASSERT_TRUE (call.ready()) << "no IAudioProcessor, or parameters without IDs";

    std::mt19937 random (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int run = 0; run < 4; ++run)
    {
        Counts counts;
        int programChanges = 0;

        // From the first call on (real-time pace: the pace takes a quarter second of audio to tell).
        runOnTwoAudioThreads (64, [&] (int block)
        {
            fillTone (buffer, block);

            for (int index = 0; index < numParameters; ++index)
                call.setParameter (index, unit (random));

            if (block % 3 == 0)
            {
                call.setProgram ((float) (random() % 12) / 11.0f);
                ++programChanges;
            }

            call.process (buffer);
            counts.allocations += AllocationCounter::allocations();
            counts.locks += AllocationCounter::locks();
            counts.processedBlocks += call.lastCallProcessed() ? 1 : 0;
        });

        EXPECT_EQ (counts.allocations, 0u) << "run " << run << ", " << programChanges << " program changes";
        EXPECT_EQ (counts.locks, 0u) << "run " << run << ", " << programChanges << " program changes";
        EXPECT_GT (counts.processedBlocks, 0) << "run " << run << ": never processed";
    }

    hosted->instance->releaseResources();
}

TEST (WrapperRealtimeCall, Lv2RunNeitherAllocatesNorLocks)
{
    Lv2Call call (juce::File (LOWGRINDER_LV2_BUNDLE));
    ASSERT_TRUE (call.ready()) << "the LV2 library could not be loaded or instantiated";

    // The counter sees into the plug-in: making the instance allocated and locked there.
    EXPECT_GT (call.instantiationCounts.first, 0u);
    EXPECT_GT (call.instantiationCounts.second, 0u);

    expectNoAllocationOrLock (call);
}

/** The host says it renders offline (setNonRealtime before it prepares, as a DAW's export does):
    through either wrapper the processor hears it, and a factor change completes inside the audio
    calls without any timer. Switched on, at "1 x" and all dry, the output is then the input. */
TEST_P (WrapperRealtime, OfflineRenderingReachesThePlugIn)
{
    juce::String error;
    auto hosted = load (GetParam(), error);
    ASSERT_NE (hosted, nullptr) << error.toStdString();
    ASSERT_EQ (hosted->parameters.size(), 9);

    hosted->instance->setNonRealtime (true);
    hosted->instance->prepareToPlay (48000.0, 512);

    // The message thread is not run: nothing but the audio calls can restart the circuit.
    std::thread render ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 8; ++block)
        {
            fillTone (buffer, block);
            hosted->instance->processBlock (buffer, midi);
        }

        (*hosted)["oversampling"]->setValue (1.0f);
        (*hosted)["dryWet"]->setValue (0.0f);

        // 250 ms out, a restart, 250 ms in: about 48 blocks at 48 kHz.
        for (int block = 8; block < 70; ++block)
        {
            fillTone (buffer, block);
            hosted->instance->processBlock (buffer, midi);
        }

        (*hosted)["oversampling"]->setValue (0.0f);
        int equalBlocks = 0;

        for (int block = 70; block < 140; ++block)
        {
            fillTone (buffer, block);
            auto input = buffer;
            hosted->instance->processBlock (buffer, midi);

            if (block >= 130)
            {
                bool same = true;
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < 512; ++s)
                        same = same && buffer.getSample (c, s) == input.getSample (c, s);
                equalBlocks += same ? 1 : 0;
            }
        }

        EXPECT_EQ (equalBlocks, 10);
    });

    render.join();
    hosted->instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, WrapperRealtime, ::testing::Values (LOWGRINDER_VST3_BUNDLE, LOWGRINDER_LV2_BUNDLE),
                          [] (const ::testing::TestParamInfo<const char*>& testInfo)
                          { return juce::File (testInfo.param).getFileExtension().substring (1).toUpperCase().toStdString(); });
