// Feeds arbitrary bytes to every reader of host state and preset files: the whole-state and
// current-program state calls (raw, and wrapped in a well-formed state block so the input reaches
// the XML checks), the preset loader and the modified check. Any crash, sanitizer report or broken
// table invariant is a finding.

#include "PatchXmlGuard.h"
#include "PluginProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
juce::MemoryBlock wrapAsStateBlock (const uint8_t* data, size_t size)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) size);
    out.write (data, size);
    out.writeByte (0);
    return block;
}

void check (bool condition)
{
    if (! condition)
        std::abort();
}

/** Whatever the input did, the table and the parameters hold legal values. */
void checkInvariants (TonvaleLowgrinderAudioProcessor& processor)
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
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto processor = std::make_unique<TonvaleLowgrinderAudioProcessor>();

    // Every prepared load ends with a full push into the circuit, which runs a third of a second of
    // silence through it; at a low rate that costs little, and half the inputs (by their first
    // byte) run unprepared, where loads only fill the table and the parameters.
    if (size > 0 && (data[0] & 1) != 0)
        processor->prepareToPlay (8000.0, 64);

    const auto wrapped = wrapAsStateBlock (data, size);

    processor->setStateInformation (data, (int) size);
    checkInvariants (*processor);

    processor->setStateInformation (wrapped.getData(), (int) wrapped.getSize());
    checkInvariants (*processor);

    processor->setCurrentProgramStateInformation (wrapped.getData(), (int) wrapped.getSize());
    checkInvariants (*processor);

    processor->loadPresetData (data, size);
    checkInvariants (*processor);

    if (! PatchXmlGuard::isAcceptable (reinterpret_cast<const char*> (data), size))
        return 0; // refused everywhere: nothing was applied

    const auto xml = PatchXmlGuard::parseText (data, size);
    juce::ignoreUnused (processor->isPresetModified (xml.get()));

    // Whatever was applied saves and restores to the same bytes.
    juce::MemoryBlock first, second;
    processor->getStateInformation (first);
    auto copy = std::make_unique<TonvaleLowgrinderAudioProcessor>();
    copy->setStateInformation (first.getData(), (int) first.getSize());
    copy->getStateInformation (second);
    check (first == second);

    return 0;
}
