#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Suspends a processor's block processing for its lifetime. Suspending takes the callback lock,
    so it waits for a block in progress; never use it on the audio thread. */
class ScopedSuspend
{
public:
    explicit ScopedSuspend (juce::AudioProcessor& p) : processor (p) { processor.suspendProcessing (true); }
    ~ScopedSuspend() { processor.suspendProcessing (false); }

private:
    juce::AudioProcessor& processor;
    JUCE_DECLARE_NON_COPYABLE (ScopedSuspend)
};
