#include "model/LowgrindModelTestSupport.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace
{
/** Runs a steady signal through a model prepared with `values`; at `changeAt` the control moves to
    `to`. The timer is driven once per block, as often as the message thread could at most. */
StereoSignal runWithStep (const StereoSignal& input, std::vector<float> values, int index, float to, int changeAt)
{
    constexpr int blockSize = 512;
    DrovakLateLowgrind model;
    prepare (model, 48000.0f, blockSize, values);
    auto out = input;

    for (int start = 0; start < (int) input.left.size(); start += blockSize)
    {
        if (start == changeAt)
            change (model, index, to);

        model.processStereo (out.left.data() + start, out.right.data() + start, blockSize);
        model.timerCallback();
    }

    model.stopTimer();
    return out;
}

struct ClickCase
{
    const char* control;
    int index;
    float from, to;
};
} // namespace

/** A control moved in one step never makes a sample-to-sample jump larger than the same signal
    makes with the control held still at either end. */
TEST (LowgrindModelClicks, ASteppedControlNeverJumps)
{
    const ClickCase cases[] = {
        { "gain up", 2, 0.1f, 0.9f },
        { "gain down", 2, 0.9f, 0.1f },
        { "low", 3, 0.0f, 1.0f },
        { "high", 4, 1.0f, 0.0f },
        { "presence", 5, 0.0f, 1.0f },
        { "level up", 6, 0.2f, 1.0f },
        { "level down", 6, 1.0f, 0.2f },
        { "input volume up", 1, 0.25f, 1.0f },
        { "input volume down", 1, 1.0f, 0.1f },
        { "switch off", 0, 1.0f, 0.0f },
        { "switch on", 0, 0.0f, 1.0f },
        { "oversampling x1 to x2", 8, 0.0f, 1.0f / 3.0f },
        { "oversampling x8 to x1", 8, 1.0f, 0.0f },
    };

    constexpr int length = 48 * 1024; // about one second: room for a whole factor change
    constexpr int changeAt = 8 * 512;
    const StereoSignal input (length, 110.0, 0.3f, 48000.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.control);
        const auto before = withValue (defaults(), c.index, c.from);
        const auto after = withValue (defaults(), c.index, c.to);

        // The still control at either end, after its own full push.
        const float still = std::max (largestStep (runWithStep (input, before, -1, 0.0f, -1).left, 1, length),
                                      largestStep (runWithStep (input, after, -1, 0.0f, -1).left, 1, length));

        const auto moved = runWithStep (input, before, c.index, c.to, changeAt);
        EXPECT_TRUE (allFinite (moved.left));
        EXPECT_LE (largestStep (moved.left, 1, length), still * 1.01f);
        EXPECT_LE (largestStep (moved.right, 1, length),
                   std::max (largestStep (runWithStep (input, before, -1, 0.0f, -1).right, 1, length),
                             largestStep (runWithStep (input, after, -1, 0.0f, -1).right, 1, length)) * 1.01f);
    }
}
