#pragma once

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace juce
{
// JUCE's own dispatch step on Linux (its plug-in message thread runs the same loop).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace ProcessorTestSupport
{
inline std::unique_ptr<TonvaleLowgrinderAudioProcessor> makeProcessor()
{
    return std::unique_ptr<TonvaleLowgrinderAudioProcessor> (
        dynamic_cast<TonvaleLowgrinderAudioProcessor*> (createPluginFilter()));
}


/** Runs the message loop on this (the message) thread, timers included, until done() holds. */
inline void runMessageLoopUntil (const std::function<bool()>& done)
{
    while (! done())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

/** Runs the message loop until every message posted so far has been handled, and the messages those
    posted in turn, a few deep: the queue is first in, first out. */
inline void handlePendingMessages (int rounds = 3)
{
    for (int round = 0; round < rounds; ++round)
    {
        auto handled = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        runMessageLoopUntil ([handled] { return handled->load(); });
    }
}

/** The values a host holds: the last one reported for each parameter, as a wrapper passes them on. */
class HostView : public juce::AudioProcessorListener
{
public:
    explicit HostView (juce::AudioProcessor& p) : processor (p)
    {
        for (int index = 0; index < 9; ++index)
            values[(size_t) index] = processor.getParameters()[index]->getValue();

        processor.addListener (this);
    }

    ~HostView() override { processor.removeListener (this); }

    float get (int index) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return values[(size_t) index];
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (index >= 0 && index < 9)
            values[(size_t) index] = value;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    juce::AudioProcessor& processor;
    mutable std::mutex mutex;
    std::array<float, 9> values {};
};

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
/** The program table is whole: every active channel 0 or 1, every value finite and inside 0..1. */
inline void expectWholeTable (TonvaleLowgrinderAudioProcessor& processor)
{
    for (int program = 0; program < ProgramTable::numPrograms; ++program)
    {
        const auto active = processor.programs.getActiveChannel (program);
        EXPECT_TRUE (active == 0 || active == 1) << program;

        for (int channel = 0; channel < ProgramTable::numChannels; ++channel)
            for (int index = 0; index < ProgramTable::numValues; ++index)
            {
                const auto v = processor.programs.getValue (program, channel, index);
                EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f)
                    << "program " << program << " channel " << channel << " index " << index;
            }
    }
}
} // namespace ProcessorTestSupport
