// A host that renders offline (faster than real time) tells the processor so with setNonRealtime;
// then every transition completes inside the audio calls, at the same places in every render.

#include "ProcessorTestSupport.h"

#include <atomic>
#include <vector>

using namespace ProcessorTestSupport;

namespace
{
constexpr int blockSize = 512;

struct TimedChange
{
    int block, index;
    float value;
};

/** Renders a bass phrase offline through a fresh processor: each change is made by a thread of the
    host's own just before its block, the blocks run on a render thread, and the message thread runs
    its timers meanwhile, as fast as it likes. Returns the left channel. */
std::vector<float> renderOffline (const std::vector<TimedChange>& changes, int numBlocks)
{
    auto processor = makeProcessor();
    processor->setNonRealtime (true);
    processor->prepareToPlay (48000.0, blockSize);

    std::vector<float> out;
    std::atomic<bool> done { false };

    std::thread render ([&]
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            for (const auto& c : changes)
                if (c.block == b)
                {
                    std::thread automation ([&] { processor->getParameterByIndex (c.index)->setValueNotifyingHost (c.value); });
                    automation.join();
                }

            for (int s = 0; s < blockSize; ++s)
            {
                const auto t = (float) (b * blockSize + s) / 48000.0f;
                block.setSample (0, s, 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 110.0f * t));
                block.setSample (1, s, 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 82.5f * t));
            }

            processor->processBlock (block, midi);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        done = true;
    });

    runMessageLoopUntil ([&] { return done.load(); });
    render.join();
    return out;
}

/** The longest run of exact zeros between two blocks. */
int longestSilence (const std::vector<float>& x, int fromBlock, int toBlock)
{
    int longest = 0, run = 0;
    for (auto i = (size_t) (fromBlock * blockSize); i < (size_t) (toBlock * blockSize); ++i)
    {
        run = x[i] == 0.0f ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

float rms (const std::vector<float>& x, int fromBlock, int toBlock)
{
    double sum = 0.0;
    for (auto i = (size_t) (fromBlock * blockSize); i < (size_t) (toBlock * blockSize); ++i)
        sum += (double) x[i] * x[i];
    return (float) std::sqrt (sum / (double) ((toBlock - fromBlock) * blockSize));
}
} // namespace

/** Every factor in turn, and the switch off and on, at fixed blocks: two renders are identical bit
    for bit, and after each change the sound comes back where the render says it does. */
TEST (OfflineRender, FactorChangesCompleteInsideTheAudioCallsAndRepeat)
{
    // A factor change fades out over 250 ms (about 24 blocks), restarts, and fades in again.
    const std::vector<TimedChange> changes {
        { 8, 8, 1.0f / 3.0f }, { 64, 8, 1.0f }, { 120, 8, 2.0f / 3.0f }, { 176, 0, 0.0f }, { 180, 0, 1.0f }, { 184, 8, 0.0f },
    };
    constexpr int numBlocks = 240;

    const auto first = renderOffline (changes, numBlocks);
    const auto second = renderOffline (changes, numBlocks);
    ASSERT_EQ (first.size(), second.size());
    EXPECT_TRUE (first == second);

    // Sound before the first change and again after every change; in between, the fade out ends in
    // silence for the rest of its block, and the next block starts the fade in.
    EXPECT_GT (rms (first, 0, 8), 0.01f);

    for (const int change : { 8, 64, 120, 184 })
    {
        SCOPED_TRACE (change);
        EXPECT_GT (longestSilence (first, change, change + 30), 100);
        EXPECT_LT (longestSilence (first, change, change + 30), blockSize);
        EXPECT_GT (rms (first, change + 52, change + 56), 0.01f);
    }
}
