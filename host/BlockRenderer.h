#pragma once

#include "BlockPace.h"
#include "HostParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/** A parameter change due at a sample of a render. */
struct TimedChange
{
    juce::int64 sample = 0;
    ParameterSetting setting;
};

/** Runs a prepared instance over audio in place, as a host renders: blocks run on an audio thread of
    the renderer's own, under the instance's callback lock, while the calling thread keeps the message
    loop going (when it is the message thread). Timed changes are applied between blocks from a
    second thread, as a host's automation is: a block ends where a change is due, the audio thread
    waits until the automation thread has set the value, then goes on, so every change lands on its
    own sample on every run. Changes must be sorted by sample. The host's transport plays meanwhile,
    from the audio's first sample. With pace, the audio thread notes the clock at the start of every
    block (and once at the end), without allocating: reserve it for every block first (a block ends
    at every change besides every blockSize samples). */
void renderBlocks (juce::AudioPluginInstance& instance, juce::AudioBuffer<float>& audio, int blockSize,
                   const std::vector<TimedChange>& changes = {},
                   const std::function<void (const TimedChange&)>& onApplied = {}, BlockPace* pace = nullptr);
