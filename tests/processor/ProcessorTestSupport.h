#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace ProcessorTestSupport
{
inline std::unique_ptr<TonvaleLowgrinderAudioProcessor> makeProcessor()
{
    return std::unique_ptr<TonvaleLowgrinderAudioProcessor> (
        dynamic_cast<TonvaleLowgrinderAudioProcessor*> (createPluginFilter()));
}


inline juce::String fixtureText (const char* name)
{
    juce::MemoryBlock data;
    juce::File (LOWGRINDER_FIXTURE_DIR).getChildFile (name).loadFileAsData (data);
    return data.toString();
}

inline juce::MemoryBlock fixtureData (const char* name)
{
    juce::MemoryBlock data;
    juce::File (LOWGRINDER_FIXTURE_DIR).getChildFile (name).loadFileAsData (data);
    return data;
}

/** Every slot of the program table equals between two processors. */
inline void expectSameTable (TonvaleLowgrinderAudioProcessor& a, TonvaleLowgrinderAudioProcessor& b)
{
    for (int program = 0; program < ProgramTable::numPrograms; ++program)
    {
        EXPECT_EQ (a.programs.getActiveChannel (program), b.programs.getActiveChannel (program)) << program;

        for (int channel = 0; channel < ProgramTable::numChannels; ++channel)
        {
            EXPECT_EQ (a.programs.getPresetPath (program, channel), b.programs.getPresetPath (program, channel));

            for (int index = 0; index < ProgramTable::numValues; ++index)
                EXPECT_EQ (a.programs.getValue (program, channel, index), b.programs.getValue (program, channel, index))
                    << "program " << program << " channel " << channel << " index " << index;
        }
    }
}
} // namespace ProcessorTestSupport
