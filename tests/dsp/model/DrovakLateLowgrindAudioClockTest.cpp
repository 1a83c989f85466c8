#include "model/LowgrindModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

using namespace modeltest;
using State = DrovakLateLowgrind::TransitionState;

namespace
{
/** A clock the tests move by hand: blocks are paced exactly, whatever the machine does. */
double fakeMilliseconds = 0.0;

double fakeClock() noexcept
{
    return fakeMilliseconds;
}

//==============================================================================
struct PaceCase
{
    const char* what;
    int blockSize;
    double rate;
    /** Clock time per block as a multiple of the block's duration, alternating between the two
        (a real-time host's jitter: a late callback, then an early one). */
    double first, second;
    bool outruns;
};

TEST (RenderPace, TellsARenderFasterThanTwiceRealTimeFromARealTimeHost)
{
    const PaceCase cases[] = {
        { "real time", 512, 48000.0, 1.0, 1.0, false },
        { "real time with jitter", 256, 48000.0, 1.9, 0.1, false },
        { "real time in large blocks", 8192, 44100.0, 1.0, 1.0, false },
        { "one and a half times real time", 512, 48000.0, 0.67, 0.67, false },
        { "three times real time", 512, 48000.0, 0.33, 0.33, true },
        { "as fast as possible", 64, 96000.0, 0.0, 0.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RenderPace pace;
        pace.setClock (fakeClock);
        const double blockMilliseconds = 1000.0 * c.blockSize / c.rate;

        for (int block = 0; block < 1000; ++block)
        {
            pace.blockStarts (c.blockSize, c.rate);
            fakeMilliseconds += blockMilliseconds * (block % 2 == 0 ? c.first : c.second);
        }

        EXPECT_EQ (pace.outrunsTheClock(), c.outruns);
    }
}

TEST (RenderPace, AFastRenderThatStopsOrSlowsToRealTimeNoLongerOutrunsTheClock)
{
    RenderPace pace;
    pace.setClock (fakeClock);
    const double blockMilliseconds = 1000.0 * 512 / 48000.0;

    auto blocks = [&] (int count, double clockPerBlock)
    {
        for (int i = 0; i < count; ++i)
        {
            pace.blockStarts (512, 48000.0);
            fakeMilliseconds += clockPerBlock;
        }
    };

    // Nothing measured yet: not fast.
    EXPECT_FALSE (pace.outrunsTheClock());

    blocks (100, 0.01);
    EXPECT_TRUE (pace.outrunsTheClock());

    // The host stops: after half a window's audio on the clock the render no longer counts as fast.
    fakeMilliseconds += 0.6 * RenderPace::windowMilliseconds;
    EXPECT_FALSE (pace.outrunsTheClock());

    blocks (100, 0.01);
    EXPECT_TRUE (pace.outrunsTheClock());

    // Back to real time: within a window of audio it is seen.
    blocks (1 + (int) (RenderPace::windowMilliseconds / blockMilliseconds), blockMilliseconds);
    EXPECT_FALSE (pace.outrunsTheClock());
}

//==============================================================================
/** The model driven as the processor drives it on the audio thread: a change is stored and raised
    there, and what a worker would apply afterwards is left out (the worker never comes in time).
    The clock advances by each block's duration divided by the pace. */
class PacedModel
{
public:
    PacedModel (double paceToUse, const std::vector<float>& values, int blockSizeToUse = 512)
        : pace (paceToUse), blockSize (blockSizeToUse)
    {
        model.setClock (fakeClock);
        prepare (model, rate, blockSize, values);
    }

    ~PacedModel() { model.stopTimer(); }

    /** A change as a host delivers it on the audio thread before the next block. */
    void changeOnAudioThread (int index, float value)
    {
        model.setParameter (index, value);
        model.raiseTransitionRequest (index);
    }

    /** Processes the input up to a frame, block by block. */
    void runTo (int64_t frame)
    {
        while (position < frame)
        {
            const int n = (int) std::min<int64_t> (blockSize, frame - position);
            const auto k = (size_t) position;
            model.processStereo (output.left.data() + k, output.right.data() + k, n);
            fakeMilliseconds += 1000.0 * n / rate / pace;
            position += n;
        }
    }

    /** The first frame from which, up to `to`, the output holds no stretch of at least 32 frames
        of the input passed through unchanged or of exact silence. */
    int64_t heardFrom (int64_t from, int64_t to) const
    {
        int64_t heard = from, raw = 0, silent = 0;

        for (int64_t n = from; n < to; ++n)
        {
            const auto i = (size_t) n;
            raw = output.left[i] == input.left[i] && output.right[i] == input.right[i] ? raw + 1 : 0;
            silent = output.left[i] == 0.0f && output.right[i] == 0.0f ? silent + 1 : 0;

            if (raw >= 32 || silent >= 32)
                heard = n + 1;
        }

        return heard;
    }

    static constexpr float rate = 48000.0f;
    static int64_t frames (double seconds) { return (int64_t) (seconds * rate); }

    DrovakLateLowgrind model;
    const double pace;
    const int blockSize;
    const StereoSignal input { (int) frames (4.0), 110.0, 0.4f, rate };
    StereoSignal output = input;
    int64_t position = 0;
};

struct Step
{
    double seconds;
    int index;
    float value;
};

struct SwitchSequence
{
    const char* what;
    std::vector<Step> steps; // the last one switches on
};

std::vector<SwitchSequence> switchSequences()
{
    return {
        { "factor changed while off", { { 0.1, 0, 0.0f }, { 0.3, 8, 1.0f }, { 0.5, 0, 1.0f } } },
        { "switched off during a factor change's fade-out", { { 0.1, 8, 1.0f }, { 0.2, 0, 0.0f }, { 0.5, 0, 1.0f } } },
        { "switched off while silent for the restart", { { 0.1, 8, 2.0f / 3.0f }, { 0.45, 0, 0.0f }, { 0.6, 0, 1.0f } } },
        { "switched on while silent for the restart", { { 0.1, 8, 1.0f / 3.0f }, { 0.45, 0, 0.0f }, { 0.452, 0, 1.0f } } },
    };
}
} // namespace

/** A host rendering far faster than real time without saying so never gives the timer a tick:
    a switch-on that waits for a restart is still heard within 0.6 s of audio, by the blocks alone. */
TEST (LowgrindModelAudioClock, ASwitchOnWaitingForARestartIsHeardWithinTheBoundWithoutTheTimer)
{
    for (const auto& sequence : switchSequences())
    {
        for (const int blockSize : { 512, 64 })
        {
            SCOPED_TRACE (::testing::Message() << sequence.what << ", " << blockSize << "-frame blocks");
            PacedModel paced (1000.0, defaults(), blockSize);

            for (const auto& step : sequence.steps)
            {
                paced.runTo (PacedModel::frames (step.seconds));
                paced.changeOnAudioThread (step.index, step.value);
            }

            const auto on = PacedModel::frames (sequence.steps.back().seconds);
            paced.runTo (on + PacedModel::frames (1.5));

            const auto heard = paced.heardFrom (on, paced.position);
            EXPECT_LE (heard - on, PacedModel::frames (0.6)) << "the switch-on was not heard within 0.6 s of audio";
            EXPECT_EQ (paced.model.getTransitionState(), State::Active);
            EXPECT_EQ (paced.model.getCircuit().getAppliedIndex(), paced.model.getRequestedOversampling());
            EXPECT_TRUE (allFinite (paced.output.left));
        }
    }
}

/** At real-time pace the same work stays the timer's: the blocks never restart the circuit
    themselves (that would cost a whole settle inside one real-time block), and the timer's tick
    does it. */
TEST (LowgrindModelAudioClock, AtRealTimePaceTheTimerRestartsAndTheBlocksLeaveItAlone)
{
    for (const auto& sequence : switchSequences())
    {
        SCOPED_TRACE (sequence.what);
        PacedModel paced (1.0, defaults());

        for (const auto& step : sequence.steps)
        {
            paced.runTo (PacedModel::frames (step.seconds));
            paced.changeOnAudioThread (step.index, step.value);
        }

        const auto on = PacedModel::frames (sequence.steps.back().seconds);
        paced.runTo (on + PacedModel::frames (1.0));
        EXPECT_TRUE (paced.model.isRestartPending());
        EXPECT_FALSE (paced.model.blocksOutrunTheClock());

        paced.model.scheduledTick();
        EXPECT_FALSE (paced.model.isRestartPending());
        const auto tick = paced.position;
        paced.runTo (tick + PacedModel::frames (0.5));
        EXPECT_EQ (paced.heardFrom (tick, paced.position), tick);
        EXPECT_EQ (paced.model.getTransitionState(), State::Active);
    }
}

/** While the blocks outrun the clock the timer keeps away from the circuit: a restart or settle on
    the message thread would hold it for a settle's length on the clock, seconds of audio there. */
TEST (LowgrindModelAudioClock, TheTimerLeavesItsWorkToBlocksThatOutrunTheClock)
{
    PacedModel paced (1000.0, defaults());
    paced.changeOnAudioThread (8, 1.0f);
    paced.runTo (PacedModel::frames (0.4)); // faded out, silent, the restart not yet overdue
    ASSERT_EQ (paced.model.getTransitionState(), State::Silent);
    ASSERT_TRUE (paced.model.blocksOutrunTheClock());

    paced.model.scheduledTick();
    EXPECT_EQ (paced.model.getTransitionState(), State::Silent);
    EXPECT_TRUE (paced.model.isRestartPending());

    // The host pauses: a tick then does the work.
    fakeMilliseconds += 1000.0;
    paced.model.scheduledTick();
    EXPECT_EQ (paced.model.getTransitionState(), State::FadeInFromSilence);
    EXPECT_EQ (paced.model.getCircuit().getAppliedIndex(), 3);
}

/** A pot or level change raised on the audio thread and left to a worker is heard in the block
    that carries it when the worker is in time, and in the next block when it is not; a worker that
    comes after that changes nothing more. */
TEST (LowgrindModelAudioClock, APotChangeIsHeardInTheCarryingBlockOrTheNext)
{
    enum class Worker
    {
        beforeTheCarryingBlock,
        never,
        afterTheNextBlock
    };

    struct Case
    {
        int index;
        float value;
    };

    const Case pots[] = { { 2, 0.1f }, { 3, 0.9f }, { 4, 0.1f }, { 5, 0.9f }, { 6, 0.2f } };
    constexpr int blockSize = 256;
    constexpr int carrying = 20; // the block the change arrives with

    for (const auto& pot : pots)
    {
        std::optional<StereoSignal> withoutWorker;

        for (const auto worker : { Worker::never, Worker::beforeTheCarryingBlock, Worker::afterTheNextBlock })
        {
            SCOPED_TRACE (::testing::Message() << "index " << pot.index << ", worker " << (int) worker);
            PacedModel paced (1000.0, defaults(), blockSize), reference (1000.0, defaults(), blockSize);

            paced.runTo (carrying * blockSize);
            paced.changeOnAudioThread (pot.index, pot.value);

            if (worker == Worker::beforeTheCarryingBlock)
                paced.model.applyParameter (pot.index);

            paced.runTo ((carrying + 2) * blockSize);
            EXPECT_FALSE (paced.model.hasPendingPotChange());

            if (worker == Worker::afterTheNextBlock)
                paced.model.applyParameter (pot.index);

            paced.runTo ((carrying + 40) * blockSize);
            reference.runTo ((carrying + 40) * blockSize);

            int64_t firstDifference = -1;

            for (size_t n = 0; n < paced.output.left.size() && firstDifference < 0; ++n)
                if (paced.output.left[n] != reference.output.left[n] || paced.output.right[n] != reference.output.right[n])
                    firstDifference = (int64_t) n;

            const int64_t heardIn = worker == Worker::beforeTheCarryingBlock ? carrying : carrying + 1;
            EXPECT_GE (firstDifference, heardIn * blockSize);
            EXPECT_LT (firstDifference, (heardIn + 1) * blockSize) << "heard in the block from " << firstDifference / blockSize;

            if (worker == Worker::never)
            {
                withoutWorker = paced.output;
            }
            else if (worker == Worker::afterTheNextBlock)
            {
                EXPECT_EQ (paced.output.left, withoutWorker->left) << "the late worker's set changed the ramp";
            }
        }
    }
}


namespace
{
/** A clock the audio thread of a test moves while the timer's thread reads it. The timer's thread
    can be held at its second reading until the blocks let it go: a thread that a busy machine
    keeps off the processor while the render runs on. */
std::atomic<double> sharedMilliseconds { 0.0 };
std::atomic<std::thread::id> heldThread {};
std::atomic<int> heldThreadReadings { 0 };
std::atomic<bool> threadIsHeld { false }, letThreadGo { false };

double sharedClock() noexcept
{
    if (heldThread.load() == std::this_thread::get_id() && ++heldThreadReadings == 2)
    {
        threadIsHeld = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        while (! letThreadGo.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }

    return sharedMilliseconds.load();
}
} // namespace

/** A busy machine slows a render below twice real time, so the timer's tick takes on a restart;
    then the render is let go while the tick, itself kept off the processor, is still settling the
    circuit. The blocks find the circuit taken and pass the input through for as long as the tick
    holds it, which in a fast render is seconds of audio: the tick gives way once the blocks outrun
    the clock again, leaving the restart to them, and the switch-on is heard in time. */
TEST (LowgrindModelAudioClock, ATimerRestartGivesWayWhenTheBlocksOutrunTheClockAgain)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 1024;
    const auto frames = [] (double seconds) { return (int64_t) (seconds * rate); };

    heldThreadReadings = 0;
    threadIsHeld = false;
    letThreadGo = false;

    DrovakLateLowgrind model;
    model.setClock (sharedClock);
    prepare (model, (float) rate, blockSize, defaults());
    const StereoSignal input { (int) frames (4.0), 110.0, 0.4f, (float) rate };
    StereoSignal output = input;
    int64_t position = 0;

    // Blocks back to back, far faster than real time.
    const auto runTo = [&] (int64_t frame)
    {
        while (position < frame)
        {
            const int n = (int) std::min<int64_t> (blockSize, frame - position);
            model.processStereo (output.left.data() + position, output.right.data() + position, n);
            sharedMilliseconds.store (sharedMilliseconds.load() + 0.01);
            position += n;
        }
    };

    runTo (frames (0.5));
    model.setParameter (0, 0.0f); // off
    model.raiseTransitionRequest (0);
    runTo (frames (1.0));
    model.setParameter (8, 1.0f); // 8 x while off: a restart is due
    model.raiseTransitionRequest (8);
    runTo (frames (1.02));
    model.setParameter (0, 1.0f); // on: heard once the restart is done
    model.raiseTransitionRequest (0);
    runTo (frames (1.03));
    ASSERT_TRUE (model.isRestartPending());
    const auto on = position;

    // The render stalls: the clock runs on without blocks, and the tick no longer leaves the work
    // to them. It runs on a thread of its own, held at its second look at the clock (while it
    // works) until the blocks outrun the clock again.
    sharedMilliseconds.store (sharedMilliseconds.load() + 1000.0);
    ASSERT_FALSE (model.blocksOutrunTheClock());

    std::atomic<bool> tickDone { false };
    std::thread timer ([&]
    {
        heldThread = std::this_thread::get_id();
        model.scheduledTick();
        tickDone = true;
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    while (! threadIsHeld.load() && ! tickDone.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();

    runTo (on + frames (0.3)); // a whole pace window: the blocks outrun the clock again
    ASSERT_TRUE (model.blocksOutrunTheClock());
    letThreadGo = true;
    timer.join();
    heldThread = std::thread::id();
    EXPECT_TRUE (model.isRestartPending()) << "the tick held on to the restart while the blocks outran the clock";

    runTo (on + frames (2.0));

    int64_t heard = on, raw = 0;
    for (int64_t n = on; n < position; ++n)
    {
        const auto k = (size_t) n;
        raw = output.left[k] == input.left[k] && output.right[k] == input.right[k] ? raw + 1 : 0;
        if (raw >= 32)
            heard = n + 1;
    }

    EXPECT_LE (heard - on, frames (0.6)) << "the input passed through for " << (double) (heard - on) / rate << " s after the switch-on";
    EXPECT_EQ (model.getCircuit().getAppliedIndex(), 3);
    EXPECT_TRUE (allFinite (output.left));
}
