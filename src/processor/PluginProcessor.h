#pragma once

#include "Parameters.h"
#include "AudioThreadHandOff.h"
#include "model/DrovakLateLowgrind.h"
#include "ProgramTable.h"
#include "SharedConstants.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>

/** Constants that the processor and the editor read. */
namespace ProcessorConstants
{
/** Preset file extension, without the dot. */
inline const juce::String presetExtension { "zorta" };
inline const juce::String productPageLink { "https://morvex.example/products/tonvale-lowgrinder" };
/** Reverse-domain identity of the plug-in, also stored in every patch. */
inline const juce::String productIdentifier { LOWGRINDER_PRODUCT_ID };
inline const juce::String deviceName { "Tonvale Lowgrinder" };
inline const juce::String deviceVersion { "1.0.0" };
inline const juce::String presetVersion { "1.0" };
/** The preset path every program starts from, inside the product's preset folder. */
inline const juce::String defaultPresetPath { "Fat and Bright.zorta" };
} // namespace ProcessorConstants

/** The circuit model that the processor runs. */
using LowgrinderModel = DrovakLateLowgrind;

/** Result codes of loadPatchXml. */
namespace PatchResult
{
/** No element, a foreign root, or (preset form) no "Properties" element: nothing applied. */
constexpr int nothingApplied = 0;
/** Preset form: values applied. */
constexpr int presetApplied = 1;
/** Preset form: made for another product; nothing applied. */
constexpr int otherProduct = 2;
/** Preset form: values applied from a preset made by a newer version. */
constexpr int newerPresetApplied = 4;
/** Whole-state form: applied. */
constexpr int stateApplied = 5;
} // namespace PatchResult

/** The plug-in instance: the nine parameters, the program table with its A/B channels, the patch
    state, the circuit model and the host's queries.

    Threads. The audio thread runs processBlock and, in every format, the host's parameter changes
    just before it; it never blocks (see AudioThreadHandOff for how it is recognised). Program table
    values, active channels, the current program and every flag are atomics. Whole-program loads
    (program change, preset load, A/B switch, state and current-program restore) are serialised
    with one lock that the audio thread never waits for, and exclude block processing through
    suspendProcessing; while the blocks outrun the clock, a program change, A/B switch or restore
    leaves putting the program in place to the next block instead, and a program the host sends
    in its audio stream is put in place by the block of that call (offline too). Preset paths are
    guarded by a lock that only non-audio threads take.

    Offline (the host's setNonRealtime (true)): parameter changes are applied where they arrive,
    and the model finishes its transitions inside the audio calls, so a render is repeatable. */
class TonvaleLowgrinderAudioProcessor : public juce::AudioProcessor,
                                        public juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int numPrograms = ProgramTable::numPrograms;

    TonvaleLowgrinderAudioProcessor();
    ~TonvaleLowgrinderAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    /** Also tells the model, which then does its timer's work inside the audio calls. */
    void setNonRealtime (bool isNonRealtime) noexcept override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    /** Selects a program (0..11) and loads its active channel into the parameters and the model;
        other indices change nothing. Inside a block (a program the host automates in its audio
        stream) it never waits: offline or while the blocks outrun the clock the program is put in
        place there and by the block that follows; at real-time pace the worker loads it. */
    void setCurrentProgram (int index) override;
    /** The file name, without extension, of the program's active preset path; empty outside 0..11. */
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Every change of a parameter's value, on the thread that made it. The VST3 and LV2 wrappers
        (our mended copies, cmake/juce-mends) call it directly with a host's value in the audio call,
        not through the parameter's listener list, whose lock the audio thread must not take: so the
        processor must stay the only listener of its parameters (the editor reads their values). */
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    //==============================================================================
    // Parameters and the road of a change.

    /** Stores a change in the active channel of the current program, raises the controls refresh
        and hands the value to the model, which applies it at once while it is committed. */
    void handleParameterChange (int index, float value);

    /** Resets the model, passes it all nine values, initialises it and marks it committed. */
    void pushAllParametersToModel();

    /** The parameter of an index (nullptr outside 0..8). */
    juce::RangedAudioParameter* getParameterByIndex (int index) const;

    const juce::OwnedArray<ParameterMirror>& getParameterMirrors() const noexcept { return parameterMirrors; }
    /** The name of mirror index; empty outside 0..8. */
    juce::String getParameterMirrorName (int index) const;
    /** The initial normalised value of mirror index; 0 outside 0..8. */
    float getInitialNormalisedValue (int index) const;

    //==============================================================================
    // Program table.

    /** Fills the table with the defaults and selects program 0 (no notification, no model call). */
    void initialisePrograms();

    /** The value of parameter index in the active channel of the current program; 0 outside 0..8. */
    float getProgramValue (int index) const;
    /** Sets parameter index for a whole load and tells the host, on the calling thread; other
        indices do nothing. */
    void setParameterNotifyingHost (int index, float value);
    /** pushAllParametersToModel when prepared. */
    void refreshModelIfPrepared();
    /** Makes the model apply one parameter while it is committed. */
    void applyModelParameter (int index);

    /** The A/B page switch: makes channel (0 or 1) of the current program live and loads it into the
        parameters and the model as one whole-program load, then raises the controls refresh and the
        modified check. Other channel numbers change nothing. */
    void setActiveChannel (int channel);
    /** The A/B copy: writes one channel's nine values of the current program into its other channel;
        nothing else changes. */
    void copyChannel (int fromChannel, int toChannel);

    //==============================================================================
    // Patch XML.

    /** The whole state (false) or a preset (true). */
    std::unique_ptr<juce::XmlElement> writePatchXml (bool presetForm) const;
    /** Both channels of the current program. */
    std::unique_ptr<juce::XmlElement> writeCurrentProgramXml() const;
    /** Appends one "Value" per parameter, in index order, for one channel of one program. */
    void writeChannelValues (juce::XmlElement& parent, int program, int channel) const;
    void writeValueElement (juce::XmlElement& parent, int program, int channel, int index, int maxValue, bool isInteger) const;

    /** Applies a whole state (false) or a preset (true); returns a PatchResult code. */
    int loadPatchXml (const juce::XmlElement* xml, bool presetForm);
    /** Applies both channels of the current program; false for a missing element or a foreign root. */
    bool loadCurrentProgramXml (const juce::XmlElement* xml);
    /** Whether a preset differs from the current program's active channel. */
    bool isPresetModified (const juce::XmlElement* xml) const;

    /** Decodes a chain of sibling "Value" elements into the parameters (each through the road). */
    void applyPatchValues (const juce::XmlElement* first);
    /** Decodes a chain of sibling "Value" elements into one channel of the table. */
    void readPatchValues (const juce::XmlElement* first, int program, int channel);
    /** For the first mirror named by the element's first attribute: its maxValue and the current
        program's active-channel value; both untouched when no mirror matches. */
    void findProgramValueByName (const juce::XmlElement* valueElement, int& maxValue, float& value) const;

    /** Reads a preset file through the size and depth checks and applies it; PatchResult::nothingApplied
        when the file is missing, unreadable or refused. */
    int loadPresetFile (const juce::File& file);
    /** Applies preset text (the bytes of a preset file) through the size and depth checks. */
    int loadPresetData (const void* data, size_t size);
    /** Writes the current program's active channel as a preset file in the framework's default
        XML text format, replacing the file as UserFiles::replaceFile does. */
    bool savePresetFile (const juce::File& file) const;

    //==============================================================================
    int getBlockSize() const { return blockSize.load (std::memory_order_relaxed); }
    int getMaxBlockSize() const { return maxBlockSize.load (std::memory_order_relaxed); }
    bool isPrepared() const { return prepared.load (std::memory_order_acquire); }

    /** Waits (off the audio thread) until changes handed over from the audio thread are applied;
        false when they weren't within the timeout. The worker runs when the machine lets it: the
        timeout only ends a wait that would never end. */
    bool waitForHandedOverChanges (int timeoutMilliseconds = 30000) const;
    bool isModelCommitted() const { return modelCommitted.load (std::memory_order_acquire); }

    LowgrinderModel drive;

    /** The nine parameters, owned by the framework base (presence is declared before high, but its
        index, 5, follows high's, 4). */
    juce::AudioParameterBool* onBypass = nullptr;
    juce::AudioParameterFloat* inputVol = nullptr;
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterFloat* low = nullptr;
    juce::AudioParameterFloat* presence = nullptr;
    juce::AudioParameterFloat* high = nullptr;
    juce::AudioParameterFloat* level = nullptr;
    juce::AudioParameterFloat* dryWet = nullptr;
    juce::AudioParameterChoice* oversampling = nullptr;

    /** The program table; the editor reads and writes its current program's channels. */
    ProgramTable programs;

    /** The editor's scale (its width / 650), and whether an editor or a restored state set it: a
        new instance's editor opens at the default size, a reopened one at the size it had. */
    class EditorScale
    {
    public:
        float load (std::memory_order order = std::memory_order_seq_cst) const noexcept { return value.load (order); }
        void store (float newValue, std::memory_order order = std::memory_order_seq_cst) noexcept
        {
            value.store (newValue, order);
            set.store (true, order);
        }
        EditorScale& operator= (float newValue) noexcept
        {
            store (newValue);
            return *this;
        }
        bool hasBeenSet() const noexcept { return set.load(); }

    private:
        std::atomic<float> value { 1.0f };
        std::atomic<bool> set { false };
    };

    EditorScale uiScale;
    std::atomic<bool> settingsPanelVisible { false };
    std::atomic<bool> modifiedCheckPending { false };
    std::atomic<bool> controlsRefreshPending { false };
    std::atomic<bool> presetDisplayRefreshPending { false };
    const juce::String presetFileExtension { ProcessorConstants::presetExtension };

private:
    void setCurrentProgramWhileLoading (int index);
    /** Audio thread: selects the program asked for there (audioThreadProgram), unless a whole load
        holds the load lock (a later block tries again). At real-time pace it is left to the worker. */
    void selectProgramAskedForOnAudioThread() noexcept;
    /** Audio thread, at the start of a block: a program handed over by a load, then one asked for. */
    void selectProgramsForBlock() noexcept;
    /** Audio thread: the program's active values into the parameters (quietly) and the model, which
        the block then resets and initialises; raises the refresh flags. */
    void putProgramInPlaceOnAudioThread (int index) noexcept;
    /** A load of the current program (lock held) while the blocks outrun the clock: the next block
        puts it in place; false when none did (blocks stopped), and the caller loads it itself. */
    bool handCurrentProgramToBlocks();
    /** Tells the host's side the parameters' values (the processor holds them already). */
    void announceParameterValues();
    void loadActiveChannelIntoParameters();
    int loadPresetWhileLoading (const juce::XmlElement& properties);
    int loadWholeStateWhileLoading (const juce::XmlElement& root);
    void loadCurrentProgramWhileLoading (const juce::XmlElement& root);
    /** The value handed to the model for parameter index: its normalised value, the switch snapped. */
    float getModelValue (int index) const;

    std::unique_ptr<juce::XmlElement> lastState;
    std::atomic<int> blockSize { 512 };
    std::atomic<int> maxBlockSize { 0 };
    std::atomic<int> currentProgram { 0 };
    juce::OwnedArray<ParameterMirror> parameterMirrors;
    std::array<juce::RangedAudioParameter*, LowgrinderParameters::numParameters> parameterObjects {};

    std::atomic<bool> prepared { false };
    std::atomic<bool> modelCommitted { false };

    /** A program asked for inside a block and not yet selected; -1 for none. */
    std::atomic<int> audioThreadProgram { -1 };
    /** A program a load (holding the load lock) leaves to the next block; -1 for none. */
    std::atomic<int> delegatedProgram { -1 };
    /** The current program was selected in the host's audio stream, and no whole load came since. */
    std::atomic<bool> programFromAudioStream { false };
    /** The thread announcing values that the processor holds already (its own listener ignores them). */
    std::atomic<juce::Thread::ThreadID> announcingThread { nullptr };
    /** Serialises announceParameterValues; never taken on the audio thread. */
    std::mutex announceMutex;

    /** Serialises whole-program loads and state snapshots. The audio thread only tries it, to
        select a program its host sent (a later block tries again). */
    mutable std::recursive_mutex programLoadMutex;

    /** The worker's side: applies the parameters marked on the audio thread. */
    void applyHandedOverParameters();

    /** Applies on a worker what arrives on the audio thread; declared last, so it stops first. */
    AudioThreadHandOff handOff { [this] { applyHandedOverParameters(); },
                                 [this] (int program) { setCurrentProgram (program); },
                                 [this] { announceParameterValues(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvaleLowgrinderAudioProcessor)
};
