#include "model/LowgrindModelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace modeltest;

/** One thread processes blocks while another changes the oversampling factor and the on/bypass
    switch and runs the timer's callback, as the message thread does: restarts and settles must
    never run the circuit together with the audio thread (run this under ThreadSanitizer too). */
TEST (LowgrindModelStress, FactorChangesAndTicksWhileProcessing)
{
    DrovakLateLowgrind model;
    prepare (model, 48000.0f, 256, defaults());

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        StereoSignal signal (256, 220.0, 0.4f, 48000.0f);
        const auto source = signal;

        while (running.load())
        {
            signal = source;
            model.processStereo (signal.left.data(), signal.right.data(), 256);

            if (! allFinite (signal.left) || ! allFinite (signal.right))
                finite = false;

            ++blocks;
        }
    });

    std::mt19937 random (1234);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (1500);
    int restartsSeen = 0;

    while (std::chrono::steady_clock::now() < end)
    {
        // One to three changes between ticks, with short waits: a factor change made in bypass and
        // a switch-on before the tick, a switch-off and on again before the settle, fades that run
        // into silence and restart.
        for (int action = 0, count = 1 + (int) (random() % 3); action < count; ++action)
        {
            if (random() % 3 != 0)
                change (model, 8, (float) (random() % 4) / 3.0f);
            else
                change (model, 0, (random() % 2) == 0 ? 0.0f : 1.0f);

            std::this_thread::sleep_for (std::chrono::milliseconds (random() % 4));
        }

        if (model.isRestartPending())
            ++restartsSeen;

        model.timerCallback();
    }

    running = false;
    audio.join();
    model.stopTimer();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (restartsSeen, 0);

    // Quiet again: the model settles into a consistent state and plays.
    change (model, 0, 1.0f);
    StereoSignal signal (256 * 188, 220.0, 0.4f, 48000.0f);

    for (int start = 0; start < 256 * 188; start += 256)
    {
        model.processStereo (signal.left.data() + start, signal.right.data() + start, 256);
        model.timerCallback();
    }

    model.stopTimer();
    EXPECT_EQ (model.getTransitionState(), DrovakLateLowgrind::Active);
    EXPECT_EQ (model.getCircuit().getAppliedIndex(), model.getRequestedOversampling());
    EXPECT_EQ (model.getDryAligner().getAppliedIndex(), model.getRequestedOversampling());
    EXPECT_TRUE (allFinite (signal.left));
}
