#include "model/LowgrindModelTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <tuple>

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
        const auto stillBefore = runWithStep (input, before, -1, 0.0f, -1);
        const auto stillAfter = runWithStep (input, after, -1, 0.0f, -1);

        const auto moved = runWithStep (input, before, c.index, c.to, changeAt);
        EXPECT_TRUE (allFinite (moved.left));
        EXPECT_LE (largestStep (moved.left, 1, length),
                   std::max (largestStep (stillBefore.left, 1, length), largestStep (stillAfter.left, 1, length)) * 1.01f);
        EXPECT_LE (largestStep (moved.right, 1, length),
                   std::max (largestStep (stillBefore.right, 1, length), largestStep (stillAfter.right, 1, length)) * 1.01f);
    }
}

//==============================================================================
namespace
{
/** The four settings the transitions are heard at: the model's own defaults, the processor's
    defaults, and two that stress the circuit in opposite ways. */
struct Setting
{
    const char* name;
    std::vector<float> values;
};

const std::array<Setting, 4>& settings()
{
    static const std::array<Setting, 4> all { {
        { "ModelDefaults", { 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.0f } },
        { "ProcessorDefaults", { 1.0f, 0.5f, 0.672f, 0.389f, 0.917f, 0.07f, 0.487f, 1.0f, 0.0f } },
        { "FullGain", { 1.0f, 0.5f, 1.0f, 0.389f, 0.917f, 0.07f, 0.487f, 1.0f, 0.0f } },
        { "LowGainBright", { 1.0f, 0.5f, 0.1f, 0.389f, 1.0f, 1.0f, 0.487f, 1.0f, 0.0f } },
    } };
    return all;
}

float factorValue (int index) { return (float) index / 3.0f; }

/** A bass pair with a tone above it, different in each channel. */
StereoSignal probeSignal (int numFrames, float rate)
{
    StereoSignal signal (numFrames, 110.0, 0.0f, rate);

    for (int i = 0; i < numFrames; ++i)
    {
        const double t = (double) i / (double) rate;
        signal.left[(size_t) i] = (float) (0.25 * std::sin (2.0 * pi * 110.0 * t) + 0.25 * std::sin (2.0 * pi * 165.0 * t)
                                           + 0.1 * std::sin (2.0 * pi * 1234.0 * t));
        signal.right[(size_t) i] = (float) (0.25 * std::sin (2.0 * pi * 110.0 * t + 0.4) + 0.25 * std::sin (2.0 * pi * 165.0 * t + 0.9)
                                            + 0.1 * std::sin (2.0 * pi * 1234.0 * t + 1.3));
    }

    return signal;
}

/** Changes made before the block that holds a frame, and frames during which the timer is late. */
struct Script
{
    struct Change
    {
        int frame, index;
        float value;
    };

    std::string name;
    std::vector<Change> changes;
    int lateTimerFrom = -1, lateTimerTo = -1;
};

constexpr int clickBlockSize = 128;

/** Renders the probe through a model prepared with values, making the script's changes; the timer
    ticks after every block (as often as a message thread could at most) except where it is late. */
StereoSignal render (const StereoSignal& input, const std::vector<float>& values, float rate, const Script& script)
{
    DrovakLateLowgrind model;
    prepare (model, rate, clickBlockSize, values);
    auto out = input;
    const int length = (int) input.left.size();

    for (int start = 0; start < length; start += clickBlockSize)
    {
        for (const auto& c : script.changes)
            if (c.frame >= start && c.frame < start + clickBlockSize)
                change (model, c.index, c.value);

        model.processStereo (out.left.data() + start, out.right.data() + start, clickBlockSize);

        if (start < script.lateTimerFrom || start >= script.lateTimerTo)
            model.timerCallback();
    }

    model.stopTimer();
    return out;
}

/** The largest sample-to-sample step of each channel, and of the left one near the end. */
struct Steps
{
    float left = 0.0f, right = 0.0f, leftAtTheEnd = 0.0f;

    static Steps of (const StereoSignal& x)
    {
        const auto end = x.left.size();
        return { largestStep (x.left, 1, end), largestStep (x.right, 1, end), largestStep (x.left, end - 2048, end) };
    }

    Steps atLeast (const Steps& other) const
    {
        return { std::max (left, other.left), std::max (right, other.right), std::max (leftAtTheEnd, other.leftAtTheEnd) };
    }
};

/** A change is inaudible when no step of the output is larger than the larger of the steps the same
    signal makes at either end of the change held still: ratio 1.00. */
constexpr float largestRatio = 1.05f;

void expectNoClick (const StereoSignal& out, const Steps& still)
{
    EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
    const auto steps = Steps::of (out);
    EXPECT_LE (steps.left / still.left, largestRatio) << "left step " << steps.left << " against " << still.left;
    EXPECT_LE (steps.right / still.right, largestRatio) << "right step " << steps.right << " against " << still.right;
}

/** One setting at one host rate; the still renders at each factor are made once per test. */
class ModelTransitionClicks : public ::testing::TestWithParam<std::tuple<int, float>>
{
protected:
    const Setting& setting() const { return settings()[(size_t) std::get<0> (GetParam())]; }
    float rate() const { return std::get<1> (GetParam()); }
    int fadeLength() const { return DrovakLateLowgrind::oversamplingFadeLengthOf (rate()); }

    std::vector<float> valuesAt (int factor) const { return withValue (setting().values, 8, factorValue (factor)); }

    Steps still (int factor)
    {
        auto found = stillSteps.find (factor);

        if (found == stillSteps.end())
            found = stillSteps.emplace (factor, Steps::of (render (input, valuesAt (factor), rate(), {}))).first;

        return found->second;
    }

    // Room for a whole factor change (the fade out, a restart and the fade in, 250 ms each way), with
    // a late timer in the middle.
    const StereoSignal input { probeSignal (228 * clickBlockSize, rate()) };
    const int changeAt = 16 * clickBlockSize;

private:
    std::map<int, Steps> stillSteps;
};

std::string nameOf (const ::testing::TestParamInfo<std::tuple<int, float>>& info)
{
    return std::string (settings()[(size_t) std::get<0> (info.param)].name) + "At" + std::to_string ((int) std::get<1> (info.param));
}
} // namespace

/** Every ordered pair of factors, the timer ticking after every block. */
TEST_P (ModelTransitionClicks, EveryFactorChangeIsSmooth)
{
    for (int from = 0; from < 4; ++from)
    {
        for (int to = 0; to < 4; ++to)
        {
            if (from == to)
                continue;

            SCOPED_TRACE (testing::Message() << "factor index " << from << " to " << to);
            const Script script { "factor", { { changeAt, 8, factorValue (to) } } };
            const auto out = render (input, valuesAt (from), rate(), script);
            expectNoClick (out, still (from).atLeast (still (to)));

            // And the sound is back by the end, as loud as the new factor held still.
            EXPECT_GT (Steps::of (out).leftAtTheEnd, 0.9f * still (to).leftAtTheEnd);
        }
    }
}

/** The switch moved during each phase of a factor change: the fade out, the silence while the timer
    is late, the fade in; turned round again; and a factor change made around a switch-on. */
TEST_P (ModelTransitionClicks, SwitchDuringAFactorChangeIsSmooth)
{
    const int fadeOut = changeAt + fadeLength() / 3;
    const int silentFrom = changeAt + fadeLength() + 2 * clickBlockSize;
    const int lateUntil = silentFrom + 16 * clickBlockSize;
    const int fadeIn = lateUntil + fadeLength() / 3;

    const Script scripts[] = {
        { "off during the fade out", { { changeAt, 8, 1.0f }, { fadeOut, 0, 0.0f } } },
        { "off while silent", { { changeAt, 8, 1.0f }, { silentFrom + 4 * clickBlockSize, 0, 0.0f } }, silentFrom, lateUntil },
        { "off during the fade in", { { changeAt, 8, 1.0f }, { fadeIn, 0, 0.0f } }, silentFrom, lateUntil },
        { "off and on during the fade out", { { changeAt, 8, 1.0f }, { fadeOut, 0, 0.0f }, { fadeOut + clickBlockSize, 0, 1.0f } } },
        { "off and on while silent", { { changeAt, 8, 1.0f }, { silentFrom, 0, 0.0f }, { silentFrom + clickBlockSize, 0, 1.0f } },
          silentFrom - 4 * clickBlockSize, lateUntil },
        { "off during the fade in, on again", { { changeAt, 8, 1.0f }, { fadeIn, 0, 0.0f }, { fadeIn + clickBlockSize, 0, 1.0f } },
          silentFrom, lateUntil },
        { "change while off, on before the restart", { { changeAt, 0, 0.0f }, { changeAt + 8 * clickBlockSize, 8, 1.0f },
          { changeAt + 9 * clickBlockSize, 0, 1.0f } }, changeAt, lateUntil },
        { "change during the switch-on fade", { { changeAt, 0, 0.0f }, { changeAt + 8 * clickBlockSize, 0, 1.0f },
          { changeAt + 8 * clickBlockSize + clickBlockSize, 8, 1.0f } } },
    };

    // Bypassed, the output is the input itself.
    const auto bypassed = Steps::of (input);
    const auto reference = still (0).atLeast (still (3)).atLeast (bypassed);

    for (const auto& script : scripts)
    {
        SCOPED_TRACE (script.name);
        expectNoClick (render (input, valuesAt (0), rate(), script), reference);
    }
}

INSTANTIATE_TEST_SUITE_P (SettingsAndRates, ModelTransitionClicks,
                          ::testing::Combine (::testing::Range (0, 4), ::testing::Values (44100.0f, 48000.0f)), nameOf);
