#pragma once

// What both patch fuzz targets do with one input: feed it to every reader of host state and preset
// files (the whole-state and current-program state calls, raw and wrapped in a well-formed state
// block so the input reaches the XML checks, the preset loader and the modified check), check the
// table's invariants after each, and check that whatever was applied saves and restores to the same
// bytes. Any crash, sanitizer report or broken invariant is a finding.

#include "PatchXmlGuard.h"
#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_set>

// Each fuzz target includes this header once: the framework is set up once for the whole run.
extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    return 0;
}

namespace patchfuzz
{
inline juce::MemoryBlock wrapAsStateBlock (const uint8_t* data, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) size);
    out.write (data, size);
    out.writeByte (0);
    return block;
}

inline void check (bool condition)
{
    if (! condition)
        std::abort();
}

/** Whatever the input did, the table and the parameters hold legal values. */
inline void checkInvariants (TonvaleLowgrinderAudioProcessor& processor)
{
    check (processor.getCurrentProgram() >= 0 && processor.getCurrentProgram() < 12);

    for (int program = 0; program < 12; ++program)
    {
        const auto active = processor.programs.getActiveChannel (program);
        check (active == 0 || active == 1);

        for (int channel = 0; channel < 2; ++channel)
            for (int index = 0; index < 9; ++index)
            {
                const auto v = processor.programs.getValue (program, channel, index);
                check (std::isfinite (v) && v >= 0.0f && v <= 1.0f);
            }
    }

    for (int index = 0; index < 9; ++index)
    {
        const auto v = processor.getParameterByIndex (index)->getValue();
        check (std::isfinite (v) && v >= 0.0f && v <= 1.0f);
        check (std::isfinite (processor.drive.getParameter (index)));
    }

    check (std::isfinite (processor.uiScale.load()));
}

/** A hash of everything the whole-state writer writes: the current program, every program's active
    channel, preset paths and values, the settings panel's visibility and the editor scale. Two
    processors with the same fingerprint save the same bytes (barring a collision). */
inline uint64_t stateFingerprint (TonvaleLowgrinderAudioProcessor& processor)
{
    uint64_t hash = 14695981039346656037ull; // FNV-1a, 64 bits

    const auto add = [&hash] (const void* bytes, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<const uint8_t*> (bytes)[i]) * 1099511628211ull;
    };

    const auto addValue = [&add] (auto value) { add (&value, sizeof value); };

    addValue (processor.getCurrentProgram());
    addValue (processor.settingsPanelVisible.load());
    addValue (processor.uiScale.load());

    for (int program = 0; program < ProgramTable::numPrograms; ++program)
    {
        addValue (processor.programs.getActiveChannel (program));

        for (int channel = 0; channel < ProgramTable::numChannels; ++channel)
        {
            const auto path = processor.programs.getPresetPath (program, channel);
            add (path.toRawUTF8(), path.getNumBytesAsUTF8() + 1);

            for (int index = 0; index < ProgramTable::numValues; ++index)
                addValue (processor.programs.getValue (program, channel, index));
        }
    }

    return hash;
}

/** Whether the round trip below runs for this input. */
enum class RoundTrip
{
    always,
    /** only for a state not seen before: the round trip's outcome depends on nothing else */
    newStatesOnly
};

/** Runs every reader on the input, in the order a host and the editor may call them; `copy` is
    the processor the round trip restores into. */
inline void runReaders (TonvaleLowgrinderAudioProcessor& processor, TonvaleLowgrinderAudioProcessor& copy,
                        const uint8_t* data, size_t size, RoundTrip roundTrip)
{
    const auto wrapped = wrapAsStateBlock (data, size);

    processor.setStateInformation (data, (int) size);
    checkInvariants (processor);

    processor.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    checkInvariants (processor);

    processor.setCurrentProgramStateInformation (wrapped.getData(), (int) wrapped.getSize());
    checkInvariants (processor);

    processor.loadPresetData (data, size);
    checkInvariants (processor);

    if (! PatchXmlGuard::isAcceptable (reinterpret_cast<const char*> (data), size))
        return; // refused everywhere: nothing was applied

    const auto xml = PatchXmlGuard::parseText (data, size);
    juce::ignoreUnused (processor.isPresetModified (xml.get()));

    if (roundTrip == RoundTrip::newStatesOnly)
    {
        // Saving and restoring a whole state is most of an input's cost; most inputs leave a state
        // that an earlier one already left.
        static std::unordered_set<uint64_t> checked;

        if (checked.size() > 1000000)
            checked.clear();

        if (! checked.insert (stateFingerprint (processor)).second)
            return;
    }

    // Whatever was applied saves and restores to the same bytes (a whole state replaces everything
    // the copy held before).
    juce::MemoryBlock first, second;
    processor.getStateInformation (first);
    copy.setStateInformation (first.getData(), (int) first.getSize());
    copy.getStateInformation (second);
    check (first == second);
}
} // namespace patchfuzz
